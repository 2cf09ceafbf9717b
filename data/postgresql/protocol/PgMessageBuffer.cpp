#include "data/postgresql/protocol/PgMessageBuffer.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "data/memory/utilities/Encoding.h"
#include "data/postgresql/protocol/PgErrors.h"
#include "platform/core/Exceptions.h"
#include "platform/values/Clock.h"

namespace tervane {

namespace {

constexpr const char* kModule = "PgMessageBuffer";

[[noreturn]] void RaiseTransportError(const TCRVio* vio) {
  throw EPgError(PgErrorSeverity::Fatal, vio ? vio->LastError() : AnsiString("Not connected"));
}

constexpr const char* kTimedOut = "Connection timed out";

// A receive that gets nothing without an error text: the server has closed its end.
[[noreturn]] void RaiseReceiveError(const TCRVio* vio) {
  if (vio && vio->LastError().empty()) throw EPgError(PgErrorSeverity::Fatal, "The server closed the connection");
  RaiseTransportError(vio);
}

}  // namespace

TPgSQLNet::TPgSQLNet() : readBuffer_(ReadBufferSize), writeBuffer_(WriteBufferCapacity) {}

TPgSQLNet::~TPgSQLNet() {
  try {
    SetVio(nullptr);
  } catch (...) {
    // A transport that fails to close is gone all the same.
  }
}

void TPgSQLNet::SetVio(std::unique_ptr<TCRVio> vio) {
  if (vio_) vio_->Close();
  vio_ = std::move(vio);
  // Bytes received from the old transport belong to its connection.
  readCount_ = 0;
  readPosition_ = 0;
  limit_ = NoLimit;
}

bool TPgSQLNet::Flush() {
  Integer length = writeBuffer_.Length();
  if (length == 0) return false;
  if (!vio_) RaiseTransportError(nullptr);
  if (readDeadline_ != 0) {
    const Integer left = ReadDeadlineRemainingMs();
    if (left <= 0) throw EPgError(PgErrorSeverity::Fatal, kTimedOut);
    vio_->SetSendTimeoutMs(left);
  }
  Integer sent = vio_->Write(writeBuffer_.GetBuffer().Data(), 0, length);
  if (sent < length) {
    // A server that does not take what is sent fails the request within its time as one that
    // does not answer does, in the same words.
    if (vio_->TimedOut() || (readDeadline_ != 0 && ReadDeadlineRemainingMs() == 0))
      throw EPgError(PgErrorSeverity::Fatal, kTimedOut);
    RaiseTransportError(vio_.get());
  }
  ClearWriteBuffer();
  return true;
}

void TPgSQLNet::ClearWriteBuffer() {
  writeBuffer_.SetLength(0);
  writeBuffer_.SetPosition(0);
  messageStarts_.clear();
}

// Writing


void TPgSQLNet::WriteString(std::string_view value) {
  if (!value.empty()) writeBuffer_.Write(value.data(), 0, static_cast<Integer>(value.size()));
  WriteByte(0);
}

void TPgSQLNet::WriteFixedString(std::string_view value, Integer width) {
  if (width <= 0) return;
  Integer kept = std::min(static_cast<Integer>(value.size()), width - 1);
  if (kept > 0) writeBuffer_.Write(value.data(), 0, kept);
  for (Integer i = kept; i < width; ++i) WriteByte(0);
}

void TPgSQLNet::WriteInt32At(Integer value, Integer position) {
  // Within what is written (a length placeholder): patched in place.
  if (position >= 0 && position <= writeBuffer_.Length() - 4) {
    Byte* at = writeBuffer_.GetBuffer().Data() + position;
    const auto bits = static_cast<LongWord>(value);
    at[0] = static_cast<Byte>(bits >> 24);
    at[1] = static_cast<Byte>(bits >> 16);
    at[2] = static_cast<Byte>(bits >> 8);
    at[3] = static_cast<Byte>(bits);
    return;
  }
  Integer saved = writeBuffer_.Position();
  try {
    writeBuffer_.SetPosition(position);
    WriteInt32(value);
  } catch (...) {
    writeBuffer_.SetPosition(saved);
    throw;
  }
  writeBuffer_.SetPosition(saved);
}

std::string_view TPgSQLNet::WrittenSince(Integer position) {
  Assert(position >= 0 && position <= writeBuffer_.Position(), kModule, __LINE__);
  const auto* bytes = reinterpret_cast<const char*>(writeBuffer_.GetBuffer().Data());
  return {bytes + position, static_cast<std::size_t>(writeBuffer_.Position() - position)};
}

void TPgSQLNet::CutWriteAt(Integer position) {
  Assert(position >= 0 && position <= writeBuffer_.Position(), kModule, __LINE__);
  writeBuffer_.SetLength(position);
  writeBuffer_.SetPosition(position);
}

void TPgSQLNet::BeginMessage() {
  messageStarts_.push_back(writeBuffer_.Position());
  WriteInt32(0);
}

void TPgSQLNet::EndMessage(bool includeSelf) {
  if (messageStarts_.empty()) throw EAssertionFailed("EndMessage without BeginMessage", kModule, __LINE__);
  Integer start = messageStarts_.back();
  messageStarts_.pop_back();
  Integer length = writeBuffer_.Position() - start;
  WriteInt32At(includeSelf ? length : length - 4, start);
}

// Reading

void TPgSQLNet::SetReadLimit(Integer count) {
  if (count < 0) throw EPgError(PgErrorSeverity::Fatal, "Invalid server message length");
  limit_ = count;
}

void TPgSQLNet::RaiseLimitCrossed() {
  // The message said it was shorter than what it holds: the stream can no longer be trusted.
  limit_ = NoLimit;
  throw EPgError(PgErrorSeverity::Fatal, "Server message is shorter than its content");
}

void TPgSQLNet::Consume(Integer count) {
  if (limit_ == NoLimit) return;
  if (count > limit_) RaiseLimitCrossed();
  limit_ -= count;
}

void TPgSQLNet::Unread(const std::vector<Byte>& bytes) {
  if (bytes.empty()) return;
  const auto unread = static_cast<std::size_t>(std::max(GetReadAvailable(), 0));
  std::vector<Byte> merged;
  merged.reserve(std::max(bytes.size() + unread, static_cast<std::size_t>(ReadBufferSize)));
  merged.assign(bytes.begin(), bytes.end());
  merged.insert(merged.end(), readBuffer_.begin() + readPosition_, readBuffer_.begin() + readPosition_ + unread);
  readCount_ = static_cast<Integer>(merged.size());
  readPosition_ = 0;
  receivedTotal_ += static_cast<Int64>(bytes.size());
  // The receive buffer is never smaller than one receive.
  if (merged.size() < static_cast<std::size_t>(ReadBufferSize)) merged.resize(ReadBufferSize);
  readBuffer_.swap(merged);
}

char TPgSQLNet::FindReceivedMessage(std::string_view types) const {
  Int64 position = readPosition_;
  for (;;) {
    if (position + 4 > readCount_) return 0;
    Int64 length = 0;
    for (Int64 i = 0; i < 4; ++i) length = (length << 8) | readBuffer_[static_cast<std::size_t>(position + i)];
    // A broken length is for the reader to refuse.
    if (length < 4) return 0;
    position += length;
    if (position >= readCount_) return 0;
    const char type = static_cast<char>(readBuffer_[static_cast<std::size_t>(position)]);
    if (types.find(type) != std::string_view::npos) return type;
    ++position;
  }
}

void TPgSQLNet::FillReadBuffer() {
  readPosition_ = 0;
  readCount_ = 0;
  // An answer put back made the buffer larger: drained, it goes back to its size.
  if (readBuffer_.size() > static_cast<std::size_t>(ReadBufferSize)) {
    readBuffer_.resize(ReadBufferSize);
    readBuffer_.shrink_to_fit();
  }
  if (!vio_) RaiseTransportError(nullptr);
  if (readDeadline_ != 0) {
    const Integer left = ReadDeadlineRemainingMs();
    if (left <= 0) throw EPgError(PgErrorSeverity::Fatal, kTimedOut);
    vio_->SetReceiveTimeoutMs(left);
  }
  Integer received = vio_->ReadNoWait(readBuffer_.data(), 0, ReadBufferSize);
  if (received <= 0) {
    // The receive waited out its time-out, or what was left of the deadline: one text for one
    // event, whatever the transport (TCP or TLS) said.
    if (vio_->TimedOut() || (readDeadline_ != 0 && ReadDeadlineRemainingMs() == 0))
      throw EPgError(PgErrorSeverity::Fatal, kTimedOut);
    RaiseReceiveError(vio_.get());
  }
  readCount_ = std::min(received, ReadBufferSize);
  receivedTotal_ += readCount_;
}

Integer TPgSQLNet::ReadDeadlineRemainingMs() const {
  if (readDeadline_ == 0) return -1;
  const UInt64 now = GetTickCount64();
  if (now >= readDeadline_) return 0;
  return static_cast<Integer>(std::min<UInt64>(readDeadline_ - now, 0x7FFFFFFF));
}

void TPgSQLNet::CheckReadBuffer() {
  if (readPosition_ >= readCount_) FillReadBuffer();
}

const Byte* TPgSQLNet::Contiguous(Integer count) {
  if (readCount_ - readPosition_ < count) return nullptr;
  Consume(count);
  const Byte* bytes = readBuffer_.data() + readPosition_;
  readPosition_ += count;
  return bytes;
}

void TPgSQLNet::ReadInto(Byte* target, Integer count) {
  if (count <= 0) return;
  Consume(count);
  while (count > 0) {
    CheckReadBuffer();
    Integer n = std::min(count, readCount_ - readPosition_);
    if (target) {
      std::memcpy(target, readBuffer_.data() + readPosition_, static_cast<std::size_t>(n));
      target += n;
    }
    readPosition_ += n;
    count -= n;
  }
}

UInt64 TPgSQLNet::ReadBigEndian(Integer size) {
  Byte scratch[8];
  const Byte* bytes = Contiguous(size);
  if (!bytes) {
    ReadInto(scratch, size);
    bytes = scratch;
  }
  UInt64 value = 0;
  for (Integer i = 0; i < size; ++i) value = (value << 8) | bytes[i];
  return value;
}

Byte TPgSQLNet::ReadByte() {
  // Charged before receiving: a message that has no byte left fails at once instead of waiting
  // for one the server may never send.
  Consume(1);
  CheckReadBuffer();
  return readBuffer_[static_cast<std::size_t>(readPosition_++)];
}

Word TPgSQLNet::ReadWord() { return static_cast<Word>(ReadBigEndian(2)); }
Integer TPgSQLNet::ReadInt32() { return static_cast<Integer>(static_cast<LongWord>(ReadBigEndian(4))); }
Int64 TPgSQLNet::ReadInt64() { return static_cast<Int64>(ReadBigEndian(8)); }
double TPgSQLNet::ReadDouble() { return std::bit_cast<double>(ReadBigEndian(8)); }
float TPgSQLNet::ReadSingle() { return std::bit_cast<float>(static_cast<LongWord>(ReadBigEndian(4))); }

void TPgSQLNet::ReadBytes(void* buffer, Integer offset, Integer count) {
  if (count <= 0) return;
  ReadInto(static_cast<Byte*>(buffer) + offset, count);
}

void TPgSQLNet::SkipBytes(Integer count) { ReadInto(nullptr, count); }

AnsiString TPgSQLNet::ReadString() {
  // Bounded by the message when one is being read, else by MaxUnframedString.
  AnsiString result;
  for (;;) {
    // The terminator needs a byte of the message, checked before receiving.
    if (limit_ != NoLimit && limit_ <= 0) RaiseLimitCrossed();
    CheckReadBuffer();
    const Byte* start = readBuffer_.data() + readPosition_;
    Integer available = readCount_ - readPosition_;
    const void* zero = std::memchr(start, 0, static_cast<std::size_t>(available));
    Integer taken = zero ? static_cast<Integer>(static_cast<const Byte*>(zero) - start) : available;
    Integer charged = zero ? taken + 1 : taken;
    if (limit_ != NoLimit && charged > limit_) RaiseLimitCrossed();
    if (limit_ == NoLimit && static_cast<Integer>(result.size()) + taken > MaxUnframedString)
      throw EPgError(PgErrorSeverity::Fatal, "Server string is too long");
    Consume(charged);
    result.append(reinterpret_cast<const char*>(start), static_cast<std::size_t>(taken));
    readPosition_ += charged;
    if (zero) return result;
  }
}

AnsiString TPgSQLNet::ReadString(Integer maxLen) {
  if (maxLen < 0) return ReadString();
  AnsiString result;
  if (maxLen == 0) return result;
  if (const Byte* bytes = Contiguous(maxLen)) {
    result.assign(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(maxLen));
  } else {
    Consume(maxLen);
    // Grows with what arrives: a length that lies costs no more memory than the bytes received.
    Integer left = maxLen;
    while (left > 0) {
      CheckReadBuffer();
      Integer n = std::min(left, readCount_ - readPosition_);
      result.append(reinterpret_cast<const char*>(readBuffer_.data() + readPosition_), static_cast<std::size_t>(n));
      readPosition_ += n;
      left -= n;
    }
  }
  // A zero byte ends the text; the bytes after it are consumed all the same, so the stream stays
  // on the next value.
  std::size_t zero = result.find('\0');
  if (zero != AnsiString::npos) result.resize(zero);
  return result;
}

Integer TPgSQLNet::ReadStringToBuffer(void* buffer, Integer maxLen, bool addTerminator) {
  Integer kept = 0;
  if (maxLen > 0) {
    auto* bytes = static_cast<Byte*>(buffer);
    ReadInto(bytes, maxLen);
    const void* zero = std::memchr(bytes, 0, static_cast<std::size_t>(maxLen));
    kept = zero ? static_cast<Integer>(static_cast<const Byte*>(zero) - bytes) : maxLen;
  }
  if (addTerminator) static_cast<Byte*>(buffer)[kept] = 0;
  return kept;
}

WideString TPgSQLNet::ReadWideString(Integer maxLen) {
  AnsiString bytes = ReadString(maxLen);
  if (bytes.empty()) return {};
  return Encoding::UTF8().GetWideString(TBytes::FromString(bytes));
}

Integer TPgSQLNet::ReadWideStringToBuffer(void* buffer, Integer maxLen, bool addTerminator) {
  // A UTF-8 text never has more UTF-16 characters than bytes, so a buffer sized for maxLen
  // characters always holds it.
  WideString text = ReadWideString(maxLen);
  std::size_t bytes = text.size() * sizeof(char16_t);
  if (bytes) std::memcpy(buffer, text.data(), bytes);
  if (addTerminator) std::memset(static_cast<Byte*>(buffer) + bytes, 0, sizeof(char16_t));
  return static_cast<Integer>(bytes);
}

}  // namespace tervane
