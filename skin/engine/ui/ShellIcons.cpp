/*
 * Asks the shell for a file's icon and wraps the handle in an icon object.
 */
#include "skin/engine/ui/ShellIcons.h"

#include <shellapi.h>

#include "platform/classes/Files.h"

namespace tervane {

std::unique_ptr<TIcon> ShellFileIcon(const AnsiString& fileName, Cardinal flags) {
  // Needed because SHGFI_USEFILEATTRIBUTES in the flags would make the shell answer for missing
  // files too.
  if (!FileExists(fileName)) return nullptr;
  SHFILEINFOA info{};
  if (!::SHGetFileInfoA(fileName.c_str(), 0, &info, sizeof info, flags | SHGFI_ICON)) return nullptr;
  auto icon = std::make_unique<TIcon>();
  icon->SetHandle(info.hIcon);
  if (icon->Empty()) return nullptr;
  return icon;
}

}  // namespace tervane
