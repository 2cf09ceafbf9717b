#include "platform/text/CodePage.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <memory>
#include <stdexcept>

#include "platform/core/OsError.h"

#ifdef _WIN32
#include "platform/core/Win32.h"
#else
#include <iconv.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#endif

namespace tervane {

namespace {

unsigned ResolveCodePage(unsigned codePage) { return codePage == code_page::Acp ? GetAnsiCodePage() : codePage; }

// Whether characters of `codePage` can take two bytes: such pages have lead bytes at 0x81 (932, 936,
// 949, 950) or 0xA1.
bool IsDoubleBytePage(unsigned codePage) { return IsDBCSLeadByte(codePage, 0x81) || IsDBCSLeadByte(codePage, 0xA1); }

}  // namespace

#ifdef _WIN32

unsigned GetAnsiCodePage() { return ::GetACP(); }

bool IsDBCSLeadByte(unsigned codePage, Byte byte) { return ::IsDBCSLeadByteEx(codePage, byte) != 0; }

int MultiByteToWide(unsigned codePage, unsigned flags, const char* source, int sourceLength,
                    WideChar* dest, int destLength) {
  return ::MultiByteToWideChar(codePage, flags, source, sourceLength, reinterpret_cast<wchar_t*>(dest),
                               destLength);
}

int WideToMultiByte(unsigned codePage, unsigned flags, const WideChar* source, int sourceLength, char* dest,
                    int destLength, const char* defaultChar, bool* usedDefault) {
  BOOL used = FALSE;
  int result = ::WideCharToMultiByte(codePage, flags, reinterpret_cast<const wchar_t*>(source), sourceLength,
                                     dest, destLength, defaultChar, usedDefault ? &used : nullptr);
  if (usedDefault) *usedDefault = used != FALSE;
  return result;
}

#else  // host

namespace {

// Where a UTF-8 or UTF-16 conversion writes: a destination of fixed capacity, or nothing at all
// when only the length is asked for. Full() tells that `units` more would not fit.
template <class Unit>
struct UnitSink {
  Unit* dest;             // null: count only
  std::size_t capacity;
  std::size_t length = 0;
  bool overflow = false;

