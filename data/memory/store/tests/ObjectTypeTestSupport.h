#pragma once
// Object and array types for tests.

#include <memory>

#include "data/memory/store/DataTypes.h"
#include "data/memory/store/ObjectTypes.h"

namespace tervane::test {

// A new type with one reference, which the caller releases.
inline TObjectType* NewObjectType(const char* name, Word dataType, Integer size = 0) {
  auto* type = new TObjectType;
  type->SetName(name);
  type->SetDataType(static_cast<SmallInt>(dataType));
  type->SetSize(size);
  return type;
}

// Adds an attribute sized for its data type and length, and answers it.
inline TAttribute* AddAttribute(TObjectType& type, const char* name, Word dataType, Integer length = 0) {
  auto attribute = std::make_unique<TAttribute>();
  attribute->SetName(name);
  attribute->SetDataType(static_cast<SmallInt>(dataType));
  attribute->SetLength(static_cast<SmallInt>(length));
  attribute->SetSize(FieldSizeOf(dataType, length));
  return type.AddAttribute(std::move(attribute));
}

}  // namespace tervane::test
