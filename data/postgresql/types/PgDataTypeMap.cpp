/*
 * Holds the conversions a mapping rule may choose for PostgreSQL columns and the names under which
 * rules refer to the column types. Registration first fills the shared type registry and then
 * creates one converter manager, whose constructor adds the fetch converters. Mapping rules reach
 * that manager through the global accessor, so registration has to come before the first rule
 * lookup. Two function-local statics carry the state: the manager, which can be freed and made
 * again, and a flag that outlives it.
 */
#include "data/postgresql/types/PgDataTypeMap.h"

#include <memory>

#include "data/memory/mapping/DBTypeInfos.h"
#include "data/memory/store/DataTypes.h"
#include "data/postgresql/types/PgDataTypes.h"
#include "platform/core/Exceptions.h"

namespace tervane {

namespace {

constexpr const char* kTypeMapModule = "PgDataTypeMap";

// Built on first use, so it does not depend on the initialization order of other files' statics.
// The reference lets registration fill the pointer and unregistration empty it.
std::unique_ptr<TPgConverterManager>& GlobalManager() {
  static std::unique_ptr<TPgConverterManager> manager;
  return manager;
}

// Kept apart from the manager pointer because the registry's entries outlive the manager:
// registering again after an unregistration must not add them twice.
bool& TypeInfosAdded() {
  static bool added = false;
  return added;
}

}  // namespace

TPgConverterManager::TPgConverterManager() {
  for (Word type : {pg_db::Character, pg_db::CharacterVarying}) {
    AddFetchConverter(type, dtString);
    AddFetchConverter(type, dtWideString);
  }
  // The Ex form names the wanted type first and then the type the value is fetched as: a text
  // column mapped to dtString is fetched as dtMemo.
  for (Word type : {pg_db::Text, pg_db::Bytea}) {
    AddFetchConverter(type, dtMemo);
    AddFetchConverter(type, dtWideMemo);
    AddFetchConverterEx(type, dtString, dtMemo, nullptr, nullptr);
    AddFetchConverterEx(type, dtWideString, dtWideMemo, nullptr, nullptr);
  }
  // Integral numerics are fetched as the narrowest integer that holds their precision.
  const struct {
    // Bounds of the precision, both inclusive; -1 leaves the last range open. Four digits (9999)
    // fit 16 bits but five may not, and nine digits (999999999) fit 32 bits but ten may not.
    Integer lengthMin, lengthMax;
    Word internal;
  } integral[] = {{1, 4, dtInt16}, {5, 9, dtInt32}, {10, -1, dtInt64}};
  // Scale is held to 0 and each of the three ranges gets all seven integer targets: a numeric(7,0)
  // mapped to dtInt8 is still fetched as dtInt32.
  for (const auto& range : integral)
    for (Word dest : {dtInt8, dtUInt8, dtInt16, dtUInt16, dtInt32, dtUInt32, dtInt64})
      AddRangedFetchConverter(pg_db::Numeric, range.lengthMin, range.lengthMax, 0, 0, dest, range.internal, nullptr,
                              nullptr);
  AddFetchConverter(pg_db::Numeric, dtFloat);
  AddFetchConverter(pg_db::Numeric, dtCurrency);
  AddFetchConverter(pg_db::Numeric, dtBcd);

  AddFetchConverter(pg_db::Date, dtDate);
  AddFetchConverterEx(pg_db::Date, dtDateTime, dtDate, nullptr, nullptr);
  AddFetchConverterEx(pg_db::Date, dtSQLTimeStamp, dtDate, nullptr, nullptr);
  AddFetchConverter(pg_db::Date, dtPgDate);

  AddFetchConverter(pg_db::Time, dtTime);
  AddFetchConverterEx(pg_db::Time, dtDateTime, dtTime, nullptr, nullptr);
  AddFetchConverterEx(pg_db::Time, dtSQLTimeStamp, dtTime, nullptr, nullptr);
  AddFetchConverter(pg_db::Time, dtPgTime);
  AddFetchConverterEx(pg_db::Time, dtPgTimeTZ, dtPgTime, nullptr, nullptr);

  AddFetchConverter(pg_db::TimeWithTimeZone, dtTime);
  AddFetchConverterEx(pg_db::TimeWithTimeZone, dtDateTime, dtTime, nullptr, nullptr);
  AddFetchConverterEx(pg_db::TimeWithTimeZone, dtSQLTimeStamp, dtTime, nullptr, nullptr);
  AddFetchConverter(pg_db::TimeWithTimeZone, dtPgTimeTZ);
  AddFetchConverterEx(pg_db::TimeWithTimeZone, dtPgTime, dtPgTimeTZ, nullptr, nullptr);

  for (Word type : {pg_db::TimeStamp, pg_db::TimeStampWithTimeZone}) {
    // The value object with the column's own zone kind is fetched directly; the opposite kind goes
    // through it. For TimeStamp, dtPgTimeStampTZ is fetched as dtPgTimeStamp.
    Word object = type == pg_db::TimeStamp ? dtPgTimeStamp : dtPgTimeStampTZ;
    Word other = type == pg_db::TimeStamp ? dtPgTimeStampTZ : dtPgTimeStamp;
    AddFetchConverterEx(type, dtTime, dtDateTime, nullptr, nullptr);
    AddFetchConverterEx(type, dtDate, dtDateTime, nullptr, nullptr);
    AddFetchConverter(type, dtDateTime);
    AddFetchConverterEx(type, dtSQLTimeStamp, dtDateTime, nullptr, nullptr);
    AddFetchConverter(type, object);
    AddFetchConverterEx(type, other, object, nullptr, nullptr);
  }
}

TConverterManager* TPgMapRules::GetConverterManager() const {
  TPgConverterManager* manager = PgConverterManager();
  if (!manager) throw EAssertionFailed("PostgreSQL data type map not registered", kTypeMapModule, __LINE__);
  return manager;
}

void RegisterPgDataTypeMap() {
  if (!TypeInfosAdded()) {
    const struct {
      Word code;
      const char* name;
      bool length, scale;
    } infos[] = {
        {pg_db::Character, "Character", true, false},
        {pg_db::CharacterVarying, "Character Varying", true, false},
        {pg_db::Smallint, "Smallint", false, false},
        {pg_db::Integer, "Integer", false, false},
        {pg_db::BigInt, "BigInt", false, false},
        {pg_db::Serial, "Serial", false, false},
        {pg_db::BigSerial, "BigSerial", false, false},
        {pg_db::DoublePrecision, "Double Precision", false, false},
        {pg_db::Real, "Real", false, false},
        {pg_db::Money, "Money", false, false},
        {pg_db::Numeric, "Numeric", true, true},
        {pg_db::Date, "Date", false, false},
        {pg_db::Time, "Time", false, false},
        {pg_db::TimeWithTimeZone, "Time With Time Zone", false, false},
        {pg_db::TimeStamp, "TimeStamp", false, false},
        {pg_db::TimeStampWithTimeZone, "TimeStamp With Time Zone", false, false},
        {pg_db::Bytea, "Bytea", false, false},
        {pg_db::Text, "Text", false, false},
        {pg_db::Uuid, "UUID", false, false},
    };
    for (const auto& info : infos) DBTypeInfos().Add(info.code, info.name, info.length, info.scale);
    TypeInfosAdded() = true;
  }
  if (!GlobalManager()) GlobalManager() = std::make_unique<TPgConverterManager>();
}

// Pointers obtained earlier from PgConverterManager dangle after this; the next registration
// creates a new manager.
void UnregisterPgDataTypeMap() { GlobalManager().reset(); }

TPgConverterManager* PgConverterManager() { return GlobalManager().get(); }

}  // namespace tervane
