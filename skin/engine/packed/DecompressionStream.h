#pragma once
// A read-only stream that inflates one zlib stream (RFC 1950) read from another stream, the
// source. Packed skins lay their entries one after another without stored lengths, so when the
// zlib stream ends the unread input is handed back to the source: it then stands on the first
// byte after the zlib stream's trailer, where the next entry begins.

#include <array>
#include <zlib.h>

#include "platform/classes/Streams.h"
#include "platform/core/Delegate.h"
#include "skin/engine/packed/ZLibInflate.h"

namespace tervane {

class TCustomZStream : public TStream {
  TERVANE_CLASS(TCustomZStream, TStream)

 public:
  static constexpr Integer kInputBufferSize = 65536;

  // Called with the stream each time a block of input has been taken from the source.
  TNotifyEvent OnProgress;

 protected:
  // `source` is borrowed and must outlive this stream.
  explicit TCustomZStream(TStream& source);

  virtual void NotifyProgress();

  TStream& source_;
  // Where this stream last left the source.
  Int64 sourcePosition_;
  z_stream zstream_{};
  std::array<Byte, kInputBufferSize> input_{};
};

class TZDecompressionStream : public TCustomZStream {
  TERVANE_CLASS(TZDecompressionStream, TCustomZStream)

 public:
  // Starts inflating at the source's current position, which a reset returns to.
  explicit TZDecompressionStream(TStream& source);
  ~TZDecompressionStream() override;

  // Up to `count` inflated bytes; fewer when the zlib stream ends or the source runs out (a source
  // that ends inside the zlib stream is not an error here). Damaged data raises
  // EZDecompressionError with the inflate message; so does a stream that asks for a preset
  // dictionary, which this reader does not support. Once the zlib stream has ended, reads answer 0
  // and leave the source alone.
  Integer Read(void* buffer, Integer count) override;
  // Always raises EZDecompressionError "Invalid ZStream operation!".
  Integer Write(const void* buffer, Integer count) override;
  // Forward only, answering the number of bytes inflated: 0 from the beginning starts again at the
  // source position recorded at creation; a position from the beginning at or after the current
  // one, or a move of 0 or more from the current position, inflates and discards up to it (short
  // data raises EReadError); 0 from the end inflates and discards the rest. Anything else raises
  // EZDecompressionError "Invalid ZStream operation!".
  Int64 Seek(Int64 offset, TSeekOrigin origin) override;

  // Reads on to the end of the zlib stream, so the source stands right after its trailer. True
  // when the zlib stream ended there without a further byte; false when more output followed or
  // the source ended first.
  bool Finish();

 private:
  void Reset();
  void Discard(Int64 count);
  void GiveBackUnreadInput();

  const Int64 startPosition_;
  Int64 inflated_ = 0;
  bool ended_ = false;
};

}  // namespace tervane
