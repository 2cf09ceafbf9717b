// Any bytes convert from code page 949 and from UTF-8 without overrun, and what comes out converts
// back to the same UTF-16.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/text/CodePage.h"

using namespace tervane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);

  WideString fromUtf8 = Utf8ToWide(bytes);
  if (Utf8ToWide(WideToUtf8(fromUtf8)) != fromUtf8) std::abort();

  WideString fromKorean = AnsiToWide(bytes, code_page::Korean);
  AnsiString back = WideToAnsi(fromKorean, code_page::Korean);
  if (AnsiToWide(back, code_page::Korean) != fromKorean) std::abort();
  return 0;
}
