#pragma once
// TLZ77Decoder: the PNG reader's inflater. The reader feeds it one image data chunk at a time and
// asks for one row at a time, so the zlib stream is inflated with a partial flush and the input and
// output pointers are handed back advanced.

#include <zlib.h>

#include "platform/core/Exceptions.h"
#include "platform/core/Types.h"

namespace tervane {

// The inflater could not start or end: "LZ77 decompression error.".
class EGraphicCompression : public Exception {
  TERVANE_EXCEPTION(EGraphicCompression, Exception)
 public:
  EGraphicCompression() : Exception("LZ77 decompression error.") {}
};

class TLZ77Decoder : public TObject {
  TERVANE_CLASS(TLZ77Decoder, TObject)

 public:
  TLZ77Decoder(Integer flushMode, bool autoReset) : flushMode_(flushMode), autoReset_(autoReset) {}
  TLZ77Decoder(const TLZ77Decoder&) = delete;
  TLZ77Decoder& operator=(const TLZ77Decoder&) = delete;
  // Ends an inflater that was started and not finished.
  ~TLZ77Decoder() override;

  void Start();
  // Inflates up to outputLength bytes from inputLength bytes; both pointers come back advanced.
  // Once zlib answered anything but 0 (the end of the stream, an error) nothing more is inflated.
  void Inflate(const Byte*& input, Byte*& output, Integer outputLength, Integer inputLength);
  void Finish();

  Integer InputLeft() const { return Integer(stream_.avail_in); }
  Integer OutputLeft() const { return Integer(stream_.avail_out); }
  Integer ZLibResult() const { return result_; }

 private:
  z_stream stream_{};
  Integer flushMode_;
  bool autoReset_;
  Integer result_ = Z_OK;
  bool started_ = false;
};

}  // namespace tervane
