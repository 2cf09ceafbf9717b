// The conversions' error texts are declared with the exceptions (platform/core/Exceptions.h); they
// are defined here because cutting a value at a character boundary needs the code pages.

#include "platform/core/Exceptions.h"
#include "platform/text/CodePage.h"

namespace tervane {

AnsiString ValueForMessage(std::string_view text) {
  if (text.size() <= MaxValueInMessage) return AnsiString(text);
  const unsigned codePage = GetAnsiCodePage();
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t width = IsDBCSLeadByte(codePage, static_cast<Byte>(text[at])) ? 2 : 1;
    if (at + width > MaxValueInMessage) break;
    at += width;
  }
  return AnsiString(text.substr(0, at)) + "...";
}

void RaiseNotValid(std::string_view text, const char* kind) {
  throw EConvertError("'" + ValueForMessage(text) + "' is not a valid " + kind);
}

}  // namespace tervane
