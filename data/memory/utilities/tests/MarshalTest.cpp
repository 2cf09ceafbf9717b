/*
 * Exercises raw memory access through three helpers: Marshal reads, writes and copies through
 * plain pointers, BitConverter reinterprets the bits of numbers, and Buffer moves bytes between
 * arrays and memory. Values are written little-endian at unaligned addresses and read back. Where
 * a TBytes array takes part, a range that leaves it raises EAssertionFailed.
 */
#include "data/memory/utilities/Marshal.h"

#include <gtest/gtest.h>

#include <cstring>

#include "data/memory/utilities/BitConverter.h"
#include "data/memory/utilities/Buffer.h"
#include "platform/core/Exceptions.h"

namespace tervane {
namespace {

TEST(Marshal, ReadsAndWritesAtAnyOffset) {
  // The fields written below do not overlap, so each can be read back after all the writes: for
  // example, the 32-bit value takes bytes 5 to 8 and the 64-bit value bytes 9 to 16.
  Byte block[32] = {};
  // Odd offsets on purpose: record buffers are packed.
  Marshal::WriteByteAt(block, 1, 0xAB);
  Marshal::WriteInt16At(block, 3, -2);
  Marshal::WriteInt32At(block, 5, 0x12345678);
  Marshal::WriteInt64(block + 9, 0x0102030405060708);
  Marshal::WriteIntPtrAt(block, 17, &block[4]);
  EXPECT_EQ(Marshal::ReadByte(block, 1), 0xAB);
  EXPECT_EQ(Marshal::ReadInt16(block, 3), -2);
  EXPECT_EQ(Marshal::ReadInt32(block, 5), 0x12345678);
  EXPECT_EQ(Marshal::ReadInt64(block, 9), 0x0102030405060708);
  EXPECT_EQ(Marshal::ReadIntPtr(block, 17), &block[4]);
  // Little-endian, low half first.
  EXPECT_EQ(block[5], 0x78);
  EXPECT_EQ(block[9], 0x08);
  EXPECT_EQ(block[16], 0x01);
  // Without the At suffix the second argument is the value, not an offset: this stores 7 at byte
  // 0.
  Marshal::WriteByte(block, 7);
  Marshal::WriteInt16(block + 30, 0x0102);
  Marshal::WriteInt32(block + 25, -1);
  EXPECT_EQ(Marshal::ReadByte(block), 7);
  EXPECT_EQ(Marshal::ReadInt16(block + 30), 0x0102);
  EXPECT_EQ(Marshal::ReadInt32(block + 25), -1);
}

TEST(Marshal, TextsAndBlocks) {
  const char text[] = "abc\0def";
  // A positive length is taken literally, terminators included; zero or a negative length reads up
  // to the first terminator.
  EXPECT_EQ(Marshal::PtrToStringAnsi(text, 5), std::string("abc\0d", 5));
  EXPECT_EQ(Marshal::PtrToStringAnsi(text, 0), "abc");
  EXPECT_EQ(Marshal::PtrToStringAnsi(text, -1), "abc");
  EXPECT_EQ(Marshal::PtrToStringAnsi(nullptr), "");
  Byte wide[12] = {0, 'x', 0, 'y', 0, 0, 0, 'z', 0};  // UTF-16 at an odd address
  EXPECT_EQ(Marshal::PtrToStringUni(wide + 1), u"xy");
  EXPECT_EQ(Marshal::PtrToStringUni(wide + 1, 4), WideString(u"xy\0z", 4));
  AnsiString owner = "kept";
  // The pointer is the string's own storage, not a copy, so it depends on the owner, and
  // FreeStringPtr must leave the text alone.
  EXPECT_EQ(Marshal::StringToPtrAnsi(owner), owner.data());
  Marshal::FreeStringPtr(Marshal::StringToPtrAnsi(owner));
  EXPECT_EQ(owner, "kept");

  void* block = Marshal::AllocHGlobal(4);
  std::memcpy(block, "wxyz", 4);
  // Reallocation may move the block, so the returned pointer replaces the old one.
  block = Marshal::ReAllocHGlobal(block, 4096);
  EXPECT_EQ(std::memcmp(block, "wxyz", 4), 0);
  TBytes bytes(6);
  Marshal::Copy(block, bytes, 1, 4);
  EXPECT_EQ(bytes.ToString(), std::string("\0wxyz\0", 6));
  EXPECT_THROW(Marshal::Copy(block, bytes, 3, 4), EAssertionFailed);
  Marshal::FreeHGlobal(block);
}

TEST(BitConverter, ReinterpretsBits) {
  EXPECT_EQ(BitConverter::DoubleToInt64Bits(1.0), 0x3FF0000000000000);
  EXPECT_EQ(BitConverter::Int64BitsToDouble(0x4000000000000000), 2.0);
  // Bytes 1 to 8 are 1.0 with its high byte, 3F, last. Reading 8 bytes from offset 2 would need a
  // tenth byte.
  TBytes bytes{0xFF, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F};
  EXPECT_EQ(BitConverter::ToDouble(bytes, 1), 1.0);
  EXPECT_EQ(BitConverter::ToInt64(bytes, 0), static_cast<Int64>(0xF0000000000000FFull));  // low half first
  EXPECT_THROW(BitConverter::ToInt64(bytes, 2), EAssertionFailed);
}

TEST(Buffer, CopiesBetweenArraysAndMemory) {
  TBytes source = TBytes::FromString("abcdef");
  TBytes target(6);
  Buffer::BlockCopy(source, 1, target, 2, 3);
  EXPECT_EQ(target.ToString(), std::string("\0\0bcd\0", 6));
  // The source must be read as it was before the copy: a plain forward byte loop would reread its
  // own output and give "ababab".
  Buffer::BlockCopy(source, 0, source, 2, 4);  // overlapping
  EXPECT_EQ(source.ToString(), "ababcd");
  char raw[8] = "1234567";
  Buffer::BlockCopyPtr(raw, 0, raw, 1, 3);
  EXPECT_STREQ(raw, "1123567");
  Buffer::BlockCopyToPtr(source, 4, raw, 0, 2);
  EXPECT_STREQ(raw, "cd23567");
  Buffer::BlockCopyFromPtr(raw, 5, target, 0, 2);
  EXPECT_EQ(target.ToString().substr(0, 2), "67");
  Buffer::SetByte(target, 5, 'z');
  EXPECT_EQ(target[5], 'z');
  EXPECT_THROW(Buffer::BlockCopy(source, 4, target, 0, 3), EAssertionFailed);
  EXPECT_THROW(Buffer::SetByte(target, 6, 0), EAssertionFailed);
  Buffer::BlockCopy(source, 99, target, 99, 0);  // nothing to copy
}

}  // namespace
}  // namespace tervane
