#pragma once
// TPgSQLNet: the byte layer under the PostgreSQL protocol. It owns the connection's transport,
// gathers what is written until Flush and reads through a 64 KB receive buffer, with the wire's
// primitive types: big-endian integers and IEEE numbers, zero-terminated, counted and fixed-width
// strings, and length-prefixed messages.
//
// Everything read comes from the server and is checked: a read limit (the rest of the message
// being read) bounds every read, so a length that lies is an EPgError FATAL instead of a read
// into the following messages, and no read allocates more than the bytes that have arrived.

#include <bit>
#include <memory>
#include <string_view>
#include <vector>

#include "data/access/transport/ByteTransport.h"
#include "data/memory/utilities/MemoryStream.h"
#include "platform/core/ClassInfo.h"
#include "platform/core/Types.h"

namespace tervane {

class TPgSQLNet : public TObject {
  TERVANE_CLASS(TPgSQLNet, TObject)

 public:
  static constexpr Integer ReadBufferSize = 65536;
  static constexpr Integer WriteBufferCapacity = 8192;
  // Longest zero-terminated string read outside a framed message.
  static constexpr Integer MaxUnframedString = 65536;

  TPgSQLNet();
  TPgSQLNet(const TPgSQLNet&) = delete;
  TPgSQLNet& operator=(const TPgSQLNet&) = delete;
  // Closes and frees the transport.
  ~TPgSQLNet() override;

  // Closes and frees the current transport, then holds `vio` (which may be null).
  void SetVio(std::unique_ptr<TCRVio> vio);
  TCRVio* GetVio() const { return vio_.get(); }

  // Sends the write buffer with one transport write and empties it; false, sending nothing, when
  // it is empty. A short write raises EPgError FATAL with the transport's text and keeps the bytes;
  // one that ran out of time (the transport's send time-out, or the deadline) raises "Connection
  // timed out", as a receive does.
  bool Flush();
  void ClearWriteBuffer();
  Integer GetWriteBufferSize() const { return writeBuffer_.Length(); }
  Integer GetWritePosition() const { return writeBuffer_.Position(); }
  // What has been received and not consumed yet (0 or less: the next read receives).
  Integer GetReadAvailable() const { return readCount_ - readPosition_; }
  // Bytes consumed from the stream so far (bytes put back count as not consumed): the difference
  // between two readings is the size of what was read between them.
  Int64 GetReadTotal() const { return receivedTotal_ - GetReadAvailable(); }

  // Writing: appends at the write position.
  void WriteByte(Byte value) { writeBuffer_.WriteByte(value); }
  void WriteChar(char value) { WriteByte(static_cast<Byte>(value)); }
  void WriteWord(Word value) { WriteBigEndian(value, 2); }
  void WriteInt16(SmallInt value) { WriteWord(static_cast<Word>(value)); }
  void WriteInt32(Integer value) { WriteBigEndian(static_cast<LongWord>(value), 4); }
  void WriteSingle(float value) { WriteBigEndian(std::bit_cast<LongWord>(value), 4); }
  void WriteInt64(Int64 value) { WriteBigEndian(static_cast<UInt64>(value), 8); }
  void WriteDouble(double value) { WriteBigEndian(std::bit_cast<UInt64>(value), 8); }
  void WriteBytes(const void* buffer, Integer offset, Integer count) {
    if (count > 0) writeBuffer_.Write(buffer, offset, count);
  }
  // Room for `count` bytes at the write position, which the caller fills (a value's length and
  // bytes written with one check for room).
  Byte* WriteRoom(Integer count) { return writeBuffer_.WriteRoom(count); }
  // Gives back the unfilled end of the last room taken (MemoryStream::TakeBack).
  void TakeBack(Integer count) { writeBuffer_.TakeBack(count); }
  // The bytes, then a zero byte.
  void WriteString(std::string_view value);
  // Exactly `width` bytes: the value cut to width - 1, a zero byte, zero bytes up to width.
  void WriteFixedString(std::string_view value, Integer width);
  // Overwrites 4 bytes at an earlier position; the write position is kept, also on failure.
  void WriteInt32At(Integer value, Integer position);
  // What was written from `position` (at or before the write position) on, and cutting it off: a
  // bulk load writes a row's values as they come and takes them back when the row must be
  // written another way.
  std::string_view WrittenSince(Integer position);
  void CutWriteAt(Integer position);

  // Length framing: BeginMessage writes a placeholder int32 and remembers where; EndMessage patches
  // it with the bytes written since, counting the 4 length bytes when includeSelf is true (a
  // message) and not when false (one parameter value or COPY field). Pairs nest.
  void BeginMessage();
  void EndMessage(bool includeSelf);

