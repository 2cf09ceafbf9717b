#include "skin/engine/packed/DecompressionStream.h"

#include <algorithm>

namespace tervane {

namespace {

constexpr const char* kInvalidOperation = "Invalid ZStream operation!";
constexpr Integer kDiscardBlockSize = 8192;

}  // namespace

// ---- TCustomZStream ----------------------------------------------------------------------------

TCustomZStream::TCustomZStream(TStream& source) : source_(source), sourcePosition_(source.Position()) {
  zstream_.next_in = input_.data();
  zstream_.avail_in = 0;
}

void TCustomZStream::NotifyProgress() {
  if (OnProgress) OnProgress(this);
}

// ---- TZDecompressionStream ---------------------------------------------------------------------

TZDecompressionStream::TZDecompressionStream(TStream& source)
    : TCustomZStream(source), startPosition_(sourcePosition_) {
  CheckInflateResult(ZInflateInit(zstream_));
}

TZDecompressionStream::~TZDecompressionStream() { inflateEnd(&zstream_); }

Integer TZDecompressionStream::Read(void* buffer, Integer count) {
  // Once the zlib stream has ended the source belongs to whoever reads on after it.
  if (count <= 0 || ended_) return 0;
  zstream_.next_out = static_cast<Bytef*>(buffer);
  zstream_.avail_out = static_cast<uInt>(count);
  // Another reader of the source may have moved it since this stream last did.
  if (source_.Position() != sourcePosition_) source_.SetPosition(sourcePosition_);

  Integer result = Z_OK;
  while (zstream_.avail_out > 0 && result != Z_STREAM_END) {
    if (zstream_.avail_in == 0) {
      const Integer got = source_.Read(input_.data(), kInputBufferSize);
      if (got <= 0) return count - static_cast<Integer>(zstream_.avail_out);
      zstream_.next_in = input_.data();
      zstream_.avail_in = static_cast<uInt>(got);
      sourcePosition_ = source_.Position();
      NotifyProgress();
    }
    const uInt roomBefore = zstream_.avail_out;
    result = CheckInflateResult(inflate(&zstream_, Z_NO_FLUSH));
    inflated_ += roomBefore - zstream_.avail_out;
    // Without the dictionary inflate would answer the same for ever.
    if (result == Z_NEED_DICT) throw EZDecompressionError(Z_NEED_DICT);
  }
  if (result == Z_STREAM_END) {
    ended_ = true;
    if (zstream_.avail_in > 0) GiveBackUnreadInput();
  }
  return count - static_cast<Integer>(zstream_.avail_out);
}

void TZDecompressionStream::GiveBackUnreadInput() {
  sourcePosition_ = source_.Seek(-static_cast<Int64>(zstream_.avail_in), soCurrent);
  zstream_.avail_in = 0;
}

Integer TZDecompressionStream::Write(const void*, Integer) { throw EZDecompressionError(kInvalidOperation, 0); }

Int64 TZDecompressionStream::Seek(Int64 offset, TSeekOrigin origin) {
  if (origin == soBeginning && offset == 0) {
    Reset();
    // A position from the beginning equal to the current one is a move of 0, allowed as from the
    // current position: setting a stream's position to where it already stands must not fail.
  } else if ((origin == soCurrent && offset >= 0) || (origin == soBeginning && offset >= inflated_)) {
    Discard(origin == soBeginning ? offset - inflated_ : offset);
  } else if (origin == soEnd && offset == 0) {
    Byte block[kDiscardBlockSize];
    while (Read(block, kDiscardBlockSize) > 0) {
    }
  } else {
    throw EZDecompressionError(kInvalidOperation, 0);
  }
  return inflated_;
}

void TZDecompressionStream::Reset() {
  CheckInflateResult(inflateReset(&zstream_));
  zstream_.next_in = input_.data();
  zstream_.avail_in = 0;
  // The zlib stream began where the source stood at creation, which need not be its start.
  source_.SetPosition(startPosition_);
  sourcePosition_ = startPosition_;
  inflated_ = 0;
  ended_ = false;
}

void TZDecompressionStream::Discard(Int64 count) {
  Byte block[kDiscardBlockSize];
  for (; count >= kDiscardBlockSize; count -= kDiscardBlockSize) ReadBuffer(block, kDiscardBlockSize);
  if (count > 0) ReadBuffer(block, count);
}

bool TZDecompressionStream::Finish() {
  Byte probe;
  if (Read(&probe, 1) != 0) return false;
  return ended_;
}

}  // namespace tervane
