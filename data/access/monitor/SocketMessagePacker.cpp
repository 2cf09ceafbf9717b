/*
 * Encodes monitor messages into a byte buffer and writes them to a TCP socket. SendMessage empties
 * the buffer, writes the type, lets the message write its fields through the Write methods and
 * then flushes. A frame too big for the buffer at its largest leaves in several pieces. The buffer
 * and its fill count are shared without a lock, so sends must not overlap.
 */
#include "data/access/monitor/SocketMessagePacker.h"

#include <algorithm>
#include <cstring>

#include "platform/system/Sockets.h"
#include "platform/text/CodePage.h"
#include "platform/text/Format.h"
#include "platform/values/Clock.h"

namespace tervane {

TSocketMessagePacker::TSocketMessagePacker(TMonitorTickSource ticks)
    : ticks_(std::move(ticks)), vio_("", 0), buffer_(InitialBufferSize) {}

TSocketMessagePacker::~TSocketMessagePacker() { vio_.Close(); }

LongWord TSocketMessagePacker::Now() const { return ticks_ ? ticks_() : GetTickCount(); }

bool TSocketMessagePacker::Connect() {
  // Unsigned difference: right across the counter's wrap.
  if (lastConnectFailed_ && TicksBetween(lastConnectFailedTick_, Now()) < static_cast<LongWord>(reconnectInterval_))
    return false;
  if (host_.empty()) host_ = "localhost";
  if (port_ == 0) port_ = DefaultPort;
  try {
    vio_.SetHost(host_);
    vio_.SetPort(port_);
    // No connect time-out: the attempt runs on the sender thread, under the system's own limit.
    vio_.SetConnectionTimeout(0);
    vio_.Connect();
    vio_.SetSendTimeout(sendTimeout_ / 1000);
    lastConnectFailed_ = false;
    return true;
  } catch (const SocketException&) {
    vio_.Close();
    lastConnectFailed_ = true;
    // The clock is read again after the attempt, so the interval runs from the failure and not
    // from the start of a slow connect.
    lastConnectFailedTick_ = Now();
    return false;
  }
}

void TSocketMessagePacker::Close() { vio_.Close(); }

bool TSocketMessagePacker::CheckConnection() {
  if (!vio_.GetConnected()) return false;
  // SendMessage swallows a socket failure but closes the transport, which is what the second
  // GetConnected detects.
  SendMessage(TConnectionProbeMessage());
  return vio_.GetConnected();
}

void TSocketMessagePacker::SendMessage(const TMonitorMessage& message) {
  used_ = 0;
  try {
    WriteInteger(message.MonitorMessageType());
    message.WriteTo(*this);
    Flush();
  } catch (const SocketException&) {
    used_ = 0;
    vio_.Close();
  }
}

// With 1000 of 1024 bytes used, a request for 100 doubles the buffer to 2048. Room is guaranteed
// only for counts up to MaxBufferSize.
void TSocketMessagePacker::EnsureSpace(Integer count) {
  const auto size = static_cast<Integer>(buffer_.size());
  if (FreeRoom() < count && size < MaxBufferSize)
    buffer_.resize(static_cast<std::size_t>(std::min(std::max(used_ + count, 2 * size), MaxBufferSize)));
  if (FreeRoom() < count) Flush();
}

void TSocketMessagePacker::Flush() {
  if (used_ == 0) return;
  Integer sent = vio_.Write(buffer_.data(), 0, used_);
  if (sent < used_) {
    // The error code is read first, before another call can replace it.
    Integer error = GetSocketLastError();
    throw SocketException(Format("Socket error %d", {error}), error);
  }
  used_ = 0;
}

void TSocketMessagePacker::WriteByte(Byte value) {
  EnsureSpace(1);
  buffer_[static_cast<std::size_t>(used_++)] = value;
}

void TSocketMessagePacker::WriteInteger(Integer value) {
  EnsureSpace(4);
  const auto bits = static_cast<LongWord>(value);
  // The top byte goes first: 1000 is sent as 00 00 03 E8.
  for (int shift = 24; shift >= 0; shift -= 8)
    buffer_[static_cast<std::size_t>(used_++)] = static_cast<Byte>(bits >> shift);
}

void TSocketMessagePacker::WriteString(const WideString& value) {
  const AnsiString bytes = WideToUtf8(value);
  WriteInteger(static_cast<Integer>(bytes.size()));
  std::size_t done = 0;
  // Long texts are cut to fit: 40000 bytes are copied as 32768 and then 7232.
  while (done < bytes.size()) {
    const auto remaining = static_cast<Integer>(std::min<std::size_t>(bytes.size() - done, MaxBufferSize));
    EnsureSpace(remaining);
    const auto piece = static_cast<std::size_t>(std::min(remaining, FreeRoom()));
    std::memcpy(buffer_.data() + used_, bytes.data() + done, piece);
    used_ += static_cast<Integer>(piece);
    done += piece;
  }
}

}  // namespace tervane
