/*
 * The tests assemble packed skins in memory, or read one from disk, parse them and compare the
 * resulting streams, names and flags, or the text of the exception. PackedEntry and Container
 * produce the well-formed layout, while the damage cases join the same pieces by hand with one
 * value wrong or the end cut off. Memory data goes through ParsePackedSkin, mostly by way of
 * ParseStored, and files through ReadPackedSkin. Both take the convertor's unique_ptr by
 * reference, because the call can fill it, keep it or reset it, and the tests check which of these
 * happened.
 */
#include "skin/engine/packed/PackedSkin.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/tests/TempDir.h"
#include "skin/engine/packed/DecompressionStream.h"
#include "skin/engine/tests/ZLibTestData.h"

namespace tervane {
namespace {

using testing::Deflate;
using testing::Noise;
using testing::ReadFileBytes;
using testing::TempDir;
using testing::WriteFileBytes;

// Writes the low byte first, whatever the byte order of the machine: 1025 becomes the bytes 1, 4,
// 0, 0. The cast to unsigned makes the shifts well defined for negative values, so -1 becomes four
// bytes of 255.
std::string Int32(Integer value) {
  const auto bits = static_cast<LongWord>(value);
  return {static_cast<char>(bits), static_cast<char>(bits >> 8), static_cast<char>(bits >> 16),
          static_cast<char>(bits >> 24)};
}

// One entry as the container lays it out: name length, name, unpacked size, zlib stream.
std::string PackedEntry(const std::string& name, const std::string& data) {
  // The packed length is stored nowhere, so a reader can find the next entry only by inflating
  // this one to its end. For "M.bmp" with "image data" the two numbers are 5 and 10.
  return Int32(static_cast<Integer>(name.size())) + name + Int32(static_cast<Integer>(data.size())) + Deflate(data);
}

std::string Container(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::string out = "ASzf" + Int32(static_cast<Integer>(entries.size()));
  for (const auto& [name, data] : entries) out += PackedEntry(name, data);
  return out;
}

// The marker text for a null stream keeps a missing description apart from an empty one. The bytes
// come from the start of the memory, so the stream's position doesn't matter.
std::string Content(TMemoryStream* stream) {
  if (!stream) return "<none>";
  return std::string(static_cast<const char*>(stream->Memory()), static_cast<std::size_t>(stream->Size()));
}

// Parses `bytes` as a stored skin does: the convertor borrows the caller's stream.
std::unique_ptr<TacSkinConvertor> ParseStored(TStream& data) {
  auto convertor = std::make_unique<TacSkinConvertor>();
  convertor->SetSource(&data);
  ParsePackedSkin(convertor);
  // A wrong magic leaves the pointer null, hence the test. Detaching the source matters because
  // the returned convertor may outlive the caller's stream. When parsing throws, this line is
  // skipped and the convertor is destroyed while that stream still exists.
  if (convertor) convertor->SetSource(nullptr);
  return convertor;
}

// The class and message of what parsing `bytes` raises, or "no exception".
std::string ParseFailure(const std::string& bytes) {
  TStringStream data(bytes);
  try {
    ParseStored(data);
  } catch (const Exception& e) {
    // The exception is caught by its base class, but ClassName() gives the class actually thrown,
    // so an expected text can tell EReadError from a plain Exception.
    return std::string(e.ClassName()) + ": " + e.Message();
  }
  return "no exception";
}

// The order is that of the entries in the packed file, since ExpectTestSkin compares by index.
// Capitals sort before small letters, which puts closebtn.png last.
const char* const kTestSkinImages[] = {"GlowClose.PNG", "Grain.BMP", "Master.bmp", "closebtn.png"};

std::string TestSkinFile(const std::string& name) { return ReadFileBytes(TERVANE_TEST_SKIN_FOLDER + name); }

void ExpectTestSkin(const TacSkinConvertor& convertor, const std::vector<std::string>& order) {
  EXPECT_EQ(Content(convertor.OptionsStream()), TestSkinFile("Options.dat"));
  EXPECT_EQ(convertor.ImageCount(), 4);
  // The sizes must match before the loop indexes both lists; a mismatch leaves this helper at
  // once, though not the calling test.
  ASSERT_EQ(convertor.ImageItems().size(), order.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    const TacImageItem& item = convertor.ImageItems()[i];
    SCOPED_TRACE(order[i]);
    EXPECT_EQ(item.Name, order[i]);
    EXPECT_EQ(item.IsBitmap, order[i].find(".BMP") != std::string::npos || order[i].find(".bmp") != std::string::npos);
    EXPECT_EQ(Content(item.Data.get()), TestSkinFile(order[i]));
  }
}

TEST(PackedSkin, TheTestSkinPackedByTheKitReadsBack) {
  const std::string packed = ReadFileBytes(TERVANE_TEST_SKIN_PACKED);
  // Large enough to need more than one input block, with entries longer than one as well.
  ASSERT_GT(packed.size(), 65536u);
  ASSERT_GT(TestSkinFile("Grain.BMP").size(), 65536u);
  ASSERT_GT(TestSkinFile("Master.bmp").size(), 65536u);

  std::unique_ptr<TacSkinConvertor> convertor;
  ReadPackedSkin(TERVANE_TEST_SKIN_PACKED, convertor, true);
  ASSERT_TRUE(convertor);
  EXPECT_EQ(convertor->Source(), nullptr);  // released as asked
  ExpectTestSkin(*convertor, {std::begin(kTestSkinImages), std::end(kTestSkinImages)});

  // Read again into the same convertor: cleared first, the source kept when not released.
  ReadPackedSkin(TERVANE_TEST_SKIN_PACKED, convertor, false);
  // The kept source still spans the whole packed file, as the size check below confirms.
  ASSERT_NE(convertor->Source(), nullptr);
  EXPECT_EQ(convertor->Source()->Size(), static_cast<Int64>(packed.size()));
  ExpectTestSkin(*convertor, {std::begin(kTestSkinImages), std::end(kTestSkinImages)});
}

TEST(PackedSkin, TheDescriptionNeedNotComeFirstNorBeWrittenInOneCase) {
  // Stored in reverse name order, description last under another spelling, with noise entries
  // whose zlib streams are longer than the input buffer, and a byte after the last entry.
  std::vector<std::pair<std::string, std::string>> entries;
  const std::vector<std::string> order = {"closebtn.png", "Master.bmp", "Grain.BMP", "GlowClose.PNG"};
  for (const std::string& name : order) entries.emplace_back(name, TestSkinFile(name));
  entries.emplace_back("options.DAT", TestSkinFile("Options.dat"));
  TStringStream data(Container(entries) + "!");
  // Starting at 7 shows that the parser goes back to the beginning by itself; from here it would
  // miss the magic.
  data.SetPosition(7);

  auto convertor = ParseStored(data);
  ASSERT_TRUE(convertor);
  ExpectTestSkin(*convertor, order);
  // The inflater takes its input in blocks and can read past the last entry, yet the position must
  // end right after that entry, leaving just the "!" unread.
  EXPECT_EQ(data.Position(), data.Size() - 1);
  EXPECT_EQ(data.Size(), static_cast<Int64>(Container(entries).size()) + 1);

  const std::string big1 = Noise(70000, 1), big2 = Noise(90000, 2);
  TStringStream noisy(Container({{"A.bmp", big1}, {"Options.dat", "[GLOBALINFO]"}, {"B.png", big2}}));
  convertor = ParseStored(noisy);
  ASSERT_EQ(convertor->ImageItems().size(), 2u);
  EXPECT_EQ(Content(convertor->ImageItems()[0].Data.get()), big1);
  EXPECT_EQ(Content(convertor->ImageItems()[1].Data.get()), big2);
  EXPECT_EQ(Content(convertor->OptionsStream()), "[GLOBALINFO]");
}

TEST(PackedSkin, EachEntryIsFinishedEvenWhenItsTrailerWasNotYetRead) {
  // The first entry's data ends exactly with the inflater's first input block, so its trailer is
  // read only when the entry is finished; the next header must still be found after it.
  const std::string first = testing::NoiseEndingAtBufferEnd(TCustomZStream::kInputBufferSize);
  // The zlib stream starts 4 + 1 + 4 bytes into the entry, 8 bytes into the container.
  TStringStream data(Container({{"A.bmp", first}, {"B.bmp", "second"}}));
  auto convertor = ParseStored(data);
  ASSERT_EQ(convertor->ImageItems().size(), 2u);
  EXPECT_EQ(Content(convertor->ImageItems()[0].Data.get()), first);
  EXPECT_EQ(Content(convertor->ImageItems()[1].Data.get()), "second");
}

TEST(PackedSkin, EntriesAreClassifiedByName) {
  // Only the end of a name decides, in any case of letters: "a.bmp.png" and "bmp" without its dot
  // are no bitmaps, while ".BMP" alone is one. "OPTIONS.DAT.bak" counts as an image because the
  // description's name has to match as a whole.
  TStringStream data(Container({{"x.bmp", "1"}, {"Y.Bmp", "2"}, {"a.bmp.png", "3"}, {"bmp", "4"}, {".BMP", "5"},
                                {"OPTIONS.DAT.bak", "6"}, {"\xB0\xA1.bmp", "7"}}));
  auto convertor = ParseStored(data);
  EXPECT_EQ(convertor->OptionsStream(), nullptr);
  // The count is the number of entries less one for the description, even when there is none: 7
  // entries give 6, although 7 items are stored.
  EXPECT_EQ(convertor->ImageCount(), 6);
  const bool bitmap[] = {true, true, false, false, true, false, true};
  ASSERT_EQ(convertor->ImageItems().size(), std::size(bitmap));
  for (std::size_t i = 0; i < std::size(bitmap); ++i) EXPECT_EQ(convertor->ImageItems()[i].IsBitmap, bitmap[i]) << i;
  // The two bytes outside ASCII must come back unchanged, with no conversion of the name.
  EXPECT_EQ(convertor->ImageItems()[6].Name, "\xB0\xA1.bmp");
}

TEST(PackedSkin, AnEmptyContainerHasNoDescriptionAndImageCountMinusOne) {
  TStringStream data("ASzf" + Int32(0));
  auto convertor = ParseStored(data);
  ASSERT_TRUE(convertor);
  EXPECT_EQ(convertor->OptionsStream(), nullptr);
  EXPECT_TRUE(convertor->ImageItems().empty());
  // With 0 entries the same subtraction gives -1, so code that uses ImageCount() as a loop bound
  // or a size has to allow for a negative value.
  EXPECT_EQ(convertor->ImageCount(), -1);
}

TEST(PackedSkin, ASecondDescriptionReplacesTheFirst) {
  TStringStream data(Container({{"Options.dat", "first"}, {"M.bmp", "image"}, {"options.dat", "second"}}));
  auto convertor = ParseStored(data);
  EXPECT_EQ(Content(convertor->OptionsStream()), "second");
  EXPECT_EQ(convertor->ImageItems().size(), 1u);
  // Three entries give 2, though only one image is stored, because the replaced description is
  // still counted. ImageItems().size() is the number to use for indexing.
  EXPECT_EQ(convertor->ImageCount(), 2);
}

TEST(PackedSkin, AWrongMagicReleasesTheConvertor) {
  for (const std::string& bytes : {Container({}).replace(0, 4, "aszf"), std::string("ASz"), std::string()}) {
    TStringStream data(bytes + Int32(0));
    // Cuts off the four bytes just appended, so the stream holds exactly the listed bytes: 8, 3
    // and 0 of them.
    data.SetSize(static_cast<Int64>(bytes.size()));
    auto convertor = std::make_unique<TacSkinConvertor>();
    convertor->SetSource(&data);
    try {
      ParsePackedSkin(convertor);
      ADD_FAILURE() << "no exception for " << bytes;
    } catch (const Exception& e) {
      // The exact class matters for the two short inputs: data that ends inside the magic is
      // reported as a wrong format and not as an EReadError, which IsExactly would reject.
      EXPECT_TRUE(IsExactly<Exception>(e));
      EXPECT_EQ(e.Message(), "The loaded data is not a packed skin file of the Tervane skin library");
    }
    EXPECT_EQ(convertor, nullptr);
  }
}

TEST(PackedSkin, AMissingFileChangesNothing) {
  TempDir temp;
  std::unique_ptr<TacSkinConvertor> none;
  ReadPackedSkin(temp / "missing.asz", none, true);
  EXPECT_EQ(none, nullptr);

  const std::string file = temp / "skin.asz";
  WriteFileBytes(file, Container({{"Options.dat", "[FORM]"}, {"M.bmp", "image"}}));
  std::unique_ptr<TacSkinConvertor> convertor;
  ReadPackedSkin(file, convertor, true);
  // The address is kept to show that the same object survives; equal contents alone would also fit
  // a convertor that had been rebuilt.
  TacSkinConvertor* const loaded = convertor.get();
  ReadPackedSkin(temp / "missing.asz", convertor, true);
  ASSERT_EQ(convertor.get(), loaded);
  EXPECT_EQ(Content(convertor->OptionsStream()), "[FORM]");
  EXPECT_EQ(convertor->ImageItems().size(), 1u);
}

TEST(PackedSkin, DamagedContainersRaise) {
  const std::string head = "ASzf" + Int32(1);
  const std::string good = PackedEntry("M.bmp", "image data");
  const std::string packed = Deflate("image data");
  const std::string damaged = "Exception: Damaged packed skin: ";
  // The exact texts also pin down which check catches the damage. The data is 10 bytes long: a
  // stated size of 11 runs out of input while inflating and gives a read error, while 9 leaves a
  // byte over and is noticed when the entry is finished. With the last trailer byte cut, all 10
  // bytes still arrive, so that too shows up only at the finish.
  const struct {
    const char* what;
    std::string bytes;
    std::string failure;
  } cases[] = {
      {"entry count below 0", "ASzf" + Int32(-1), damaged + "the entry count is -1"},
      {"entry count above the limit", "ASzf" + Int32(kMaxPackedSkinEntries + 1) + good,
       damaged + "the entry count is 4097"},
      {"entry count cut", "ASzf" + std::string("\1\0", 2), "EReadError: Stream read error"},
      {"name length 0", head + Int32(0) + Int32(1) + Deflate("x"), damaged + "entry 0 has a name length of 0"},
      {"name length below 0", head + Int32(-1) + "M.bmp", damaged + "entry 0 has a name length of -1"},
      {"name length above the limit", head + Int32(1025) + std::string(1100, 'n'),
       damaged + "entry 0 has a name length of 1025"},
      {"name length past the data", head + Int32(40) + "M.bmp" + Int32(10) + packed,
       damaged + "entry 0 has a name length of 40"},
      {"unpacked size 0", head + Int32(5) + "M.bmp" + Int32(0) + packed,
       damaged + "entry \"M.bmp\" has an unpacked size of 0"},
      {"unpacked size below 0", head + Int32(5) + "M.bmp" + Int32(-10) + packed,
       damaged + "entry \"M.bmp\" has an unpacked size of -10"},
      {"unpacked size above the limit", head + Int32(5) + "M.bmp" + Int32(kMaxPackedSkinEntrySize + 1) + packed,
       damaged + "entry \"M.bmp\" has an unpacked size of 67108865"},
      {"unpacked size larger than the data", head + Int32(5) + "M.bmp" + Int32(11) + packed,
       "EReadError: Stream read error"},
      {"unpacked size smaller than the data", head + Int32(5) + "M.bmp" + Int32(9) + packed,
       damaged + "entry \"M.bmp\" does not end after 9 bytes"},
      {"not a zlib stream", head + Int32(5) + "M.bmp" + Int32(10) + "plain text bytes",
       "EZDecompressionError: data error"},
      {"zlib stream cut", head + Int32(5) + "M.bmp" + Int32(10) + packed.substr(0, packed.size() / 2),
       "EReadError: Stream read error"},
      {"trailer cut", head + Int32(5) + "M.bmp" + Int32(10) + packed.substr(0, packed.size() - 1),
       damaged + "entry \"M.bmp\" does not end after 10 bytes"},
      {"fewer entries than counted", "ASzf" + Int32(2) + good, "EReadError: Stream read error"},
      {"header cut", "ASzf" + Int32(2) + good + Int32(5) + "M.b", damaged + "entry 1 has a name length of 5"},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseFailure(c.bytes), c.failure) << c.what;
}

// Each entry within its own limit, the entries together past theirs: the reader stops before it
// inflates the entry that would take it there.
TEST(PackedSkin, TheUnpackedSizeOfAllEntriesIsBounded) {
  // Zeros pack very small, so the container stays short although each of these entries inflates to
  // the full limit for one entry.
  const std::string large = Deflate(std::string(static_cast<std::size_t>(kMaxPackedSkinEntrySize), '\0'));
  const std::string entry = Int32(5) + "L.bmp" + Int32(kMaxPackedSkinEntrySize) + large;
  // The case below relies on two full entries reaching the total limit exactly; if either limit
  // changes, this stops the build instead of letting the test check something else.
  static_assert(2 * Int64(kMaxPackedSkinEntrySize) == kMaxPackedSkinTotalSize);
  // Two entries of 64 MB make 128 MB, which is still accepted, so the single byte of the third is
  // what goes past the limit.
  EXPECT_EQ(ParseFailure("ASzf" + Int32(3) + entry + entry + PackedEntry("M.bmp", "x")),
            "Exception: Damaged packed skin: entry \"M.bmp\" takes the unpacked size past 128 MB");
}

TEST(PackedSkin, AFailureKeepsTheEntriesReadSoFar) {
  // Three entries are announced, but after the second only "ga" follows, two of the four bytes of
  // a name length.
  TStringStream data("ASzf" + Int32(3) + PackedEntry("Options.dat", "[FORM]") + PackedEntry("M.bmp", "image") + "ga");
  auto convertor = std::make_unique<TacSkinConvertor>();
  convertor->SetSource(&data);
  // ParsePackedSkin is called directly because ParseStored would destroy its convertor when the
  // exception passes through, leaving nothing to examine.
  EXPECT_THROW(ParsePackedSkin(convertor), EReadError);
  // Unlike a wrong magic, damage after the header doesn't reset the pointer, so a caller that
  // catches the exception still holds a partly filled convertor.
  ASSERT_TRUE(convertor);
  EXPECT_EQ(Content(convertor->OptionsStream()), "[FORM]");
  EXPECT_EQ(convertor->ImageItems().size(), 1u);
  convertor->Clear();
  EXPECT_EQ(convertor->OptionsStream(), nullptr);
  EXPECT_TRUE(convertor->ImageItems().empty());
  // Clear() drops the source along with the contents, so it has to be set again before another
  // parse.
  EXPECT_EQ(convertor->Source(), nullptr);
}

}  // namespace
}  // namespace tervane
