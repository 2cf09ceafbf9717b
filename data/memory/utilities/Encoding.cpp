/*
 * Turns 8-bit and UTF-16 text into byte arrays and back, with UTF-16 as the step between the ANSI
 * code page and the other encodings. The whole-array decoders are not virtual: they call the
 * virtual range forms, so a derived class changes both by overriding one. Range forms cut the
 * piece out with a bounds check, convert it, and check or limit the space in the target before
 * writing. Counts of 0 or less leave the decoders early with an empty text.
 */
#include "data/memory/utilities/Encoding.h"

#include <cstring>
#include <limits>
#include <stdexcept>
#include <string_view>

#include "data/memory/utilities/CodePageFunctions.h"
#include "data/memory/utilities/RangeCheck.h"
#include "platform/core/Exceptions.h"
#include "platform/core/OsError.h"
#include "platform/text/CodePage.h"

namespace tervane {

namespace {

constexpr const char* kModule = "CLRClasses";

// The characters [index, index + count) of a text, checked against it.
template <class Text>
auto CharRange(const Text& text, Integer index, Integer count) {
  // The check must come before the casts below, which would turn a negative index into a huge
  // offset.
  detail::CheckRange(text.size(), index, count, kModule, __LINE__);
  return std::basic_string_view<typename Text::value_type>(text).substr(static_cast<std::size_t>(index),
                                                                        static_cast<std::size_t>(count));
}

// The bytes [index, index + count) of an array, checked against it.
std::string_view ByteRange(const TBytes& bytes, Integer index, Integer count) {
  detail::CheckRange(bytes.Length(), index, count, kModule, __LINE__);
  // An empty range answers before Data() is used, so an array without storage needs no pointer
  // arithmetic.
  if (count == 0) return {};
  return std::string_view(reinterpret_cast<const char*>(bytes.Data()) + index, static_cast<std::size_t>(count));
}

Integer PutBytes(std::string_view source, TBytes& bytes, Integer byteIndex) {
  // The size is passed as Int64 so that a source longer than an Integer can hold does not wrap
  // before it is compared with the array.
  detail::CheckRange(bytes.Length(), byteIndex, static_cast<Int64>(source.size()), kModule, __LINE__);
  if (!source.empty()) std::memcpy(bytes.Data() + byteIndex, source.data(), source.size());
  return static_cast<Integer>(source.size());
}

// UTF-16 little-endian bytes of a run of units.
void PutUtf16Le(std::u16string_view units, Byte* out) {
  for (WideChar unit : units) {
    *out++ = static_cast<Byte>(unit & 0xFF);
    *out++ = static_cast<Byte>(unit >> 8);
  }
}

// System calls and range forms count in Integer; a longer text raises here instead of being
// narrowed to a wrong, possibly negative, length.
Integer CheckedLength(std::size_t length) {
  if (length > static_cast<std::size_t>(std::numeric_limits<Integer>::max())) throw std::length_error("text too long");
  return static_cast<Integer>(length);
}

}  // namespace

// ---- Encoding: the ANSI code page's bytes as they are ----

Encoding& Encoding::Default() {
  // Built on the first call; the language runs this initialisation once even when several threads
  // arrive together.
  static Encoding instance;
  return instance;
}

Encoding& Encoding::Unicode() {
  static UnicodeEncoding instance;
  return instance;
}

Encoding& Encoding::UTF8() {
  static UTF8Encoding instance;
  return instance;
}

TBytes Encoding::GetBytes(const AnsiString& chars) const { return TBytes::FromString(chars); }

Integer Encoding::GetBytes(const AnsiString& chars, Integer charIndex, Integer charCount, TBytes& bytes,
                           Integer byteIndex) const {
  // One char is one byte here, so the character count is also the number of bytes written.
  if (charCount > 0) PutBytes(CharRange(chars, charIndex, charCount), bytes, byteIndex);
  return charCount;
}

TBytes Encoding::GetBytes(const WideString& chars) const { return GetBytes(WideToAnsi(chars)); }

Integer Encoding::GetBytes(const WideString& chars, Integer charIndex, Integer charCount, TBytes& bytes,
                           Integer byteIndex) const {
  if (charCount <= 0) return 0;
  AnsiString converted = WideToAnsi(CharRange(chars, charIndex, charCount));
  // The length comes from the converted text, not from charCount: three characters that take two
  // bytes each in a double-byte code page give 6 bytes, and 6 is the answer.
  return GetBytes(converted, 0, CheckedLength(converted.size()), bytes, byteIndex);
}

AnsiString Encoding::GetString(const TBytes& bytes) const {
  return GetString(bytes, 0, CheckedLength(bytes.Length()));
}

AnsiString Encoding::GetString(const TBytes& bytes, Integer index, Integer count) const {
  if (count <= 0) return {};
  return AnsiString(ByteRange(bytes, index, count));
}

WideString Encoding::GetWideString(const TBytes& bytes) const {
  return GetWideString(bytes, 0, CheckedLength(bytes.Length()));
}

WideString Encoding::GetWideString(const TBytes& bytes, Integer index, Integer count) const {
  // Goes through the virtual GetString. A derived class whose GetString is built on GetWideString
  // must override this method too, or the two would call each other without end.
  return AnsiToWide(GetString(bytes, index, count));
}

Integer Encoding::GetMaxByteCount(Integer charCount) const { return charCount; }

// ---- UnicodeEncoding: UTF-16 little-endian ----

TBytes UnicodeEncoding::GetBytes(const AnsiString& chars) const { return GetBytes(AnsiToWide(chars)); }

Integer UnicodeEncoding::GetBytes(const AnsiString& chars, Integer charIndex, Integer charCount, TBytes& bytes,
                                  Integer byteIndex) const {
  if (charCount <= 0) return 0;
  WideString converted = AnsiToWide(CharRange(chars, charIndex, charCount));
  // The unit count can be lower than charCount: four bytes forming two double-byte characters
  // become two units, which are written as 4 bytes.
  return GetBytes(converted, 0, CheckedLength(converted.size()), bytes, byteIndex);
}

TBytes UnicodeEncoding::GetBytes(const WideString& chars) const {
  TBytes result(2 * chars.size());
  if (!chars.empty()) PutUtf16Le(chars, result.Data());
  return result;
}

Integer UnicodeEncoding::GetBytes(const WideString& chars, Integer charIndex, Integer charCount, TBytes& bytes,
                                  Integer byteIndex) const {
  if (charCount <= 0) return 0;
  std::u16string_view units = CharRange(chars, charIndex, charCount);
  // Doubled in Int64, because a count above 1073741823 would overflow an Integer before the check.
  // PutUtf16Le checks nothing itself, so this must come first.
  detail::CheckRange(bytes.Length(), byteIndex, 2 * static_cast<Int64>(units.size()), kModule, __LINE__);
  PutUtf16Le(units, bytes.Data() + byteIndex);
  return 2 * charCount;
}

AnsiString UnicodeEncoding::GetString(const TBytes& bytes, Integer index, Integer count) const {
  return WideToAnsi(GetWideString(bytes, index, count));
}

WideString UnicodeEncoding::GetWideString(const TBytes& bytes, Integer index, Integer count) const {
  if (count <= 0) return {};
  std::string_view range = ByteRange(bytes, index, count);
  // Integer division sets the length: 5 bytes give 2 units, and the loop never reads the fifth.
  WideString result(range.size() / 2, u'\0');
  // The low byte comes first, so AC 20 becomes 0x20AC. The casts to Byte matter where char is
  // signed: AC would otherwise extend to a negative value and overwrite the high byte.
  for (std::size_t i = 0; i < result.size(); ++i)
    result[i] = static_cast<WideChar>(static_cast<Byte>(range[2 * i]) | static_cast<Byte>(range[2 * i + 1]) << 8);
  return result;
}

Integer UnicodeEncoding::GetMaxByteCount(Integer charCount) const { return 2 * charCount; }

// ---- UTF8Encoding ----

TBytes UTF8Encoding::GetBytes(const AnsiString& chars) const { return TBytes::FromString(AnsiToUtf8Text(chars)); }

Integer UTF8Encoding::GetBytes(const AnsiString&, Integer, Integer, TBytes&, Integer) const {
  throw EAssertionFailed("not implemented", kModule, __LINE__);
}

TBytes UTF8Encoding::GetBytes(const WideString& chars) const { return TBytes::FromString(UnicodeToUtf8(chars)); }

Integer UTF8Encoding::GetBytes(const WideString&, Integer, Integer, TBytes&, Integer) const {
  throw EAssertionFailed("not implemented", kModule, __LINE__);
}

AnsiString UTF8Encoding::GetString(const TBytes& bytes, Integer index, Integer count) const {
  if (count <= 0) return {};
  return Utf8TextToAnsi(ByteRange(bytes, index, count));
}

WideString UTF8Encoding::GetWideString(const TBytes& bytes, Integer index, Integer count) const {
  if (count <= 0) return {};
  // The range is decoded on its own, so a boundary inside a sequence, such as after E2 82 of E2 82
  // AC, yields substitution characters instead of the character.
  return Utf8ToUnicode(ByteRange(bytes, index, count));
}

// A single UTF-16 unit needs at most three bytes. A surrogate pair needs four, within the six its
// two units allow.
Integer UTF8Encoding::GetMaxByteCount(Integer charCount) const { return 3 * charCount; }

// ---- CodePageEncoding: any code page through the system ----

TBytes CodePageEncoding::GetBytes(const AnsiString& chars) const { return GetBytes(AnsiToWide(chars)); }

Integer CodePageEncoding::GetBytes(const AnsiString& chars, Integer charIndex, Integer charCount, TBytes& bytes,
                                   Integer byteIndex) const {
  if (charCount <= 0) return 0;
  WideString converted = AnsiToWide(CharRange(chars, charIndex, charCount));
  return GetBytes(converted, 0, CheckedLength(converted.size()), bytes, byteIndex);
}

TBytes CodePageEncoding::GetBytes(const WideString& chars) const {
  // A result of 0 counts as a failure below, so an empty text has to leave before the conversion.
  if (chars.empty()) return {};
  Integer length = CheckedLength(chars.size());
  // The first call, without a buffer, only measures; the second fills an array of exactly that
  // size. The explicit length means no terminator is counted or stored.
  Integer needed = WideToMultiByte(codePage_, 0, chars.data(), length, nullptr, 0);
  if (needed == 0) RaiseLastOSError();
  TBytes result(static_cast<std::size_t>(needed));
  if (WideToMultiByte(codePage_, 0, chars.data(), length, reinterpret_cast<char*>(result.Data()), needed) == 0)
    RaiseLastOSError();
  return result;
}

Integer CodePageEncoding::GetBytes(const WideString& chars, Integer charIndex, Integer charCount, TBytes& bytes,
                                   Integer byteIndex) const {
  if (charCount <= 0) return 0;
  std::u16string_view units = CharRange(chars, charIndex, charCount);
  // Only the start is checked, since the byte count is not known before the conversion. The
  // subtraction below depends on it: a byteIndex past the end would wrap around.
  detail::CheckRange(bytes.Length(), byteIndex, 0, kModule, __LINE__);
  Integer room = CheckedLength(bytes.Length() - static_cast<std::size_t>(byteIndex));
  // With no room the system call would only measure: that is a buffer too small, not a success.
  if (room == 0) RaiseLastOSError(os_error::InsufficientBuffer);
  // The conversion is held to the space after byteIndex: an array of 10 bytes with byteIndex 7
  // leaves room for 3.
  Integer written = WideToMultiByte(codePage_, 0, units.data(), charCount,
                                    reinterpret_cast<char*>(bytes.Data()) + byteIndex, room);
  // The error is raised directly after the call, before another system call can replace the last
  // error code.
  if (written == 0) RaiseLastOSError();
  return written;
}

AnsiString CodePageEncoding::GetString(const TBytes& bytes, Integer index, Integer count) const {
  return WideToAnsi(GetWideString(bytes, index, count));
}

WideString CodePageEncoding::GetWideString(const TBytes& bytes, Integer index, Integer count) const {
  if (count <= 0) return {};
  std::string_view range = ByteRange(bytes, index, count);
  // Measures in UTF-16 units, which may be fewer than the bytes in count. With an explicit count,
  // a zero byte inside the range does not end the text.
  Integer needed = MultiByteToWide(codePage_, 0, range.data(), count, nullptr, 0);
  if (needed == 0) RaiseLastOSError();
  WideString result(static_cast<std::size_t>(needed), u'\0');
  if (MultiByteToWide(codePage_, 0, range.data(), count, result.data(), needed) == 0) RaiseLastOSError();
  return result;
}

Integer CodePageEncoding::GetMaxByteCount(Integer charCount) const {
  return codePage_ == 1201 ? 2 * charCount : charCount;
}

}  // namespace tervane
