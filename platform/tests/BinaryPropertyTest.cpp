/*
 * Round-trips bytes through WriteBinaryProperty and ReadBinaryProperty, which store a four-byte
 * little-endian length and then the content, and checks that bad lengths raise EReadError.
 */
#include "platform/classes/BinaryProperty.h"

#include <gtest/gtest.h>

#include <string>

namespace tervane {
namespace {

std::string Content(const TCustomMemoryStream& stream) {
  return std::string(static_cast<const char*>(stream.Memory()), static_cast<std::size_t>(stream.Size()));
}

TEST(BinaryProperty, WritesLengthThenBytesAndReadsThemBack) {
  TMemoryStream data;
  data.WriteBuffer("\x00\x01skin\xFF", 7);  // the position is at the end: the whole content counts
  TMemoryStream stored;
  stored.WriteBuffer("pre", 3);
  WriteBinaryProperty(stored, data);
  WriteBinaryProperty(stored, TMemoryStream());  // an empty property is its length alone
  stored.WriteBuffer("post", 4);
  // The length is passed explicitly because the text holds zero bytes, which would otherwise end
  // it early.
  EXPECT_EQ(Content(stored), std::string("pre\x07\x00\x00\x00\x00\x01skin\xFF\x00\x00\x00\x00post", 3 + 4 + 7 + 4 + 4));

  stored.SetPosition(3);
  TMemoryStream read;
  // The old 11 bytes are longer than the 7 read, so leftovers would show if the target were not
  // replaced.
  read.WriteBuffer("old content", 11);
  ReadBinaryProperty(stored, read);
  EXPECT_EQ(Content(read), Content(data));
  EXPECT_EQ(read.Position(), 0);
  ReadBinaryProperty(stored, read);
  EXPECT_EQ(read.Size(), 0);
  EXPECT_EQ(stored.Position(), 3 + 4 + 7 + 4);  // just after the properties
}

TEST(BinaryProperty, BadLengthsRaiseBeforeAllocating) {
  struct Case {
    std::string stored;
    const char* why;
  };
  // The literals are split before "abcd" because those letters are hex digits and would be taken
  // into the preceding \x escape.
  const Case cases[] = {
      {std::string("\x05\x00\x00\x00" "abcd", 8), "one byte short"},
      {std::string("\xFF\xFF\xFF\x7F" "abcd", 8), "2 GiB announced"},
      {std::string("\xFF\xFF\xFF\xFF", 4), "negative"},
      {std::string("\x01\x00", 2), "no whole length"},
  };
  for (const auto& c : cases) {
    TStringStream stored(c.stored);
    TMemoryStream data;
    EXPECT_THROW(ReadBinaryProperty(stored, data), EReadError) << c.why;
  }
}

}  // namespace
}  // namespace tervane
