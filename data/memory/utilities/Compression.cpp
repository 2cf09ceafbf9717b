/*
 * Compresses and expands blobs with zlib, one whole buffer per call. DoCompress and DoUncompress
 * go through the hook variables, which point at ZCompress and ZUncompress until something else is
 * stored there. The Z functions prepare a stream, run it to its end, release it and only then
 * store the byte count, so a throw leaves targetLength as the caller set it.
 */
#include "data/memory/utilities/Compression.h"

#include <zlib.h>

#include <cstdlib>

namespace tervane {

TCompressProc CompressProc = ZCompress;
TCompressProc UncompressProc = ZUncompress;

void CheckZLibLinked() {
  if (!CompressProc) throw Exception("Compressor function is not linked");
  if (!UncompressProc) throw Exception("Uncompressor function is not linked");
}

void DoCompress(void* target, Cardinal& targetLength, const void* source, Cardinal sourceLength) {
  if (!CompressProc) throw EAssertionFailed("Compressor function is not linked", "MemUtils", __LINE__);
  CompressProc(target, targetLength, source, sourceLength);
}

void DoUncompress(void* target, Cardinal& targetLength, const void* source, Cardinal sourceLength) {
  if (!UncompressProc) throw EAssertionFailed("Uncompressor function is not linked", "MemUtils", __LINE__);
  UncompressProc(target, targetLength, source, sourceLength);
}

namespace {

constexpr const char* kTargetTooSmall = "ZLib error: target buffer may be too small";

voidpf ZAlloc(voidpf, uInt items, uInt size) { return std::calloc(items, size); }
void ZFree(voidpf, voidpf address) { std::free(address); }

z_stream NewStream(void* target, Cardinal targetLength, const void* source, Cardinal sourceLength) {
  z_stream stream{};
  stream.zalloc = ZAlloc;
  stream.zfree = ZFree;
  stream.next_in = static_cast<Bytef*>(const_cast<void*>(source));
  stream.avail_in = sourceLength;
  stream.next_out = static_cast<Bytef*>(target);
  stream.avail_out = targetLength;
  return stream;
}

// A negative zlib result raises Error.
template <class Error>
int Check(int result) {
  // Z_OK (0) and Z_STREAM_END (1) pass through, so the caller can still tell unfinished work from
  // a complete stream.
  if (result < 0) throw Error("Error");
  return result;
}

// Ends an initialised stream when the work on it raises.
class StreamGuard {
 public:
  StreamGuard(z_stream& stream, int (*end)(z_streamp)) : stream_(&stream), end_(end) {}
  ~StreamGuard() {
    if (stream_) end_(stream_);
  }
  StreamGuard(const StreamGuard&) = delete;
  StreamGuard& operator=(const StreamGuard&) = delete;
  // Called just before the explicit end call, so the stream is ended once and that call's result
  // can be checked, which the destructor cannot do.
  void Dismiss() { stream_ = nullptr; }

 private:
  z_stream* stream_;
  int (*end_)(z_streamp);
};

}  // namespace

void ZCompress(void* target, Cardinal& targetLength, const void* source, Cardinal sourceLength) {
  z_stream stream = NewStream(target, targetLength, source, sourceLength);
  // zlib ties its state to the address of the stream, so initialisation waits until the stream is
  // in its final place and is not done in NewStream.
  Check<ECompressionError>(deflateInit(&stream, Z_DEFAULT_COMPRESSION));
  {
    StreamGuard guard(stream, deflateEnd);
    // When the room runs out midway, deflate answers Z_OK, which passes Check but is not
    // Z_STREAM_END.
    if (Check<ECompressionError>(deflate(&stream, Z_FINISH)) != Z_STREAM_END) throw EZlibError(kTargetTooSmall);
    guard.Dismiss();
  }
  Check<ECompressionError>(deflateEnd(&stream));
  targetLength = static_cast<Cardinal>(stream.total_out);
}

void ZUncompress(void* target, Cardinal& targetLength, const void* source, Cardinal sourceLength) {
  z_stream stream = NewStream(target, targetLength, source, sourceLength);
  Check<EDecompressionError>(inflateInit(&stream));
  {
    // The guard starts after a successful inflateInit, since a failed one leaves nothing to end.
    StreamGuard guard(stream, inflateEnd);
    if (Check<EDecompressionError>(inflate(&stream, Z_FINISH)) != Z_STREAM_END) throw EZlibError(kTargetTooSmall);
    guard.Dismiss();
  }
  Check<EDecompressionError>(inflateEnd(&stream));
  // The caller learns how much was written as ZCompress tells it: its target is sized by the
  // stored length, which a damaged value may overstate.
  targetLength = static_cast<Cardinal>(stream.total_out);
}

}  // namespace tervane
