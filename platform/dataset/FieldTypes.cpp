/*
 * Answers questions about a field type from its value alone: its printable name, whether it is a
 * blob or object type, and which Variant kind carries it. The name comes from a table indexed by
 * ordinal; the other answers come from explicit lists of enumerators, so a type left out of them
 * counts as not blob, not object and varEmpty.
 */
#include "platform/dataset/FieldTypes.h"

#include <array>

#include "platform/text/NumberText.h"

namespace tervane {

namespace {

// The position is the ordinal, so entries keep the enum's order: ftLargeint, 25, picks "LargeInt".
// Too few entries would still compile and leave null pointers at the end.
constexpr std::array<const char*, FieldTypeCount> kFieldTypeNames = {
    "Unknown",  "String",    "SmallInt",   "Integer",   "Word",      "Boolean",     "Float",
    "Currency", "BCD",       "Date",       "Time",      "DateTime",  "Bytes",       "VarBytes",
    "AutoInc",  "Blob",      "Memo",       "Graphic",   "FmtMemo",   "ParadoxOle",  "dBaseOle",
    "TypedBinary", "Cursor", "FixedChar",  "WideString", "LargeInt", "ADT",         "Array",
    "Reference", "DataSet",  "OraBlob",    "OraClob",   "Variant",   "Interface",   "IDispatch",
    "Guid",     "TimeStamp", "FMTBcd"};

}  // namespace

AnsiString FieldTypeName(TFieldType type) {
  const auto ordinal = static_cast<std::size_t>(type);
  // Values from 38 up have no entry: 52 gives "Unknown(52)", while ftUnknown gives plain
  // "Unknown".
  if (ordinal < kFieldTypeNames.size()) return kFieldTypeNames[ordinal];
  return "Unknown(" + IntToStr(static_cast<Int64>(ordinal)) + ")";
}

bool IsBlobFieldType(TFieldType type) {
  switch (type) {
    case ftBlob:
    case ftMemo:
    case ftGraphic:
    case ftFmtMemo:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
    case ftOraBlob:
    case ftOraClob:
      return true;
    default:
      return false;
  }
}

bool IsObjectFieldType(TFieldType type) {
  return type == ftADT || type == ftArray || type == ftReference || type == ftDataSet;
}

TVarType FieldTypeVarType(TFieldType type) {
  switch (type) {
    case ftString:
    case ftFixedChar:
    case ftMemo:
    case ftFmtMemo:
    case ftGuid:
    case ftOraClob:
      return varString;
    case ftWideString:
      return varOleStr;
    case ftSmallint:
      return varSmallint;
    case ftInteger:
    case ftAutoInc:
      return varInteger;
    case ftWord:
      return varWord;
    case ftBoolean:
      return varBoolean;
    case ftFloat:
    // ftCurrency travels as a double, as in its native form; ftBCD is the one mapped to
    // varCurrency.
    case ftCurrency:
      return varDouble;
    case ftBCD:
      return varCurrency;
    case ftDate:
    case ftTime:
    case ftDateTime:
      return varDate;
    case ftLargeint:
      return varInt64;
    case ftTimeStamp:
      return varSQLTimeStamp;
    case ftFMTBcd:
      return varFMTBcd;
    default:
      return varEmpty;
  }
}

}  // namespace tervane
