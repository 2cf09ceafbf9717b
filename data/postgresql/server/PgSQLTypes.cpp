#include "data/postgresql/server/PgSQLTypes.h"

#include <algorithm>
#include <mutex>

#include "data/access/sql/SQLInfo.h"
#include "data/memory/mapping/ConverterManager.h"
#include "data/memory/utilities/SharedObject.h"
#include "data/postgresql/server/PgRowTypes.h"
#include "data/postgresql/server/PgSQLConnection.h"
#include "data/postgresql/types/PgDataTypeMap.h"
#include "data/postgresql/types/PgDataTypes.h"
#include "platform/core/Exceptions.h"

namespace tervane {

namespace {

struct OidType {
  Integer oid;
  Word dataType;
};

constexpr OidType kInternalTypes[] = {
    {pg_oid::Bool, dtBoolean},        {pg_oid::Bytea, dtBlob},          {pg_oid::Char, dtPgChar},
    {pg_oid::Name, dtPgName},         {pg_oid::Int8, dtInt64},          {pg_oid::Int2, dtInt16},
    {pg_oid::Int4, dtInt32},          {pg_oid::Text, dtMemo},           {pg_oid::Oid, dtOID},
    {pg_oid::Point, dtPgPoint},       {pg_oid::LSeg, dtPgLSeg},         {pg_oid::Path, dtPgPath},
    {pg_oid::Box, dtPgBox},           {pg_oid::Polygon, dtPgPolygon},   {pg_oid::Float4, dtPgSingle},
    {pg_oid::Float8, dtFloat},        {pg_oid::Circle, dtPgCircle},     {pg_oid::Money, dtMoney},
    {pg_oid::BpChar, dtPgBpChar},     {pg_oid::VarChar, dtString},      {pg_oid::Date, dtPgDate},
    {pg_oid::Time, dtPgTime},         {pg_oid::TimeStamp, dtPgTimeStamp}, {pg_oid::TimeStampTZ, dtPgTimeStampTZ},
    {pg_oid::Interval, dtPgInterval}, {pg_oid::TimeTZ, dtPgTimeTZ},     {pg_oid::Numeric, dtPgNumeric},
    {pg_oid::RefCursor, dtCursor},    {pg_oid::Void, dtPgVoid},         {pg_oid::Uuid, dtGuid},
};

constexpr OidType kDBTypes[] = {
    {pg_oid::Bool, pg_db::Boolean},       {pg_oid::Bytea, pg_db::Bytea},
    {pg_oid::Int8, pg_db::BigInt},        {pg_oid::Int2, pg_db::Smallint},
    {pg_oid::Int4, pg_db::Integer},       {pg_oid::Text, pg_db::Text},
    {pg_oid::Point, pg_db::Point},        {pg_oid::LSeg, pg_db::LSeg},
    {pg_oid::Path, pg_db::Path},          {pg_oid::Box, pg_db::Box},
    {pg_oid::Polygon, pg_db::Polygon},    {pg_oid::Line, pg_db::Line},
    {pg_oid::Cidr, pg_db::Cidr},          {pg_oid::Float4, pg_db::Real},
    {pg_oid::Float8, pg_db::DoublePrecision}, {pg_oid::Circle, pg_db::Circle},
    {pg_oid::Money, pg_db::Money},        {pg_oid::BpChar, pg_db::Character},
    {pg_oid::VarChar, pg_db::CharacterVarying}, {pg_oid::Date, pg_db::Date},
    {pg_oid::Time, pg_db::Time},          {pg_oid::TimeStamp, pg_db::TimeStamp},
    {pg_oid::TimeStampTZ, pg_db::TimeStampWithTimeZone}, {pg_oid::Interval, pg_db::Interval},
    {pg_oid::TimeTZ, pg_db::TimeWithTimeZone}, {pg_oid::Bit, pg_db::Bit},
    {pg_oid::VarBit, pg_db::VarBit},      {pg_oid::Numeric, pg_db::Numeric},
    {pg_oid::Uuid, pg_db::Uuid},
};

template <std::size_t N>
Word FindOid(const OidType (&table)[N], Integer oid) {
  for (const OidType& entry : table)
    if (entry.oid == oid) return entry.dataType;
  return 0;
}

// The catalog's own row types (pg_type, pg_attribute, pg_proc, pg_class).
bool IsCatalogRowType(Integer oid) { return oid == 71 || oid == 75 || oid == 81 || oid == 83; }

bool IsGeometric(Word type) { return type >= dtPgPoint && type <= dtPgCircle; }

}  // namespace

Word TPgSQLTypes::GetInternalType(Integer oid, TPgRowType*& rowType) {
  rowType = nullptr;
  if (Word type = FindOid(kInternalTypes, oid)) return type;
  if (!settings_.UseCompositeTypes) return 0;
  if (!IsCatalogRowType(oid) && (oid < FirstUserOID || IsKnownNonComposite(oid))) return 0;
  if (TPgRowType* found = GetRowTypeByOID(oid)) {
    rowType = found;
    return dtObject;
  }
  AddNonComposite(oid);
  return 0;
}

void TPgSQLTypes::DecodeTypeModifier(Integer oid, Integer modifier, Integer& length, Integer& scale) {
  length = 0;
  scale = 0;
  switch (oid) {
    case pg_oid::BpChar:
    case pg_oid::VarChar:
      if (modifier != -1) length = modifier - 4;
      break;
    case pg_oid::Numeric:
      if (modifier != -1) {
        // Unsigned, so a modifier below 4 from a confused peer cannot shift a negative number.
        auto packed = static_cast<LongWord>(modifier) - 4u;
        length = static_cast<Integer>((packed >> 16) & 0xFFFF);
        scale = static_cast<Integer>(packed & 0xFFFF);
      }
      break;
    case pg_oid::Time:
    case pg_oid::TimeStamp:
    case pg_oid::TimeStampTZ:
    case pg_oid::TimeTZ:
      scale = modifier >= 0 ? modifier - 6 : 0;
      break;
    default:
      break;
  }
}

TPgTypeMapping TPgSQLTypes::MapType(Integer oid, Integer length, Integer scale, const TFetchConverter* converter,
                                    const TPgMapSwitches& switches) {
  TPgTypeMapping m;
  m.Fixed = oid == pg_oid::BpChar;
  m.Length = length;
  m.Scale = scale;
  Word& dataType = m.DataType;
  Word& subType = m.SubDataType;

  if (converter) {
    dataType = converter->InternalDataType();
    TPgRowType* ignored = nullptr;
    subType = GetInternalType(oid, ignored);
  } else {
    dataType = subType = GetInternalType(oid, m.RowType);
    switch (dataType) {
      case dtPgVoid:
      case dtPgName:
      case dtPgChar:
      case dtPgBpChar:
      case dtUnknown:
        dataType = dtString;
        break;
      default:
        if (switches.AllFieldsAsText || (dataType == dtCursor && switches.CursorsAsText) ||
            (dataType == dtPgInterval && settings_.IntervalsAsText) ||
            (IsGeometric(dataType) && !settings_.UseGeometricObjects))
          dataType = dtString;
        break;
    }

    switch (dataType) {
      case dtString:
        // A numeric read as text needs room beyond its digits for the sign, the point and the
        // zero before a point (precision 3, scale 3 prints "-0.123"); the digits are the
        // precision, or the scale where it is the larger. A scale above 1000 is a negative one
        // in the modifier's 11 bits: that many zeros follow the digits, and there is no point.
        if (subType == dtPgNumeric && m.Length > 0) {
          const Integer digits = m.Scale > 1000 ? m.Length + (2048 - m.Scale) : std::max(m.Length, m.Scale);
          m.Length = digits + 3;
        }
        if (m.Length == 0 && subType != dtCursor && subType != dtPgVoid && subType != dtPgName &&
            subType != dtPgChar) {
          if (switches.UnknownAsString)
            m.Length = UnknownStringLength;
          else
            dataType = dtMemo;
        }
        if (dataType == dtString && (m.Length > 65535 || (m.Length > 255 && !switches.LongStrings)))
          dataType = dtMemo;
        if (settings_.UseUnicode) {
          if (dataType == dtString) {
            dataType = dtWideString;
          } else if (dataType == dtMemo) {
            dataType = dtWideMemo;
            if (subType == dtString) subType = dtWideString;
          } else if (dataType == dtHeapString) {
            dataType = dtHeapWideString;
          }
        }
        break;
      case dtMemo:
        if (settings_.UseUnicode) dataType = dtWideMemo;
        break;
      case dtPgSingle:
        dataType = dtFloat;
        break;
      case dtPgNumeric:
        if (switches.EnableFMTBCD || settings_.EnableFMTBCD)
          dataType = dtBcd;
        else if (switches.EnableBCD || settings_.EnableBCD)
          dataType = dtCurrency;
        else
          dataType = dtFloat;
        break;
      case dtPgDate:
        if (!settings_.UseDateTimeObjects) dataType = dtDate;
        break;
      case dtPgTime:
        if (!settings_.UseDateTimeObjects) dataType = dtTime;
        break;
      case dtPgTimeTZ:
        dataType = settings_.UseDateTimeObjects ? dtPgTime : dtTime;
        break;
      case dtPgTimeStamp:
        if (!settings_.UseDateTimeObjects) dataType = dtDateTime;
        break;
      case dtPgTimeStampTZ:
        dataType = settings_.UseDateTimeObjects ? dtPgTimeStamp : dtDateTime;
        break;
      case dtOID:
        dataType = switches.OIDAsInt ? dtInt32 : dtPgLargeObject;
        break;
      default:
        break;
    }
  }

  switch (subType) {
    case dtPgName:
    case dtCursor:
      m.Length = 63;
      break;
    case dtGuid:
      m.Length = 38;
      break;
    case dtPgVoid:
      m.Length = 0;
      break;
    case dtPgChar:
      m.Length = 1;
      break;
    case dtPgNumeric:
      if (dataType == dtBcd) {
        m.Length = std::min(m.Length, 32);
        m.Scale = std::min(m.Scale, m.Length);
      } else if (dataType == dtCurrency) {
        m.Length = std::min(m.Length, 18);
        m.Scale = std::min(m.Scale, 4);
      }
      break;
    default:
      break;
  }

  if ((subType == dtString || subType == dtWideString) && !switches.FlatBuffers && m.Length >= FlatStringLimit) {
    if (dataType == dtString)
      dataType = dtHeapString;
    else if (dataType == dtWideString)
      dataType = dtHeapWideString;
  }

  // The record store's size of the type; value objects, blobs, heap strings and cursors are a
  // reference.
  Integer size = FieldSizeOf(dataType, m.Length);
  m.Size = size > 0 ? size : RefFieldSize;
  return m;
}

Integer TPgSQLTypes::ParamTypeOID(Word dataType, Word subDataType) {
  switch (dataType) {
    case dtInt8:
    case dtInt16:
      return pg_oid::Int2;
    case dtInt32:
      return subDataType == dtOID ? pg_oid::Oid : pg_oid::Int4;
    case dtUInt16:
      return pg_oid::Int4;
    case dtFloat:
      // A float of a numeric or a real column is described as its column is.
      return subDataType == dtPgNumeric ? pg_oid::Numeric : subDataType == dtPgSingle ? pg_oid::Float4 : pg_oid::Float8;
    case dtDate:
    case dtPgDate:
      return pg_oid::Date;
    case dtTime:
    case dtPgTime:
      // As a date-time below: a client time that names no kind is a plain time's clock time and,
      // for a timetz, that time in the client's zone; typed time, the server would put a timetz
      // in the session's zone.
      if (subDataType == dtPgTimeTZ) return pg_oid::TimeTZ;
      return subDataType == dtPgTime ? pg_oid::Time : 0;
    case dtPgTimeTZ:
      return pg_oid::TimeTZ;
    case dtDateTime:
    case dtSQLTimeStamp:
      // A client date-time that names no kind is the wall-clock time of a timestamp column and the
      // instant it names in the client's zone for a timestamptz one (its text carries the client's
      // offset). Typed either way, the server would turn it into the other kind in the session's
      // zone, so its type is left to the server, which takes it from where the value goes.
      if (subDataType == dtPgTimeStampTZ) return pg_oid::TimeStampTZ;
      return subDataType == dtPgTimeStamp ? pg_oid::TimeStamp : 0;
    case dtPgTimeStamp:
      return subDataType == dtPgTimeStampTZ ? pg_oid::TimeStampTZ : pg_oid::TimeStamp;
    case dtPgTimeStampTZ:
      return pg_oid::TimeStampTZ;
    case dtBoolean:
      return pg_oid::Bool;
    case dtInt64:
    case dtUInt32:
      return pg_oid::Int8;
    case dtMoney:
      // A money column's own parameter is money; a currency the program set is its exact decimal
      // of four places, which money would round to two (a money column still takes a numeric).
      return subDataType == dtMoney ? pg_oid::Money : pg_oid::Numeric;
    case dtBlob:
    case dtBytes:
    case dtVarBytes:
      return pg_oid::Bytea;
    case dtMemo:
    case dtWideMemo:
      return pg_oid::Text;
    case dtCurrency:
    case dtBcd:
    case dtPgNumeric:
      return pg_oid::Numeric;
    case dtGuid:
      return pg_oid::Uuid;
    case dtCursor:
      return pg_oid::RefCursor;
    case dtPgLargeObject:
      return pg_oid::Oid;
    case dtPgInterval:
      return pg_oid::Interval;
    case dtPgPoint:
      return pg_oid::Point;
    case dtPgLSeg:
      return pg_oid::LSeg;
    case dtPgBox:
      return pg_oid::Box;
    case dtPgPath:
      return pg_oid::Path;
    case dtPgPolygon:
      return pg_oid::Polygon;
    case dtPgCircle:
      return pg_oid::Circle;
    default:
      return pg_oid::VarChar;
  }
}

Word TPgSQLTypes::DBTypeOfOID(Integer oid) { return FindOid(kDBTypes, oid); }

TPgSQLTypes::~TPgSQLTypes() {
  std::lock_guard lock(rowTypesLock_);
  for (TPgRowType* rowType : rowTypes_) TSharedObject::Release(rowType);
}

TPgSQLConnection& TPgSQLTypes::CatalogConnection() {
  TPgSQLProtocol* protocol = connection_->GetProtocol();
  const bool idle = protocol && protocol->State() == PgProtocolState::psReady;
  return idle ? *connection_ : connection_->GetTypeConnection();
}

TPgRowType* TPgSQLTypes::KeepRowType(TPgRowType* rowType) {
  std::lock_guard lock(rowTypesLock_);
  // Another thread may have described the same type meanwhile: the first one kept stays the one.
  for (TPgRowType* kept : rowTypes_)
    if (kept->TypeOID == rowType->TypeOID) return kept;
  rowTypes_.reserve(rowTypes_.size() + 1);
  // The registry's reference.
  rowType->AddRef();
  rowTypes_.push_back(rowType);
  return rowType;
}

TPgRowType* TPgSQLTypes::GetRowTypeByOID(Integer oid) {
  if (!connection_) return nullptr;
  {
    std::lock_guard lock(rowTypesLock_);
    for (TPgRowType* rowType : rowTypes_)
      if (rowType->TypeOID == oid) return rowType;
  }
  // Released on every way out, a failure of any kind (memory as well) included. A catalog that
  // cannot be read is the caller's error: taken for an ordinary type, a composite one would stay
  // so for the connection's life.
  const TSharedRef<TPgRowType> rowType = MakeSharedObject<TPgRowType>();
  if (!rowType->DescribeByOID(CatalogConnection(), oid)) return nullptr;
  RowTypeDescribed(*rowType.Get());
  return KeepRowType(rowType.Get());
}

TPgRowType* TPgSQLTypes::GetRowTypeByName(const AnsiString& name) {
  if (!connection_) return nullptr;
  const TSQLInfo& info = connection_->GetSQLInfo();
  const TExtTableInfo parts = info.SplitObjectName(name);
  const AnsiString schema =
      parts.Schema.empty() ? connection_->GetCachedSchema() : info.NormalizeName(parts.Schema, false, true);
  // A described row type is named so.
  const AnsiString key = info.QuoteIfNeed(schema) + "." + info.QuoteIfNeed(info.NormalizeName(parts.Table, false, true));
  {
    std::lock_guard lock(rowTypesLock_);
    for (TPgRowType* rowType : rowTypes_)
      if (rowType->Name() == key) return rowType;
  }
  const TSharedRef<TPgRowType> rowType = MakeSharedObject<TPgRowType>();
  if (!rowType->DescribeByName(CatalogConnection(), name)) return nullptr;
  RowTypeDescribed(*rowType.Get());
  return KeepRowType(rowType.Get());
}

bool TPgSQLTypes::IsKnownNonComposite(Integer oid) {
  std::lock_guard lock(nonCompositeLock_);
  return std::find(nonComposite_.begin(), nonComposite_.end(), oid) != nonComposite_.end();
}

void TPgSQLTypes::AddNonComposite(Integer oid) {
  std::lock_guard lock(nonCompositeLock_);
  if (std::find(nonComposite_.begin(), nonComposite_.end(), oid) == nonComposite_.end()) nonComposite_.push_back(oid);
}

Integer TPgSQLTypes::NonCompositeCount() {
  std::lock_guard lock(nonCompositeLock_);
  return static_cast<Integer>(nonComposite_.size());
}

}  // namespace tervane
