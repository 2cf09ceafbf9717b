#include "data/memory/utilities/CodePageFunctions.h"

#include <limits>

#include "platform/text/CodePage.h"

namespace tervane {

namespace {

constexpr bool IsUtf8Continuation(char byte) { return (static_cast<Byte>(byte) & 0xC0) == 0x80; }
constexpr bool IsLowSurrogate(WideChar unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

Integer UnicodeToUtf8Buf(char* dest, Integer destSize, const WideChar* source, Integer sourceLength) {
  if (!source) return 0;
  if (!dest) return WideToMultiByte(code_page::Utf8, 0, source, sourceLength, nullptr, 0);
  Integer written = WideToMultiByte(code_page::Utf8, 0, source, sourceLength, dest, destSize);
  // Already terminated when the source brought its terminator (-1). A text of explicit length that
  // ends in a NUL character keeps it and gets a terminator after it.
  if (written == 0 || written > destSize || (sourceLength == -1 && dest[written - 1] == '\0')) return written;
  if (written < destSize) {
    dest[written] = '\0';
    return written + 1;
  }
  // Exactly full: the terminator takes the place of the last character's lead byte.
  Integer last = written - 1;
  while (last > 0 && IsUtf8Continuation(dest[last])) --last;
  dest[last] = '\0';
  return last + 1;
}

Integer Utf8ToUnicodeBuf(WideChar* dest, Integer destSize, const char* source, Integer sourceLength) {
  if (!source) return 0;
  if (!dest || destSize == 0) return MultiByteToWide(code_page::Utf8, 0, source, sourceLength, nullptr, 0);
  Integer written = MultiByteToWide(code_page::Utf8, 0, source, sourceLength, dest, destSize);
  if (written == 0 || written > destSize || (sourceLength == -1 && dest[written - 1] == 0)) return written;
  if (written < destSize) {
    dest[written] = 0;
    return written + 1;
  }
  // Exactly full: the terminator replaces the last unit, or a whole surrogate pair.
  Integer last = written - 1;
  if (last > 0 && IsLowSurrogate(dest[last])) --last;
  dest[last] = 0;
  return last + 1;
}

AnsiString UnicodeToUtf8(std::u16string_view text) {
  if (text.empty()) return {};
  constexpr std::size_t kMax = static_cast<std::size_t>(std::numeric_limits<Integer>::max());
  if (text.size() > kMax) return {};  // beyond what the system conversion takes
  Integer length = static_cast<Integer>(text.size());
  // Three bytes per unit always suffice; for texts where that would not fit an Integer, ask first.
  std::size_t size = text.size() <= (kMax - 1) / 3 ? 3 * text.size() + 1
                                                  : static_cast<std::size_t>(UnicodeToUtf8Buf(nullptr, 0, text.data(), length)) + 1;
  if (size > kMax) return {};
  AnsiString result(size, '\0');
  Integer written = UnicodeToUtf8Buf(result.data(), static_cast<Integer>(size), text.data(), length);
  if (written <= 0) return {};
  result.resize(static_cast<std::size_t>(written - 1));
  return result;
}

WideString Utf8ToUnicode(std::string_view text) {
  if (text.empty()) return {};
  if (text.size() >= static_cast<std::size_t>(std::numeric_limits<Integer>::max())) return {};
  // One unit per byte at most.
  WideString result(text.size() + 1, u'\0');
  Integer written = Utf8ToUnicodeBuf(result.data(), static_cast<Integer>(result.size()), text.data(),
                                     static_cast<Integer>(text.size()));
  if (written <= 0) return {};
  result.resize(static_cast<std::size_t>(written - 1));
  return result;
}

AnsiString AnsiToUtf8Text(std::string_view text) { return UnicodeToUtf8(AnsiToWide(text)); }

AnsiString Utf8TextToAnsi(std::string_view text) { return WideToAnsi(Utf8ToUnicode(text)); }

}  // namespace tervane
