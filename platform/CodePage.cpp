/*
 * Converts text between UTF-16 and byte code pages, with Windows' calling rules on every platform.
 * On Windows the low-level functions forward to the system; elsewhere they check their arguments,
 * resolve the page, convert the whole input into a temporary string through a hand-written UTF-8
 * codec or iconv, and then copy it out or report its size. The string helpers at the end sit on
 * top of either build and call the converter twice, first to size the result and then to fill it.
 * Failures of the host converters come back as 0 with the reason in the last OS error. The host's
 * Korean iconv descriptors are kept per thread.
 */
#include "platform/CodePage.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <stdexcept>

#include "platform/OsError.h"

#ifdef _WIN32
#include "platform/Win32.h"
#else
#include <iconv.h>

#include <cerrno>
#include <cstring>
#endif

namespace tervane {

#ifdef _WIN32

unsigned GetAnsiCodePage() { return ::GetACP(); }

bool IsDBCSLeadByte(unsigned codePage, Byte byte) { return ::IsDBCSLeadByteEx(codePage, byte) != 0; }

// The cast relies on wchar_t being a 16-bit UTF-16 unit on Windows, the same size as WideChar.
int MultiByteToWide(unsigned codePage, unsigned flags, const char* source, int sourceLength,
                    WideChar* dest, int destLength) {
  return ::MultiByteToWideChar(codePage, flags, source, sourceLength, reinterpret_cast<wchar_t*>(dest),
                               destLength);
}

int WideToMultiByte(unsigned codePage, unsigned flags, const WideChar* source, int sourceLength, char* dest,
                    int destLength, const char* defaultChar, bool* usedDefault) {
  // Windows writes an int-sized BOOL, so it cannot be handed the caller's bool directly.
  BOOL used = FALSE;
  // The flag pointer is passed only when the caller asked for it, because Windows rejects a
  // non-null one for UTF-8.
  int result = ::WideCharToMultiByte(codePage, flags, reinterpret_cast<const wchar_t*>(source), sourceLength,
                                     dest, destLength, defaultChar, usedDefault ? &used : nullptr);
  if (usedDefault) *usedDefault = used != FALSE;
  return result;
}

#else  // host

namespace {

// One decoded unit sequence: the UTF-16 output of a piece of input, and how much input it took.
// Both codecs work piece by piece so that invalid input is substituted exactly where it occurs.

void AppendUtf16(std::u16string& out, char32_t c) {
  if (c >= 0x10000) {
    // Splits a code point above U+FFFF into a surrogate pair: U+1F600 leaves 0xF600, whose upper
    // bits give 0xD83D and whose lower ten give 0xDE00.
    c -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
  } else {
    out.push_back(static_cast<char16_t>(c));
  }
}

// UTF-8 to UTF-16. Each invalid sequence (overlong, surrogate, beyond U+10FFFF, truncated) becomes
// U+FFFD, or fails the whole conversion when `strict`.
bool DecodeUtf8(const unsigned char* s, std::size_t n, bool strict, std::u16string& out) {
  std::size_t i = 0;
  while (i < n) {
    unsigned char b = s[i];
    if (b < 0x80) {
      out.push_back(b);
      ++i;
      continue;
    }
    int extra;
    // `min` is the smallest code point that needs this many bytes. A smaller result is an overlong
    // form, such as E0 80 80, which decodes to 0.
    char32_t c, min;
    if (b >= 0xC2 && b <= 0xDF) {
      extra = 1; c = b & 0x1F; min = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
      extra = 2; c = b & 0x0F; min = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
      extra = 3; c = b & 0x07; min = 0x10000;
    } else {
      // Reached by stray continuation bytes, by C0 and C1, which could only begin overlong forms,
      // and by F5 and above, which would exceed U+10FFFF.
      if (strict) return false;
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    std::size_t j = 1;
    // Gathers six bits per continuation byte and stops at the first byte that is not one, so `j`
    // ends as the number of bytes consumed. EA B0 80 goes 0xA, 0x2B0, 0xAC00.
    for (; j <= static_cast<std::size_t>(extra) && i + j < n && (s[i + j] & 0xC0) == 0x80; ++j)
      c = (c << 6) | (s[i + j] & 0x3F);
    if (j <= static_cast<std::size_t>(extra) || c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      if (strict) return false;
      out.push_back(0xFFFD);
      // Skips only the bytes that belonged to the bad sequence. E2 41 yields one U+FFFD, and the
      // 41 is then decoded as "A".
      i += j;
      continue;
    }
    AppendUtf16(out, c);
    i += j;
  }
  return true;
}

// UTF-16 to UTF-8; a lone surrogate becomes U+FFFD.
void EncodeUtf8(const char16_t* s, std::size_t n, std::string& out) {
  for (std::size_t i = 0; i < n; ++i) {
    char32_t c = s[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      // Reverses the split in AppendUtf16: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600. The
      // extra increment consumes the low surrogate.
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      // The lead byte carries the top four bits and two continuation bytes carry six each, so
      // U+AC00 becomes EA B0 80.
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
}

// An iconv descriptor owned by the thread that uses it.
class IconvHandle {
 public:
  IconvHandle(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~IconvHandle() {
    if (valid()) iconv_close(cd_);
  }
  // A copy would close the same descriptor a second time.
  IconvHandle(const IconvHandle&) = delete;
  IconvHandle& operator=(const IconvHandle&) = delete;
  // iconv_open reports failure as -1 cast to iconv_t, not as null.
  bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  // Call only on a valid handle. The reset matters because a cached descriptor may carry state
  // over from an earlier conversion.
  iconv_t get() const {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // reset the shift state
    return cd_;
  }

 private:
  iconv_t cd_;
};

// Gives the iconv name for a code page, or null for one that is not supported, which the
// converters report as an invalid parameter. UTF-8 is handled before this lookup.
const char* IconvName(unsigned codePage) {
  switch (codePage) {
    case 949: return "CP949";
    case 1252: return "CP1252";
    case 28591: return "ISO-8859-1";
    case 932: return "CP932";
    case 936: return "GBK";
    case 950: return "BIG5";
    case 20127: return "ASCII";
    default: return nullptr;
  }
}

unsigned ResolveCodePage(unsigned codePage) { return codePage == code_page::Acp ? GetAnsiCodePage() : codePage; }

// Runs iconv over [in, in + inLeft) into `out`, as far as the input converts. Returns false when it
// stopped at input it cannot convert (in and inLeft then point there).
bool ConvertRun(iconv_t cd, char*& in, std::size_t& inLeft, std::string& out) {
  char buffer[4096];
  // A full buffer (E2BIG) is not a failure: iconv has advanced `in` and `inLeft`, so the next
  // round carries on from there.
  while (inLeft > 0) {
    char* outPtr = buffer;
    std::size_t outLeft = sizeof buffer;
    std::size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    // Appended before the error check, since the buffer may hold valid text converted ahead of the
    // bad input.
    out.append(buffer, sizeof buffer - outLeft);
    if (rc == static_cast<std::size_t>(-1) && errno != E2BIG) {
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      return false;
    }
  }
  return true;
}

// Returns a converter for one direction, or null if the page is unknown or iconv cannot open it.
// Korean uses descriptors that live as long as the thread, avoiding an iconv_open per call. Any
// other page gets a fresh one owned by `other`, so the returned pointer is good only while the
// caller keeps `other` alive.
IconvHandle* ConverterFor(unsigned codePage, bool toUnicode, std::unique_ptr<IconvHandle>& other) {
  const char* name = IconvName(codePage);
  if (!name) return nullptr;
  thread_local IconvHandle decoder949("UTF-16LE", "CP949");
  thread_local IconvHandle encoder949("CP949", "UTF-16LE");
  IconvHandle* handle;
  if (codePage == code_page::Korean) {
    handle = toUnicode ? &decoder949 : &encoder949;
  } else {
    other = toUnicode ? std::make_unique<IconvHandle>("UTF-16LE", name) : std::make_unique<IconvHandle>(name, "UTF-16LE");
    handle = other.get();
  }
  return handle->valid() ? handle : nullptr;
}

// Joins byte pairs low byte first, whatever the machine's own byte order: 00 AC becomes U+AC00.
void AppendUtf16Le(const std::string& bytes, std::u16string& out) {
  for (std::size_t k = 0; k + 1 < bytes.size(); k += 2)
    out.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[k]) |
                                        (static_cast<unsigned char>(bytes[k + 1]) << 8)));
}

// A single- or double-byte code page through iconv. Runs of valid input convert in bulk; a
// character that does not convert becomes '?' in place (or ends the conversion when `strict`).
// Returns false when no converter exists for the code page.
bool DecodeWithIconv(unsigned codePage, const unsigned char* s, std::size_t n, bool strict, std::u16string& out,
                     bool& invalid) {
  std::unique_ptr<IconvHandle> other;
  IconvHandle* handle = ConverterFor(codePage, true, other);
  if (!handle) return false;
  iconv_t cd = handle->get();
  char* in = const_cast<char*>(reinterpret_cast<const char*>(s));
  std::size_t inLeft = n;
  std::string converted;
  while (!ConvertRun(cd, in, inLeft, converted)) {
    invalid = true;
    // True here means only that a converter exists. The caller sees `invalid` together with strict
    // mode and fails the call, so the partial output is never delivered.
    if (strict) return true;
    // The text converted so far must go out before the "?" so that the substitute lands in its
    // place.
    AppendUtf16Le(converted, out);
    converted.clear();
    out.push_back(u'?');
    // Skip the whole bad character: a lead byte takes its trail byte with it.
    std::size_t skip = inLeft > 1 && IsDBCSLeadByte(codePage, static_cast<Byte>(*in)) ? 2 : 1;
    in += skip;
    // Cannot underflow: two bytes are skipped only when more than one is left. A lead byte at the
    // very end is skipped alone and gives one "?".
    inLeft -= skip;
  }
  AppendUtf16Le(converted, out);
  return true;
}

// UTF-16 to a code page through iconv; a character the code page lacks becomes the default char.
bool EncodeWithIconv(unsigned codePage, const char16_t* s, std::size_t n, const char* defaultChar, std::string& out,
                     bool& usedDefault) {
  std::unique_ptr<IconvHandle> other;
  IconvHandle* handle = ConverterFor(codePage, false, other);
  if (!handle) return false;
  iconv_t cd = handle->get();
  std::string le;
  le.reserve(2 * n);
  // Lays the units out low byte first to match the "UTF-16LE" name the encoder was opened with.
  for (std::size_t i = 0; i < n; ++i) {
    le.push_back(static_cast<char>(s[i] & 0xFF));
    le.push_back(static_cast<char>(s[i] >> 8));
  }
  char* in = le.data();
  std::size_t inLeft = le.size();
  while (!ConvertRun(cd, in, inLeft, out)) {
    usedDefault = true;
    // The default string is appended as raw bytes, without being converted to the target page.
    out.append(defaultChar ? defaultChar : "?", defaultChar ? std::strlen(defaultChar) : 1);
    char16_t unit = static_cast<char16_t>(static_cast<unsigned char>(in[0]) | (static_cast<unsigned char>(in[1]) << 8));
    char16_t next = inLeft >= 4 ? static_cast<char16_t>(static_cast<unsigned char>(in[2]) |
                                                        (static_cast<unsigned char>(in[3]) << 8))
                                : 0;
    // A surrogate pair is one character, so its four bytes are skipped together and produce one
    // default character rather than two.
    std::size_t skip = unit >= 0xD800 && unit <= 0xDBFF && next >= 0xDC00 && next <= 0xDFFF ? 4 : 2;
    in += skip;
    inLeft -= skip;
  }
  return true;
}

// Windows' rules for the length arguments: -1 counts through the NUL, 0 or below -1 is invalid.
bool SourceSpan(const void* source, int sourceLength, std::size_t unitSize, std::size_t& count) {
  if (!source || sourceLength == 0 || sourceLength < -1) return false;
  if (sourceLength == -1) {
    count = 0;
    if (unitSize == 1) {
      // The terminator is counted, so it is converted too and the output ends in NUL: "ab" with
      // length -1 counts 3.
      count = std::strlen(static_cast<const char*>(source)) + 1;
    } else {
      const char16_t* p = static_cast<const char16_t*>(source);
      while (p[count]) ++count;
      ++count;
    }
  } else {
    count = static_cast<std::size_t>(sourceLength);
  }
  return true;
}

// Applies Windows' output rules: a zero `destLength` asks for the size, and a buffer that is too
// small fails without being written to. No terminator is added, so the result has one only if the
// source count included it.
template <class Unit>
int Deliver(const std::basic_string<Unit>& converted, Unit* dest, int destLength) {
  if (converted.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    SetLastOSError(os_error::InvalidParameter);
    return 0;
  }
  int needed = static_cast<int>(converted.size());
  if (destLength == 0) return needed;
  if (destLength < needed) {
    SetLastOSError(os_error::InsufficientBuffer);
    return 0;
  }
  std::copy(converted.begin(), converted.end(), dest);
  return needed;
}

}  // namespace

// The host has no system setting to ask, so the ANSI page is fixed to Korean.
unsigned GetAnsiCodePage() { return code_page::Korean; }

// Pages not listed, UTF-8 and the single-byte ones among them, have no lead bytes.
bool IsDBCSLeadByte(unsigned codePage, Byte byte) {
  switch (ResolveCodePage(codePage)) {
    case 949:
    case 936:
      return byte >= 0x81 && byte <= 0xFE;
    case 950:
      return byte >= 0x81 && byte <= 0xFE;
    case 932:
      return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
    default:
      return false;
  }
}

int MultiByteToWide(unsigned codePage, unsigned flags, const char* source, int sourceLength, WideChar* dest,
                    int destLength) {
  std::size_t count;
  // A null `dest` is accepted only with a zero length, which is the sizing call.
  if (!SourceSpan(source, sourceLength, 1, count) || destLength < 0 || (destLength > 0 && !dest)) {
    SetLastOSError(os_error::InvalidParameter);
    return 0;
  }
  bool strict = (flags & mb_flags::ErrInvalidChars) != 0;
  const auto* bytes = reinterpret_cast<const unsigned char*>(source);
  std::u16string converted;
  unsigned page = ResolveCodePage(codePage);
  if (page == code_page::Utf8) {
    if (!DecodeUtf8(bytes, count, strict, converted)) {
      SetLastOSError(os_error::NoUnicodeTranslation);
      return 0;
    }
  } else {
    bool invalid = false;
    if (!DecodeWithIconv(page, bytes, count, strict, converted, invalid)) {
      SetLastOSError(os_error::InvalidParameter);
      return 0;
    }
    if (invalid && strict) {
      SetLastOSError(os_error::NoUnicodeTranslation);
      return 0;
    }
  }
  return Deliver(converted, dest, destLength);
}

int WideToMultiByte(unsigned codePage, unsigned /*flags*/, const WideChar* source, int sourceLength, char* dest,
                    int destLength, const char* defaultChar, bool* usedDefault) {
  std::size_t count;
  if (!SourceSpan(source, sourceLength, 2, count) || destLength < 0 || (destLength > 0 && !dest)) {
    SetLastOSError(os_error::InvalidParameter);
    return 0;
  }
  unsigned page = ResolveCodePage(codePage);
  std::string converted;
  bool used = false;
  if (page == code_page::Utf8) {
    // Mirrors Windows, which refuses both default-character arguments for UTF-8.
    if (defaultChar || usedDefault) {
      SetLastOSError(os_error::InvalidParameter);
      return 0;
    }
    EncodeUtf8(source, count, converted);
  } else if (!EncodeWithIconv(page, source, count, defaultChar, converted, used)) {
    SetLastOSError(os_error::InvalidParameter);
    return 0;
  }
  // Set before delivery, so a sizing call reports substitutions as well. The earlier failure
  // returns leave it untouched.
  if (usedDefault) *usedDefault = used;
  return Deliver(converted, dest, destLength);
}

#endif  // host

// Probes the active page with two sample bytes; a single-byte page treats neither as a lead byte.
// On the host, 0x81 already answers true for Korean.
bool IsFarEastCodePage() { return IsDBCSLeadByte(code_page::Acp, 0x81) || IsDBCSLeadByte(code_page::Acp, 0xA1); }

// With no strict flag, invalid input is substituted rather than refused. If the sizing call fails,
// for example on an unsupported page, the result is an empty string.
WideString AnsiToWide(std::string_view text, unsigned codePage) {
  // Empty text must return early, because the converters treat a source length of 0 as an error.
  if (text.empty()) return {};
  if (text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) throw std::length_error("text too long");
  int length = static_cast<int>(text.size());
  int needed = MultiByteToWide(codePage, 0, text.data(), length, nullptr, 0);
  WideString result(static_cast<std::size_t>(needed), u'\0');
  if (needed > 0) MultiByteToWide(codePage, 0, text.data(), length, result.data(), needed);
  return result;
}

AnsiString WideToAnsi(std::u16string_view text, unsigned codePage) {
  if (text.empty()) return {};
  // Lengths travel as int, so a longer text would be cut or turn negative in the cast below.
  if (text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) throw std::length_error("text too long");
  int length = static_cast<int>(text.size());
  // No default character or flag is passed, which lets the same call serve UTF-8 too. Characters
  // the page lacks are replaced without notice.
  int needed = WideToMultiByte(codePage, 0, text.data(), length, nullptr, 0);
  AnsiString result(static_cast<std::size_t>(needed), '\0');
  if (needed > 0) WideToMultiByte(codePage, 0, text.data(), length, result.data(), needed);
  return result;
}

WideString Utf8ToWide(std::string_view text) { return AnsiToWide(text, code_page::Utf8); }
AnsiString WideToUtf8(std::u16string_view text) { return WideToAnsi(text, code_page::Utf8); }
// Goes through UTF-16, so bytes that are invalid in the ANSI page arrive in the UTF-8 as their
// substitutes.
AnsiString AnsiToUtf8(std::string_view text) { return WideToUtf8(AnsiToWide(text)); }
AnsiString Utf8ToAnsi(std::string_view text) { return WideToAnsi(Utf8ToWide(text)); }

}  // namespace tervane
