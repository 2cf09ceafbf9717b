#pragma once
// Text encodings: conversions between 8-bit text (the ANSI code page), UTF-16 text and bytes.
//
// Encoding itself is the ANSI code page's bytes as they are; UnicodeEncoding is UTF-16
// little-endian; UTF8Encoding is UTF-8; CodePageEncoding is any code page through the system's
// conversions. Default(), Unicode() and UTF8() are shared instances that live as long as the
// program; callers never free them.
//
// The range forms take a character range of the text and write its bytes into an array at
// `byteIndex`, answering the bytes written. The range is converted on its own, so a range of
// double-byte or non-ASCII text gives all of its bytes. Ranges are checked against the text and
// the array.

#include "platform/core/Bytes.h"
#include "platform/core/ClassInfo.h"
#include "platform/core/Types.h"

namespace tervane {

class Encoding : public TObject {
  TERVANE_CLASS(Encoding, TObject)

 public:
  Encoding() = default;
  Encoding(const Encoding&) = delete;
  Encoding& operator=(const Encoding&) = delete;

  static Encoding& Default();
  static Encoding& Unicode();
  static Encoding& UTF8();

  virtual TBytes GetBytes(const AnsiString& chars) const;
  virtual Integer GetBytes(const AnsiString& chars, Integer charIndex, Integer charCount, TBytes& bytes,
                           Integer byteIndex) const;
  virtual TBytes GetBytes(const WideString& chars) const;
  virtual Integer GetBytes(const WideString& chars, Integer charIndex, Integer charCount, TBytes& bytes,
                           Integer byteIndex) const;
  // The whole forms convert the whole array through the range forms.
  AnsiString GetString(const TBytes& bytes) const;
  virtual AnsiString GetString(const TBytes& bytes, Integer index, Integer count) const;
  WideString GetWideString(const TBytes& bytes) const;
  virtual WideString GetWideString(const TBytes& bytes, Integer index, Integer count) const;
  // The bytes `charCount` characters need at most.
  virtual Integer GetMaxByteCount(Integer charCount) const;
};

class UnicodeEncoding : public Encoding {
  TERVANE_CLASS(UnicodeEncoding, Encoding)

 public:
  using Encoding::GetBytes;
  using Encoding::GetString;
  using Encoding::GetWideString;

  TBytes GetBytes(const AnsiString& chars) const override;
  Integer GetBytes(const AnsiString& chars, Integer charIndex, Integer charCount, TBytes& bytes,
                   Integer byteIndex) const override;
  TBytes GetBytes(const WideString& chars) const override;
  Integer GetBytes(const WideString& chars, Integer charIndex, Integer charCount, TBytes& bytes,
                   Integer byteIndex) const override;
  AnsiString GetString(const TBytes& bytes, Integer index, Integer count) const override;
  // count div 2 units: an odd last byte is no part of the text.
  WideString GetWideString(const TBytes& bytes, Integer index, Integer count) const override;
  Integer GetMaxByteCount(Integer charCount) const override;
};

// The range forms of GetBytes are not provided: they raise an internal assertion.
class UTF8Encoding : public Encoding {
  TERVANE_CLASS(UTF8Encoding, Encoding)

 public:
  using Encoding::GetBytes;
  using Encoding::GetString;
  using Encoding::GetWideString;

  TBytes GetBytes(const AnsiString& chars) const override;
  Integer GetBytes(const AnsiString& chars, Integer charIndex, Integer charCount, TBytes& bytes,
                   Integer byteIndex) const override;
  TBytes GetBytes(const WideString& chars) const override;
  Integer GetBytes(const WideString& chars, Integer charIndex, Integer charCount, TBytes& bytes,
                   Integer byteIndex) const override;
  AnsiString GetString(const TBytes& bytes, Integer index, Integer count) const override;
  WideString GetWideString(const TBytes& bytes, Integer index, Integer count) const override;
  Integer GetMaxByteCount(Integer charCount) const override;
};

// A failed system conversion raises EOSError with the system's error.
class CodePageEncoding : public Encoding {
  TERVANE_CLASS(CodePageEncoding, Encoding)

 public:
  explicit CodePageEncoding(Cardinal codePage) : codePage_(codePage) {}

  Cardinal CodePage() const { return codePage_; }

  using Encoding::GetBytes;
  using Encoding::GetString;
  using Encoding::GetWideString;

  TBytes GetBytes(const AnsiString& chars) const override;
  Integer GetBytes(const AnsiString& chars, Integer charIndex, Integer charCount, TBytes& bytes,
                   Integer byteIndex) const override;
  TBytes GetBytes(const WideString& chars) const override;
  // 0 for no characters; writes at most the room left in the array after `byteIndex`, and a range
  // that needs more raises.
  Integer GetBytes(const WideString& chars, Integer charIndex, Integer charCount, TBytes& bytes,
                   Integer byteIndex) const override;
  AnsiString GetString(const TBytes& bytes, Integer index, Integer count) const override;
  WideString GetWideString(const TBytes& bytes, Integer index, Integer count) const override;
  // One byte per character, two for UTF-16 big-endian (1201).
  Integer GetMaxByteCount(Integer charCount) const override;

 private:
  Cardinal codePage_;
};

}  // namespace tervane
