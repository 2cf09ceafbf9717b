/*
 * Keeps attribute values as byte strings under their paths and lends out pointers into them. A
 * pointer that was read holds until its path is next changed.
 */
#include "data/access/tests/provider/TestObject.h"

#include <cstring>

#include "data/memory/store/DataTypes.h"

namespace tervane::testing {

void TTestObject::GetAttributeValue(const AnsiString& path, void*& value, bool& borrowed, bool& isNull) {
  borrowed = true;
  auto found = values_.find(path);
  isNull = found == values_.end();
  value = isNull ? nullptr : found->second.data();
}

void TTestObject::SetAttributeValue(const AnsiString& path, const void* value) {
  if (!value) {
    values_.erase(path);
    return;
  }
  const TAttribute* attribute = ObjectType() ? ObjectType()->FindAttribute(path) : nullptr;
  const auto* bytes = static_cast<const char*>(value);
  // The ending zero is stored too, so "Rome" takes 5 bytes; an unknown attribute is read as 8
  // bytes.
  if (attribute && (attribute->DataType() == dtString || attribute->DataType() == dtHeapString))
    values_[path] = std::string(bytes, std::strlen(bytes) + 1);
  else
    values_[path] = std::string(bytes, 8);
}

}  // namespace tervane::testing
