/*
 * Turns item positions into column breaks and captions back into skin names.
 */
#include "skin/windows/sysmenu/SkinsMenuNames.h"

#include <algorithm>

namespace tervane {

bool SkinsMenuItemBreaks(Integer index) { return index > 0 && index % kSkinsPerMenuColumn == 0; }

AnsiString SkinNameOfMenuCaption(const AnsiString& caption, const AnsiString& internalMark) {
  AnsiString name = caption;
  std::erase(name, '&');
  // An empty mark would be found at 0 and cut the name to nothing.
  if (internalMark.empty()) return name;
  const std::size_t at = name.find(internalMark);
  if (at != AnsiString::npos) name.resize(at + internalMark.size());
  return name;
}

}  // namespace tervane
