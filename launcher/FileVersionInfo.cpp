#include "launcher/FileVersionInfo.h"

#include <cstring>
#include <vector>

#include "platform/classes/Files.h"
#include "platform/core/Win32.h"

namespace tervane {

AnsiString ReadInstalledVersion(const AnsiString& fileName, AnsiString& target) {
  AnsiString result;
  if (!FileExists(fileName)) {
    // Assigned by character: GCC 12 at -O3 warns falsely (-Wrestrict) of a literal assignment.
    target.assign(1, '1');
    return result;
  }
  DWORD ignored = 0;
  const DWORD size = ::GetFileVersionInfoSizeA(fileName.c_str(), &ignored);
  if (size == 0) return result;
  std::vector<char> info(size, '\0');
  if (::GetFileVersionInfoA(fileName.c_str(), 0, size, info.data())) {
    for (std::size_t i = 0; i < std::size(kVersionInfoNames); ++i) {
      AnsiString key = "StringFileInfo\\041203B5\\";
      key.append(kVersionInfoNames[i]);
      void* value = nullptr;
      UINT length = 0;
      if (::VerQueryValueA(info.data(), key.c_str(), &value, &length) && i == 2 && value) {
        // The length counts characters and may include the terminator; the text ends at the
        // first zero and never beyond the block.
        const char* text = static_cast<const char*>(value);
        const char* blockEnd = info.data() + info.size();
        if (text < info.data() || text >= blockEnd) continue;
        std::size_t limit = static_cast<std::size_t>(blockEnd - text);
        if (length < limit) limit = length;
        result.assign(text, strnlen(text, limit));
      }
    }
  }
  target = result;
  return result;
}

}  // namespace tervane
