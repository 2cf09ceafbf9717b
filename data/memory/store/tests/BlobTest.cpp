/*
 * Checks a blob's value together with the chain of pieces that stores it, down to the capacity and
 * used bytes of single pieces. Many tests build a chain of chosen pieces with AppendPieces, run
 * one operation and compare the joined bytes through Contents or the pieces through Shape, while
 * ChainIsConsistent checks the links where pieces are made, moved or dropped. Later tests cover
 * the rollback copy, clones, conversion between 8-bit and UTF-16 text, line ends and streams. The
 * Korean texts have their expected bytes in code page 949, so those tests depend on it being the
 * ANSI code page. No blob is shared between tests, so their order does not matter.
 */
#include "data/memory/store/Blob.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "data/memory/store/tests/BlobTestSupport.h"
#include "data/memory/utilities/Buffer.h"
#include "platform/classes/Streams.h"
#include "platform/core/Exceptions.h"
#include "platform/text/CodePage.h"

namespace tervane {
namespace {

using test::AppendPieces;
using test::ChainIsConsistent;
using test::Contents;
using test::Owned;
using test::PieceContent;
using test::Shape;
using Pieces = std::vector<PieceContent>;

// Compares the text of the exception as well as its occurrence, which EXPECT_THROW cannot do. Only
// Exception and its descendants are caught here; another type leaves the helper and fails the
// calling test.
void ExpectMessage(const std::function<void()>& action, const std::string& message) {
  try {
    action();
    // A non-fatal failure, so the calling test goes on with its remaining checks when the action
    // raises nothing.
    ADD_FAILURE() << "no exception, expected " << message;
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), message);
  }
}

TEST(BlobPiece, LayoutFollowsThePointerSize) {
  const Integer pointer = static_cast<Integer>(sizeof(void*));
  EXPECT_EQ(BlobPiece::kHeaderSize, 3 * pointer + 10);
  // A default piece and its header together fill exactly 64 KB. With 4-byte pointers the header is
  // 3 * 4 + 10 = 22 bytes, leaving 65514 for data; with 8-byte pointers it is 34, leaving 65502. A
  // new header field must therefore be taken off the default piece size.
  EXPECT_EQ(DefaultPieceSize + BlobPiece::kHeaderSize, 65536);
  if (pointer == 4) {
    EXPECT_EQ(BlobPiece::kHeaderSize, 22);
    EXPECT_EQ(DefaultPieceSize, 65514);
  }
  Owned<TBlob> blob(new TBlob);
  EXPECT_EQ(blob->GetPieceSize(), DefaultPieceSize);
}

