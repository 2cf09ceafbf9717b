/*
 * Checks conversions to and from text, byte strings, GUIDs and large objects. Plain destinations
 * go through RunConverter, which returns the destination bytes and any error. Heap and blob
 * destinations are mostly called directly through Find, because their slots hold a pointer that
 * must live from one call to the next; those tests give back the buffers and references they
 * receive. Values that do not fit or do not parse raise an error with a fixed text, or with ignore
 * set are cut or replaced.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "data/memory/mapping/DataConverters.h"
#include "data/memory/mapping/tests/ConverterTestSupport.h"
#include "data/memory/store/Blob.h"
#include "data/memory/store/DataTypes.h"
#include "data/memory/store/tests/BlobTestSupport.h"
#include "data/memory/utilities/StringHeap.h"
#include "platform/core/Unaligned.h"
#include "platform/values/Bcd.h"
#include "platform/values/DateTimeText.h"

namespace tervane {
namespace {

using test::As;
using test::RunConverter;

std::string AnsiAt(const test::ConvertResult& r) { return reinterpret_cast<const char*>(r.dest.data()); }

// Ends at the first zero unit or at the end of the buffer, so a result without a terminator cannot
// run past it. memcpy is used because a byte buffer need not be aligned for char16_t.
std::u16string WideAt(const test::ConvertResult& r) {
  std::u16string s;
  for (size_t i = 0; i + 1 < r.dest.size(); i += 2) {
    char16_t c;
    std::memcpy(&c, r.dest.data() + i, 2);
    if (!c) break;
    s.push_back(c);
  }
  return s;
}

TEST(TextConverters, ValuesToText) {
  // The length of a text destination counts characters without the terminator: "-5" fits in 2 but
  // not in 1, where ignore leaves just "-".
  const Integer minusFive = -5;
  auto r = RunConverter(dtInt32, dtString, &minusFive, 0, 1, 0, false);
  EXPECT_EQ(r.message, "String value is too long");
  EXPECT_EQ(r.dest[0], 0xCC);
  r = RunConverter(dtInt32, dtString, &minusFive, 0, 1, 0, true);
  EXPECT_EQ(AnsiAt(r), "-");
  EXPECT_EQ(AnsiAt(RunConverter(dtInt32, dtString, &minusFive, 0, 2, 0, false)), "-5");

  const LongWord big = 4294967295U;
  EXPECT_EQ(AnsiAt(RunConverter(dtUInt32, dtString, &big, 0, 20, 0, false)), "4294967295");
  const Int64 units = -123456;
  EXPECT_EQ(AnsiAt(RunConverter(dtCurrency, dtString, &units, 0, 20, 0, false)), "-12.3456");
  const TBcd bcd = StrToBcd("-0.050");
  EXPECT_EQ(AnsiAt(RunConverter(dtBcd, dtString, &bcd, 0, 20, 0, false)), "-0.05");
  const SmallInt yes = -1, no = 0;
  EXPECT_EQ(WideAt(RunConverter(dtBoolean, dtWideString, &yes, 0, 20, 0, false)), u"True");
  EXPECT_EQ(WideAt(RunConverter(dtBoolean, dtWideString, &no, 0, 20, 0, false)), u"False");
  const double d = 1.5;
  EXPECT_EQ(AnsiAt(RunConverter(dtMoney, dtString, &d, 0, 20, 0, false)), "1.5");
  // dtDate is 693594 on 1899-12-30, the day DateToStr counts from, so 45000 more names the same
  // day to both. Taking the expected text from DateToStr keeps the test independent of the local
  // date format.
  const Integer day = 693594 + 45000;
  EXPECT_EQ(AnsiAt(RunConverter(dtDate, dtString, &day, 0, 40, 0, false)), DateToStr(45000.0));
}

TEST(TextConverters, TextToValues) {
  struct Case {
    const char* text;
    Word dest;
    bool ignore;
    Int64 expected;
    const char* error;
  };
  // Bad text and bad numbers are repaired differently: what does not parse becomes 0 or false,
  // while a number that does not fit is clamped or cut, so 300 gives 127 in dtInt8 and 12.34567
  // gives 123456 currency units. Spaces around a number are accepted. Boolean takes the words in
  // mixed case and also numbers, non-zero being true.
  const std::vector<Case> cases = {
      {" 42 ", dtInt16, false, 42, nullptr},
      {"4x", dtInt16, false, 0, "4x is an invalid integer value"},
      {" 4x", dtInt32, true, 0, nullptr},
      {"300", dtInt8, false, 0, "Value is out of range: 300"},
      {"300", dtInt8, true, 127, nullptr},
      {"-9223372036854775808", dtInt64, false, -9223372036854775807LL - 1, nullptr},
      {"4294967295", dtUInt32, false, 4294967295LL, nullptr},
      {"yes", dtBoolean, false, 0, "yes is an invalid boolean value"},
      {"yes", dtBoolean, true, 0, nullptr},
      {"TRUE", dtBoolean, false, -1, nullptr},
      {"fAlSe", dtBoolean, false, 0, nullptr},
      {"2", dtBoolean, false, -1, nullptr},
      {"0", dtBoolean, false, 0, nullptr},
      {"12.3456", dtCurrency, false, 123456, nullptr},
      {"12.34567", dtCurrency, false, 0, "Value cannot be converted: 12.34567"},
      {"12.34567", dtCurrency, true, 123456, nullptr},
      {"abc", dtCurrency, false, 0, "abc is an invalid numeric value"},
      {"abc", dtCurrency, true, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "'" << c.text << "' -> " << c.dest);
    for (Word source : {dtString, dtWideString}) {
      std::vector<Byte> form;
      if (source == dtString) {
        form.assign(c.text, c.text + std::strlen(c.text) + 1);
      } else {
        // Widens by adding a zero high byte, which is right for ASCII only: '4' becomes 34 00. The
        // break comes after the push, so the two-byte terminator is included.
        for (const char* p = c.text;; ++p) {
          form.push_back(static_cast<Byte>(*p));
          form.push_back(0);
          if (!*p) break;
        }
      }
      auto r = RunConverter(source, c.dest, form.data(), 0, 0, 0, c.ignore);
      if (c.error) {
        EXPECT_EQ(r.message, c.error);
      } else {
        ASSERT_FALSE(r.raised) << r.message;
        Int64 got = 0;
        switch (c.dest) {
          case dtInt8: got = As<ShortInt>(r); break;
          case dtInt16:
          case dtBoolean: got = As<SmallInt>(r); break;
          case dtInt32: got = As<Integer>(r); break;
          case dtUInt32: got = As<LongWord>(r); break;
          default: got = As<Int64>(r); break;
        }
        EXPECT_EQ(got, c.expected);
      }
    }
  }
  const char* num = "12.5";
  EXPECT_EQ(As<double>(RunConverter(dtString, dtFloat, num, 0, 0, 0, false)), 12.5);
  EXPECT_EQ(BcdToStr(As<TBcd>(RunConverter(dtString, dtBcd, "12.345", 0, 10, 2, true))), "12.34");
  EXPECT_EQ(RunConverter(dtString, dtFloat, "1,5x", 0, 0, 0, false).message, "1,5x is an invalid numeric value");

  const std::string dateText = DateToStr(45000.0);
  EXPECT_EQ(As<Integer>(RunConverter(dtString, dtDate, dateText.c_str(), 0, 0, 0, false)), 693594 + 45000);
  EXPECT_EQ(RunConverter(dtString, dtDate, "no date", 0, 0, 0, false).message,
            "no date is an invalid date or time value");
  // The repaired value is the base day 1899-12-30 in the form of each destination: 693594 days,
  // 59926521600000 milliseconds, or the fields of a timestamp.
  EXPECT_EQ(As<Integer>(RunConverter(dtString, dtDate, "no date", 0, 0, 0, true)), 693594);
  EXPECT_EQ(As<double>(RunConverter(dtString, dtDateTime, "no date", 0, 0, 0, true)), 59926521600000.0);
  EXPECT_EQ(As<TSQLTimeStamp>(RunConverter(dtString, dtSQLTimeStamp, "x", 0, 0, 0, true)),
            (TSQLTimeStamp{1899, 12, 30, 0, 0, 0, 0}));
}

TEST(TextConverters, GuidRule) {
  struct Case {
    const char* text;
    bool ignore;
    const char* expected;
    const char* error;
  };
  // Text without braces gains them, and letters are raised to upper case. What is still no GUID is
  // refused, or with ignore becomes the all-zero GUID. The message quotes the text as given.
  const std::vector<Case> cases = {
      {"abc", false, nullptr, "abc is an invalid GUID value"},
      {"abc", true, "{00000000-0000-0000-0000-000000000000}", nullptr},
      {"0123abcd-4567-89ab-cdef-0123456789ab", false, "{0123ABCD-4567-89AB-CDEF-0123456789AB}", nullptr},
      {"{0123abcd-4567-89ab-cdef-0123456789ab}", false, "{0123ABCD-4567-89AB-CDEF-0123456789AB}", nullptr},
      {"a", false, nullptr, "a is an invalid GUID value"},  // one character is not wrapped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto r = RunConverter(dtString, dtGuid, c.text, 0, 5, 0, c.ignore);  // its own length is not used
    if (c.error) {
      EXPECT_EQ(r.message, c.error);
    } else {
      ASSERT_FALSE(r.raised) << r.message;
      EXPECT_EQ(AnsiAt(r), c.expected);
    }
  }
  const char* guid = "{0123ABCD-4567-89AB-CDEF-0123456789AB}";
  // A GUID in this form is 36 characters plus two braces, so 38 is just enough and 37 is one
  // short.
  EXPECT_EQ(WideAt(RunConverter(dtGuid, dtWideString, guid, 0, 38, 0, false)),
            u"{0123ABCD-4567-89AB-CDEF-0123456789AB}");
  EXPECT_EQ(RunConverter(dtGuid, dtString, guid, 0, 37, 0, false).message, "String value is too long");
}

TEST(TextConverters, BytesAndText) {
  // Fixed bytes carry no length of their own, so their size comes as an argument. Trailing zeros
  // count as padding and are dropped: 41 42 00 00 gives "AB".
  const Byte fixed[] = {0x41, 0x42, 0, 0};
  EXPECT_EQ(AnsiAt(RunConverter(dtBytes, dtString, fixed, 4, 10, 0, false)), "AB");
  EXPECT_EQ(WideAt(RunConverter(dtBytes, dtWideString, fixed, 3, 10, 0, false)), u"\x4241");
  // The first two bytes are the length, low byte first: 3 here, so the data is 41 00 42.
  const Byte var[] = {3, 0, 0x41, 0, 0x42};
  EXPECT_EQ(WideAt(RunConverter(dtVarBytes, dtWideString, var, 0, 10, 0, false)), u"A");  // odd byte dropped
  const Byte zeros[] = {2, 0, 0x41, 0};
  auto r = RunConverter(dtVarBytes, dtString, zeros, 0, 10, 0, false);
  EXPECT_EQ(r.dest[0], 0x41);
  EXPECT_EQ(r.dest[1], 0);  // nothing removed from varbytes (the zero is the text's end here)

  // The limit for variable bytes includes the 2-byte length word: "abc" is 6 bytes of data and
  // needs 8. A limit of 7 refuses it, or with ignore cuts it to 7 - 2 = 5 bytes, which splits the
  // last character.
  const char16_t wide[] = u"abc";
  r = RunConverter(dtWideString, dtVarBytes, wide, 0, 8, 0, false);
  ASSERT_FALSE(r.raised);
  EXPECT_EQ(As<Word>(r), 6);
  EXPECT_EQ(r.dest[2], 'a');
  EXPECT_EQ(r.dest[3], 0);
  EXPECT_EQ(r.dest[6], 'c');
  EXPECT_EQ(r.dest[8], 0xCC);  // nothing after the bytes is filled
  EXPECT_EQ(RunConverter(dtWideString, dtVarBytes, wide, 0, 7, 0, false).message, "Binary value is too long");
  r = RunConverter(dtWideString, dtVarBytes, wide, 0, 7, 0, true);
  EXPECT_EQ(As<Word>(r), 5);

  // Fixed bytes have no length word, so the limit counts data only, and the space left is filled
  // with zeros. The sixth byte, still 0xCC, shows that the fill stops at the limit.
  r = RunConverter(dtString, dtBytes, "xyz", 0, 5, 0, false);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.dest.data()), 6), std::string("xyz\0\0\xCC", 6));
  EXPECT_EQ(RunConverter(dtString, dtBytes, "xyz", 0, 2, 0, false).message, "Binary value is too long");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(RunConverter(dtString, dtBytes, "xyz", 0, 2, 0, true).dest.data()), 3),
            "xy\xCC");
}

TEST(TextConverters, BytesAndValues) {
  // Bytes are taken as the stored form of the value, low byte first. Too few are an invalid value,
  // which ignore fills up with zeros; too many, such as two bytes for dtInt8, are a different
  // error.
  const Byte three[] = {1, 2, 3};
  EXPECT_EQ(RunConverter(dtBytes, dtInt32, three, 3, 0, 0, false).message, "Invalid binary value");
  // Repaired: the missing high byte is zero, not what the destination held.
  EXPECT_EQ(As<Integer>(RunConverter(dtBytes, dtInt32, three, 3, 0, 0, true)), 0x030201);
  const Byte four[] = {1, 2, 3, 4};
  EXPECT_EQ(As<Integer>(RunConverter(dtBytes, dtInt32, four, 4, 0, 0, false)), 0x04030201);

  const Byte varTwo[] = {2, 0, 7, 8};
  EXPECT_EQ(RunConverter(dtVarBytes, dtInt8, varTwo, 0, 0, 0, false).message, "Binary value is too long");
  EXPECT_EQ(RunConverter(dtVarBytes, dtInt32, varTwo, 0, 0, 0, false).message, "Invalid binary value");
  EXPECT_EQ(As<SmallInt>(RunConverter(dtVarBytes, dtInt16, varTwo, 0, 0, 0, false)), 0x0807);
  EXPECT_EQ(As<Integer>(RunConverter(dtVarBytes, dtInt32, varTwo, 0, 0, 0, true)), 0x0807);

  const Int64 value = 0x0102030405060708LL;
  // Ten is 2 for the length word and 8 for the value; the fixed form below needs just the 8, so 7
  // fails.
  auto r = RunConverter(dtInt64, dtVarBytes, &value, 0, 10, 0, false);
  EXPECT_EQ(As<Word>(r), 8);
  EXPECT_EQ(r.dest[2], 0x08);
  EXPECT_EQ(RunConverter(dtInt64, dtBytes, &value, 0, 7, 0, false).message, "Binary value is too long");
  const TBcd bcd = StrToBcd("1.5");
  r = RunConverter(dtBcd, dtBytes, &bcd, 0, 34, 0, false);
  EXPECT_EQ(std::memcmp(r.dest.data(), &bcd, 34), 0);
}

TEST(TextConverters, HeapForms) {
  TStringHeap heap;
  // The slot must start as null, because a converter treats a pointer it finds there as an old
  // value to release.
  void* slot = nullptr;
  TDataConvertProc toHeap = TDataConverters::Find(dtInt32, dtHeapString);
  const Integer v = 12345;
  toHeap(&heap, &v, 0, 0, &slot, 10, 0, false);
  ASSERT_NE(slot, nullptr);
  EXPECT_STREQ(static_cast<const char*>(slot), "12345");
  const Integer w = 7;
  toHeap(&heap, &w, 0, 0, &slot, 10, 0, false);  // the old value is released
  EXPECT_STREQ(static_cast<const char*>(slot), "7");

  void* wideSlot = nullptr;
  // A heap source is passed as the address of its slot, not as the text itself.
  TDataConverters::Find(dtHeapString, dtHeapWideString)(&heap, &slot, 0, 0, &wideSlot, 10, 0, false);
  EXPECT_EQ(std::u16string(static_cast<const char16_t*>(wideSlot)), u"7");

  void* bytesSlot = nullptr;
  TDataConverters::Find(dtHeapWideString, dtHeapVarBytes)(&heap, &wideSlot, 0, 0, &bytesSlot, 100, 0, false);
  ASSERT_NE(bytesSlot, nullptr);
  EXPECT_EQ(ReadUnaligned<Word>(bytesSlot), 2);
  EXPECT_EQ(static_cast<const Byte*>(bytesSlot)[2], '7');
  // Three bytes and the length word need 5, one more than the limit of 4. Called directly, the
  // converter lets the exception out.
  EXPECT_THROW(TDataConverters::Find(dtString, dtHeapVarBytes)(&heap, "abc", 0, 0, &bytesSlot, 4, 0, false),
               EDataMappingError);
  EXPECT_EQ(ReadUnaligned<Word>(bytesSlot), 2);  // a refused value leaves the old one

  // The Integer serves only as a 4-byte buffer: three characters and the terminator.
  Integer back = 0;
  TDataConverters::Find(dtHeapVarBytes, dtString)(&heap, &bytesSlot, 0, 0, &back, 3, 0, false);
  EXPECT_EQ(std::memcmp(&back, "7", 2), 0);
  // A null heap reference is the empty text.
  void* none = nullptr;
  // Filled beforehand, so that an empty result proves the terminator was written.
  char empty[4] = "xyz";
  TDataConverters::Find(dtHeapString, dtString)(&heap, &none, 0, 0, empty, 3, 0, false);
  EXPECT_STREQ(empty, "");
  // Each slot holds a buffer taken from the heap, so they are given back while the heap still
  // exists.
  heap.DisposeBuf(slot);
  heap.DisposeBuf(wideSlot);
  heap.DisposeBuf(bytesSlot);
}

TEST(TextConverters, LargeObjects) {
  test::Owned<TBlob> memo(new TBlob(false));
  test::Owned<TBlob> wideMemo(new TBlob(true));
  memo->SetAsString("hello");
  // The converter takes the address of a blob pointer, so the raw pointer needs a variable of its
  // own.
  TBlob* memoRef = memo.get();
  auto r = RunConverter(dtMemo, dtString, &memoRef, 0, 3, 0, true);
  EXPECT_EQ(AnsiAt(r), "hel");
  EXPECT_EQ(WideAt(RunConverter(dtBlob, dtWideString, &memoRef, 0, 10, 0, false)), u"hello");

  TBlob* wideRef = wideMemo.get();
  const char16_t text[] = u"\xD55C\xAE00 wide";  // never narrowed on the way in
  // Text is written into the blob the slot already points to, so wideMemo sees it. The length of 2
  // would cut this 7-character text if it applied.
  TDataConverters::Find(dtWideString, dtWideMemo)(nullptr, text, 0, 0, &wideRef, 2, 0, false);
  EXPECT_EQ(wideMemo->GetAsWideString(), u"\xD55C\xAE00 wide");  // no length rule
  TDataConverters::Find(dtString, dtMemo)(nullptr, "new", 0, 0, &memoRef, 0, 0, false);
  EXPECT_EQ(memo->GetAsString(), "new");

  // Shared, not converted: the destination takes a reference and drops the one it held.
  TBlob* copied = nullptr;
  TDataConverters::Find(dtBlob, dtWideMemo)(nullptr, &memoRef, 0, 0, &copied, 0, 0, false);
  EXPECT_EQ(copied, memoRef);
  EXPECT_EQ(memo->RefCount(), 2);
  // The slot holds the only reference to this new blob, so the converter must release it when it
  // stores another.
  TBlob* replaced = new TBlob(true);
  TDataConverters::Find(dtMemo, dtWideMemo)(nullptr, &wideRef, 0, 0, &replaced, 0, 0, false);
  EXPECT_EQ(replaced, wideRef);  // the blob it held was released (a leak otherwise)
  EXPECT_EQ(wideMemo->RefCount(), 2);
  // Gives back the two references the converters added, which brings the counts down to the ones
  // held by memo and wideMemo.
  TSharedObject::Release(copied);
  TSharedObject::Release(replaced);
  EXPECT_EQ(memo->RefCount(), 1);
  EXPECT_EQ(TDataConverters::Find(dtMemo, dtMemo), nullptr);
}

}  // namespace
}  // namespace tervane
