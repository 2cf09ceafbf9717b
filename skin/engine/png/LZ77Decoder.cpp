/*
 * Wraps one zlib inflate stream: Start opens it, Inflate is called repeatedly with the caller's
 * pointers, and Finish or the destructor ends it once, guarded by started_.
 */
#include "skin/engine/png/LZ77Decoder.h"

#include "skin/engine/packed/ZLibInflate.h"

namespace tervane {

TLZ77Decoder::~TLZ77Decoder() {
  if (started_) inflateEnd(&stream_);
}

void TLZ77Decoder::Start() {
  if (ZInflateInit(stream_) < 0) throw EGraphicCompression();
  started_ = true;
  result_ = Z_OK;
}

void TLZ77Decoder::Inflate(const Byte*& input, Byte*& output, Integer outputLength, Integer inputLength) {
  stream_.next_in = const_cast<Byte*>(input);
  stream_.avail_in = uInt(inputLength);
  if (autoReset_) result_ = inflateReset(&stream_);
  if (result_ != Z_OK) return;
  stream_.next_out = output;
  stream_.avail_out = uInt(outputLength);
  result_ = inflate(&stream_, flushMode_);
  input = stream_.next_in;
  output = stream_.next_out;
}

void TLZ77Decoder::Finish() {
  if (!started_) return;
  // Cleared before inflateEnd so that a throw here does not make the destructor end the stream
  // again.
  started_ = false;
  if (inflateEnd(&stream_) < 0) throw EGraphicCompression();
}

}  // namespace tervane