// Writes at any place of any chain: the value and the pieces it leaves.
TEST(BlobData, WriteTable) {
  // In `before` and `after` the number is a piece's capacity and the string its used bytes, so
  // {10, "abcde"} has room for five more.
  struct Case {
    const char* name;
    Pieces before;
    Cardinal position;
    std::string bytes;
    Pieces after;
  };
  const std::string ten = "0123456789";
  // A piece added for the rest of a write gets the capacity of the whole write, not of what
  // remains. "XYZW" at 8 of a full ten-byte piece puts XY there and ZW in a new piece of capacity
  // 4; the 20 bytes written at 5 fill 5 and 10 bytes of the existing pieces and leave "pqrst" in a
  // piece of capacity 20.
  const Case cases[] = {
      {"first write makes a piece of its size", {}, 0, ten, {{10, ten}}},
      {"a write at the end adds a piece of its size", {{10, ten}}, 10, "abcdefghij", {{10, ten}, {10, "abcdefghij"}}},
      {"a position past the end appends", {{10, ten}}, 100, "xy", {{10, ten}, {2, "xy"}}},
      {"overwrite across a piece boundary", {{10, "aaaaaaaaaa"}, {10, "bbbbbbbbbb"}}, 8, "XYZ",
       {{10, "aaaaaaaaXY"}, {10, "Zbbbbbbbbb"}}},
      {"overwrite running past the end", {{10, ten}}, 8, "XYZW", {{10, "01234567XY"}, {4, "ZW"}}},
      {"spare room at the end is filled first", {{10, "abcde"}}, 5, "XYZ", {{10, "abcdeXYZ"}}},
      {"spare room inside the value is not an insertion", {{10, "aaaaa"}, {10, "bbbbb"}}, 4, "XY",
       {{10, "aaaaX"}, {10, "Ybbbb"}}},
      {"appending after spare room inside the value", {{10, "aaaaa"}, {10, "bbbbb"}}, 10, "XY",
       {{10, "aaaaa"}, {10, "bbbbbXY"}}},
      {"a truncated chain reuses its empty pieces", {{10, "01234"}, {10, ""}}, 5, "abcdefghijklmnopqrst",
       {{10, "01234abcde"}, {10, "fghijklmno"}, {20, "pqrst"}}},
      {"an empty write changes nothing", {{10, "abc"}}, 1, "", {{10, "abc"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Owned<TBlob> blob(new TBlob);
    AppendPieces(*blob, c.before);
    blob->Write(c.position, static_cast<Cardinal>(c.bytes.size()), c.bytes.data());
    // Comparing the shape and not just the joined bytes also catches a write that gives the right
    // value but wastes spare room or adds a needless piece.
    EXPECT_EQ(Shape(*blob), c.after);
    EXPECT_TRUE(ChainIsConsistent(*blob->GetData()));
  }
}

TEST(BlobData, ReadTable) {
  struct Case {
    Cardinal position, count;
    std::string expected;
  };
  // A count beyond the end is cut to what is there, so 100 bytes from position 4 give the 6 bytes
  // "efghij". A position at the end (10) or past it (11) reads nothing and raises no error.
  const Case cases[] = {
      {0, 0, "abcdefghij"},  // count 0: to the end
      {3, 0, "defghij"},     {2, 5, "cdefg"}, {4, 100, "efghij"}, {10, 5, ""}, {11, 1, ""}, {0, 10, "abcdefghij"},
  };
  Owned<TBlob> blob(new TBlob);
  // The value is 3 + 0 + 4 + 3 = 10 bytes. Positions count used bytes only, so reads must step
  // over the spare room of the first and third pieces and over the empty piece between them.
  AppendPieces(*blob, {{4, "abc"}, {1, ""}, {10, "defg"}, {3, "hij"}});
  ASSERT_EQ(blob->GetSize(), 10u);
  for (const Case& c : cases) {
    std::string target(20, '\0');
    Cardinal got = blob->Read(c.position, c.count, target.data());
    // Only the first `got` bytes are compared, so the returned count is checked along with the
    // data.
    EXPECT_EQ(target.substr(0, got), c.expected) << c.position << "," << c.count;
  }
  Owned<TBlob> empty(new TBlob);
  char byte = 0;
  EXPECT_EQ(empty->Read(0, 0, &byte), 0u);
}

TEST(BlobData, TruncateKeepsEmptyPiecesAndSetSizeAppendsZeros) {
  Owned<TBlob> blob(new TBlob);
  AppendPieces(*blob, {{10, "0123456789"}, {10, "abcdefghij"}});
  // Shortening keeps the emptied second piece in the chain for later writes; only a cut to 0 drops
  // the pieces, as the end of this test shows.
  blob->Truncate(5);
  EXPECT_EQ(Shape(*blob), (Pieces{{10, "01234"}, {10, ""}}));
  EXPECT_FALSE(blob->IsEmpty());

  // Growing from 5 to 8 adds a new piece of exactly 3 zero bytes at the end, although the earlier
  // pieces still have spare room.
  blob->SetSize(8);
  EXPECT_EQ(Contents(*blob), std::string("01234\0\0\0", 8));
  EXPECT_EQ(Shape(*blob).back(), (PieceContent{3, std::string(3, '\0')}));
  blob->SetSize(2);
  EXPECT_EQ(Contents(*blob), "01");

  blob->Truncate(0);
  EXPECT_TRUE(blob->IsEmpty());
  EXPECT_EQ(blob->GetFirstPiece(), nullptr);
}

TEST(BlobData, CompactJoinsThePieces) {
  Owned<TBlob> blob(new TBlob);
  AppendPieces(*blob, {{10, "abc"}, {4, "defg"}, {20, ""}, {5, "hi"}});
  // The joined piece is exactly as large as the used bytes: 3 + 4 + 0 + 2 = 9, with no spare room
  // taken over from the old pieces.
  blob->Compact();
  EXPECT_EQ(Shape(*blob), (Pieces{{9, "abcdefghi"}}));
  EXPECT_TRUE(ChainIsConsistent(*blob->GetData()));

  Owned<TBlob> empties(new TBlob);
  AppendPieces(*empties, {{10, ""}, {4, ""}});
  // With no used bytes at all there is nothing to join, and the chain ends up without pieces.
  empties->Compact();
  EXPECT_TRUE(empties->IsEmpty());
}

TEST(BlobData, PieceOperations) {
  Owned<TBlob> blob(new TBlob);
  AppendPieces(*blob, {{4, "ab"}, {10, "cdef"}, {4, "gh"}});
  TCRBlobData& data = *blob->GetData();

  // A middle piece that moves keeps its neighbours' links right.
  PieceHeader* middle = BlobPiece::Next(blob->GetFirstPiece());
  // Resizing may move the piece, so the old pointer must be replaced by the returned one before it
  // is used again.
  middle = data.ReallocPiece(middle, 1000);
  EXPECT_EQ(BlobPiece::Next(blob->GetFirstPiece()), middle);
  EXPECT_TRUE(ChainIsConsistent(data));
  blob->ReallocPiece(middle);  // trims to the used bytes
  EXPECT_EQ(Shape(*blob), (Pieces{{4, "ab"}, {4, "cdef"}, {4, "gh"}}));
  EXPECT_TRUE(ChainIsConsistent(data));

  // The first piece moving updates the chain's head.
  PieceHeader* first = data.ReallocPiece(blob->GetFirstPiece(), 1);
  EXPECT_EQ(blob->GetFirstPiece(), first);
  EXPECT_EQ(Contents(*blob), "acdefgh");

  blob->DeletePiece(BlobPiece::Next(first));
  EXPECT_EQ(Contents(*blob), "agh");
  // A capacity of 0 removes the piece from its chain and returns null, so `first` must not be used
  // afterwards.
  EXPECT_EQ(data.ReallocPiece(first, 0), nullptr);
  EXPECT_EQ(Contents(*blob), "gh");
  EXPECT_TRUE(ChainIsConsistent(data));
  TBytes copied(3);
  // The arguments are source offset, target, target offset and count: "gh" lands at index 1 and
  // index 0 stays zero.
  Buffer::BlockCopyFromPiece(blob->GetFirstPiece(), 0, copied, 1, 2);
  EXPECT_EQ(copied.ToString(), std::string("\0gh", 3));
  // The range is checked against the piece: bytes 3 to 4 lie outside a piece that holds 2.
  EXPECT_THROW(Buffer::BlockCopyFromPiece(blob->GetFirstPiece(), 3, copied, 0, 2), EAssertionFailed);

  EXPECT_THROW(TBlob::AllocPiece(0), EAssertionFailed);
  // A piece of another chain is refused both ways.
  Owned<TBlob> other(new TBlob);
  PieceHeader* foreign = TBlob::AllocPiece(4);
  other->AppendPiece(foreign);
  EXPECT_THROW(blob->AppendPiece(foreign), EAssertionFailed);
  EXPECT_THROW(data.UnlinkPiece(foreign), EAssertionFailed);
  // The refusals must come before any link is changed, so the chain that owns the piece is still
  // whole afterwards.
  EXPECT_TRUE(ChainIsConsistent(*other->GetData()));
}

TEST(Blob, RollbackCopyWithCancelAndCommit) {
  struct Case {
    const char* name;
    void (*change)(TBlob&);
    std::string changed;
  };
  // Covers the different ways of changing a value; each must save the original before it touches
  // the data, or Cancel would have nothing to return to.
  const Case cases[] = {
      {"write", [](TBlob& b) { b.Write(2, 3, "XYZ"); }, "abXYZfgh"},
      {"clear", [](TBlob& b) { b.Clear(); }, ""},
      {"truncate", [](TBlob& b) { b.Truncate(3); }, "abc"},
      {"set size", [](TBlob& b) { b.SetSize(10); }, std::string("abcdefgh\0\0", 10)},
      {"add CR", [](TBlob& b) { b.AddCR(); }, "abcd\r\nefg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool commit : {false, true}) {
      Owned<TBlob> blob(new TBlob);
      AppendPieces(*blob, {{5, "abcd\n"}, {3, "efg"}});
      // The line-end case keeps the two-piece chain with its LF; the others start from the plain
      // text "abcdefgh", set before rollback is enabled so that this preparation makes no copy.
      if (std::string(c.name) != "add CR") {
        blob->Clear();
        blob->SetAsString("abcdefgh");
      }
      const std::string original = Contents(*blob);
      // Enabling rollback does not itself count as a change; the copy that makes the blob modified
      // comes with the first change.
      blob->EnableRollback();
      EXPECT_FALSE(blob->GetModified());
      c.change(*blob);
      EXPECT_TRUE(blob->GetModified());
      EXPECT_EQ(Contents(*blob), c.changed);
      {
        // While the view lives, reads give the rollback copy. Its scope has to end before Commit
        // or Cancel so that the following checks see the current value again.
        TRollbackView view(*blob, true);
        EXPECT_TRUE(blob->GetUseRollback());
        EXPECT_EQ(Contents(*blob), original);
      }
      EXPECT_FALSE(blob->GetUseRollback());
      if (commit)
        blob->Commit();
      else
        blob->Cancel();
      EXPECT_FALSE(blob->GetModified());
      EXPECT_EQ(Contents(*blob), commit ? c.changed : original);
    }
  }
}

TEST(Blob, RollbackNeedsCachedMode) {
  Owned<TBlob> blob(new TBlob);
  blob->SetAsString("abc");
  ExpectMessage([&] { blob->SaveToRollback(); }, "Blob must be in cached mode");
  blob->Write(0, 1, "X");  // without rollback a change makes no copy
  EXPECT_FALSE(blob->GetModified());
  // With no rollback copy there is nothing to restore, so Cancel leaves the written "Xbc" in
  // place.
  blob->Cancel();
  EXPECT_EQ(Contents(*blob), "Xbc");
}

TEST(Blob, ClonesShareTheirData) {
  Owned<TBlob> blob(new TBlob);
  blob->SetAsString("old");
  blob->EnableRollback();
  blob->SetAsString("new");

  // The first argument picks the rollback copy and the second the current data. With both false
  // the clone starts empty.
  Owned<TBlob> current(blob->Clone(false, true));
  Owned<TBlob> old(blob->Clone(true, false));
  Owned<TBlob> empty(blob->Clone(false, false));
  EXPECT_EQ(Contents(*current), "new");
  EXPECT_EQ(Contents(*old), "old");
  EXPECT_TRUE(empty->IsEmpty());
  // Cloning from the rollback copy must not leave the source blob switched to it.
  EXPECT_FALSE(blob->GetUseRollback());

  // The clone refers to the same data, not to a copy, so a write through it shows in the original.
  current->Write(0, 1, "N");
  EXPECT_EQ(Contents(*blob), "New");
  // Assigning from a blob that shares the data keeps the bytes.
  blob->Assign(*current);
  EXPECT_EQ(Contents(*blob), "New");
}

TEST(Blob, AssignCopiesFlagAndBytesInChunks) {
  // The value is larger than two default pieces together, and its bytes run through all 256
  // values, zero included, so a copy that stopped at a zero byte would be noticed.
  std::string big(150000, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
  Owned<TBlob> source(new TBlob(true));
  source->Write(0, static_cast<Cardinal>(big.size()), big.data());
  Owned<TBlob> target(new TBlob(false));
  target->SetAsString("to be replaced");
  target->Assign(*source);
  EXPECT_TRUE(target->IsUnicode());
  EXPECT_EQ(Contents(*target), big);
  // Unlike Clone, Assign gives the target data of its own.
  EXPECT_NE(target->GetData(), source->GetData());
}

TEST(Blob, TextViewsAndTheUnicodeFlag) {
  Owned<TBlob> ansi(new TBlob(false));
  // The literal is split before the "a" because a hexadecimal escape would otherwise take that
  // letter as one more digit.
  ansi->SetAsString("\xB0\xA1" "a");  // 가a in code page 949
  EXPECT_EQ(ansi->GetAsWideString(), u"\uAC00a");
  EXPECT_EQ(ansi->GetSize(), 3u);
  // Sizes are in bytes in both forms: the two characters take 2 + 1 bytes in code page 949 and 2 +
  // 2 in UTF-16.
  EXPECT_EQ(ansi->GetSizeUnicode(), 4u);
  ExpectMessage([&] { ansi->SetIsUnicode(true); }, "Cannot change IsUnicode if Size > 0");

  Owned<TBlob> wide(new TBlob(true));
  wide->SetAsString("\xB0\xA1" "a");
  EXPECT_EQ(Contents(*wide), test::Wide(u"\uAC00a"));
  EXPECT_EQ(wide->GetAsString(), "\xB0\xA1" "a");
  EXPECT_EQ(wide->GetSizeAnsi(), 3u);
  wide->Write(4, 1, "z");  // an odd last byte is not read as a character
  EXPECT_EQ(wide->GetAsWideString(), u"\uAC00a");

  Owned<TBlob> flag(new TBlob(false));
  // The flag may change only while the blob is empty, since existing bytes would otherwise be read
  // in the wrong form.
  flag->SetIsUnicode(true);
  EXPECT_TRUE(flag->IsUnicode());
  // Bytes are stored as given, without conversion, so even an odd count is accepted in a UTF-16
  // blob.
  flag->SetAsBytes(TBytes{1, 2, 3});
  EXPECT_EQ(flag->GetAsBytes().ToString(), std::string("\1\2\3", 3));
  flag->SetAsBytes(TBytes());
  EXPECT_EQ(flag->GetSize(), 0u);
}

// Positions of the same place in the 8-bit and the UTF-16 form, with code page 949.
TEST(Blob, PositionTranslationWithADoubleByteCodePage) {
  ASSERT_TRUE(IsFarEastCodePage());
  Owned<TBlob> wide(new TBlob(true));
  wide->SetAsWideString(u"\uAC00a\uAC01");
  struct Case {
    Cardinal from, to;
  };
  // The three characters begin at 0, 2 and 3 in the 8-bit form and at 0, 2 and 4 in UTF-16, with
  // ends at 5 and 6. Position 3 thus translates to 4, and the end itself is a valid position.
  for (Case c : {Case{0, 0}, Case{2, 2}, Case{3, 4}, Case{5, 6}}) EXPECT_EQ(wide->TranslatePositionToUnicode(c.from), c.to);
  // Positions 1 and 4 fall between the two bytes of a Korean character, and 6 is past the 8-bit
  // end at 5.
  for (Cardinal inside : {1u, 4u, 6u}) ExpectMessage([&] { wide->TranslatePositionToUnicode(inside); }, "Invalid BLOB position");

  Owned<TBlob> ansi(new TBlob(false));
  ansi->SetAsString("\xB0\xA1" "a" "\xB0\xA2");
  for (Case c : {Case{0, 0}, Case{2, 2}, Case{4, 3}, Case{6, 5}}) EXPECT_EQ(ansi->TranslatePositionToAnsi(c.from), c.to);
  // Here 1 and 3 cut a UTF-16 unit in half, and 8 is past the end at 6.
  for (Cardinal inside : {1u, 3u, 8u}) ExpectMessage([&] { ansi->TranslatePositionToAnsi(inside); }, "Invalid BLOB position");
  EXPECT_THROW(ansi->TranslatePositionToUnicode(2), EAssertionFailed);

  // A long text crosses the counting chunks.
  std::u16string longText(20000, u'\uAC00');
  longText += u"xy";
  wide->SetAsWideString(longText);
  // 40001 is 20000 two-byte characters plus the "x", that is 20001 units or 40002 bytes. The 40002
  // of the next check is a different figure: 20000 * 2 + 2 bytes in the 8-bit form.
  EXPECT_EQ(wide->TranslatePositionToUnicode(40001), 40002u);
  EXPECT_EQ(wide->GetSizeAnsi(), 40002u);
}

// The 8-bit size of a UTF-16 blob is counted a chunk at a time: it must equal the length of the
// converted text wherever a character falls, including a surrogate pair (one character the code
// page lacks) cut by a chunk's end, and an odd last byte.
TEST(Blob, AnsiSizeEqualsTheConvertedLength) {
  ASSERT_TRUE(IsFarEastCodePage());
  const std::u16string mixed = u"\uAC00\uB098 M\u00FCller \U0001F600 \u0E01 ok";
  std::u16string longMixed;
  while (longMixed.size() < 30000) longMixed += mixed;
  struct Case {
    const char* name;
    std::u16string text;
  };
  std::vector<Case> cases = {{"empty", u""}, {"ascii", u"plain text"}, {"mixed", mixed}, {"long mixed", longMixed}};
  // A pair across each place a chunk can end (after 4096 and 8192 units), and a lone high surrogate
  // at the very end.
  for (std::size_t at : {4095u, 8191u}) {
    std::u16string text(at, u'\uAC00');
    // With `at` 4095 the high surrogate is the last unit of the first 4096 and the low one opens
    // the next chunk. Counting the halves separately could give another length than converting the
    // pair as one character.
    text += u"\U0001F600tail";
    cases.push_back({"pair at a chunk's end", text});
  }
  // Here the high surrogate also ends a full chunk, but no low half follows, so it must still be
  // counted and not held back.
  cases.push_back({"lone high surrogate last", std::u16string(4095, u'a') + char16_t{0xD83D}});
  for (const Case& c : cases) {
    Owned<TBlob> blob(new TBlob(true));
    blob->SetAsWideString(c.text);
    const AnsiString converted = WideToAnsi(c.text);
    EXPECT_EQ(blob->GetSizeAnsi(), converted.size()) << c.name;
    EXPECT_EQ(blob->GetAsString(), converted) << c.name;
    blob->Write(blob->GetSize(), 1, "z");  // an odd last byte is no character
    EXPECT_EQ(blob->GetSizeAnsi(), converted.size()) << c.name << ", odd size";
  }
}

// A blob whose reads answer fewer bytes than asked, an odd number of them: its text is still
// read unit by unit from the byte each read stopped at.
class TShortReadBlob : public TBlob {
 public:
  TShortReadBlob() : TBlob(true) {}
  Cardinal Read(Cardinal position, Cardinal count, void* dest) override {
    // A count of 0 passes through unchanged, so it still means reading to the end and is not
    // shortened.
    return TBlob::Read(position, std::min<Cardinal>(count, 1001), dest);
  }
};

TEST(Blob, ShortOddReadsKeepTheUnitsAligned) {
  // The text grows to 5010 units, or 10020 bytes, so one read of at most 1001 bytes cannot cover
  // it. The first such read ends after 500 whole units and half of the next.
  std::u16string text;
  while (text.size() < 5000) text += u"\uAC00\uB098 order 1234; ";
  Owned<TShortReadBlob> blob(new TShortReadBlob);
  blob->SetAsWideString(text);
  const AnsiString converted = WideToAnsi(text);
  EXPECT_EQ(blob->GetSizeAnsi(), converted.size());
  EXPECT_TRUE(blob->GetAsString() == converted);
}

TEST(Blob, LineEndConversions) {
  struct Case {
    const char* name;
    Pieces pieces;
    bool addCR;
    std::string expected;
  };
  // AddCR has to remember a CR across a piece's end, or "a\r" followed by "\nb" would gain a
  // second one. In this 8-bit form a CR that ends the value is completed with an LF, while a CR
  // inside it is left alone.
  const Case cases[] = {
      {"lone LF", {{3, "a\nb"}}, true, "a\r\nb"},
      {"CR LF kept", {{4, "a\r\nb"}}, true, "a\r\nb"},
      {"pair split across pieces", {{2, "a\r"}, {2, "\nb"}}, true, "a\r\nb"},
      {"LF ending a piece", {{2, "a\n"}, {1, "b"}}, true, "a\r\nb"},
      {"CR ending the value", {{3, "ab\r"}}, true, "ab\r\n"},
      {"CR inside the value", {{3, "a\rb"}}, true, "a\rb"},
      {"LFs only", {{2, "\n\n"}}, true, "\r\n\r\n"},
      {"remove: pair", {{4, "a\r\nb"}}, false, "a\nb"},
      {"remove: lone CR stays", {{3, "a\rb"}}, false, "a\rb"},
      {"remove: pair split across pieces", {{2, "a\r"}, {5, "\nb\r\nc"}}, false, "a\nb\nc"},
      {"remove: lone LF stays", {{3, "a\nb"}}, false, "a\nb"},
      {"empty pieces", {{3, ""}, {2, ""}}, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Owned<TBlob> blob(new TBlob);
    AppendPieces(*blob, c.pieces);
    if (c.addCR)
      blob->AddCR();
    else
      blob->RemoveCR();
    EXPECT_EQ(Contents(*blob), c.expected);
    EXPECT_TRUE(ChainIsConsistent(*blob->GetData()));
  }
}

TEST(Blob, LineEndConversionsOfUtf16) {
  struct Case {
    std::u16string text;
    Integer pieceLength;  // bytes, so that units may straddle pieces
    bool addCR;
    std::u16string expected;
  };
  // Unlike the 8-bit form, a CR that ends a UTF-16 value stays as it is. Piece lengths 1, 3 and 5
  // split characters between pieces: with 3, the CR of "a\r\nb" has its first byte in one piece
  // and its second in the next.
  const Case cases[] = {
      {u"a\nb", 6, true, u"a\r\nb"},      {u"a\r\nb", 3, true, u"a\r\nb"},  {u"ab\r", 6, true, u"ab\r"},
      {u"\n\uAC00\n", 1, true, u"\r\n\uAC00\r\n"}, {u"a\r\nb\r\n", 5, false, u"a\nb\n"}, {u"a\rb", 2, false, u"a\rb"},
  };
  for (const Case& c : cases) {
    Owned<TBlob> blob(new TBlob(true));
    std::string bytes = test::Wide(c.text);
    Pieces pieces;
    // The last piece may be only partly filled: 8 bytes cut by 3 give 3, 3 and 2, the last with
    // one byte to spare.
    for (std::size_t at = 0; at < bytes.size(); at += static_cast<std::size_t>(c.pieceLength))
      pieces.push_back({c.pieceLength, bytes.substr(at, static_cast<std::size_t>(c.pieceLength))});
    AppendPieces(*blob, pieces);
    if (c.addCR)
      blob->AddCR();
    else
      blob->RemoveCR();
    EXPECT_EQ(blob->GetAsWideString(), c.expected);
  }
}

TEST(Blob, AConvertedChainKeepsItsSizeWhenOverwritten) {
  Owned<TBlob> blob(new TBlob);
  blob->GetData()->SetPieceSize(8);
  std::string text = "line 10\nline 2\nline 3\n";
  blob->Write(0, static_cast<Cardinal>(text.size()), text.data());
  blob->AddCR();
  // The output pieces keep room they did not use.
  bool spare = false;
  // Makes sure the chain really has a partly filled piece; without one, the overwrites below would
  // not test what they are meant to.
  for (const PieceContent& piece : Shape(*blob)) spare = spare || static_cast<Integer>(piece.bytes.size()) < piece.capacity;
  EXPECT_TRUE(spare);
  std::string converted = Contents(*blob);
  ASSERT_EQ(converted, "line 10\r\nline 2\r\nline 3\r\n");
  // Each write lies wholly inside the 25-byte value, so it must replace two bytes and never
  // lengthen it. Filling a piece's spare room on the way would shift the bytes after it.
  for (Cardinal at = 0; at + 2 <= converted.size(); ++at) {
    blob->Write(at, 2, "##");
    converted.replace(at, 2, "##");
    ASSERT_EQ(Contents(*blob), converted) << at;
  }
}

TEST(Blob, Streams) {
  std::string bytes(200000, '\0');
  // The pattern repeats after 251 bytes, which is no divisor of a power of two, so blocks of such
  // a size that were repeated or swapped would show as a difference.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i % 251);
  TStringStream source(bytes);
  source.SetPosition(1000);  // loading starts from the beginning whatever the position
  Owned<TBlob> blob(new TBlob);
  blob->SetAsString("old");
  blob->LoadFromStream(source);
  EXPECT_EQ(Contents(*blob), bytes);

  TStringStream target(std::string("stale contents that must go"));
  blob->SaveToStream(target);
  EXPECT_EQ(target.DataString(), bytes);

  TStringStream empty{std::string()};
  // An empty stream still replaces the value: the blob ends up empty and does not keep its old
  // bytes.
  blob->LoadFromStream(empty);
  EXPECT_TRUE(blob->IsEmpty());
}

}  // namespace
}  // namespace tervane
