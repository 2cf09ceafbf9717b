/*
 * Exercises a blob whose stored bytes may be a compressed form: a 16-byte signature, a 4-byte
 * uncompressed size with the low byte first, then a zlib stream. StoredForm builds such bytes with
 * zlib directly and StoredBlob cuts them into a piece chain, so the blob's decoding is checked
 * against something other than its own encoder. The tests then read, change or roll back the
 * value; Raw shows what the chain really holds, while ReadWhole shows what a reader gets. The
 * compress and uncompress hooks are global state that the last test swaps out and puts back.
 */
#include "data/memory/store/CompressedBlob.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/memory/store/tests/BlobTestSupport.h"
#include "data/memory/utilities/Compression.h"
#include "data/memory/utilities/ValueArena.h"
#include "platform/core/Exceptions.h"
#include "platform/text/CodePage.h"

namespace tervane {
namespace {

using test::AppendPieces;
using test::Contents;
using test::Owned;
using test::PieceContent;
using test::Shape;

// The explicit length of 16 makes this a copy of raw bytes, so a zero byte inside would not end it
// early.
const std::string kSignature(reinterpret_cast<const char*>(CompressedBlobSignature.data()), 16);

// The number in each repeat comes from the length reached so far, so the text starts "shop 0; shop
// 8; shop 3; ". The loop may overshoot, and the resize cuts the text to exactly the size asked
// for.
std::string Compressible(std::size_t size) {
  std::string text;
  while (text.size() < size) text += "shop " + std::to_string(text.size() % 13) + "; ";
  text.resize(size);
  return text;
}

// Takes the low byte of a xorshift generator with a fixed start, so each run gets the same bytes.
// The start must not be zero, because shifts and xors of zero stay zero and the result would
// compress very well.
std::string Incompressible(std::size_t size) {
  std::string bytes(size, '\0');
  UInt64 state = 88172645463325252ull;
  for (char& byte : bytes) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    byte = static_cast<char>(state);
  }
  return bytes;
}

// Lays the value out low byte first, whatever the byte order of the host: 1000 (0x3E8) gives E8 03
// 00 00. A negative value is sign-extended before the shifts, so -5 gives FB FF FF FF.
std::string Int32Bytes(Integer value) {
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<char>((static_cast<UInt64>(value) >> (8 * i)) & 0xFF);
  return bytes;
}

// The stored form made with zlib itself, not through the blob.
std::string StoredForm(const std::string& text, Integer claimedSize) {
  // compress needs room for the worst case and then overwrites length with the bytes it really
  // wrote; the resize below drops the rest. claimedSize goes into the header unchecked, which lets
  // a test state a size that disagrees with the text.
  uLongf length = compressBound(static_cast<uLong>(text.size()));
  std::string stream(length, '\0');
  EXPECT_EQ(compress(reinterpret_cast<Bytef*>(stream.data()), &length, reinterpret_cast<const Bytef*>(text.data()),
                     static_cast<uLong>(text.size())),
            Z_OK);
  stream.resize(length);
  return kSignature + Int32Bytes(claimedSize) + stream;
}

// The caller takes over the one reference, normally through Owned. Each piece is exactly full and
// the last may be shorter; the default length gives a single piece, and empty input gives an empty
// chain. pieceLength must not be zero, or the loop would not advance.
TCompressedBlob* StoredBlob(const std::string& bytes, std::size_t pieceLength = SIZE_MAX) {
  auto* blob = new TCompressedBlob;
  std::vector<PieceContent> pieces;
  for (std::size_t at = 0; at < bytes.size(); at += pieceLength) {
    std::string part = bytes.substr(at, pieceLength);
    pieces.push_back({static_cast<Integer>(part.size()), part});
  }
  AppendPieces(*blob, pieces);
  return blob;
}

// Joins the used bytes of the chain without going through Read, so a compressed value shows its
// header and stream and is not expanded by being looked at.
std::string Raw(TBlob& blob) {
  std::string bytes;
  for (const PieceContent& piece : Shape(blob)) bytes += piece.bytes;
  return bytes;
}

// A count of 0 asks Read for everything from the offset on. Cutting the buffer to the returned
// count makes a short read show up as a wrong length rather than as trailing zeros.
std::string ReadWhole(TBlob& blob) {
  std::string bytes(blob.GetSize(), '\0');
  bytes.resize(blob.Read(0, 0, bytes.data()));
  return bytes;
}

TEST(CompressedBlob, RoundTripThroughZlib) {
  const std::string text = Compressible(1000);
  Owned<TCompressedBlob> blob(new TCompressedBlob);
  blob->Write(0, static_cast<Cardinal>(text.size()), text.data());
  TCompressedBlobData& data = *blob->CompressedData();
  EXPECT_FALSE(data.IsCompressed());  // a write alone does not compress
  EXPECT_TRUE(data.SetCompressed(true));
  ASSERT_TRUE(data.IsCompressed());

  // The stored form: one piece of signature, size and a zlib stream that zlib itself inflates.
  std::vector<PieceContent> shape = Shape(*blob);
  ASSERT_EQ(shape.size(), 1u);
  const std::string& stored = shape[0].bytes;
  // The piece is cut to fit: no spare capacity is left behind the stream.
  EXPECT_EQ(shape[0].capacity, static_cast<Integer>(stored.size()));
  EXPECT_EQ(stored.substr(0, 16), kSignature);
  EXPECT_EQ(stored.substr(16, 4), Int32Bytes(1000));
  std::string inflated(1000, '\0');
  uLongf length = 1000;
  // The stream begins at 20, after 16 bytes of signature and 4 of size.
  ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(inflated.data()), &length,
                       reinterpret_cast<const Bytef*>(stored.data() + 20), static_cast<uLong>(stored.size() - 20)),
            Z_OK);
  EXPECT_EQ(inflated, text);

  // Read whole, it stays compressed and keeps answering the uncompressed size.
  EXPECT_EQ(blob->GetSize(), 1000u);
  EXPECT_EQ(ReadWhole(*blob), text);
  std::string exact(1000, '\0');
  // Naming the full 1000 bytes counts as a whole read just as a count of 0 does, so neither
  // expands the stored value.
  EXPECT_EQ(blob->Read(0, 1000, exact.data()), 1000u);
  EXPECT_EQ(exact, text);
  EXPECT_TRUE(data.IsCompressed());
  // The result tells whether a change of form was attempted, not which form the value now has: it
  // is false here because the value is already compressed. That is why IsCompressed is checked
  // separately.
  EXPECT_FALSE(data.SetCompressed(true));

  EXPECT_TRUE(data.SetCompressed(false));
  EXPECT_FALSE(data.IsCompressed());
  EXPECT_EQ(Raw(*blob), text);
  EXPECT_FALSE(data.SetCompressed(false));
}

