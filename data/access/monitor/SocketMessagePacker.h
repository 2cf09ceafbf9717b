#pragma once
// TSocketMessagePacker: frames monitor messages into one buffer and sends them over its own TCP
// transport. It connects on request, at most once per reconnect interval after a failed attempt,
// and treats every socket failure as a lost connection: the transport is closed, the message is
// lost, and nothing is raised to the caller.

#include <functional>

#include "data/access/monitor/DBMonitorMessages.h"
#include "data/access/transport/TcpTransport.h"
#include "platform/core/Types.h"

namespace tervane {

// The millisecond tick counter the network client reads (GetTickCount unless a test supplies
// its own). Called on the sender thread and on the tracing threads.
using TMonitorTickSource = std::function<LongWord()>;

class TSocketMessagePacker : public TMessagePacker {
 public:
  static constexpr Integer InitialBufferSize = 1024;
  static constexpr Integer MaxBufferSize = 32768;
  static constexpr Integer DefaultReconnectInterval = 5000;  // milliseconds
  static constexpr Integer DefaultSendTimeout = 1000;        // milliseconds
  static constexpr Integer DefaultPort = 1000;

  // `ticks` may be empty: GetTickCount is used then.
  explicit TSocketMessagePacker(TMonitorTickSource ticks = {});
  TSocketMessagePacker(const TSocketMessagePacker&) = delete;
  TSocketMessagePacker& operator=(const TSocketMessagePacker&) = delete;
  ~TSocketMessagePacker() override;

  const AnsiString& Host() const { return host_; }
  void SetHost(const AnsiString& host) { host_ = host; }
  Integer Port() const { return port_; }
  void SetPort(Integer port) { port_ = port; }
  Integer ReconnectInterval() const { return reconnectInterval_; }
  void SetReconnectInterval(Integer milliseconds) { reconnectInterval_ = milliseconds; }
  Integer SendTimeout() const { return sendTimeout_; }
  void SetSendTimeout(Integer milliseconds) { sendTimeout_ = milliseconds; }

  // Connects unless the last attempt failed less than the reconnect interval ago. An empty host
  // becomes "localhost" and port 0 becomes 1000, and both stay so. A socket failure closes the
  // transport and answers false; other errors pass.
  bool Connect();
  void Close();
  // The transport is open (as far as this side knows).
  bool Connected() const { return vio_.GetConnected(); }
  // False without an open socket; otherwise sends a probe frame and answers whether the socket
  // survived it.
  bool CheckConnection();
  // Frames and sends the message. A socket failure closes the transport and loses the message;
  // other errors pass.
  void SendMessage(const TMonitorMessage& message);

  void WriteByte(Byte value) override;
  void WriteInteger(Integer value) override;
  void WriteString(const WideString& value) override;

  // The buffer's size now (it grows up to MaxBufferSize).
  Integer BufferSize() const { return static_cast<Integer>(buffer_.size()); }

 private:
  LongWord Now() const;
  // Makes room for `count` bytes: grows the buffer up to MaxBufferSize, then sends what it holds.
  void EnsureSpace(Integer count);
  // Sends the buffered bytes; SocketException "Socket error %d" when not all went out.
  void Flush();
  Integer FreeRoom() const { return static_cast<Integer>(buffer_.size()) - used_; }

  TMonitorTickSource ticks_;
  AnsiString host_;
  Integer port_ = 0;
  Integer reconnectInterval_ = DefaultReconnectInterval;
  Integer sendTimeout_ = DefaultSendTimeout;
  TCRVioTcp vio_;
  bool lastConnectFailed_ = false;
  LongWord lastConnectFailedTick_ = 0;
  std::vector<Byte> buffer_;
  Integer used_ = 0;
};

}  // namespace tervane
