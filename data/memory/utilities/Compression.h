#pragma once
// The compression hooks of compressed blobs: two procedure variables, set at start-up to zlib's
// deflate and inflate, and the calls that go through them.
//
// A hook takes the target, the target's length (in: its room; out: the bytes produced), the source
// and the source's length.

#include "platform/core/Exceptions.h"
#include "platform/core/Types.h"

namespace tervane {

class EZlibError : public Exception {
  TERVANE_EXCEPTION(EZlibError, Exception)
 public:
  using Exception::Exception;
};

class ECompressionError : public EZlibError {
  TERVANE_EXCEPTION(ECompressionError, EZlibError)
 public:
  using EZlibError::EZlibError;
};

class EDecompressionError : public EZlibError {
  TERVANE_EXCEPTION(EDecompressionError, EZlibError)
 public:
  using EZlibError::EZlibError;
};

using TCompressProc = void (*)(void* target, Cardinal& targetLength, const void* source, Cardinal sourceLength);

// Written once at start-up; null means "not linked".
extern TCompressProc CompressProc;
extern TCompressProc UncompressProc;

// A plain Exception "Compressor function is not linked" / "Uncompressor function is not linked"
// when a hook is not set.
void CheckZLibLinked();
// Through the hooks; an unset hook is an internal assertion.
void DoCompress(void* target, Cardinal& targetLength, const void* source, Cardinal sourceLength);
void DoUncompress(void* target, Cardinal& targetLength, const void* source, Cardinal sourceLength);

// One deflate of the whole source at the default level. A target too small raises EZlibError
// "ZLib error: target buffer may be too small"; any zlib failure ECompressionError "Error".
void ZCompress(void* target, Cardinal& targetLength, const void* source, Cardinal sourceLength);
// One inflate of the whole source. A target too small raises EZlibError as above; damaged input
// EDecompressionError "Error". `targetLength` becomes the bytes produced, so a caller can tell a
// stream that ended short of the size it expected.
void ZUncompress(void* target, Cardinal& targetLength, const void* source, Cardinal sourceLength);

}  // namespace tervane
