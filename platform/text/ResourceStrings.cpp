#include "platform/text/ResourceStrings.h"

#ifdef _WIN32
#include "platform/text/CodePage.h"
#include "platform/core/Win32.h"
#endif

namespace tervane {

AnsiString LoadStr(Integer id) {
#ifdef _WIN32
  if (id < 0 || id > 0xFFFF) return {};
  // With no buffer the system answers where the text lies in the loaded resource (UTF-16, not
  // NUL-terminated): its whole length, with no limit of a buffer of ours.
  const wchar_t* text = nullptr;
  const int length = ::LoadStringW(::GetModuleHandleW(nullptr), static_cast<UINT>(id),
                                   reinterpret_cast<LPWSTR>(&text), 0);
  if (length <= 0 || !text) return {};
  return WideToAnsi(std::u16string_view(reinterpret_cast<const char16_t*>(text), static_cast<std::size_t>(length)));
#else
  (void)id;
  return {};
#endif
}

}  // namespace tervane
