#pragma once
// The lines of a string list as a vector, for matchers such as ElementsAre.

#include <vector>

#include "platform/classes/Strings.h"

namespace tervane::testing {

inline std::vector<AnsiString> ListLines(const TStrings& list) {
  std::vector<AnsiString> lines;
  for (Integer i = 0; i < list.Count(); ++i) lines.push_back(list.Strings(i));
  return lines;
}

}  // namespace tervane::testing
