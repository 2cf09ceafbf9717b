#include "skin/engine/packed/DecompressionStream.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "skin/engine/tests/ZLibTestData.h"

namespace tervane {
namespace {

using testing::Deflate;
using testing::Noise;

// Reads the inflater to its end in blocks of `block` bytes.
std::string ReadAll(TStream& stream, Integer block = 4096) {
  std::string out;
  std::string buffer(static_cast<std::size_t>(block), '\0');
  for (Integer got; (got = stream.Read(buffer.data(), block)) > 0;) out.append(buffer, 0, static_cast<std::size_t>(got));
  return out;
}

std::string ReadExactly(TStream& stream, Integer count) {
  std::string out(static_cast<std::size_t>(count), '\0');
  EXPECT_EQ(stream.Read(out.data(), count), count);
  return out;
}

void ExpectInvalidOperation(const std::function<void()>& action) {
  try {
    action();
    ADD_FAILURE() << "no exception";
  } catch (const EZDecompressionError& e) {
    EXPECT_EQ(e.Message(), "Invalid ZStream operation!");
    EXPECT_EQ(e.ErrorCode(), 0);
  }
}

class ProgressCounter : public TObject {
 public:
  void Count(TObject* sender) {
    ++calls;
    last = sender;
  }
  int calls = 0;
  TObject* last = nullptr;
};

TEST(DecompressionStream, TwoStreamsBackToBackAreReadOneAfterTheOther) {
  // The first zlib stream is longer than the input buffer, so its end is found in a later block
  // and the unread rest of that block goes back to the source.
  const std::string first = Noise(100000);
  const std::string second = "The second entry of the source. " + std::string(3000, 'x');
  const std::string firstPacked = Deflate(first);
  ASSERT_GT(firstPacked.size(), static_cast<std::size_t>(TCustomZStream::kInputBufferSize));
  TStringStream source("HEAD" + firstPacked + Deflate(second) + "TAIL");
  source.SetPosition(4);

  ProgressCounter progress;
  TObject* sender = nullptr;
  {
    auto inflater = std::make_unique<TZDecompressionStream>(source);
    sender = inflater.get();
    inflater->OnProgress = TNotifyEvent(&progress, &ProgressCounter::Count);
    EXPECT_EQ(ReadAll(*inflater, 7000), first);
    EXPECT_EQ(source.Position(), static_cast<Int64>(4 + firstPacked.size()));
    EXPECT_EQ(inflater->Read(nullptr, 0), 0);
  }
  EXPECT_EQ(progress.calls, 2);  // one per block taken from the source
  EXPECT_EQ(progress.last, sender);

  auto inflater = std::make_unique<TZDecompressionStream>(source);
  EXPECT_EQ(ReadAll(*inflater), second);
  EXPECT_EQ(source.ReadString(4), "TAIL");
}

TEST(DecompressionStream, ReadingExactlyTheRestReportsTheEndInTheSameCall) {
  const std::string data = "exactly these bytes, and no more";
  TStringStream source(Deflate(data) + "NEXT");
  auto inflater = std::make_unique<TZDecompressionStream>(source);
  EXPECT_EQ(ReadExactly(*inflater, 10), data.substr(0, 10));
  EXPECT_EQ(ReadExactly(*inflater, static_cast<Integer>(data.size() - 10)), data.substr(10));
  // The trailer was in the buffer: the source already stands on the next byte.
  EXPECT_EQ(source.Position(), source.Size() - 4);
  EXPECT_TRUE(inflater->Finish());
  char byte;
  EXPECT_EQ(inflater->Read(&byte, 1), 0);
  EXPECT_EQ(source.ReadString(4), "NEXT");
}

TEST(DecompressionStream, FinishReadsATrailerThatWasNotYetInTheBuffer) {
  const std::string data = testing::NoiseEndingAtBufferEnd(TCustomZStream::kInputBufferSize);
  const std::string packed = Deflate(data);
  TStringStream source(packed + "NEXT");
  auto inflater = std::make_unique<TZDecompressionStream>(source);
  EXPECT_EQ(ReadExactly(*inflater, static_cast<Integer>(data.size())), data);
  // The last byte came out with the buffer's last byte; the end has not been seen yet.
  EXPECT_EQ(source.Position(), TCustomZStream::kInputBufferSize);
  EXPECT_TRUE(inflater->Finish());
  EXPECT_EQ(source.Position(), static_cast<Int64>(packed.size()));
}

TEST(DecompressionStream, FinishFailsWhenMoreDataFollowsOrTheSourceEnds) {
  {
    TStringStream source(Deflate("twelve bytes"));
    TZDecompressionStream inflater(source);
    ReadExactly(inflater, 6);
    EXPECT_FALSE(inflater.Finish());
  }
  {
    const std::string packed = Deflate("twelve bytes");
    TStringStream source(packed.substr(0, packed.size() - 2));  // the checksum is cut
    TZDecompressionStream inflater(source);
    ReadExactly(inflater, 12);
    EXPECT_FALSE(inflater.Finish());
  }
}

TEST(DecompressionStream, SeeksForwardOnly) {
  const std::string data = Noise(30000) + std::string(20000, 'z');
  TStringStream source("PREFIX" + Deflate(data));
  source.SetPosition(6);
  auto inflater = std::make_unique<TZDecompressionStream>(source);

  EXPECT_EQ(inflater->Seek(0, soCurrent), 0);
  EXPECT_EQ(ReadExactly(*inflater, 100), data.substr(0, 100));
  // Asking for the position changes nothing.
  EXPECT_EQ(inflater->Seek(0, soCurrent), 100);
  EXPECT_EQ(inflater->Position(), 100);
  EXPECT_EQ(ReadExactly(*inflater, 10), data.substr(100, 10));

  // Forward skips, from the current position and from the beginning (more than one discard block).
  EXPECT_EQ(inflater->Seek(9000, soCurrent), 9110);
  EXPECT_EQ(ReadExactly(*inflater, 10), data.substr(9110, 10));
  EXPECT_EQ(inflater->Seek(25000, soBeginning), 25000);
  EXPECT_EQ(ReadExactly(*inflater, 10), data.substr(25000, 10));
  // To the current position from the beginning: the position, nothing moves.
  EXPECT_EQ(inflater->Seek(25010, soBeginning), 25010);
  EXPECT_EQ(ReadExactly(*inflater, 10), data.substr(25010, 10));

  // Backward and relative to the end are refused, as is writing.
  ExpectInvalidOperation([&] { inflater->Seek(-1, soCurrent); });
  ExpectInvalidOperation([&] { inflater->Seek(100, soBeginning); });
  ExpectInvalidOperation([&] { inflater->Seek(-10, soEnd); });
  ExpectInvalidOperation([&] { inflater->Write("x", 1); });

  // To the end: everything left is inflated and discarded.
  EXPECT_EQ(inflater->Seek(0, soEnd), static_cast<Int64>(data.size()));
  EXPECT_EQ(inflater->Seek(0, soCurrent), static_cast<Int64>(data.size()));
  EXPECT_EQ(source.Position(), source.Size());

  // A reset starts again where the zlib stream began, not at the source's start.
  EXPECT_EQ(inflater->Seek(0, soBeginning), 0);
  EXPECT_EQ(ReadAll(*inflater), data);

  // Skipping past the end is a short read.
  inflater->Seek(0, soBeginning);
  EXPECT_THROW(inflater->Seek(static_cast<Int64>(data.size()) + 1, soBeginning), EReadError);
}

TEST(DecompressionStream, PlainTextIsADataError) {
  TStringStream source("This is plain text, not a zlib stream.");
  TZDecompressionStream inflater(source);
  char buffer[16];
  try {
    inflater.Read(buffer, sizeof buffer);
    ADD_FAILURE() << "no exception";
  } catch (const EZDecompressionError& e) {
    EXPECT_EQ(e.Message(), "data error");
    EXPECT_EQ(e.ErrorCode(), Z_DATA_ERROR);
  }
}

TEST(DecompressionStream, ATruncatedSourceGivesAShortRead) {
  const std::string data = Noise(20000);
  const std::string packed = Deflate(data);
  TStringStream source(packed.substr(0, packed.size() / 2));
  TZDecompressionStream inflater(source);
  std::string buffer(data.size(), '\0');
  const Integer got = inflater.Read(buffer.data(), static_cast<Integer>(buffer.size()));
  EXPECT_GT(got, 0);
  EXPECT_LT(got, static_cast<Integer>(data.size()));
  EXPECT_EQ(buffer.substr(0, static_cast<std::size_t>(got)), data.substr(0, static_cast<std::size_t>(got)));
  EXPECT_EQ(inflater.Read(buffer.data(), 100), 0);
  EXPECT_THROW(inflater.ReadBuffer(buffer.data(), 1), EReadError);
}

TEST(DecompressionStream, AStreamThatNeedsADictionaryIsRefused) {
  // Without a stop the reader would ask zlib again and again without progress.
  z_stream deflater{};
  ASSERT_EQ(deflateInit(&deflater, 9), Z_OK);
  const std::string dictionary = "a preset dictionary";
  deflateSetDictionary(&deflater, reinterpret_cast<const Bytef*>(dictionary.data()), static_cast<uInt>(dictionary.size()));
  std::string data = "a preset dictionary makes this short", packed(256, '\0');
  deflater.next_in = reinterpret_cast<Bytef*>(data.data());
  deflater.avail_in = static_cast<uInt>(data.size());
  deflater.next_out = reinterpret_cast<Bytef*>(packed.data());
  deflater.avail_out = static_cast<uInt>(packed.size());
  ASSERT_EQ(deflate(&deflater, Z_FINISH), Z_STREAM_END);
  packed.resize(deflater.total_out);
  deflateEnd(&deflater);

  TStringStream source(packed);
  TZDecompressionStream inflater(source);
  char buffer[64];
  try {
    inflater.Read(buffer, sizeof buffer);
    ADD_FAILURE() << "no exception";
  } catch (const EZDecompressionError& e) {
    EXPECT_EQ(e.Message(), "need dictionary");
    EXPECT_EQ(e.ErrorCode(), Z_NEED_DICT);
  }
}

TEST(ZLibInflate, ResultCodesAndMessages) {
  const struct {
    Integer code;
    const char* message;
  } cases[] = {{2, "need dictionary"}, {1, "stream end"},   {0, "ok"},           {-1, "file error"},
               {-2, "stream error"},   {-3, "data error"},  {-4, "insufficient memory"},
               {-5, "buffer error"},   {-6, "incompatible version"}, {-7, ""}, {-8, ""}, {3, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_STREQ(InflateMessage(c.code), c.message);
    if (c.code >= 0) {
      EXPECT_EQ(CheckInflateResult(c.code), c.code);
    } else {
      try {
        CheckInflateResult(c.code);
        ADD_FAILURE() << "no exception";
      } catch (const EZDecompressionError& e) {
        EXPECT_EQ(e.Message(), c.message);
        EXPECT_EQ(e.ErrorCode(), c.code);
      }
    }
  }
  // The class family: everything the decompression side raises is an EZLibError.
  EXPECT_TRUE(EZDecompressionError(-3).InheritsFrom(EZLibError::StaticClass()));
}

}  // namespace
}  // namespace tervane
