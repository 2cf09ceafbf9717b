/*
 * Pins down the behaviour the stream classes share and what each adds. The parameterized tests run
 * the same steps on a memory stream and on a new file, so position, size, zero filling and copying
 * must agree between them. The remaining tests cover files beyond 4 GB, open errors, sharing
 * modes, borrowed handles, loading and saving, and streams over byte arrays and strings. Results
 * on disk are mostly checked with the helpers' own file reading, after the stream's scope has
 * ended and its data has reached the file.
 */
#include "platform/classes/Streams.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "platform/tests/TempDir.h"

namespace tervane {
namespace {

using testing::ReadFileBytes;
using testing::TempDir;
using testing::WriteFileBytes;

// Rewinds first, so the result does not depend on the current position, and leaves the stream at
// its end. ReadBuffer throws if fewer bytes arrive than Size promised.
AnsiString ReadAll(TStream& stream) {
  stream.SetPosition(0);
  AnsiString text(static_cast<std::size_t>(stream.Size()), '\0');
  stream.ReadBuffer(text.data(), static_cast<Int64>(text.size()));
  return text;
}

// Memory and file streams share the position and size rules; each case runs on both.
class StreamKinds : public ::testing::TestWithParam<const char*> {
 protected:
  std::unique_ptr<TStream> MakeStream() {
    if (std::string(GetParam()) == "memory") return std::make_unique<TMemoryStream>();
    // The counter gives each stream of a test its own file; with one shared name, a second
    // fmCreate would truncate the first stream's data.
    return std::make_unique<TFileStream>(temp_ / ("stream" + std::to_string(++files_) + ".bin"), fmCreate);
  }
  TempDir temp_;
  int files_ = 0;
};

TEST_P(StreamKinds, SeekFromEachOriginAndPastTheEnd) {
  auto stream = MakeStream();
  stream->WriteBuffer("0123456789", 10);
  EXPECT_EQ(stream->Position(), 10);
  EXPECT_EQ(stream->Size(), 10);
  // From 3, +2 gives 5 and -1 gives 4. The end origin counts from size 10, so -2 lands on 8 and
  // leaves two bytes for the read of four.
  EXPECT_EQ(stream->Seek(3, soBeginning), 3);
  EXPECT_EQ(stream->Seek(2, soCurrent), 5);
  EXPECT_EQ(stream->Seek(-1, soCurrent), 4);
  EXPECT_EQ(stream->Seek(-2, soEnd), 8);
  char buffer[4] = {};
  EXPECT_EQ(stream->Read(buffer, 4), 2);  // short at the end
  EXPECT_EQ(AnsiString(buffer, 2), "89");
  EXPECT_EQ(stream->Read(buffer, 4), 0);

  // Past the end: reads answer nothing, a write extends with zeros in the gap.
  EXPECT_EQ(stream->Seek(4, soEnd), 14);
  EXPECT_EQ(stream->Read(buffer, 4), 0);
  EXPECT_EQ(stream->Size(), 10);
  stream->WriteBuffer("X", 1);
  // Seeking to 14 alone left the size at 10. One byte written there makes 15, with zeros at
  // offsets 10 to 13.
  EXPECT_EQ(stream->Size(), 15);
  EXPECT_EQ(ReadAll(*stream), AnsiString("0123456789\0\0\0\0X", 15));

  EXPECT_THROW(stream->Seek(-1, soBeginning), EStreamError);
  // The size is 15 now, so -16 from the end would be position -1; a target before the start
  // throws.
  EXPECT_THROW(stream->Seek(-16, soEnd), EStreamError);
}

TEST_P(StreamKinds, SetSizeCutsAndExtendsWithZeros) {
  auto stream = MakeStream();
  stream->WriteBuffer("abcdef", 6);
  stream->SetPosition(2);
  stream->SetSize(4);  // the position inside the new size stays
  EXPECT_EQ(stream->Position(), 2);
  EXPECT_EQ(stream->Size(), 4);
  stream->SetPosition(4);
  stream->SetSize(1);  // a position beyond the new end moves to it
  EXPECT_EQ(stream->Position(), 1);
  stream->SetSize(5);  // bytes cut off before do not come back
  // A memory stream that kept its old buffer without clearing it would show "abcde" here.
  EXPECT_EQ(ReadAll(*stream), AnsiString("a\0\0\0\0", 5));
  stream->SetSize(0);
  EXPECT_EQ(stream->Size(), 0);
  EXPECT_EQ(stream->Position(), 0);
}

TEST_P(StreamKinds, ExactReadsAndCopies) {
  auto stream = MakeStream();
  stream->WriteBuffer("abc", 3);
  stream->SetPosition(1);
  char buffer[4];
  try {
    // From position 1 only two of the four bytes exist. Read would return 2; ReadBuffer treats
    // anything short of the full count as an error.
    stream->ReadBuffer(buffer, 4);
    FAIL() << "read past the end";
  } catch (const EReadError& e) {
    EXPECT_EQ(e.Message(), "Stream read error");
  }

  // CopyFrom with 0 takes the whole source from its start, whatever its position; in blocks, so
  // more than one block must arrive whole.
  TMemoryStream source;
  AnsiString pattern;
  // The pattern repeats every 23 bytes, which divides no power of two, so a block of such a size
  // that is lost, doubled or swapped changes the text.
  for (int i = 0; i < 200000; ++i) pattern += static_cast<char>('a' + i % 23);
  source.WriteBuffer(pattern.data(), static_cast<Int64>(pattern.size()));
  auto target = MakeStream();
  // Writing left the source at 200000, its end, so the copy succeeds only if CopyFrom rewinds it.
  EXPECT_EQ(target->CopyFrom(source, 0), 200000);
  EXPECT_EQ(ReadAll(*target), pattern);

  source.SetPosition(199990);
  auto tail = MakeStream();
  // A count above 0 copies from the source's current position, here the last ten bytes.
  EXPECT_EQ(tail->CopyFrom(source, 10), 10);
  EXPECT_EQ(ReadAll(*tail), pattern.substr(199990));
  source.SetPosition(199995);
  // Only five bytes remain after 199995, and a copy with an explicit count must not end short.
  EXPECT_THROW(tail->CopyFrom(source, 10), EReadError);
}

INSTANTIATE_TEST_SUITE_P(Streams, StreamKinds, ::testing::Values("memory", "file"));

TEST(FileStream, SixtyFourBitPositionsAndSizes) {
  TempDir temp;
  TFileStream stream(temp / "big.bin", fmCreate);
  // This is 4294967301; cut to 32 bits it would be 5, so a narrowed offset shows up at once.
  const Int64 beyond4G = (Int64{1} << 32) + 5;
  EXPECT_EQ(stream.Seek(beyond4G, soBeginning), beyond4G);  // sparse: nothing is written before
  stream.WriteBuffer("z", 1);
  EXPECT_EQ(stream.Size(), beyond4G + 1);
  EXPECT_EQ(stream.Position(), beyond4G + 1);
  stream.SetSize(3);
  EXPECT_EQ(stream.Size(), 3);
}

TEST(FileStream, OpenAndCreateErrorsNameTheFileAndTheReason) {
  TempDir temp;
  const AnsiString missing = temp / "missing.txt";
  try {
    TFileStream stream(missing, fmOpenRead);
    FAIL() << "opened a missing file";
  } catch (const EFOpenError& e) {
    // Only the prefix is compared exactly, as the system's reason varies with platform and
    // language.
    const AnsiString prefix = "Cannot open file \"" + missing + "\". ";
    EXPECT_EQ(e.Message().substr(0, prefix.size()), prefix);
    EXPECT_GT(e.Message().size(), prefix.size());  // the system's text follows
  }
  // The directory "no" was never made, and fmCreate does not make it.
  const AnsiString unreachable = temp / ("no" + AnsiString(1, PathDelim) + "file.txt");
  try {
    TFileStream stream(unreachable, fmCreate);
    FAIL() << "created a file in a missing directory";
  } catch (const EFCreateError& e) {
    const AnsiString prefix = "Cannot create file \"" + unreachable + "\". ";
    EXPECT_EQ(e.Message().substr(0, prefix.size()), prefix);
    EXPECT_GT(e.Message().size(), prefix.size());
  }
}

TEST(FileStream, ModesAndSharing) {
  TempDir temp;
  const AnsiString name = temp / "shared.txt";
  WriteFileBytes(name, "existing");
  {
    TFileStream reader(name, fmOpenRead | fmShareDenyNone);
    EXPECT_EQ(reader.Size(), 8);
    // Write reports failure as -1 and does not throw.
    EXPECT_EQ(reader.Write("x", 1), -1);  // opened for reading only
    TFileStream second(name, fmOpenRead | fmShareDenyNone);
    EXPECT_EQ(second.Size(), 8);
  }
  {
    // Both readers had to be gone before this, since an exclusive open conflicts with any other
    // open of the file.
    TFileStream exclusive(name, fmOpenReadWrite | fmShareExclusive);
    EXPECT_THROW(TFileStream(name, fmOpenRead | fmShareDenyWrite), EFOpenError);
    // Moves to offset 8 so that "+" is appended instead of replacing the first byte.
    exclusive.SetPosition(exclusive.Size());
    exclusive.WriteBuffer("+", 1);
  }
  EXPECT_EQ(ReadFileBytes(name), "existing+");
  {
    TFileStream writer(name, fmOpenWrite);
    writer.WriteBuffer("E", 1);  // opening for writing keeps the content
  }
  EXPECT_EQ(ReadFileBytes(name), "Existing+");
  { TFileStream create(name, fmCreate); }  // fmCreate truncates
  EXPECT_EQ(ReadFileBytes(name), "");
}

TEST(HandleStream, LeavesTheHandleOpen) {
  TempDir temp;
  TFileHandle file(FileCreate(temp / "h.bin"));
  ASSERT_TRUE(file.Valid());
  { THandleStream stream(file.Get()); stream.WriteBuffer("abc", 3); }
  // Seeking on a closed handle would fail; 3 shows that the handle still works and that the bytes
  // went through it.
  EXPECT_EQ(FileSeek(file.Get(), 0, soEnd), 3);
}

TEST(MemoryStream, LoadSaveAndClear) {
  TempDir temp;
  const AnsiString name = temp / "mem.bin";
  // The length is given because the content holds a NUL, at which a plain literal would end.
  const AnsiString content("\xB0\xA1\0\xFF\r\n", 6);
  TMemoryStream stream;
  stream.WriteBuffer(content.data(), 6);
  stream.SetPosition(3);
  stream.SaveToFile(name);  // the whole content, whatever the position
  EXPECT_EQ(ReadFileBytes(name), content);

  TMemoryStream loaded;
  // These 16 bytes are longer than the 6 loaded next, so a load that failed to replace the old
  // content would leave a visible tail.
  loaded.WriteBuffer("previous content", 16);
  loaded.LoadFromFile(name);
  EXPECT_EQ(loaded.Size(), 6);
  EXPECT_EQ(loaded.Position(), 0);
  EXPECT_EQ(AnsiString(static_cast<const char*>(loaded.Memory()), 6), content);

  loaded.Clear();
  EXPECT_EQ(loaded.Size(), 0);
  EXPECT_EQ(loaded.Position(), 0);
  EXPECT_EQ(loaded.Capacity(), 0);
  EXPECT_THROW(loaded.LoadFromFile(temp / "missing.bin"), EFOpenError);
}

TEST(BytesAndStringStreams, WrapTheirData) {
  TBytesStream bytes(TBytes{1, 2, 3});
  EXPECT_EQ(bytes.Size(), 3);
  EXPECT_EQ(bytes.Position(), 0);
  Byte b[3];
  bytes.ReadBuffer(b, 3);
  EXPECT_EQ(b[2], 3);
  // The read above ended at 3, so this byte is appended.
  bytes.WriteBuffer("\x04", 1);
  EXPECT_EQ(bytes.Size(), 4);
  // The array may be longer than the stream, as it can hold spare room; Size tells how much is
  // content.
  ASSERT_GE(bytes.Bytes().Length(), 4u);
  EXPECT_EQ(bytes.Bytes()[3], 4);
  EXPECT_EQ(bytes.Bytes().Data(), bytes.Memory());

  TStringStream text("\xB0\xA1 text");
  EXPECT_EQ(text.ReadString(2), "\xB0\xA1");
  // ReadString counts bytes and returns what is left when asked for more. It ends at the end, so
  // the "!" below is appended.
  EXPECT_EQ(text.ReadString(100), " text");
  text.WriteString("!");
  EXPECT_EQ(text.DataString(), "\xB0\xA1 text!");
}

}  // namespace
}  // namespace tervane