// A compressed UTF-16 value longer than the pieces its 8-bit text is counted in: measuring and
// reading it as 8-bit text leave it in its stored form.
TEST(CompressedBlob, AnsiSizeAndTextOfACompressedWideValueKeepItCompressed) {
  ASSERT_TRUE(IsFarEastCodePage());
  // Each repeat is 13 characters, so the loop stops at 924 repeats, or 12012 characters.
  std::u16string text;
  while (text.size() < 12000) text += u"\uAC00\uB098\uB2E4 shop 12; ";
  const AnsiString expected = WideToAnsi(text);
  const std::function<void(TBlob&)> reads[] = {
      [&](TBlob& blob) { EXPECT_EQ(blob.GetSizeAnsi(), expected.size()); },
      [&](TBlob& blob) { EXPECT_EQ(blob.GetAsString(), expected); },
  };
  for (const auto& read : reads) {
    // Each read gets a fresh blob, so an expansion caused by the first could not hide in the
    // second.
    Owned<TCompressedBlob> blob(new TCompressedBlob(true));
    blob->SetAsWideString(text);
    TCompressedBlobData& data = *blob->CompressedData();
    ASSERT_TRUE(data.SetCompressed(true));
    ASSERT_GT(blob->GetSize(), 8192u);
    read(*blob);
    // read is a reference into the array, so the pointer difference is the index of the failing
    // entry.
    EXPECT_TRUE(data.IsCompressed()) << "read " << (&read - reads);
  }
}

