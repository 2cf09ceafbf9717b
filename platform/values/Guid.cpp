/*
 * Writes a 16-byte identifier as braced hexadecimal text and reads it back. Reading checks the
 * length and the punctuation before any digit, because ReadHex indexes the text without bounds
 * checks of its own.
 */
#include "platform/values/Guid.h"

#include <string>

#include "platform/core/Exceptions.h"

namespace tervane {

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads `count` hex digits at `pos` into `value`.
bool ReadHex(std::string_view text, std::size_t pos, int count, unsigned long long& value) {
  value = 0;
  for (int i = 0; i < count; ++i) {
    int digit = HexValue(text[pos + static_cast<std::size_t>(i)]);
    if (digit < 0) return false;
    value = value * 16 + static_cast<unsigned>(digit);
  }
  return true;
}

void WriteHex(std::string& out, unsigned long long value, int count) {
  static constexpr char digits[] = "0123456789ABCDEF";
  // The highest digit comes first, with leading zeros: for a count of 4 the shift runs 12, 8, 4,
  // 0, so 0x1F becomes "001F".
  for (int shift = (count - 1) * 4; shift >= 0; shift -= 4) out += digits[(value >> shift) & 0xF];
}

}  // namespace

AnsiString GUIDToString(const TGUID& guid) {
  std::string text = "{";
  WriteHex(text, guid.D1, 8);
  text += '-';
  WriteHex(text, guid.D2, 4);
  text += '-';
  WriteHex(text, guid.D3, 4);
  text += '-';
  for (int i = 0; i < 8; ++i) {
    if (i == 2) text += '-';
    WriteHex(text, guid.D4[i], 2);
  }
  return text + "}";
}

bool TryStringToGUID(std::string_view text, TGUID& guid) {
  if (text.size() != 38 || text[0] != '{' || text[37] != '}' || text[9] != '-' || text[14] != '-' ||
      text[19] != '-' || text[24] != '-')
    return false;
  // Filled aside and assigned only at the end, so a text that fails half-way leaves the caller's
  // value untouched.
  TGUID result;
  unsigned long long value = 0;
  if (!ReadHex(text, 1, 8, value)) return false;
  result.D1 = static_cast<LongWord>(value);
  if (!ReadHex(text, 10, 4, value)) return false;
  result.D2 = static_cast<Word>(value);
  if (!ReadHex(text, 15, 4, value)) return false;
  result.D3 = static_cast<Word>(value);
  // Where each byte's two digits start: 20 and 22 lie in the four-digit group, 25 to 35 in the
  // twelve-digit one behind the dash at 24.
  static constexpr std::size_t bytePositions[8] = {20, 22, 25, 27, 29, 31, 33, 35};
  for (int i = 0; i < 8; ++i) {
    if (!ReadHex(text, bytePositions[i], 2, value)) return false;
    result.D4[i] = static_cast<Byte>(value);
  }
  guid = result;
  return true;
}

TGUID StringToGUID(std::string_view text) {
  TGUID guid;
  if (!TryStringToGUID(text, guid)) throw EConvertError("'" + std::string(text) + "' is not a valid GUID value");
  return guid;
}

bool IsEqualGUID(const TGUID& a, const TGUID& b) { return a == b; }

}  // namespace tervane