  bool Full(std::size_t units) const { return dest && capacity - length < units; }
  void Put(Unit unit) {
    if (dest) dest[length] = unit;
    ++length;
  }
};

constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

// UTF-8 to UTF-16 with the substitution the system applies to ill-formed input (checked against
// MultiByteToWideChar under Wine, byte for byte):
//   - a byte that starts no sequence (80-C1, F5-FF) is one U+FFFD;
//   - a lead byte whose sequence would run past the end of the input makes the rest of the input
//     one U+FFFD;
//   - otherwise the lead byte and the continuation bytes read so far are one U+FFFD as soon as a
//     byte is no continuation (that byte is not taken) or the first continuation makes the value
//     overlong, a surrogate or beyond U+10FFFF (that continuation is taken).
// `strict` fails at the first ill-formed sequence instead. Answers false on that failure or when the
// sink overflows (sink.overflow tells which).
bool DecodeUtf8(const unsigned char* s, std::size_t n, bool strict, UnitSink<char16_t>& sink) {
  std::size_t i = 0;
  while (i < n) {
    // Runs of ASCII eight bytes at a time: the common case of SQL and program text.
    while (n - i >= 8) {
      std::uint64_t word;
      std::memcpy(&word, s + i, 8);
      if (word & kHighBits) break;
      if (sink.Full(8)) break;
      if (sink.dest) {
        char16_t* out = sink.dest + sink.length;
        for (int k = 0; k < 8; ++k) out[k] = s[i + k];
      }
      sink.length += 8;
      i += 8;
    }
    if (i >= n) break;
    unsigned char b = s[i];
    if (b < 0x80) {
      if (sink.Full(1)) {
        sink.overflow = true;
        return false;
      }
      sink.Put(b);
      ++i;
      continue;
    }
    std::size_t extra = b >= 0xC2 && b <= 0xDF ? 1 : b >= 0xE0 && b <= 0xEF ? 2 : b >= 0xF0 && b <= 0xF4 ? 3 : 0;
    std::size_t taken = 1;
    char32_t c = 0;
    bool valid = false;
    if (extra == 0) {
      // no lead byte
    } else if (n - i <= extra) {
      taken = n - i;
    } else {
      c = b & (extra == 1 ? 0x1F : extra == 2 ? 0x0F : 0x07);
      valid = true;
      for (std::size_t k = 1; k <= extra; ++k) {
        unsigned char t = s[i + k];
        if ((t & 0xC0) != 0x80) {
          valid = false;
          break;
        }
        c = (c << 6) | (t & 0x3F);
        ++taken;
        if (k == 1 && ((extra == 2 && (c < 0x20 || (c >= 0x360 && c < 0x380))) ||
                       (extra == 3 && (c < 0x10 || c > 0x10F)))) {
          valid = false;
          break;
        }
      }
    }
    if (!valid) {
      if (strict) return false;
      c = 0xFFFD;
    }
    std::size_t units = c >= 0x10000 ? 2 : 1;
    if (sink.Full(units)) {
      sink.overflow = true;
      return false;
    }
    if (units == 2) {
      sink.Put(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      sink.Put(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      sink.Put(static_cast<char16_t>(c));
    }
    i += taken;
  }
  return true;
}

// UTF-16 to UTF-8; a lone surrogate becomes U+FFFD. Answers false when the sink overflows.
bool EncodeUtf8(const char16_t* s, std::size_t n, UnitSink<char>& sink) {
  std::size_t i = 0;
  while (i < n) {
    // Runs of ASCII four units at a time.
    while (n - i >= 4) {
      std::uint64_t word;
      std::memcpy(&word, s + i, 8);
      if (word & 0xFF80FF80FF80FF80ull) break;
      if (sink.Full(4)) break;
      if (sink.dest) {
        char* out = sink.dest + sink.length;
        for (int k = 0; k < 4; ++k) out[k] = static_cast<char>(s[i + k]);
      }
      sink.length += 4;
      i += 4;
    }
    if (i >= n) break;
    char32_t c = s[i++];
    if (c >= 0xD800 && c <= 0xDBFF && i < n && s[i] >= 0xDC00 && s[i] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    std::size_t bytes = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    if (sink.Full(bytes)) {
      sink.overflow = true;
      return false;
    }
    switch (bytes) {
      case 1:
        sink.Put(static_cast<char>(c));
        break;
      case 2:
        sink.Put(static_cast<char>(0xC0 | (c >> 6)));
        sink.Put(static_cast<char>(0x80 | (c & 0x3F)));
        break;
      case 3:
        sink.Put(static_cast<char>(0xE0 | (c >> 12)));
        sink.Put(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        sink.Put(static_cast<char>(0x80 | (c & 0x3F)));
        break;
      default:
        sink.Put(static_cast<char>(0xF0 | (c >> 18)));
        sink.Put(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        sink.Put(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        sink.Put(static_cast<char>(0x80 | (c & 0x3F)));
        break;
    }
  }
  return true;
}

// An iconv descriptor owned by the thread that uses it.
class IconvHandle {
 public:
  IconvHandle(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~IconvHandle() {
    if (valid()) iconv_close(cd_);
  }
  IconvHandle(const IconvHandle&) = delete;
  IconvHandle& operator=(const IconvHandle&) = delete;
  bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t get() const {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // reset the shift state
    return cd_;
  }

 private:
  iconv_t cd_;
};

// The code pages converted on host. None of them encodes a character above U+FFFF: a surrogate
// pair is always one character the page lacks, one default char, as measuring counts it; a page
// added here that has such characters needs its pairs measured by converting them.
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

// iconv's name for UTF-16 in this machine's byte order: a char16_t array is then the bytes iconv
// reads and writes, so text needs no copy on either side.
constexpr const char* kNativeUtf16 = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";

// Runs iconv over [in, in + inLeft) straight into the sink, as far as the input converts; when the
// sink only counts, through a scratch buffer. Returns false when it stopped at input it cannot
// convert (in and inLeft then point there) or when the destination is full (sink.overflow).
template <class Unit>
bool ConvertRun(iconv_t cd, char*& in, std::size_t& inLeft, UnitSink<Unit>& sink) {
  char scratch[4096];
  while (inLeft > 0) {
    char* out = sink.dest ? reinterpret_cast<char*>(sink.dest + sink.length) : scratch;
    std::size_t room = sink.dest ? (sink.capacity - sink.length) * sizeof(Unit) : sizeof scratch;
    std::size_t outLeft = room;
    std::size_t rc = iconv(cd, &in, &inLeft, &out, &outLeft);
    sink.length += (room - outLeft) / sizeof(Unit);  // iconv writes whole characters only
    if (rc != static_cast<std::size_t>(-1)) continue;
    if (errno == E2BIG) {
      if (!sink.dest) continue;
      sink.overflow = true;
      return false;
    }
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    return false;
  }
  return true;
}

IconvHandle* ConverterFor(unsigned codePage, bool toUnicode, std::unique_ptr<IconvHandle>& other) {
  const char* name = IconvName(codePage);
  if (!name) return nullptr;
  thread_local IconvHandle decoder949(kNativeUtf16, "CP949");
  thread_local IconvHandle encoder949("CP949", kNativeUtf16);
  IconvHandle* handle;
  if (codePage == code_page::Korean) {
    handle = toUnicode ? &decoder949 : &encoder949;
  } else {
    other = toUnicode ? std::make_unique<IconvHandle>(kNativeUtf16, name)
                      : std::make_unique<IconvHandle>(name, kNativeUtf16);
    handle = other.get();
  }
  return handle->valid() ? handle : nullptr;
}

// A single- or double-byte code page through iconv, straight into the sink. Runs of valid input
// convert in bulk; a character that does not convert becomes '?' in place (or ends the conversion
// when `strict`, with `invalid` set). Returns false when no converter exists for the code page;
// sink.overflow tells of a destination too small.
bool DecodeWithIconv(unsigned codePage, const unsigned char* s, std::size_t n, bool strict, UnitSink<char16_t>& sink,
                     bool& invalid) {
  std::unique_ptr<IconvHandle> other;
  IconvHandle* handle = ConverterFor(codePage, true, other);
  if (!handle) return false;
  iconv_t cd = handle->get();
  char* in = const_cast<char*>(reinterpret_cast<const char*>(s));
  std::size_t inLeft = n;
  while (!ConvertRun(cd, in, inLeft, sink)) {
    if (sink.overflow) return true;
    invalid = true;
    if (strict) return true;
    if (sink.Full(1)) {
      sink.overflow = true;
      return true;
    }
    sink.Put(u'?');
    // Skip the whole bad character: a lead byte takes its trail byte with it.
    std::size_t skip = inLeft > 1 && IsDBCSLeadByte(codePage, static_cast<Byte>(*in)) ? 2 : 1;
    in += skip;
    inLeft -= skip;
  }
  return true;
}

// Units [s, s + n) to a code page through iconv, straight into the sink; a character the code
// page lacks becomes `replacement`. Returns false when the sink overflowed.
bool EncodeRun(iconv_t cd, const char16_t* s, std::size_t n, std::string_view replacement, UnitSink<char>& sink,
               bool& usedDefault) {
  char* in = const_cast<char*>(reinterpret_cast<const char*>(s));
  std::size_t inLeft = n * sizeof(char16_t);
  while (!ConvertRun(cd, in, inLeft, sink)) {
    if (sink.overflow) return false;
    usedDefault = true;
    if (sink.Full(replacement.size())) {
      sink.overflow = true;
      return false;
    }
    for (char c : replacement) sink.Put(c);
    // iconv stops on a unit boundary: skip the unit, or the whole pair it starts.
    const std::size_t left = inLeft / sizeof(char16_t);
    const char16_t* unit = s + (n - left);
    std::size_t skip = left >= 2 && unit[0] >= 0xD800 && unit[0] <= 0xDBFF && unit[1] >= 0xDC00 && unit[1] <= 0xDFFF ? 2 : 1;
    in += skip * sizeof(char16_t);
    inLeft -= skip * sizeof(char16_t);
  }
  return true;
}

// The bytes each character of the basic plane becomes in a code page: 0 for one the page lacks
// (it becomes the default char), else its length; so that a text is measured by looking its
// characters up, as the system measures, instead of by converting it. A block of 256 characters is
// learnt when a text first holds one of them, by converting each of its characters (a Hangul text
// needs some forty blocks).
class TEncodedWidths {
 public:
  static TEncodedWidths& For(unsigned codePage) {
    if (codePage == code_page::Korean) {
      static TEncodedWidths korean(code_page::Korean);
      return korean;
    }
    static std::mutex lock;
    static std::map<unsigned, std::unique_ptr<TEncodedWidths>> made;
    const std::lock_guard guard(lock);
    auto& table = made[codePage];
    if (!table) table = std::make_unique<TEncodedWidths>(codePage);
    return *table;
  }

  explicit TEncodedWidths(unsigned codePage) : codePage_(codePage) {}

  // The width of a character outside ASCII and the surrogates; Unknown when the page's characters
  // cannot be measured this way.
  static constexpr std::uint8_t Unknown = 0xFF;
  std::uint8_t operator[](char16_t unit) {
    const std::size_t block = unit >> 8;
    if (!learnt_[block].load(std::memory_order_acquire)) Learn(block);
    return widths_[unit];
  }

 private:
  void Learn(std::size_t block) {
    const std::lock_guard guard(learnLock_);
    if (learnt_[block].load(std::memory_order_relaxed)) return;
    std::unique_ptr<IconvHandle> other;
    IconvHandle* handle = ConverterFor(codePage_, false, other);
    for (std::size_t low = 0; low < 256; ++low) {
      const auto unit = static_cast<char16_t>(block << 8 | low);
      widths_[unit] = handle ? Width(handle->get(), unit) : Unknown;
    }
    learnt_[block].store(true, std::memory_order_release);
  }

  std::uint8_t Width(iconv_t cd, char16_t unit) const {
    if (unit < 0x80) return 1;
    if (unit >= 0xD800 && unit <= 0xDFFF) return 0;
    char output[8];
    char* in = reinterpret_cast<char*>(&unit);
    std::size_t inLeft = sizeof unit;
    char* out = output;
    std::size_t outLeft = sizeof output;
    if (iconv(cd, &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1)) {
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      return errno == EILSEQ ? 0 : Unknown;
    }
    // One character of the page, or the page cannot be measured this way.
    const auto length = static_cast<std::size_t>(out - output);
    return length > 0 && length == (IsDBCSLeadByte(codePage_, static_cast<Byte>(output[0])) ? 2u : 1u)
               ? static_cast<std::uint8_t>(length)
               : Unknown;
  }

  const unsigned codePage_;
  std::mutex learnLock_;
  std::array<std::atomic<bool>, 256> learnt_{};
  std::array<std::uint8_t, 0x10000> widths_{};
};

// The length `n` units at `s` become, as EncodeRun writes them: a character the page lacks, a
// surrogate pair or a lone surrogate is one `replacement`. False when a character's width is
// unknown.
bool CountEncoded(TEncodedWidths& widths, const char16_t* s, std::size_t n, std::size_t replacement,
                  std::size_t& length, bool& usedDefault) {
  length = 0;
  bool replaced = false;
  for (std::size_t i = 0; i < n; ++i) {
    // Runs of ASCII four units at a time.
    while (n - i >= 4) {
      std::uint64_t word;
      std::memcpy(&word, s + i, sizeof word);
      if (word & 0xFF80FF80FF80FF80ull) break;
      length += 4;
      i += 4;
    }
    if (i >= n) break;
    const char16_t unit = s[i];
    if (unit < 0x80) {
      ++length;
      continue;
    }
    std::uint8_t width = 0;
    if (unit >= 0xD800 && unit <= 0xDFFF) {
      if (unit <= 0xDBFF && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) ++i;
    } else {
      width = widths[unit];
      if (width == TEncodedWidths::Unknown) return false;
    }
    if (width == 0) {
      length += replacement;
      replaced = true;
    } else {
      length += width;
    }
  }
  usedDefault = usedDefault || replaced;
  return true;
}

// UTF-16 to a code page through iconv, straight into the sink; a character the code page lacks
// becomes the default char. Returns false when no converter exists for the code page;
// sink.overflow tells of a destination too small. A sink that only counts looks the characters'
// lengths up instead: measuring a text costs much less than converting it.
bool EncodeWithIconv(unsigned codePage, const char16_t* s, std::size_t n, const char* defaultChar,
                     UnitSink<char>& sink, bool& usedDefault) {
  const std::string_view replacement = defaultChar ? defaultChar : "?";
  if (!sink.dest && IconvName(codePage)) {
    std::size_t length = 0;
    if (CountEncoded(TEncodedWidths::For(codePage), s, n, replacement.size(), length, usedDefault)) {
      sink.length += length;
      return true;
    }
  }
  std::unique_ptr<IconvHandle> other;
  IconvHandle* handle = ConverterFor(codePage, false, other);
  if (!handle) return false;
  EncodeRun(handle->get(), s, n, replacement, sink, usedDefault);
  return true;
}

// Windows' rules for the length arguments: -1 counts through the NUL, 0 or below -1 is invalid.
bool SourceSpan(const void* source, int sourceLength, std::size_t unitSize, std::size_t& count) {
  if (!source || sourceLength == 0 || sourceLength < -1) return false;
  if (sourceLength == -1) {
    count = 0;
    if (unitSize == 1) {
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

}  // namespace

unsigned GetAnsiCodePage() { return code_page::Korean; }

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
  if (!SourceSpan(source, sourceLength, 1, count) || destLength < 0 || (destLength > 0 && !dest)) {
    SetLastOSError(os_error::InvalidParameter);
    return 0;
  }
  bool strict = (flags & mb_flags::ErrInvalidChars) != 0;
  const auto* bytes = reinterpret_cast<const unsigned char*>(source);
  unsigned page = ResolveCodePage(codePage);
  // Straight into the destination: no intermediate string. Like the system, a destination that
  // turns out too small has been written up to its end.
  UnitSink<char16_t> sink{destLength > 0 ? dest : nullptr, static_cast<std::size_t>(destLength)};
  bool invalid = false;
  if (page == code_page::Utf8) {
    invalid = !DecodeUtf8(bytes, count, strict, sink) && !sink.overflow;
  } else if (!DecodeWithIconv(page, bytes, count, strict, sink, invalid)) {
    SetLastOSError(os_error::InvalidParameter);
    return 0;
  }
  if (sink.overflow) {
    SetLastOSError(os_error::InsufficientBuffer);
    return 0;
  }
  if (invalid && strict) {
    SetLastOSError(os_error::NoUnicodeTranslation);
    return 0;
  }
  return static_cast<int>(sink.length);  // at most one unit per byte, so it fits
}

int WideToMultiByte(unsigned codePage, unsigned /*flags*/, const WideChar* source, int sourceLength, char* dest,
                    int destLength, const char* defaultChar, bool* usedDefault) {
  std::size_t count;
  if (!SourceSpan(source, sourceLength, 2, count) || destLength < 0 || (destLength > 0 && !dest)) {
    SetLastOSError(os_error::InvalidParameter);
    return 0;
  }
  unsigned page = ResolveCodePage(codePage);
  if (page == code_page::Utf8 && (defaultChar || usedDefault)) {
    SetLastOSError(os_error::InvalidParameter);
    return 0;
  }
  UnitSink<char> sink{destLength > 0 ? dest : nullptr, static_cast<std::size_t>(destLength)};
  bool used = false;
  if (page == code_page::Utf8) {
    EncodeUtf8(source, count, sink);
  } else if (!EncodeWithIconv(page, source, count, defaultChar, sink, used)) {
    SetLastOSError(os_error::InvalidParameter);
    return 0;
  }
  if (usedDefault) *usedDefault = used;
  if (sink.overflow) {
    SetLastOSError(os_error::InsufficientBuffer);
    return 0;
  }
  if (sink.length > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    SetLastOSError(os_error::InvalidParameter);
    return 0;
  }
  return static_cast<int>(sink.length);
}

#endif  // host

bool IsFarEastCodePage() { return IsDoubleBytePage(code_page::Acp); }

WideString AnsiToWide(std::string_view text, unsigned codePage) {
  if (text.empty()) return {};
  if (text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) throw std::length_error("text too long");
  int length = static_cast<int>(text.size());
  // No byte yields more than one UTF-16 unit (a 4-byte UTF-8 sequence gives two), so one pass into
  // a buffer of the input's length is enough; no sizing pass.
  WideString result(text.size(), u'\0');
  int written = MultiByteToWide(codePage, 0, text.data(), length, result.data(), length);
  result.resize(static_cast<std::size_t>(written));
  return result;
}

namespace {

// The most bytes a UTF-16 unit takes in `codePage`, to size the short conversion's buffer: 3 in
// UTF-8 (a pair of units, one character, takes 4), 2 in a double-byte page, else 1. A page whose
// units can take more (GB18030 takes up to 4) may overflow that buffer: its text is then measured
// and converted into a result of its size, as a long text is.
std::size_t BytesPerUnit(unsigned codePage) {
  const unsigned page = ResolveCodePage(codePage);
  if (page == code_page::Utf8) return 3;
  return IsDoubleBytePage(page) ? 2 : 1;
}

}  // namespace

AnsiString WideToAnsi(std::u16string_view text, unsigned codePage) {
  if (text.empty()) return {};
  if (text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) throw std::length_error("text too long");
  const int length = static_cast<int>(text.size());
  // A short text converts once, through a buffer on the stack. A long one is measured first (a
  // counting pass, much cheaper than a conversion) and written once into a result of its size: a
  // destination of the most it could need would touch up to twice the fresh memory it fills, and
  // fresh pages cost more than the count.
  char local[1024];
  if (text.size() <= sizeof local / BytesPerUnit(codePage)) {
    const int written = WideToMultiByte(codePage, 0, text.data(), length, local, static_cast<int>(sizeof local));
    if (written > 0) return AnsiString(local, static_cast<std::size_t>(written));
  }
  const int needed = WideToMultiByte(codePage, 0, text.data(), length, nullptr, 0);
  if (needed <= 0) return {};
  AnsiString result(static_cast<std::size_t>(needed), '\0');
  // Keep only what the writing call wrote: none when it failed after all.
  const int written = WideToMultiByte(codePage, 0, text.data(), length, result.data(), needed);
  result.resize(static_cast<std::size_t>(std::max(written, 0)));
  return result;
}

WideString Utf8ToWide(std::string_view text) { return AnsiToWide(text, code_page::Utf8); }
AnsiString WideToUtf8(std::u16string_view text) { return WideToAnsi(text, code_page::Utf8); }
AnsiString AnsiToUtf8(std::string_view text) { return WideToUtf8(AnsiToWide(text)); }
AnsiString Utf8ToAnsi(std::string_view text) { return WideToAnsi(Utf8ToWide(text)); }

}  // namespace tervane
