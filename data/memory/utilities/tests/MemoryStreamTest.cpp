#include "data/memory/utilities/MemoryStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/core/Exceptions.h"

namespace tervane {
namespace {

TEST(MemoryStream, PositionBeyondTheLengthExtendsIt) {
  MemoryStream stream(16);
  stream.SetPosition(100);
  EXPECT_EQ(stream.Length(), 100);
  EXPECT_EQ(stream.Capacity(), 100);  // max(100, 16 + 8)
  stream.SetLength(110);
  EXPECT_EQ(stream.Capacity(), 150);  // half as much again
  stream.SetLength(10);
  EXPECT_EQ(stream.Capacity(), 150);
  EXPECT_EQ(stream.Position(), 100);
}

TEST(MemoryStream, WritesExtendAndReadsAreBoundedByTheStorage) {
  MemoryStream stream(4);
  stream.Write(TBytes::FromString("abcdef"), 1, 4);
  EXPECT_EQ(stream.Length(), 4);
  EXPECT_EQ(stream.Position(), 4);
  stream.WriteByte('!');
  EXPECT_EQ(stream.Length(), 5);
  EXPECT_EQ(stream.Capacity(), 6);

  stream.SetPosition(1);
  TBytes out(10);
  // The storage (6 bytes) bounds the read, not the length (5).
  EXPECT_EQ(stream.Read(out, 2, 10), 5);
  EXPECT_EQ(out.ToString(), std::string("\0\0cde!\0\0\0\0", 10));
  EXPECT_EQ(stream.Position(), 6);

  // Nothing for no count, a negative position, or a position at or past the storage's end.
  EXPECT_EQ(stream.Read(out, 0, 4), 0);
  stream.SetPosition(2);
  EXPECT_EQ(stream.Read(out, 0, 0), 0);
  EXPECT_EQ(stream.Position(), 2);
  stream.SetPosition(-3);
  EXPECT_EQ(stream.Read(out, 0, 4), 0);
  EXPECT_EQ(stream.Position(), -3);
  stream.Write(TBytes::FromString("x"), 0, 1);
  EXPECT_EQ(stream.Length(), 5);
  stream.SetPosition(stream.Capacity());
  EXPECT_EQ(stream.Read(out, 0, 4), 0);

  stream.SetPosition(0);
  EXPECT_EQ(stream.ReadByte(), 'b');
  stream.SetPosition(stream.Capacity());
  EXPECT_THROW(stream.ReadByte(), EAssertionFailed);
  stream.SetPosition(0);
  EXPECT_THROW(stream.Read(out, 8, 4), EAssertionFailed);  // the target holds only 2 more
}

// Room given for the caller to fill is what a Write of those bytes would have written to: at the
// end within the storage, past it by growing, or over what is there at an earlier position.
TEST(MemoryStream, WriteRoomIsWhereAWriteWouldGo) {
  MemoryStream stream(6);
  std::memcpy(stream.WriteRoom(4), "abcd", 4);
  std::memcpy(stream.WriteRoom(5), "efghi", 5);  // past the storage
  EXPECT_EQ(stream.Length(), 9);
  EXPECT_EQ(stream.Position(), 9);
  EXPECT_EQ(stream.WriteRoom(0), stream.GetBuffer().Data() + 9);
  stream.SetPosition(2);
  std::memcpy(stream.WriteRoom(3), "XYZ", 3);  // over what is there
  EXPECT_EQ(stream.Length(), 9);
  EXPECT_EQ(stream.Position(), 5);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(stream.GetBuffer().Data()), 9), "abXYZfghi");
  stream.SetPosition(8);
  std::memcpy(stream.WriteRoom(3), "123", 3);  // over the end and past it
  EXPECT_EQ(stream.Length(), 11);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(stream.GetBuffer().Data()), 11), "abXYZfgh123");

  stream.SetPosition(-1);
  EXPECT_THROW(stream.WriteRoom(1), EAssertionFailed);
  stream.SetPosition(0);
  EXPECT_THROW(stream.WriteRoom(-1), EAssertionFailed);
}

// A room taken at the end and filled only in part gives its unfilled end back: the next write
// follows what was filled. Giving back more than the stream holds, or away from its end, is refused.
TEST(MemoryStream, TheUnfilledEndOfARoomIsTakenBack) {
  MemoryStream stream(4);
  std::memcpy(stream.WriteRoom(2), "ab", 2);
  std::memcpy(stream.WriteRoom(8), "cde", 3);  // past the storage
  stream.TakeBack(5);
  EXPECT_EQ(stream.Length(), 5);
  EXPECT_EQ(stream.Position(), 5);
  stream.Write("f", 0, 1);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(stream.GetBuffer().Data()), 6), "abcdef");

  EXPECT_THROW(stream.TakeBack(7), EAssertionFailed);
  EXPECT_THROW(stream.TakeBack(-1), EAssertionFailed);
  stream.SetPosition(2);
  EXPECT_THROW(stream.TakeBack(1), EAssertionFailed);
  EXPECT_EQ(stream.Length(), 6);
}

TEST(MemoryStream, GetBufferIsTheStorage) {
  MemoryStream stream(8);
  TBytes& storage = stream.GetBuffer();
  storage[0] = 'q';  // a reader filling the storage directly
  Byte first = 0;
  EXPECT_EQ(stream.Read(&first, 0, 1), 1);
  EXPECT_EQ(first, 'q');
  EXPECT_EQ(stream.Length(), 0);  // the length is the caller's business then
  // Growth keeps the content and zero-fills the rest.
  stream.SetLength(20);
  EXPECT_EQ(stream.GetBuffer()[0], 'q');
  EXPECT_EQ(stream.GetBuffer()[19], 0);
}

}  // namespace
}  // namespace tervane
