#pragma once
// The PostgreSQL provider's database type codes, registered with the global type-information
// registry so mapping rules can name them, its mapping rules class and its converter manager with
// the fetch converters a rule may choose from.
//
// RegisterPgDataTypeMap is called once at program start, with the other providers' registrations
// (the registry first); UnregisterPgDataTypeMap at the end frees the converter manager.

#include "data/memory/mapping/ConverterManager.h"
#include "data/memory/mapping/MapRules.h"
#include "platform/core/Types.h"

namespace tervane {

// DBTypeCode: the codes of the provider's database types, from its base 500.
namespace pg_db {
constexpr Word Base = 500;
constexpr Word BigInt = 501;
constexpr Word BigSerial = 502;
constexpr Word Boolean = 505;
constexpr Word Bytea = 506;
constexpr Word Character = 507;
constexpr Word CharacterVarying = 508;
constexpr Word Date = 509;
constexpr Word DoublePrecision = 510;
constexpr Word Integer = 511;
constexpr Word Money = 512;
constexpr Word Numeric = 513;
constexpr Word Real = 514;
constexpr Word Smallint = 515;
constexpr Word Serial = 516;
constexpr Word Text = 517;
constexpr Word Time = 518;
constexpr Word TimeWithTimeZone = 519;
constexpr Word TimeStamp = 520;
constexpr Word TimeStampWithTimeZone = 521;
constexpr Word Uuid = 523;
constexpr Word Bit = 551;
constexpr Word VarBit = 552;
constexpr Word Box = 553;
constexpr Word Cidr = 554;
constexpr Word Circle = 555;
constexpr Word Interval = 557;
constexpr Word Line = 558;
constexpr Word LSeg = 559;
constexpr Word Path = 561;
constexpr Word Point = 562;
constexpr Word Polygon = 563;
}  // namespace pg_db

class TPgConverterManager : public TConverterManager {
  TERVANE_CLASS(TPgConverterManager, TConverterManager)

 public:
  // The common on-demand converters, then the provider's fetch converters.
  TPgConverterManager();

  Word ProviderTypeBase() const override { return pg_db::Base; }
};

class TPgMapRules : public TCRMapRules {
  TERVANE_CLASS(TPgMapRules, TCRMapRules)

 public:
  TPgMapRules() = default;

  // The global PostgreSQL converter manager; EAssertionFailed before RegisterPgDataTypeMap.
  TConverterManager* GetConverterManager() const override;
};

// Adds the database types to the type-information registry and creates the global converter
// manager; a second call changes nothing.
void RegisterPgDataTypeMap();
// Frees the global converter manager (the registry's entries stay).
void UnregisterPgDataTypeMap();
// The global converter manager, or null when not registered.
TPgConverterManager* PgConverterManager();

}  // namespace tervane
