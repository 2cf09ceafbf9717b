#pragma once
// The type information of an enumeration, as option lists read it: the type's name and the names
// of its values in ordinal order. An enumeration that is read or written by name declares one.

#include <string_view>
#include <vector>

namespace tervane {

struct TEnumTypeInfo {
  std::string_view Name;
  std::vector<std::string_view> ValueNames;

  int MinValue() const { return 0; }
  int MaxValue() const { return static_cast<int>(ValueNames.size()) - 1; }
};

}  // namespace tervane
