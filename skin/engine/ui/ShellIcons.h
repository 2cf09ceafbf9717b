#pragma once
// `ShellFileIcon`: the icon the shell shows for a file, as an icon object of its own; none when the
// file does not exist, the shell has no icon for it, or the icon comes back empty.

#include <memory>

#include "platform/core/Types.h"
#include "platform/ui/graphics/Bitmaps.h"

namespace tervane {

// `flags`: the shell's SHGFI_ flags (the icon flag is added).
std::unique_ptr<TIcon> ShellFileIcon(const AnsiString& fileName, Cardinal flags);

}  // namespace tervane
