/*
 * Keeps the database types that rules may name and checks a rule's type, length and scale bounds
 * against them. Entries are searched from the front in the order they were added. Returned
 * pointers belong to the registry, so Clear ends their life. A failed check raises
 * EInvalidDBTypeMapping and changes nothing.
 */
#include "data/memory/mapping/DBTypeInfos.h"

#include "data/memory/mapping/DataMappingErrors.h"
#include "platform/classes/List.h"
#include "platform/text/NumberText.h"

namespace tervane {

void TDBTypeInfos::Add(Word dbType, const AnsiString& name, bool lengthAllowed, bool scaleAllowed) {
  items_.push_back(std::make_unique<TDBTypeInfo>(dbType, name, lengthAllowed, scaleAllowed));
}

TDBTypeInfo* TDBTypeInfos::Items(Integer index) const {
  if (index < 0 || index >= Count()) throw EListError("List index out of bounds (" + IntToStr(index) + ")");
  return items_[static_cast<size_t>(index)].get();
}

TDBTypeInfo* TDBTypeInfos::FindTypeInfo(Word dbType) const {
  for (const auto& info : items_) {
    if (info->DBType() == dbType) return info.get();
  }
  return nullptr;
}

void TDBTypeInfos::CheckDBTypeInfo(Word dbType, Integer dbLengthMin, Integer dbLengthMax, Integer dbScaleMin,
                                   Integer dbScaleMax, bool noFieldName) const {
  // Type 0 stands for no type given. With a field name the rule passes and its bounds are not
  // looked at; without one, nothing is left to select a column by.
  if (dbType == 0) {
    if (noFieldName) throw EInvalidDBTypeMapping("Database type is not defined");
    return;
  }
  const TDBTypeInfo* info = FindTypeInfo(dbType);
  if (!info) throw EInvalidDBTypeMapping("Unsupported database type: " + IntToStr(dbType));
  if (!info->LengthAllowed() && (dbLengthMin != -1 || dbLengthMax != -1)) {
    throw EInvalidDBTypeMapping("Length cannot be specified for the \"" + info->Name() + "\" database type");
  }
  if (!info->ScaleAllowed() && (dbScaleMin != -1 || dbScaleMax != -1)) {
    throw EInvalidDBTypeMapping("Scale cannot be specified for the \"" + info->Name() + "\" database type");
  }
}

TDBTypeInfos& DBTypeInfos() {
  static TDBTypeInfos registry;
  return registry;
}

}  // namespace tervane