// A value stored by another client: bytes written down here from a zlib stream made elsewhere.
TEST(CompressedBlob, StoredFixtureDecodes) {
  const unsigned char stream[] = {
      0x78, 0x9C, 0x0B, 0xC9, 0x48, 0x55, 0x28, 0x2C, 0xCD, 0x4C, 0xCE, 0x56, 0x48, 0x2A, 0xCA, 0x2F, 0xCF, 0x53, 0x48,
      0xCB, 0xAF, 0x50, 0xC8, 0x2A, 0xCD, 0x2D, 0x28, 0x56, 0xC8, 0x2F, 0x4B, 0x2D, 0x52, 0x28, 0x01, 0x4A, 0xE7, 0x24,
      0x56, 0x55, 0x2A, 0xA4, 0xE4, 0xA7, 0xEB, 0x29, 0x84, 0x0C, 0x77, 0xC5, 0x00, 0x81, 0xC0, 0x60, 0xEB};
  const unsigned char header[] = {0x39, 0x8C, 0x9D, 0xF1, 0x58, 0x55, 0x49, 0x38, 0xA6, 0x52,
                                  0x87, 0xCE, 0xE0, 0xC6, 0xDA, 0x7E, 0x0E, 0x01, 0x00, 0x00};
  // Both parts are added with their sizeof, since zero bytes occur inside them and would end a
  // plain C string.
  std::string stored(reinterpret_cast<const char*>(header), sizeof header);
  stored.append(reinterpret_cast<const char*>(stream), sizeof stream);
  std::string text;
  for (int i = 0; i < 6; ++i) text += "The quick brown fox jumps over the lazy dog. ";

  // One piece, and as a provider fetches it: in pieces whose first holds more than the header.
  for (std::size_t pieceLength : {SIZE_MAX, std::size_t{21}, std::size_t{30}}) {
    // The 75 stored bytes arrive as one piece, as 21, 21, 21 and 12, or as 30, 30 and 15. With 21
    // the first piece holds the 20-byte header and a single stream byte, so inflating has to carry
    // on across pieces.
    Owned<TCompressedBlob> blob(StoredBlob(stored, pieceLength));
    ASSERT_TRUE(blob->CompressedData()->IsCompressed());
    // Six sentences of 45 characters, the trailing space included.
    EXPECT_EQ(blob->GetSize(), 270u);
    EXPECT_EQ(ReadWhole(*blob), text);
    EXPECT_EQ(blob->GetAsString(), text);
  }
}

TEST(CompressedBlob, PartialReadsAndWritesWorkOnThePlainBytes) {
  const std::string text = Compressible(1000);
  Owned<TCompressedBlob> blob(StoredBlob(StoredForm(text, 1000)));
  TCompressedBlobData& data = *blob->CompressedData();

  char part[10];
  // A partial read has a lasting effect: the value is expanded in place, and the chain holds the
  // plain text from then on.
  EXPECT_EQ(blob->Read(5, 10, part), 10u);
  EXPECT_EQ(std::string(part, 10), text.substr(5, 10));
  EXPECT_FALSE(data.IsCompressed());
  EXPECT_EQ(Raw(*blob), text);

  // A whole rewrite of a compressed value compresses again; 999 bytes at 0 is not a whole rewrite.
  const std::string next = Compressible(1000).substr(0, 1000);
  // Reversing keeps the length at 1000 and the text repetitive, so it is a whole rewrite that
  // still pays to compress, yet differs from the old value.
  std::string reversed(next.rbegin(), next.rend());
  // The partial read above left the value plain, so it has to be compressed again before the
  // rewrite can be tested.
  data.SetCompressed(true);
  ASSERT_TRUE(data.IsCompressed());
  blob->Write(0, 1000, reversed.data());
  EXPECT_TRUE(data.IsCompressed());
  EXPECT_EQ(ReadWhole(*blob), reversed);
  blob->Write(0, 999, text.data());
  EXPECT_FALSE(data.IsCompressed());
  // Only the byte at 999 survives from the reversed text, which shows that the compressed value
  // was expanded first and then overwritten.
  EXPECT_EQ(Raw(*blob), text.substr(0, 999) + reversed.substr(999));
}

