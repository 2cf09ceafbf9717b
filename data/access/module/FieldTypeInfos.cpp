/*
 * Holds the table of field types that a mapping rule may name and checks rules against it.
 * FillDAFieldTypeInfos loads the table, which the data-access module owns, and CheckFieldType
 * looks up a rule's type there to see whether it takes a length or a scale.
 */
#include "data/access/module/FieldTypeInfos.h"

#include "data/access/module/DataAccessModule.h"
#include "data/memory/mapping/DataMappingErrors.h"
#include "platform/classes/List.h"
#include "platform/text/Format.h"
#include "platform/text/NumberText.h"

namespace tervane {

TFieldTypeInfo& TFieldTypeInfos::Items(Integer index) const {
  if (index < 0 || index >= Count()) ListIndexError(index);
  return *items_[static_cast<std::size_t>(index)];
}

void TFieldTypeInfos::Add(TFieldType fieldType, const AnsiString& name, bool lengthAllowed, bool scaleAllowed) {
  items_.push_back(std::make_unique<TFieldTypeInfo>(fieldType, name, lengthAllowed, scaleAllowed));
}

// Linear search in insertion order; the pointer belongs to the table and dies with Clear or the
// table itself.
TFieldTypeInfo* TFieldTypeInfos::FindTypeInfo(TFieldType fieldType) const {
  for (const auto& info : items_)
    if (info->FieldType() == fieldType) return info.get();
  return nullptr;
}

void FillDAFieldTypeInfos(TFieldTypeInfos& infos) {
  // Emptied first, so filling a table again does not duplicate its entries.
  infos.Clear();
  infos.Add(ftBoolean, "Boolean", false, false);
  infos.Add(ftSmallint, "Smallint", false, false);
  infos.Add(ftWord, "Word", false, false);
  infos.Add(ftInteger, "Integer", false, false);
  infos.Add(ftLargeint, "Largeint", false, false);
  infos.Add(ftFloat, "Float", false, false);
  infos.Add(ftCurrency, "Currency", false, false);
  infos.Add(ftBCD, "BCD", true, true);
  infos.Add(ftFMTBcd, "FMTBCD", true, true);
  infos.Add(ftDate, "Date", false, false);
  infos.Add(ftTime, "Time", false, false);
  infos.Add(ftDateTime, "DateTime", false, false);
  infos.Add(ftTimeStamp, "TimeStamp", false, false);
  infos.Add(ftString, "String", true, false);
  infos.Add(ftWideString, "WideString", true, false);
  infos.Add(ftMemo, "Memo", false, false);
  infos.Add(ftBytes, "Bytes", true, false);
  infos.Add(ftVarBytes, "VarBytes", true, false);
  infos.Add(ftGuid, "Guid", false, false);
}

// The first failed check raises, in the order type, length, scale. For ftString, length 20 with
// scale -1 passes, while length 20 with scale 2 raises the scale message. Just -1 counts as
// absent, so a length of 0 for ftInteger is refused too.
void CheckFieldType(const TFieldTypeInfos& infos, TFieldType fieldType, Integer fieldLength, Integer fieldScale) {
  if (fieldType == ftUnknown) throw EInvalidFieldTypeMapping("Field type is not defined");
  const TFieldTypeInfo* info = infos.FindTypeInfo(fieldType);
  if (!info) throw EInvalidFieldTypeMapping(Format("Unsupported field type: %s", {IntToStr(fieldType)}));
  if (fieldLength != -1 && !info->LengthAllowed())
    throw EInvalidFieldTypeMapping(Format("Length cannot be specified for the \"%s\" field type", {info->Name()}));
  if (fieldScale != -1 && !info->ScaleAllowed())
    throw EInvalidFieldTypeMapping(Format("Scale cannot be specified for the \"%s\" field type", {info->Name()}));
}

TFieldTypeInfos& TDAFieldTypeMap::GetFieldTypeInfos() { return DAFieldTypeInfos(); }

}  // namespace tervane
