/*
 * Frames a memory block with a four-byte length on writing, and on reading checks that length
 * against the stream before resizing the target.
 */
#include "platform/classes/BinaryProperty.h"

#include <cstdint>
#include <limits>


namespace tervane {

void WriteBinaryProperty(TStream& stream, const TCustomMemoryStream& data) {
  const Int64 size = data.Size();
  if (size > std::numeric_limits<std::int32_t>::max()) throw EWriteError("Binary property too large");
  const auto bits = static_cast<LongWord>(size);
  // Shifts fix the byte order whatever the machine's own: 300 is written as 2C 01 00 00.
  const Byte length[4] = {Byte(bits), Byte(bits >> 8), Byte(bits >> 16), Byte(bits >> 24)};
  stream.WriteBuffer(length, sizeof length);
  stream.WriteBuffer(data.Memory(), size);
}

void ReadBinaryProperty(TStream& stream, TMemoryStream& data) {
  Byte length[4];
  stream.ReadBuffer(length, sizeof length);
  const auto size = static_cast<std::int32_t>(LongWord(length[0]) | LongWord(length[1]) << 8 |
                                             LongWord(length[2]) << 16 | LongWord(length[3]) << 24);
  // Position() is already past the length bytes, so with 10 bytes left a length of 10 passes and
  // 11 raises; FF FF FF FF reads as -1.
  if (size < 0 || size > stream.Size() - stream.Position()) throw EReadError("Invalid binary property length");
  data.Clear();
  data.SetSize(size);
  stream.ReadBuffer(data.Memory(), size);
  data.SetPosition(0);
}

}  // namespace tervane