TEST(CompressedBlob, ValuesThatDoNotPayStayPlain) {
  struct Case {
    const char* name;
    std::string compressedText;  // the value before the rewrite, stored compressed
    std::string rewrite;
  };
  // Old and new values have equal lengths, 40 and 300 bytes, so each Write covers the whole value
  // and the blob considers compressing it. The 40 equal bytes would shrink well but fall under the
  // length limit; the 300 are long enough but do not shrink.
  const Case cases[] = {
      {"50 bytes or fewer", std::string(40, 'a'), std::string(40, 'b')},
      {"bytes that do not shrink", Compressible(300), Incompressible(300)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The starting value is compressed by zlib directly, because the blob itself would leave 40
    // bytes plain.
    Owned<TCompressedBlob> blob(StoredBlob(StoredForm(c.compressedText, static_cast<Integer>(c.compressedText.size()))));
    ASSERT_TRUE(blob->CompressedData()->IsCompressed());
    blob->Write(0, static_cast<Cardinal>(c.rewrite.size()), c.rewrite.data());
    EXPECT_FALSE(blob->CompressedData()->IsCompressed());
    EXPECT_EQ(Raw(*blob), c.rewrite);
    EXPECT_TRUE(blob->CompressedData()->SetCompressed(true));  // asked, but it does not pay
    EXPECT_FALSE(blob->CompressedData()->IsCompressed());
  }
  // Plain bytes that begin with the signature but hold no more than the header are plain.
  std::string shortValue = kSignature + "abcd";
  // 16 bytes of signature and 4 more make 20, which leaves no stream byte. Such a value must be
  // read as it stands, not taken for a compressed one with an empty body.
  Owned<TCompressedBlob> blob(StoredBlob(shortValue));
  EXPECT_FALSE(blob->CompressedData()->IsCompressed());
  EXPECT_EQ(blob->GetSize(), 20u);
  EXPECT_EQ(ReadWhole(*blob), shortValue);
}

// Damaged or forged stored values: each gives its error text, allocates nothing beyond what its
// bytes could inflate to, and leaves the stored bytes as they were, whatever operation meets it.
TEST(CompressedBlob, DamagedValuesGiveTheirErrors) {
  const std::string text = Compressible(2000);
  const std::string good = StoredForm(text, 2000);
  const std::string stream = good.substr(20);
  std::string corrupt = good;
  // Offsets 30 to 39 lie past the 20-byte header and the first stream bytes, so signature and size
  // stay valid and only the inflate can notice. XOR with a non-zero value changes each of the ten
  // bytes.
  for (std::size_t i = 30; i < 40; ++i) corrupt[i] = static_cast<char>(corrupt[i] ^ 0x5A);
  struct Case {
    const char* name;
    std::string stored;
    const char* message;
  };
  // The message tells which check caught the damage. Deflate cannot expand beyond about 1032 to 1,
  // so a claimed size above 1032 times the stream length is refused before inflating; a one-byte
  // body allows 1032, less than the claimed 2000. A stream that breaks, or does not fit the
  // claimed 1999 bytes, is a data error. One that ends cleanly after 2000 bytes when 2100 were
  // claimed is an uncompressed size error.
  const Case cases[] = {
      {"size zero", kSignature + Int32Bytes(0) + stream, "Invalid compressed blob size"},
      {"negative size", kSignature + Int32Bytes(-5) + stream, "Invalid compressed blob size"},
      {"forged huge size", kSignature + Int32Bytes(0x7FFFFFFF) + stream.substr(0, 8), "Invalid compressed blob size"},
      {"size beyond any inflate", kSignature + Int32Bytes(static_cast<Integer>(stream.size() * 1032 + 1)) + stream,
       "Invalid compressed blob size"},
      {"corrupt stream", corrupt, "Invalid compressed blob data"},
      {"truncated body", good.substr(0, good.size() - 10), "Invalid compressed blob data"},
      {"body cut to one byte", good.substr(0, 21), "Invalid compressed blob size"},
      {"size above the inflated length", kSignature + Int32Bytes(2100) + stream, "Invalid uncompressed blob size"},
      {"size below the inflated length", kSignature + Int32Bytes(1999) + stream, "Invalid compressed blob data"},
  };
  using Operation = std::function<void(TCompressedBlob&)>;
  const std::pair<const char*, Operation> operations[] = {
      {"read whole",
       [](TCompressedBlob& b) {
         std::vector<char> target(b.GetSize());
         b.Read(0, 0, target.data());
       }},
      {"read part",
       [](TCompressedBlob& b) {
         char target[4];
         b.Read(1, 4, target);
       }},
      {"uncompress", [](TCompressedBlob& b) { b.CompressedData()->SetCompressed(false); }},
      {"truncate", [](TCompressedBlob& b) { b.Truncate(3); }},
      {"write part", [](TCompressedBlob& b) { b.Write(2, 1, "x"); }},
      {"as string", [](TCompressedBlob& b) { b.GetAsString(); }},
  };
  for (const Case& c : cases) {
    for (const auto& [operationName, operation] : operations) {
      SCOPED_TRACE(std::string(c.name) + ", " + operationName);
      // Nine cases, six operations and two layouts give 108 runs, each on a new blob. Pieces of 25
      // bytes put the header and five stream bytes in the first piece.
      for (std::size_t pieceLength : {SIZE_MAX, std::size_t{25}}) {
        Owned<TCompressedBlob> blob(StoredBlob(c.stored, pieceLength));
        ASSERT_TRUE(blob->CompressedData()->IsCompressed());
        try {
          operation(*blob);
          ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
          // Bad stored data has to surface as an ordinary error, not as a failed assertion.
          EXPECT_FALSE(IsExactly<EAssertionFailed>(e));
          EXPECT_EQ(e.Message(), c.message);
        }
        EXPECT_EQ(Raw(*blob), c.stored);
      }
    }
  }

  // The header and size checks of the inflate itself.
  Owned<TCompressedBlob> blob(StoredBlob(std::string(30, 'x')));
  std::string target(10, '\0');
  Cardinal length = 10;
  try {
    // Decompress is called directly because these 30 bytes lack the signature, so the blob treats
    // them as plain and would not inflate them by itself.
    blob->CompressedData()->Decompress(target.data(), length);
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Invalid compressed blob header");
  }
  Owned<TCompressedBlob> tiny(StoredBlob(kSignature + "abcd"));
  try {
    tiny->CompressedData()->Decompress(target.data(), length);
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Invalid compressed blob size");
  }

  // A damaged value can still be replaced as a whole.
  Owned<TCompressedBlob> damaged(StoredBlob(corrupt));
  // Replacing the whole value needs none of the old bytes, so no inflate runs and no error is
  // raised. The rollback copy keeps the damaged bytes as stored, and Cancel brings them back
  // unchanged.
  damaged->EnableRollback();
  damaged->SetAsString("fresh");
  EXPECT_EQ(Contents(*damaged), "fresh");
  damaged->Cancel();
  EXPECT_EQ(Raw(*damaged), corrupt);
}

// The counterpart of the size limit in the damage test: 8388608 zero bytes compress close to
// deflate's best ratio, and a limit set too low would refuse this valid value.
TEST(CompressedBlob, TheLargestRatioDeflateReachesStillReads) {
  const std::string zeros(8 << 20, '\0');
  Owned<TCompressedBlob> blob(new TCompressedBlob);
  blob->Write(0, static_cast<Cardinal>(zeros.size()), zeros.data());
  ASSERT_TRUE(blob->CompressedData()->SetCompressed(true));
  ASSERT_TRUE(blob->CompressedData()->IsCompressed());
  EXPECT_EQ(blob->GetSize(), zeros.size());
  // Comparing inside EXPECT_TRUE keeps a failure from printing two strings of 8 MB.
  EXPECT_TRUE(ReadWhole(*blob) == zeros);
}

TEST(CompressedBlob, SizeChangesAndLineEndsWorkOnThePlainBytes) {
  const std::string text = Compressible(500) + "\nend";
  Owned<TCompressedBlob> blob(StoredBlob(StoredForm(text, static_cast<Integer>(text.size()))));
  blob->SetSize(static_cast<Cardinal>(text.size()));  // unchanged: stays compressed
  EXPECT_TRUE(blob->CompressedData()->IsCompressed());
  // Growing needs the plain bytes, so the value is expanded and the three new bytes are zero.
  blob->SetSize(static_cast<Cardinal>(text.size() + 3));
  EXPECT_EQ(Raw(*blob), text + std::string(3, '\0'));

  Owned<TCompressedBlob> lines(StoredBlob(StoredForm(text, static_cast<Integer>(text.size()))));
  // The lone line feed at offset 500 gains a carriage return, taking the value from 504 to 505
  // bytes.
  lines->AddCR();
  EXPECT_EQ(ReadWhole(*lines), text.substr(0, 500) + "\r\nend");

  Owned<TCompressedBlob> cleared(StoredBlob(StoredForm(text, static_cast<Integer>(text.size()))));
  cleared->SetSize(0);
  EXPECT_TRUE(cleared->IsEmpty());
}

TEST(CompressedBlob, CachedEditOfACompressedValue) {
  const std::string text = Compressible(800);
  Owned<TCompressedBlob> blob(StoredBlob(StoredForm(text, 800)));
  // Rollback is enabled before the write, so the copy it keeps is the compressed form, while the
  // edit works on expanded bytes.
  blob->EnableRollback();
  blob->Write(10, 3, "XYZ");
  std::string changed = text;
  changed.replace(10, 3, "XYZ");
  EXPECT_EQ(ReadWhole(*blob), changed);
  {
    // While the view lives, the blob answers with its old value; the inner block ends it before
    // Cancel.
    TRollbackView view(*blob, true);
    EXPECT_EQ(ReadWhole(*blob), text);
  }
  blob->Cancel();
  // Cancel restores the stored form itself, not an expanded copy of the old text.
  EXPECT_TRUE(blob->CompressedData()->IsCompressed());
  EXPECT_EQ(ReadWhole(*blob), text);

  // A clone is a plain blob sharing the compressed data.
  Owned<TBlob> clone(blob->Clone());
  // The clone has the base class yet reads the text correctly, so inflating must depend on the
  // shared data object and not on the blob's class.
  EXPECT_TRUE(IsExactly<TBlob>(*clone));
  EXPECT_EQ(ReadWhole(*clone), text);
}

// A fetch carves a blob, its data object and its first piece from the store's value arena. Such a
// blob is changed like any other (a growing piece moves to the heap, a trimmed one stays), keeps its
// rollback copy, and outlives the arena.
TEST(CompressedBlob, ACarvedBlobChangesLikeAnyAndOutlivesItsArena) {
  struct Case {
    const char* name;
    void (*change)(TBlob&);
    std::string changed;
    bool pieceLevel = false;  // works on the chain itself: no rollback copy to go back to
  };
  // Each change starts from "abcdefgh", 8 bytes used in a piece of 16. For the CR case, the write
  // turns "d" into a line feed and AddCR then makes 9 bytes of it.
  const Case cases[] = {
      {"overwrite", [](TBlob& b) { b.Write(1, 2, "XY"); }, "aXYdefgh"},
      {"append", [](TBlob& b) { b.Write(8, 4, "ijkl"); }, "abcdefghijkl"},
      {"truncate", [](TBlob& b) { b.Truncate(3); }, "abc"},
      {"clear", [](TBlob& b) { b.Clear(); }, ""},
      {"add CR", [](TBlob& b) { b.Write(3, 1, "\n"); b.AddCR(); }, "abc\r\nefgh"},
      {"grow the piece", [](TBlob& b) {
         b.AppendPiece(test::MakePiece({4, "ijkl"}));
         b.Compact();
       }, "abcdefghijkl", true},
      {"trim the piece", [](TBlob& b) {
         PieceHeader* piece = b.GetFirstPiece();
         BlobPiece::SetUsed(piece, 5);
         b.ReallocPiece(piece);
       }, "abcde", true},
  };
  for (const Case& c : cases) {
    for (bool cancel : {false, true}) {
      if (cancel && c.pieceLevel) continue;
      SCOPED_TRACE(std::string(c.name) + (cancel ? ", cancelled" : ""));
      auto arena = std::make_unique<TValueArena>();
      auto* blob = arena->New<TCompressedBlob>(false, *arena);
      EXPECT_TRUE(blob->InArena());
      EXPECT_TRUE(blob->GetData()->InArena());
      PieceHeader* piece = blob->NewPiece(16);
      EXPECT_TRUE(BlobPiece::InArena(piece));
      std::memcpy(BlobPiece::Data(piece), "abcdefgh", 8);
      BlobPiece::SetUsed(piece, 8);
      blob->AppendPiece(piece);
      blob->EnableRollback();
      c.change(*blob);
      EXPECT_TRUE(test::ChainIsConsistent(*blob->GetData()));
      EXPECT_EQ(Contents(*blob), c.changed);
      if (cancel) blob->Cancel();
      // The arena goes first while the blob is still referenced, and the contents are read again
      // afterwards. The blob's own reference is dropped last, by the Release below.
      arena.reset();
      EXPECT_EQ(Contents(*blob), cancel ? "abcdefgh" : c.changed);
      blob->Release();
    }
  }
  // A piece too large for a chunk comes from the heap.
  TValueArena arena;
  // Declared after the arena, so the blob is released before the arena is destroyed.
  Owned<TCompressedBlob> blob(arena.New<TCompressedBlob>(true, arena));
  PieceHeader* large = blob->NewPiece(static_cast<Integer>(TValueArena::kMaxBlock));
  EXPECT_FALSE(BlobPiece::InArena(large));
  // The piece was not appended to the blob, so releasing the blob would not free it.
  TCRBlobData::DisposePiece(large);
}

TEST(CompressedBlob, UnlinkedHooksAreReported) {
  const std::string text = Compressible(400);
  Owned<TCompressedBlob> blob(new TCompressedBlob);
  blob->Write(0, 400, text.data());
  // The hook is a global pointer, so it is saved here and put back before anything else needs to
  // compress.
  TCompressProc compress = CompressProc;
  CompressProc = nullptr;
  try {
    blob->CompressedData()->SetCompressed(true);
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Compressor function is not linked");
  }
  CompressProc = compress;
  // Succeeding now shows that the failed attempt left the plain value intact. The value must be
  // compressed from here on, or the read below would not need the uncompress hook.
  ASSERT_TRUE(blob->CompressedData()->SetCompressed(true));

  TCompressProc uncompress = UncompressProc;
  UncompressProc = nullptr;
  std::string target(400, '\0');
  try {
    blob->Read(0, 0, target.data());
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Uncompressor function is not linked");
  }
  UncompressProc = uncompress;
  // The failed read left the stored form usable, so the same read works once the hook is back.
  EXPECT_EQ(ReadWhole(*blob), text);
}

}  // namespace
}  // namespace tervane