  // Reading: every read consumes from the receive buffer, receiving when it is drained.
  Byte ReadByte();
  char ReadChar() { return static_cast<char>(ReadByte()); }
  Word ReadWord();
  SmallInt ReadInt16() { return static_cast<SmallInt>(ReadWord()); }
  Integer ReadInt32();
  Int64 ReadInt64();
  double ReadDouble();
  float ReadSingle();
  // Exactly `count` bytes into buffer + offset (nothing for 0 or less).
  void ReadBytes(void* buffer, Integer offset, Integer count);
  // Consumes `count` bytes without keeping them.
  void SkipBytes(Integer count);
  // Puts bytes read before back in front of what is still unread (between messages only).
  void Unread(const std::vector<Byte>& bytes);
  // Looks, without reading, through the messages already received: from the length of the message
  // whose type byte was read last, for the next message of one of `types`. Answers its type, or 0
  // when what has been received ends first.
  char FindReceivedMessage(std::string_view types) const;
  // A zero-terminated string; the terminator is consumed and not kept.
  AnsiString ReadString();
  // A counted string: consumes exactly maxLen bytes (none for 0 or less) and keeps those before the
  // first zero byte, if any. A negative maxLen reads a zero-terminated string.
  AnsiString ReadString(Integer maxLen);
  // As ReadString(maxLen), into `buffer`, which has room for maxLen bytes and, with addTerminator,
  // one more for a zero byte. Answers the bytes kept.
  Integer ReadStringToBuffer(void* buffer, Integer maxLen, bool addTerminator);
  // As ReadString(maxLen), decoded from UTF-8.
  WideString ReadWideString(Integer maxLen);
  // As ReadWideString, into a buffer of UTF-16 characters (room for the characters and, with
  // addTerminator, a zero character). Answers the byte count (2 per character).
  Integer ReadWideStringToBuffer(void* buffer, Integer maxLen, bool addTerminator);

  // The read limit: while set, reads may consume at most this many more bytes; one that would
  // cross it raises EPgError FATAL. The protocol sets it to a message's body length.
  void SetReadLimit(Integer count);
  void ClearReadLimit() { limit_ = NoLimit; }
  bool HasReadLimit() const { return limit_ != NoLimit; }
  // The bytes the limit still allows (only meaningful while one is set).
  Integer ReadLimitRemaining() const { return limit_; }

  // A deadline for a whole exchange (a GetTickCount64 reading; 0 for none): while set, each
  // receive and each Flush waits no longer than what is left (the transport's receive or send
  // time-out is set to it), and one that would start after it raises EPgError FATAL "Connection
  // timed out", however the server spreads or takes its bytes. A receive that times out raises
  // that text with or without a deadline. Whoever clears it gives the transport its time-out back.
  void SetReadDeadline(UInt64 deadline) { readDeadline_ = deadline; }
  UInt64 ReadDeadline() const { return readDeadline_; }
  // Milliseconds left before the deadline (0 once it has passed); -1 without one.
  Integer ReadDeadlineRemainingMs() const;

 private:
  static constexpr Integer NoLimit = -1;

  // Makes at least one unread byte available, receiving once when the buffer is drained.
  void CheckReadBuffer();
  void FillReadBuffer();
  // Charges `count` bytes against the read limit.
  void Consume(Integer count);
  // The next `count` bytes when they are all in the buffer (and charged), else null.
  const Byte* Contiguous(Integer count);
  void ReadInto(Byte* target, Integer count);
  UInt64 ReadBigEndian(Integer size);
  // Inline, and into a room rather than through a copy, as every value of a bulk load passes here.
  void WriteBigEndian(UInt64 value, Integer size) {
    Byte* const at = writeBuffer_.WriteRoom(size);
    for (Integer i = size - 1; i >= 0; --i) {
      at[i] = static_cast<Byte>(value);
      value >>= 8;
    }
  }
  [[noreturn]] void RaiseLimitCrossed();

  std::unique_ptr<TCRVio> vio_;
  UInt64 readDeadline_ = 0;
  std::vector<Byte> readBuffer_;
  Integer readCount_ = 0;
  Integer readPosition_ = 0;
  Int64 receivedTotal_ = 0;  // bytes received, and bytes put back
  MemoryStream writeBuffer_;
  std::vector<Integer> messageStarts_;
  Integer limit_ = NoLimit;
};

}  // namespace tervane
