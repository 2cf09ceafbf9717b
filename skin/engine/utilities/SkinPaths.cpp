#include "skin/engine/utilities/SkinPaths.h"

#include "platform/classes/Files.h"
#include "platform/system/Process.h"

namespace tervane {

AnsiString AddTrailingBackslash(const AnsiString& path) {
  if (path.empty() || path.back() == '\\') return path;
  if (path.back() == '/') return path.substr(0, path.size() - 1) + '\\';
  return path.size() == 1 ? path + ":\\" : path + '\\';
}

// The platform's delimiter, so that the host build gets a folder it can open.
AnsiString ApplicationFolder() { return IncludeTrailingPathDelimiter(ExtractFileDir(ParamStr(0))); }

}  // namespace tervane
