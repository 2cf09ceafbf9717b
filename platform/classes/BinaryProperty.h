#pragma once
// Stored binary properties: data a component keeps in its stored form as a block of bytes (a
// stored skin's data, an image list's images). In the stored form such a property is its length
// as a 32-bit little-endian integer, then the bytes. The component writes and reads the bytes
// with stream methods of its own; these helpers add and check the length around them.

#include "platform/classes/Streams.h"

namespace tervane {

// Writes the whole content of `data` (whatever its position) as a stored binary property.
// Raises EWriteError when the content does not fit a 32-bit length or the stream takes less.
void WriteBinaryProperty(TStream& stream, const TCustomMemoryStream& data);

// Reads a stored binary property at the stream's position into `data`, which is replaced and
// left at position 0. A negative length, or one beyond what the stream still holds, raises
// EReadError before any memory is taken.
void ReadBinaryProperty(TStream& stream, TMemoryStream& data);

}  // namespace tervane
