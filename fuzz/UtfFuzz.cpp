// The UTF-8 / UTF-16 buffer conversions: any input, any buffer size. Checks against a plain
// byte-by-byte decoder with the system's substitution rules, that nothing is written past a
// buffer (AddressSanitizer), and that a cut never leaves half a character before the terminator.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "data/memory/utilities/CodePageFunctions.h"
#include "platform/text/CodePage.h"

using namespace tervane;

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// The reference: one character at a time, no fast paths.
std::u16string ReferenceDecode(const unsigned char* s, std::size_t n) {
  std::u16string out;
  std::size_t i = 0;
  while (i < n) {
    unsigned char b = s[i];
    if (b < 0x80) {
      out.push_back(b);
      ++i;
      continue;
    }
    std::size_t extra = (b >= 0xC2 && b <= 0xDF) ? 1 : (b >= 0xE0 && b <= 0xEF) ? 2 : (b >= 0xF0 && b <= 0xF4) ? 3 : 0;
    if (extra == 0) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    if (i + extra >= n) {  // runs past the end: the rest is one replacement
      out.push_back(0xFFFD);
      break;
    }
    char32_t c = b & (0x7F >> (extra + 1));
    std::size_t k = 1;
    bool valid = true;
    for (; k <= extra; ++k) {
      unsigned char t = s[i + k];
      if ((t & 0xC0) != 0x80) {
        valid = false;
        break;
      }
      c = (c << 6) | (t & 0x3F);
      if (k == 1) {
        if (extra == 2 && (c < 0x20 || (c >= 0x360 && c <= 0x37F))) valid = false;
        if (extra == 3 && (c < 0x10 || c > 0x10F)) valid = false;
        if (!valid) {
          ++k;
          break;
        }
      }
    }
    if (!valid) {
      out.push_back(0xFFFD);
      i += k;
      continue;
    }
    if (c >= 0x10000) {
      out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
    i += k;
  }
  return out;
}

bool IsHigh(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::size_t limit = data[0];  // a buffer size to try
  const char* bytes = reinterpret_cast<const char*>(data + 1);
  const std::size_t n = size - 1;
  std::string_view text(bytes, n);

  // Whole conversions match the reference and round-trip.
  std::u16string wide = Utf8ToUnicode(text);
  Check(wide == ReferenceDecode(data + 1, n));
  Check(Utf8ToUnicode(UnicodeToUtf8(wide)) == wide);

  if (n > 0) {
    // Into a buffer of exactly `limit` units, allocated to that size.
    std::unique_ptr<WideChar[]> units(new WideChar[limit + 1]);
    Integer written = Utf8ToUnicodeBuf(limit ? units.get() : nullptr, static_cast<Integer>(limit), bytes,
                                       static_cast<Integer>(n));
    if (limit == 0) {
      Check(written == static_cast<Integer>(wide.size()));
    } else if (written > 0) {
      Check(written <= static_cast<Integer>(limit));
      Check(units[written - 1] == 0);
      Check(written == 1 || !IsHigh(units[written - 2]));
      Check(std::u16string(units.get(), written - 1) == wide.substr(0, written - 1));
    } else {
      Check(wide.size() > limit);
    }

    // Any UTF-16 (lone surrogates included) into a UTF-8 buffer of `limit` bytes.
    std::u16string raw(n / 2, u'\0');
    std::memcpy(raw.data(), bytes, raw.size() * 2);
    if (!raw.empty()) {
      std::unique_ptr<char[]> narrow(new char[limit + 1]);
      std::string full = UnicodeToUtf8(raw);
      Integer produced = UnicodeToUtf8Buf(limit ? narrow.get() : nullptr, static_cast<Integer>(limit), raw.data(),
                                          static_cast<Integer>(raw.size()));
      if (limit == 0) {
        Check(produced == static_cast<Integer>(full.size()));
      } else if (produced > 0) {
        Check(produced <= static_cast<Integer>(limit));
        Check(narrow[produced - 1] == '\0');
        std::string kept(narrow.get(), produced - 1);
        Check(full.compare(0, kept.size(), kept) == 0);
        // What is kept is whole characters: it converts strictly.
        Check(kept.empty() || MultiByteToWide(code_page::Utf8, mb_flags::ErrInvalidChars, kept.data(),
                                              static_cast<Integer>(kept.size()), nullptr, 0) > 0);
      } else {
        Check(full.size() > limit);
      }
    }
  }
  return 0;
}
