// Values in the server's text form: reads into record slots by data type, the texts of parameter
// values, escaping for SQL literals and COPY, and the variant conversions behind them. Every read
// must consume exactly its value and stay within its slot.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "data/access/tests/RaisedMessage.h"
#include "data/access/tests/ScriptedTransport.h"
#include "data/memory/store/Blob.h"
#include "data/postgresql/protocol/PgMessageBuffer.h"
#include "data/postgresql/server/PgObjects.h"
#include "data/postgresql/server/PgTextConverter.h"
#include "data/postgresql/tests/GuardedSlots.h"
#include "data/postgresql/tests/PgTestZones.h"
#include "data/postgresql/types/PgDataTypes.h"
#include "data/postgresql/values/PgTimeZone.h"
#include "platform/text/CodePage.h"
#include "platform/values/Bcd.h"
#include "platform/values/DateTime.h"
#include "platform/values/TimeZone.h"

namespace tervane {
namespace {

using testing::RaisedMessage;
using TC = TPgTextConverter;
using TS = TCustomPgTimeStamp;

// A byte after every value: a read that takes more or less than its value shows it.
constexpr Byte kSentinel = 0x7F;

// Reads `value` into `slot` through a message buffer and checks that exactly the value was taken.
void Read(const std::string& value, Word dataType, void* slot, Integer slotSize,
          const TPgConnectionSettings& settings = {}, bool trim = false, Word subType = 0) {
  // The value is put in front of the sentinel before the transport is handed over, and ReadValue
  // is told the length of the value alone. If the next byte is not the sentinel, the reader took
  // too few or too many bytes. When ReadValue throws, the exception leaves from here and that
  // check is skipped, which the tests of refused values rely on.
  TPgSQLNet net;
  auto transport = std::make_unique<testing::TScriptedTransport>();
  transport->Incoming.push_back(value + static_cast<char>(kSentinel));
  net.SetVio(std::move(transport));
  TC::ReadValue(net, static_cast<Integer>(value.size()), settings, trim, subType, dataType, slot, slotSize);
  EXPECT_EQ(net.ReadByte(), kSentinel) << "value " << value << " not consumed exactly";
}

using GuardedSlot = testing::GuardedSlot;
using ObjectSlot = testing::ObjectSlot;

// Both members are set: the encoding name says what the bytes are, and UseUnicode is the switch
// that WithEncoding below leaves at its default.
TPgConnectionSettings Unicode() {
  TPgConnectionSettings s;
  s.UseUnicode = true;
  s.ClientEncoding = "UTF8";
  return s;
}

TPgConnectionSettings WithEncoding(const char* name) {
  TPgConnectionSettings s;
  s.ClientEncoding = name;
  return s;
}

TEST(PgTextRead, NumbersBooleansAndDateTimes) {
  // The fixed zone matters for the time stamp with an offset: 03:00:00+00 becomes 12:00 at UTC+9,
  // hence day + 0.5. The time 18:00:00+05:30, read as dtTime, keeps its clock reading of 0.75
  // instead.
  TLocalTimeZoneScope zone(testing::KoreaZone());
  const double day = EncodeDate(2024, 3, 15);
  // Money is read as a count of cents, so a bare "12" is 0.12, and the two long amounts are the
  // ends of the 64-bit range in cents. Of the boolean texts the single letter t gives 1, while the
  // word true gives 0. An infinite date becomes the largest or smallest date value that the slot
  // can hold.
  const struct Case {
    const char* text;
    Word dataType;
    double expected;
  } cases[] = {
      {"-32768", dtInt16, -32768},
      {"2147483647", dtInt32, 2147483647.0},
      {"-9223372036854775808", dtInt64, -9223372036854775808.0},
      {"1.5", dtFloat, 1.5},
      {"-1.7976931348623157e+308", dtFloat, -1.7976931348623157e308},
      {"Infinity", dtFloat, HUGE_VAL},
      {"-$1,234.56", dtMoney, -1234.56},
      {"12", dtMoney, 0.12},
      {"$92,233,720,368,547,758.07", dtMoney, 92233720368547758.07},
      {"-$92,233,720,368,547,758.08", dtMoney, -92233720368547758.08},
      {"t", dtBoolean, 1},
      {"true", dtBoolean, 0},
      {"f", dtBoolean, 0},
      {"2024-03-15", dtDate, day},
      {"infinity", dtDate, std::trunc(MaxDateTime)},
      {"-infinity", dtDate, MinDateTime},
      {"12:00:00", dtTime, 0.5},
      {"18:00:00+05:30", dtTime, 0.75},
      {"2024-03-15 12:00:00", dtDateTime, day + 0.5},
      {"2024-03-15 03:00:00+00", dtDateTime, day + 0.5},
      {"infinity", dtDateTime, TS::LastDateTime()},
  };
  for (const Case& c : cases) {
    GuardedSlot slot(8);
    Read(c.text, c.dataType, slot.Data(), slot.Size());
    // The slot is read back in the width the data type uses: two bytes for dtInt16 and for a
    // boolean, four for dtInt32, eight for the rest. A double holds each expected integer exactly,
    // -9223372036854775808 included, since that is a power of two.
    double got = c.dataType == dtInt16   ? slot.As<SmallInt>()
                 : c.dataType == dtInt32 ? slot.As<Integer>()
                 : c.dataType == dtInt64 ? static_cast<double>(slot.As<Int64>())
                 : c.dataType == dtBoolean ? slot.As<Word>()
                                           : slot.As<double>();
    EXPECT_DOUBLE_EQ(got, c.expected) << c.text;
    EXPECT_TRUE(slot.GuardsIntact()) << c.text;
  }

  // NaN equals nothing, itself included, so it cannot go through the comparison in the table.
  GuardedSlot nan(8);
  Read("NaN", dtFloat, nan.Data(), nan.Size());
  EXPECT_TRUE(std::isnan(nan.As<double>()));
  GuardedSlot currency(8);
  Read("-123.4567", dtCurrency, currency.Data(), currency.Size());
  // A currency is a 64-bit integer counting ten-thousandths: -123.4567 is stored as -1234567.
  EXPECT_EQ(currency.As<Int64>(), -1234567);
  GuardedSlot bcd(34);
  Read("-12345678901234567890.125", dtBcd, bcd.Data(), bcd.Size());
  // The value has 23 significant digits, more than a double can carry, so it is compared as text.
  EXPECT_EQ(BcdToStr(bcd.As<TBcd>()), "-12345678901234567890.125");
  EXPECT_TRUE(bcd.GuardsIntact());
}

TEST(PgTextRead, StringsDecodeAndTrim) {
  const std::string korean = "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4";  // 한국어
  // Wide slots are counted in bytes: 20 characters and a terminator, two bytes each. The nine
  // UTF-8 bytes of the value become three UTF-16 units.
  GuardedSlot wide((20 + 1) * 2);
  Read(korean, dtWideString, wide.Data(), wide.Size(), Unicode());
  EXPECT_EQ(wide.WideText(), u"\uD55C\uAD6D\uC5B4");

  GuardedSlot trimmedWide((10 + 1) * 2);
  // The last argument asks for trailing blanks to be removed. The same value read into the slot
  // named kept, without that flag, holds on to both of them.
  Read("ab  ", dtWideString, trimmedWide.Data(), trimmedWide.Size(), Unicode(), true);
  EXPECT_EQ(trimmedWide.WideText(), u"ab");
  GuardedSlot trimmed(11);
  Read("ab  ", dtString, trimmed.Data(), trimmed.Size(), {}, true);
  EXPECT_EQ(trimmed.Text(), "ab");
  GuardedSlot kept(11);
  Read("ab  ", dtString, kept.Data(), kept.Size());
  EXPECT_EQ(kept.Text(), "ab  ");
  GuardedSlot empty(4);
  Read("", dtString, empty.Data(), empty.Size());
  EXPECT_EQ(empty.Text(), "");

  // The text has 36 characters, so the slot of 39 bytes has room to spare; it is stored as
  // received, without braces.
  GuardedSlot guid(39);
  Read("a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11", dtGuid, guid.Data(), guid.Size());
  EXPECT_EQ(guid.Text(), "a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11");
}

// Each value is longer than its slot: it is cut to the slot at a character boundary, and the rest
// of it is still consumed.
TEST(PgTextRead, ValuesAreBoundedByTheirSlotAtACharacterBoundary) {
  // A slot of n bytes holds n - 1 bytes of text and a terminator. With n = 5, two three-byte
  // Hangul syllables would need 6 bytes and just 4 are free, so the second one goes entirely and 3
  // bytes remain.
  const struct Case {
    const char* what;
    std::string value;
    Word dataType;
    Integer slotSize;
    // The encoding decides what a character is. In SJIS the bytes B1 and B2 stand alone while 82
    // A0 is one character: of the 3 bytes free, the first two are kept and the lone 82 is dropped.
    // In LATIN1 each byte is a character, so all 3 are used. The name is matched in either case,
    // as uhc shows.
    TPgConnectionSettings settings;
    std::string text;       // 8-bit slots
    std::u16string wide;    // wide slots
  } cases[] = {
      {"more than the declared length", "abcdef", dtString, 4, {}, "abc", u""},
      {"heap string chunk", "abcdefghij", dtHeapString, 6, {}, "abcde", u""},
      {"UTF-8 in an 8-bit slot", "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4", dtString, 5, Unicode(), "\xED\x95\x9C", u""},
      {"UHC with unicode off", "\xC7\xD1\xB1\xB9", dtString, 4, WithEncoding("UHC"), "\xC7\xD1", u""},
      {"UHC after ASCII", "a\xC7\xD1\xB1\xB9", dtString, 5, WithEncoding("uhc"), "a\xC7\xD1", u""},
      {"Shift-JIS half-width kana are single", "\xB1\xB2\x82\xA0", dtString, 4, WithEncoding("SJIS"), "\xB1\xB2", u""},
      {"single-byte encoding", "\xE9\xE8\xE7\xE6", dtString, 4, WithEncoding("LATIN1"), "\xE9\xE8\xE7", u""},
      {"GUID too long", std::string(45, 'f'), dtGuid, 39, {}, std::string(38, 'f'), u""},
      {"UTF-16 pairs in varchar(2)", "\xF0\x9F\x98\x80\xF0\x9F\x98\x80", dtWideString, 6, Unicode(), "",
       u"\U0001F600"},
      {"a pair that would be split", "a\xF0\x9F\x98\x80", dtWideString, 6, Unicode(), "", u"a"},
      {"wide heap chunk", "abcdef", dtHeapWideString, 8, Unicode(), "", u"abc"},
  };
  for (const Case& c : cases) {
    GuardedSlot slot(c.slotSize);
    // Read also proves that the part cut off was taken from the stream; if it were left there, the
    // next value would start in the middle of this one.
    Read(c.value, c.dataType, slot.Data(), slot.Size(), c.settings);
    // One table serves both kinds of slot, so the data type chooses which of the two expected
    // texts applies; the other is left empty.
    if (c.dataType == dtWideString || c.dataType == dtHeapWideString)
      EXPECT_EQ(slot.WideText(), c.wide) << c.what;
    else
      EXPECT_EQ(slot.Text(), c.text) << c.what;
    EXPECT_TRUE(slot.GuardsIntact()) << c.what;
  }
}

// The bytes go into a std::string because it compares by length and so sees zero bytes and what
// follows them.
std::string BlobBytes(TBlob& blob) { return blob.GetAsBytes().ToString(); }

TEST(PgTextRead, LargeValuesBecomeOnePiece) {
  // ByteaHex tells the reader which of the two forms to expect; it is set on one of the settings
  // and left at its default on the other.
  TPgConnectionSettings hex, escape;
  hex.ByteaHex = true;
  // In the escape form a backslash starts either a second backslash or three octal digits: \101B
  // is octal 101 = 65, the letter A, followed by a plain B. In the hex form the prefix alone is a
  // valid empty value.
  const struct Case {
    const char* value;
    bool hex;
    std::string bytes;
  } cases[] = {
      {"\\x4142", true, "AB"},
      {"\\x00ff", true, std::string("\0\xFF", 2)},
      {"\\x", true, ""},
      {"\\101B", false, "AB"},
      {"a\\\\b\\000\\377", false, std::string("a\\b\0\xFF", 5)},
      {"\\777", false, "\xFF"},  // the digits taken modulo 256
  };
  for (const Case& c : cases) {
    auto blob = TSharedRef<TBlob>::Adopt(new TBlob());
    // For large values the slot holds the object itself, not its bytes, so the object has to be
    // there before the read.
    ObjectSlot slot(blob.Get());
    Read(c.value, dtBlob, slot.Data(), slot.Size(), c.hex ? hex : escape);
    EXPECT_EQ(BlobBytes(*blob.Get()), c.bytes) << c.value;
    // An empty value leaves the blob without any piece, so code walking the pieces must accept a
    // null first piece.
    EXPECT_EQ(blob->GetFirstPiece() == nullptr, c.bytes.empty()) << c.value;
  }

  auto memo = TSharedRef<TBlob>::Adopt(new TBlob());
  ObjectSlot memoSlot(memo.Get());
  Read("plain text", dtMemo, memoSlot.Data(), memoSlot.Size());
  EXPECT_EQ(memo->GetAsString(), "plain text");
  // The same blob is read into again: an empty value neither adds to it nor clears what an earlier
  // read left there.
  Read("", dtMemo, memoSlot.Data(), memoSlot.Size());
  EXPECT_EQ(memo->GetAsString(), "plain text") << "a value of length 0 adds no piece";

  // An ASCII text takes twice its wire length in UTF-16: the piece is sized for the decoded text.
  auto wide = TSharedRef<TBlob>::Adopt(new TBlob(true));
  ObjectSlot wideSlot(wide.Get());
  Read(std::string(1000, 'x') + "\xED\x95\x9C", dtWideMemo, wideSlot.Data(), wideSlot.Size(), Unicode());
  EXPECT_EQ(wide->GetAsWideString(), std::u16string(1000, u'x') + u"\uD55C");
  // 1000 letters and one syllable are 1003 bytes on the wire but 1001 UTF-16 units, which is 2002
  // bytes.
  EXPECT_EQ(wide->GetSize(), 2002u);

  // Short texts decode straight into their piece, longer ones through a copy: both give what
  // Utf8ToWide gives, in one piece trimmed to it.
  const std::string hangul = "\xED\x95\x9C";
  // The second and third texts are 2048 and 2049 bytes long, next to each other on either side of
  // a power of two. Another holds UTF-8 sequences that break off, and the last needs two UTF-16
  // units for its one character.
  const std::string texts[] = {"\xED\x95\x9C\xEA\xB8\x80 ok", std::string(2045, 'y') + hangul,
                               std::string(2046, 'y') + hangul, "bad \xC3 and \xF0\x9F tail",
                               std::string(3000, 'z'), "\xF0\x9F\x98\x80"};
  for (const std::string& text : texts) {
    auto value = TSharedRef<TBlob>::Adopt(new TBlob(true));
    ObjectSlot slot(value.Get());
    Read(text, dtWideMemo, slot.Data(), slot.Size(), Unicode());
    const WideString expected = Utf8ToWide(text);
    EXPECT_EQ(value->GetAsWideString(), expected) << text.size();
    PieceHeader* piece = value->GetFirstPiece();
    ASSERT_NE(piece, nullptr);
    // No second piece may follow. The used size must be two bytes for each decoded unit, and the
    // capacity must equal it, so that room reserved for a longer result is not kept with the
    // value.
    EXPECT_EQ(BlobPiece::Next(piece), nullptr);
    EXPECT_EQ(BlobPiece::Used(piece), static_cast<Integer>(2 * expected.size())) << text.size();
    EXPECT_EQ(BlobPiece::Capacity(piece), BlobPiece::Used(piece)) << text.size();
  }
}

TEST(PgTextRead, MalformedValuesAreConvertErrors) {
  TPgConnectionSettings hex;
  hex.ByteaHex = true;
  // The bytea cases break one rule each of the form chosen by the flag. In cents the money amount
  // is 100 times 2 to the 64th, which plain 64-bit arithmetic would wrap to 0, so it has to be
  // refused and not read as nothing. 30 February has the right shape and fails on the calendar
  // alone.
  const struct Case {
    const char* value;
    Word dataType;
    bool hex;
    const char* message;
  } cases[] = {
      {"\\x414", dtBlob, true, "Invalid BYTEA string"},   // odd
      {"\\", dtBlob, true, "Invalid BYTEA string"},       // short
      {"\\x4G", dtBlob, true, "Invalid BYTEA string"},    // not hexadecimal
      {"4142", dtBlob, true, "Invalid BYTEA string"},     // not the hex form
      {"ab\\", dtBlob, false, "Invalid BYTEA string"},    // a lone backslash at the end
      {"\\12", dtBlob, false, "Invalid BYTEA string"},    // short octal
      {"\\9ab", dtBlob, false, "Invalid BYTEA string"},   // not octal
      {"$1,8446,744,073,709,551,616.00", dtMoney, false, "value \"$1,8446,744,073,709,551,616.00\": Invalid MONEY string"},
      {"12x", dtInt32, false, "'12x' is not a valid integer value"},
      {"1,5", dtFloat, false, "'1,5' is not a valid floating point value"},
      {"2024-02-30", dtDate, false, "value \"2024-02-30\": Day is out of range"},
  };
  for (const Case& c : cases) {
    // RaisedMessage runs the read and gives the text of the exception, so type and wording of the
    // value's complaint are checked in one comparison.
    EXPECT_EQ(RaisedMessage([&] {
                // A blob read needs an object behind its slot, while the other types write their
                // value into the slot directly.
                if (c.dataType == dtBlob) {
                  auto blob = TSharedRef<TBlob>::Adopt(new TBlob());
                  ObjectSlot slot(blob.Get());
                  Read(c.value, c.dataType, slot.Data(), slot.Size(), c.hex ? hex : TPgConnectionSettings());
                  EXPECT_EQ(blob->GetFirstPiece(), nullptr) << "a failed read frees its piece";
                } else {
                  GuardedSlot slot(8);
                  Read(c.value, c.dataType, slot.Data(), slot.Size());
                }
              }),
              c.message)
        << c.value;
  }
  // Programming errors: a slot too small for its type, a slot without its object, a kind with no
  // text reader here.
  GuardedSlot small(4);
  EXPECT_THROW(Read("1", dtInt64, small.Data(), small.Size()), EAssertionFailed);
  ObjectSlot none(nullptr);
  EXPECT_THROW(Read("x", dtMemo, none.Data(), none.Size()), EAssertionFailed);
  // An interval stands in the slot where a date, a composite value or a large object is expected.
  // The reader must look at the class of the object before it treats it as its own.
  auto interval = TSharedRef<TPgInterval>::Adopt(new TPgInterval());
  ObjectSlot wrongClass(interval.Get());
  EXPECT_THROW(Read("2024-01-01", dtPgDate, wrongClass.Data(), wrongClass.Size()), EAssertionFailed);
  EXPECT_THROW(Read("(1,2)", dtObject, wrongClass.Data(), wrongClass.Size()), EAssertionFailed);
  EXPECT_THROW(Read("16385", dtPgLargeObject, wrongClass.Data(), wrongClass.Size()), EAssertionFailed);
}

TEST(PgTextConverter, LargeObjectTakesTheOID) {
  auto object = TSharedRef<TPgSQLLargeObject>::Adopt(new TPgSQLLargeObject(nullptr));
  ObjectSlot slot(object.Get());
  Read("16385", dtPgLargeObject, slot.Data(), slot.Size());
  EXPECT_EQ(object->OID(), 16385);
  // Recorded as read: the update logic sees no change to send.
  EXPECT_EQ(object->PreviousOID(), 16385);
  EXPECT_FALSE(TPgObjectsUtils::LargeObjectOIDChanged(object.Get()));
  // Setting the OID leaves the previous one as it was, and a change is the difference between the
  // two. SaveLargeObjectOID makes them equal again, so it belongs after the change has been dealt
  // with; called earlier, it would hide the change.
  object->SetOID(16390);
  EXPECT_TRUE(TPgObjectsUtils::LargeObjectOIDChanged(object.Get()));
  TPgObjectsUtils::SaveLargeObjectOID(object.Get());
  EXPECT_FALSE(TPgObjectsUtils::LargeObjectOIDChanged(object.Get()));
  EXPECT_THROW(TPgObjectsUtils::LargeObjectOIDChanged(nullptr), EAssertionFailed);
  // OIDs are unsigned: one above 2^31 keeps its bits.
  Read("4294967295", dtPgLargeObject, slot.Data(), slot.Size());
  // 4294967295 has all 32 bits set, which the signed Integer shows as -1. Code that prints or
  // compares an OID has to go back to the unsigned reading.
  EXPECT_EQ(object->OID(), -1);
  EXPECT_EQ(object->PreviousOID(), -1);
}

TEST(PgTextRead, ValueObjects) {
  TLocalTimeZoneScope zone(testing::KoreaZone());
  auto date = TSharedRef<TPgDate>::Adopt(new TPgDate());
  ObjectSlot dateSlot(date.Get());
  Read("2000-01-03", dtPgDate, dateSlot.Data(), dateSlot.Size());
  // Days are counted from 2000-01-01, which is day 0, so 3 January is day 2.
  EXPECT_EQ(date->Days(), 2);

  auto time = TSharedRef<TPgTime>::Adopt(new TPgTime());
  ObjectSlot timeSlot(time.Get());
  // Moved into local time, as the binary form is read: 04:32:03.5 UTC is 13:32:03.5 in Korea.
  Read("01:02:03.5-03:30", dtPgTime, timeSlot.Data(), timeSlot.Size(), {}, false, dtPgTimeTZ);
  // 13:32:03.5 is 13 * 3600 + 32 * 60 + 3.5 = 48'723.5 seconds. The offset kept with the value is
  // the local one, not the -03:30 of the text, because the ticks now mean local time.
  EXPECT_EQ(time->Ticks(), 48'723'500'000);
  EXPECT_TRUE(time->HasTimeZone());
  EXPECT_EQ(time->TimeZoneOffset(), 9 * 3600);
  auto noZone = TSharedRef<TPgTime>::Adopt(new TPgTime());
  ObjectSlot noZoneSlot(noZone.Get());
  // The sub type says the column has a zone, but the text carries none. The offset is then
  // NoTimeZone, which differs from an offset of 0, and the ticks are not to be moved.
  Read("01:02:03", dtPgTime, noZoneSlot.Data(), noZoneSlot.Size(), {}, false, dtPgTimeTZ);
  EXPECT_EQ(noZone->TimeZoneOffset(), TS::NoTimeZone);

  auto stamp = TSharedRef<TPgTimeStamp>::Adopt(new TPgTimeStamp());
  ObjectSlot stampSlot(stamp.Get());
  Read("2000-01-01 00:00:00+00", dtPgTimeStamp, stampSlot.Data(), stampSlot.Size(), {}, false, dtPgTimeStampTZ);
  EXPECT_EQ(stamp->Days(), 0);
  EXPECT_EQ(stamp->Ticks(), 9 * 3'600'000'000LL) << "shifted to local time, UTC+9";
  EXPECT_TRUE(stamp->HasTimeZone());

  auto interval = TSharedRef<TPgInterval>::Adopt(new TPgInterval());
  ObjectSlot intervalSlot(interval.Get());
  // The sign belongs to the days alone: the months (12 + 2 = 14) before it and the time (14706.5
  // seconds) after it stay positive.
  Read("1 year 2 mons -3 days 04:05:06.5", dtPgInterval, intervalSlot.Data(), intervalSlot.Size());
  EXPECT_EQ(interval->Months(), 14);
  EXPECT_EQ(interval->Days(), -3);
  EXPECT_DOUBLE_EQ(interval->Seconds(), 14706.5);

  auto circle = TSharedRef<TPgCircle>::Adopt(new TPgCircle());
  ObjectSlot circleSlot(circle.Get());
  Read("<(1,2),3>", dtPgCircle, circleSlot.Data(), circleSlot.Size());
  EXPECT_EQ(circle->GetAsString(), "<(1,2),3>");
}

TEST(PgEscapeText, QuotesAndEscapes) {
  // The E prefix appears when it is allowed and the text holds something to escape, so plain text
  // and plain UTF-8 go out in ordinary quotes. Without quoting, an apostrophe stays single. In
  // COPY mode a tab becomes backslash 011, as a raw tab would end the field.
  const struct Case {
    std::string text;
    // A bytea inside a literal or a COPY field is read twice, first by the literal or COPY reader
    // and then by the bytea reader. Its backslashes are therefore doubled: a zero byte goes out as
    // two backslashes and 000, and one backslash as four. With neither wrapping a single layer is
    // written.
    bool quote, eString, copyMode, isBytea;
    std::string expected;
  } cases[] = {
      {"it's", true, true, false, false, "E'it''s'"},
      {"it's", true, false, false, false, "'it''s'"},
      {"it's", false, false, true, false, "it's"},
      {"plain", true, true, false, false, "'plain'"},
      {"a\\b", true, true, false, false, "E'a\\\\b'"},
      {"a\\b", false, false, true, false, "a\\\\b"},
      {"a\tb", false, false, true, false, "a\\011b"},
      {"a\tb\n", true, true, false, false, "E'a\\011b\\012'"},
      {std::string("A\0\\", 3), true, true, false, true, "E'A\\\\000\\\\\\\\'"},
      {std::string("A\0\\", 3), true, false, false, true, "'A\\\\000\\\\\\\\'"},
      {std::string("A\0\\\xFF", 4), false, false, false, true, "A\\000\\\\\\377"},
      {std::string("~\x7F\x80", 3), false, false, true, true, "~\\\\177\\\\200"},
      {"\xED\x95\x9C", true, true, false, false, "'\xED\x95\x9C'"},
      {"tab\there", false, false, false, false, "tab\there"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TC::EscapeText(c.text, c.quote, c.eString, c.copyMode, c.isBytea), c.expected) << c.text;

  // A COPY field is scanned eight bytes at a time, its last bytes as the word that ends it: a byte
  // to escape must be found at any place of a run of plain bytes lying next to the control and
  // backslash ranges, or with the high bit set, in texts of whole words and of words and a part.
  const struct Escaped {
    char byte;
    std::string escape;
  } escapes[] = {{'\0', "\\000"}, {'\t', "\\011"}, {'\x1F', "\\037"}, {'\\', "\\\\"}};
  // 8 is one whole word, 13 a word and a part, and 17 two words and a single byte, so the closing
  // word overlaps the one before it by a different amount each time.
  for (const std::size_t length : {8, 13, 17}) {
    // 20 is the first byte after the control range, 5B and 5D lie on either side of the backslash
    // 5C, and DC is a backslash with the high bit set. A word-wide test that lets a carry or
    // borrow pass from one byte to the next would take one of these for a byte to escape.
    for (const char plain : {'\x20', '\x5B', '\x5D', '\x7F', '\x80', '\xDC', '\xFF'}) {
      for (const Escaped& e : escapes) {
        // The byte to escape visits every position, and the whole output is compared, so an escape
        // that is missed, doubled or put in the wrong place shows up.
        for (std::size_t at = 0; at < length; ++at) {
          std::string text(length, plain);
          text[at] = e.byte;
          const std::string expected = std::string(at, plain) + e.escape + std::string(length - 1 - at, plain);
          EXPECT_EQ(TC::EscapeText(text, false, false, true, false), expected)
              << "length " << length << ", plain " << static_cast<int>(static_cast<Byte>(plain)) << ", byte "
              << static_cast<int>(static_cast<Byte>(e.byte)) << " at " << at;
        }
      }
    }
  }
}

TEST(PgValueToText, EachTypeAsLiteralOrCopyField) {
  // The offset +09 in the expected texts comes from this zone; on a machine in another zone the
  // same values would otherwise be written differently.
  TLocalTimeZoneScope zone(testing::KoreaZone());
  const double noon = EncodeDate(2024, 3, 15) + 0.5;
  auto blob = TSharedRef<TBlob>::Adopt(new TBlob());
  blob->SetAsString("blob's");
  // Numbers go out bare, while booleans, dates and money are quoted. The sub type decides about
  // the offset: for noon a dtPgTimeStampTZ column gets +09, and a dtPgTimeStamp column gets none.
  // Text given for an interval is read and written anew, so "1 day 02:00" comes out as "1 days
  // 02:00:00".
  const struct Case {
    Variant value;
    Word dataType, subType;
    bool quote, copyMode, useUnicode;
    std::string expected;
  } cases[] = {
      {Variant(42), dtInt32, 0, true, false, false, "42"},
      {Variant(Int64{-9223372036854775807LL - 1}), dtInt64, 0, true, false, false, "-9223372036854775808"},
      {Variant(true), dtBoolean, 0, true, false, false, "'t'"},
      {Variant(false), dtBoolean, 0, false, true, false, "f"},
      {Variant(1.5), dtFloat, 0, true, false, false, "1.5"},
      {Variant(Currency::FromRaw(123456)), dtCurrency, 0, true, false, false, "12.3456"},
      {Variant(StrToBcd("-1.25")), dtBcd, 0, true, false, false, "-1.25"},
      {Variant(1234.5), dtMoney, 0, true, false, false, "'1234.5'"},
      {Variant(0.5), dtMoney, 0, true, false, false, "'.5'"},
      {Variant(-12.0), dtMoney, 0, true, false, false, "'-12'"},
      {Variant(0.0), dtMoney, 0, true, false, false, "''"},
      {Variant("it's"), dtString, 0, true, false, false, "E'it''s'"},
      {Variant(u"\uD55C\uAD6D"), dtWideString, 0, true, false, true, "'\xED\x95\x9C\xEA\xB5\xAD'"},
      {Variant("a\tb"), dtString, 0, false, true, false, "a\\011b"},
      {VarFromDateTime(noon), dtDate, 0, true, false, false, "'2024-03-15'"},
      // A client time carries the local offset, which a time column ignores; a plain time's has none.
      {VarFromDateTime(noon), dtTime, 0, true, false, false, "'12:00:00.000000+09'"},
      {VarFromDateTime(noon), dtTime, dtPgTime, true, false, false, "'12:00:00.000000'"},
      {VarFromDateTime(noon), dtDateTime, dtPgTimeStamp, true, false, false, "'2024-03-15 12:00:00.000000'"},
      {VarFromDateTime(noon), dtDateTime, dtPgTimeStampTZ, true, false, false, "'2024-03-15 12:00:00.000000+09'"},
      {Variant("infinity"), dtPgTimeStamp, dtPgTimeStamp, true, false, false, "'infinity'"},
      {Variant("1 day 02:00"), dtPgInterval, 0, true, false, false, "'1 days 02:00:00'"},
      {Variant("(1.5,-2)"), dtPgPoint, dtPgPoint, true, false, false, "'(1.5,-2)'"},
      {Variant(TBytes::FromString(std::string("A\0\\", 3))), dtBlob, 0, true, false, false, "E'A\\\\000\\\\\\\\'"},
      {Variant(TBytes::FromString(std::string("A\0", 2))), dtBlob, 0, false, true, false, "A\\\\000"},
      {VarFromObject(blob.Get()), dtMemo, 0, true, false, true, "E'blob''s'"},
      {Variant("a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11"), dtGuid, 0, true, false, false,
       "'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11'"},
      {Variant(16385), dtPgLargeObject, 0, true, false, false, "16385"},
      {Variant("portal 1"), dtCursor, 0, true, false, true, "'portal 1'"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TC::ValueToText(c.value, c.dataType, true, c.copyMode, c.quote, c.useUnicode, c.subType), c.expected)
        << c.expected;

  // An integer has no meaning as bytes, an interval or a row. The conversion must refuse it
  // instead of sending its digits, which the server might read as something else.
  EXPECT_EQ(RaisedMessage([] { TC::ValueToText(Variant(5), dtBlob, true, false, true, false, 0); }),
            "Cannot convert type");
  EXPECT_EQ(RaisedMessage([] { TC::ValueToText(Variant(5), dtPgInterval, true, false, true, false, 0); }),
            "Cannot convert type");
  // A composite value is a row or its composite text.
  EXPECT_EQ(RaisedMessage([] { TC::ValueToText(Variant(5), dtObject, true, false, true, false, 0); }),
            "Cannot convert type");
  EXPECT_EQ(TC::ValueToText(Variant("(1,\"a b\")"), dtObject, false, false, true, false, 0), "'(1,\"a b\")'");
}

// A COPY field written in place is the text ValueToText makes for it, escapes and all.
TEST(PgValueToText, CopyFieldsWrittenInPlaceAreTheirTexts) {
  TLocalTimeZoneScope zone(testing::KoreaZone());
  const double noon = EncodeDate(2024, 3, 15) + 0.5;
  auto stamp = TSharedRef<TPgTimeStamp>::Adopt(new TPgTimeStamp());
  // A date before the common era with a single microsecond exercises the era mark and the last
  // digit of the fraction in one field.
  stamp->SetDays(TS::DateToDays(-44, 3, 15));
  stamp->SetTicks(1);
  const std::string korean = "\xC7\xD1\xB1\xDB";  // two Hangul syllables in code page 949
  // The table holds no expected texts, as ValueToText supplies them. The cases cover values that
  // take different ways into the field: text with many or no escapes, the ends of the integer
  // ranges, a number given as text, date values before day 0 and held objects.
  const struct Case {
    Variant value;
    Word dataType, subType;
    bool useUnicode;
  } cases[] = {
      {Variant("plain text, long enough to be a run of its own"), dtString, 0, false},
      {Variant("\\tab\there\\\n" + korean + "\r\\"), dtString, 0, false},
      {Variant(korean + "\\N"), dtString, 0, true},
      {Variant(u"\uD55C\t\uAD6D"), dtWideString, 0, true},
      {Variant(""), dtString, 0, false},
      {Variant(std::int16_t{-32768}), dtInt16, 0, false},
      {Variant(2147483647), dtInt32, 0, false},
      {Variant(Int64{-9223372036854775807LL - 1}), dtInt64, 0, false},
      {Variant("-17"), dtInt32, 0, false},
      {VarFromDateTime(noon), dtDate, 0, false},
      {VarFromDateTime(-693593.25), dtPgDate, 0, false},
      {VarFromDateTime(noon), dtTime, 0, false},
      {VarFromDateTime(noon), dtDateTime, dtPgTimeStamp, false},
      {VarFromDateTime(noon + 0.123456789), dtDateTime, 0, false},
      {VarFromDateTime(noon), dtPgTimeStampTZ, dtPgTimeStampTZ, false},
      {VarFromDateTime(-1.75), dtDateTime, 0, false},
      {Variant("infinity"), dtPgTimeStamp, dtPgTimeStamp, false},
      {Variant("2024-03-15 12:00:00+00"), dtDateTime, dtPgTimeStampTZ, false},
      {VarFromObject(stamp.Get()), dtPgTimeStamp, 0, false},
      {Variant(1.5), dtFloat, 0, false},
      {Variant(true), dtBoolean, 0, false},
      {Variant(TBytes::FromString(std::string("A\0\\\xFF~", 5))), dtBlob, 0, false},
  };
  for (const Case& c : cases) {
    TPgSQLNet net;
    auto transport = std::make_unique<testing::TScriptedTransport>();
    transport->SendAnswers.push_back(1 << 20);
    // The reference is taken before the move, after which the pointer is empty. The net owns the
    // transport from then on, so the reference holds for as long as the net does.
    testing::TScriptedTransport& sent = *transport;
    net.SetVio(std::move(transport));
    TC::WriteCopyField(net, c.value, c.dataType, c.useUnicode, c.subType);
    // What WriteCopyField writes is gathered in the net, so it has to be flushed before the
    // transport's record of sent bytes is complete.
    net.Flush();
    // ValueToText is called in COPY mode and without quotes, the one combination that describes a
    // COPY field.
    const std::string expected = TC::ValueToText(c.value, c.dataType, true, true, false, c.useUnicode, c.subType);
    EXPECT_EQ(sent.Sent, expected) << "data type " << c.dataType << ", " << expected;
  }
  // This net has no transport, so the refusal has to come from the conversion itself, before
  // anything is sent.
  EXPECT_EQ(RaisedMessage([] {
              TPgSQLNet net;
              TC::WriteCopyField(net, Variant(5), dtPgInterval, false, 0);
            }),
            "Cannot convert type");
}

// A bulk load's common values written as COPY fields straight from the value are the fields the
// general road writes, separator and all, in zones with and without daylight time (about its
// transitions too); a value the road does not take writes nothing.
TEST(PgValueToText, CommonCopyFieldsAreTheGeneralRoadsFields) {
  const std::string korean = "\xC7\xD1\xB1\xDB";  // two Hangul syllables in code page 949
  // These are the two change days of 2024 in the northern zone. The cases around them include
  // 02:30 in spring, which the clock skips, and 01:30 in autumn, which it shows twice.
  const double spring = EncodeDate(2024, 3, 10), autumn = EncodeDate(2024, 11, 3);
  // Date values count days, so a millisecond is a fraction of 86'400'000 parts. Subtracting it
  // gives the last moment before an hour or a day, where rounding could wrongly step over the
  // boundary.
  const double millisecond = 1.0 / 86'400'000;
  // The column taken states whether the direct road handles the value. It declines nulls, values
  // whose kind does not fit the column, such as the text -17 for an integer, narrow text when
  // unicode is on, and date numbers that are not finite or lie far out of range, such as 1e12.
  const struct Case {
    Variant value;
    Word dataType, subType;
    bool useUnicode;
    bool taken;
  } cases[] = {
      {Variant(0), dtInt32, 0, false, true},
      {Variant(2147483647), dtInt32, 0, false, true},
      {Variant(-2147483647 - 1), dtInt32, 0, false, true},
      {Variant(std::int16_t{-32768}), dtInt16, 0, false, true},
      {Variant(Int64{9223372036854775807LL}), dtInt64, 0, false, true},
      {Variant(Int64{-9223372036854775807LL - 1}), dtInt64, 0, false, true},
      {Variant(std::uint32_t{4294967295U}), dtInt64, 0, false, true},
      {Variant("-17"), dtInt32, 0, false, false},
      {Variant(1.0), dtInt32, 0, false, false},
      {Null(), dtInt32, 0, false, false},
      {Variant("plain"), dtString, 0, false, true},
      {Variant(""), dtString, 0, false, true},
      {Variant("\\tab\there\\\n" + korean + "\r\\N"), dtString, 0, false, true},
      {Variant(korean), dtWideString, 0, false, true},
      {Variant(korean), dtString, 0, true, false},
      {Variant(u"\uD55C"), dtString, 0, false, false},
      {Null(), dtString, 0, false, false},
      {Variant(), dtString, 0, false, false},
      {VarFromDateTime(EncodeDate(2026, 1, 1)), dtDateTime, 0, false, true},
      {VarFromDateTime(EncodeDate(2026, 1, 1) + 0.123456789), dtDateTime, 0, false, true},
      {VarFromDateTime(EncodeDate(2026, 1, 1) - millisecond / 3), dtDateTime, 0, false, true},
      {VarFromDateTime(EncodeDate(999, 2, 3) + 0.75), dtDateTime, dtPgTimeStamp, false, true},
      {VarFromDateTime(-693593.25), dtDateTime, 0, false, true},
      {VarFromDateTime(-1.75), dtPgTimeStamp, 0, false, true},
      {VarFromDateTime(EncodeDate(9999, 12, 31) + 1 - millisecond), dtDateTime, dtPgTimeStampTZ, false, true},
      {VarFromDateTime(spring + 2.0 / 24 - millisecond), dtDateTime, 0, false, true},
      {VarFromDateTime(spring + 2.5 / 24), dtDateTime, 0, false, true},
      {VarFromDateTime(spring + 3.0 / 24), dtPgTimeStamp, dtPgTimeStampTZ, false, true},
      {VarFromDateTime(autumn + 1.0 / 24 - millisecond), dtDateTime, 0, false, true},
      {VarFromDateTime(autumn + 1.5 / 24), dtDateTime, 0, false, true},
      {VarFromDateTime(autumn + 2.0 / 24), dtDateTime, 0, false, true},
      {Variant(EncodeDate(2024, 3, 15) + 0.5), dtDateTime, 0, false, true},
      {Variant(1e12), dtDateTime, 0, false, false},
      {Variant(std::nan("")), dtDateTime, 0, false, false},
      {Variant(HUGE_VAL), dtDateTime, 0, false, false},
      {Variant("infinity"), dtDateTime, 0, false, false},
      {Null(), dtDateTime, 0, false, false},
      {VarFromDateTime(EncodeDate(2026, 1, 1)), dtDate, 0, false, false},
      {Variant(1.5), dtFloat, 0, false, false},
  };
  // Runs one write on a net of its own and returns the bytes sent. They are returned by value
  // because the transport is destroyed with the net when the lambda ends.
  auto sent = [](auto write) {
    TPgSQLNet net;
    auto transport = std::make_unique<testing::TScriptedTransport>();
    transport->SendAnswers.push_back(1 << 20);
    testing::TScriptedTransport& out = *transport;
    net.SetVio(std::move(transport));
    write(net);
    net.Flush();
    return out.Sent;
  };
  for (const TTimeZoneInformation& information : {testing::KoreaZone(), testing::NorthernZone(), testing::UtcZone()}) {
    // The general road takes its zone from this scope and the direct road from the rules in the
    // context. Both must be built from the same information, or the offsets would differ for
    // reasons that have nothing to do with the writing.
    TLocalTimeZoneScope scope(information);
    // One context for every case, as for the fields of one load: a date written before is kept.
    TC::TCopyFieldContext context{TPgTimeZoneRules(information)};
    for (const Case& c : cases) {
      // The encoding follows from the column and the settings, not from the value, so it can be
      // worked out before any row is seen. The value is then checked against it at each write.
      const TC::TCopyFieldEncoding encoding = TC::CopyFieldEncoding(c.useUnicode, c.subType, c.dataType);
      // A separator of zero means that none is written, as for the first field of a row; a tab
      // comes before the others.
      for (const char separator : {'\0', '\t'}) {
        bool taken = false;
        const std::string fast =
            sent([&](TPgSQLNet& net) { taken = TC::WriteCommonCopyField(encoding, c.value, separator, context, net); });
        ASSERT_EQ(taken, c.taken) << "data type " << c.dataType << ", zone bias " << information.Bias;
        // A declined value must leave nothing behind, not even the separator. The caller can then
        // write both through the general road without doubling the tab.
        if (!taken) {
          EXPECT_EQ(fast, "");
          continue;
        }
        const std::string general = sent([&](TPgSQLNet& net) {
          // WriteCopyField knows no separator, so it is written by hand here to make the two
          // outputs comparable byte by byte.
          if (separator != 0) net.WriteChar(separator);
          TC::WriteCopyField(net, c.value, c.dataType, c.useUnicode, c.subType);
        });
        EXPECT_EQ(fast, general) << "data type " << c.dataType << ", zone bias " << information.Bias;
      }
    }
  }
  // What the comparison stands on: the offset and the daylight hours do show in the texts.
  TLocalTimeZoneScope scope(testing::NorthernZone());
  TC::TCopyFieldContext context{TPgTimeZoneRules(testing::NorthernZone())};
  // The zoned encoding is named outright, so these texts rest neither on CopyFieldEncoding nor on
  // the general road. They would catch a fault that both roads share.
  auto field = [&](double stamp) {
    return sent([&](TPgSQLNet& net) {
      TC::WriteCommonCopyField(TC::TCopyFieldEncoding::ZonedTimeStamp, VarFromDateTime(stamp), 0, context, net);
    });
  };
  EXPECT_EQ(field(spring + 1.5 / 24), "2024-03-10 01:30:00.000000-05");
  EXPECT_EQ(field(spring + 3.5 / 24), "2024-03-10 03:30:00.000000-04");
  // The fraction of a negative date value counts forward from midnight: -693593.25 is day -693593,
  // which is 0001-01-01, at a quarter of a day, 06:00. Plain subtraction would give 18:00 of the
  // day before.
  EXPECT_EQ(field(-693593.25), "0001-01-01 06:00:00.000000-05");
}

TEST(PgVariantConversions, HeldObjectsNewObjectsAndRefusals) {
  TLocalTimeZoneScope zone(testing::KoreaZone());
  auto stamp = TSharedRef<TPgTimeStamp>::Adopt(new TPgTimeStamp());
  stamp->SetDays(7);
  {
    // An object already held in the variant is handed on and not copied, so the count is 2 while
    // the local reference lives. A change made through the result would therefore show in the
    // original. A time stamp is accepted where a date is asked for.
    auto same = TPgBufferConverter::VarToPgDate(VarFromObject(stamp.Get()));
    EXPECT_EQ(same.Get(), stamp.Get());
    EXPECT_EQ(stamp->RefCount(), 2);
  }
  EXPECT_EQ(stamp->RefCount(), 1) << "the shared reference is given back";

  // The time of day is dropped: 0.75 of 2 January 2000 is still day 1.
  EXPECT_EQ(TPgBufferConverter::VarToPgDate(VarFromDateTime(EncodeDate(2000, 1, 2) + 0.75))->Days(), 1);
  TSQLTimeStamp sql{2000, 1, 3, 1, 2, 3, 4};
  EXPECT_EQ(TPgBufferConverter::VarToPgDate(VarSQLTimeStampCreate(sql))->Days(), 2);
  auto time = TPgBufferConverter::VarToPgTime(VarSQLTimeStampCreate(sql), true);
  // 01:02:03 and 4 milliseconds are 3723.004 seconds. The second argument asks for a zone, so the
  // value receives the local offset of 9 * 3600 seconds.
  EXPECT_EQ(time->Ticks(), 3'723'004'000);
  EXPECT_EQ(static_cast<TPgTime&>(*time.Get()).TimeZoneOffset(), 9 * 3600);
  // As with the negative date above, -1.25 is a quarter of a day after midnight, so the ticks are
  // TicksPerDay / 4 and not three quarters.
  EXPECT_EQ(TPgBufferConverter::VarToPgTime(VarFromDateTime(-1.25), false)->Ticks(), TS::TicksPerDay / 4);
  auto parsed = TPgBufferConverter::VarToPgTimeStamp(Variant("2000-01-01 01:00:00"));
  EXPECT_EQ(parsed->Ticks(), 3'600'000'000);
  EXPECT_EQ(TPgBufferConverter::VarToPgGeometric(Variant("((0,0),(1,1))"), dtPgBox)->GetAsString(),
            "((0,0),(1,1))");

  // The refused values are of kinds that other conversions accept, for example a time stamp object
  // offered as an interval or as an OID. What counts is the pairing of kind and target.
  const std::function<void()> refusals[] = {
      [] { TPgBufferConverter::VarToPgDate(Variant(5)); },
      [&] { TPgBufferConverter::VarToPgInterval(VarFromObject(stamp.Get())); },
      [] { TPgBufferConverter::VarToPgInterval(Variant(1.5)); },
      [] { TPgBufferConverter::VarToPgTimeStamp(Variant(true)); },
      [] { TPgBufferConverter::VarToPgGeometric(Variant(1.0), dtPgPoint); },
      [&] { TPgBufferConverter::VarToOID(VarFromObject(stamp.Get())); },
      [] { TPgBufferConverter::VarToBcdValue(Variant(true)); },
  };
  for (const auto& refusal : refusals) EXPECT_EQ(RaisedMessage(refusal), "Cannot convert type");
  // A null has no number and raises a convert error of its own, while the next line asks for a
  // geometric value with a type that is not geometric, an error of the calling code.
  EXPECT_THROW(TPgBufferConverter::VarToBcdValue(Null()), EConvertError);
  EXPECT_THROW(TPgBufferConverter::VarToPgGeometric(Variant("(1,2)"), dtPgInterval), EAssertionFailed);

  // The largest currency has 19 digits, more than a double holds, so the conversion has to work
  // from the raw integer and set the point four places from the right.
  EXPECT_EQ(BcdToStr(TPgBufferConverter::VarToBcdValue(Variant(Currency::FromRaw(9223372036854775807LL)))),
            "922337203685477.5807");
  // This is the largest unsigned 64-bit value; taken through a signed integer it would come out as
  // -1.
  EXPECT_EQ(BcdToStr(TPgBufferConverter::VarToBcdValue(Variant(UInt64{18446744073709551615ULL}))),
            "18446744073709551615");
  EXPECT_EQ(BcdToStr(TPgBufferConverter::VarToBcdValue(Variant(Byte{7}))), "7");
  EXPECT_EQ(TPgBufferConverter::VarToCursorName(Variant(12)), "12");
  // A held reference cursor stands for its name; another held object is refused.
  auto cursor = TSharedRef<TPgRefCursor>::Adopt(new TPgRefCursor());
  // The cursor gets a name and no open cursor behind it, which is enough, since the conversion
  // needs nothing but the name.
  cursor->AssignCursor(nullptr, "held_cursor");
  EXPECT_EQ(TPgBufferConverter::VarToCursorName(VarFromObject(cursor.Get())), "held_cursor");
  EXPECT_EQ(RaisedMessage([&] { TPgBufferConverter::VarToCursorName(VarFromObject(stamp.Get())); }),
            "Cannot convert type");
}

TEST(PgVariantConversions, OutputParameterCompatibility) {
  // The pairs are not symmetric: the first type is the parameter's and the second the field's. A
  // memo parameter takes a string field but a blob does not, a dtPgDate refuses even a dtDate, and
  // a plain integer parameter accepts a string field.
  const struct {
    Word param, field;
    bool compatible;
  } cases[] = {
      {dtBlob, dtBlob, true},          {dtBlob, dtWideMemo, true},     {dtBlob, dtString, false},
      {dtMemo, dtString, true},        {dtWideMemo, dtWideString, true}, {dtMemo, dtInt32, false},
      {dtPgDate, dtPgDate, true},      {dtPgDate, dtDate, false},      {dtObject, dtObject, true},
      {dtPgCircle, dtPgPoint, false},  {dtPgTimeTZ, dtDate, true},     {dtInt32, dtString, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TPgBufferConverter::IsOutputTypeCompatible(c.param, c.field), c.compatible) << c.param << "/" << c.field;
}

}  // namespace
}  // namespace tervane
