#pragma once
// A monitoring application for the SQL monitor's tests: a listener on 127.0.0.1 that accepts
// connections one after another and keeps the bytes each one brings, and a reader that parses
// those bytes back into messages as a receiving side would. The program itself has no reader.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "data/access/monitor/DBMonitorMessages.h"
#include "platform/system/Sockets.h"

namespace tervane::testing {

// Reads fields in the order a packer wrote them. EReadError when the bytes end too soon.
class TFrameReader : public TMessageUnpacker {
 public:
  explicit TFrameReader(const std::string& bytes) : bytes_(bytes) {}

  bool AtEnd() const { return position_ == bytes_.size(); }
  Byte ReadByte() override;
  Integer ReadInteger() override;
  WideString ReadString() override;
  // One frame: its type, then the fields of that type. EReadError for an unknown type.
  std::unique_ptr<TMonitorMessage> ReadFrame();

 private:
  void Need(std::size_t count) const;

  const std::string& bytes_;
  std::size_t position_ = 0;
};

// Every frame in `bytes`; EReadError when they end inside a frame.
std::vector<std::unique_ptr<TMonitorMessage>> ReadFrames(const std::string& bytes);

// A frame as one line for comparisons: the type, then for event messages the kind and the
// description ("1 10 one", "2 0 DataAccess monitoring is started", "6").
std::string FrameLine(const TMonitorMessage& message);
std::vector<std::string> FrameLines(const std::string& bytes);

class TMonitorListener {
 public:
  struct TConnection {
    std::string Bytes;
    bool Closed = false;  // the client closed its end
  };
  using TConnections = std::vector<TConnection>;

  // Port 0: any free one.
  explicit TMonitorListener(Word port = 0);
  TMonitorListener(const TMonitorListener&) = delete;
  TMonitorListener& operator=(const TMonitorListener&) = delete;
  ~TMonitorListener();

  Word Port() const { return port_; }
  TConnections Connections() const;
  // Waits until `done` holds for the connections so far, at most `timeoutMs`; answers whether it
  // held.
  bool WaitFor(const std::function<bool(const TConnections&)>& done, int timeoutMs = 60000) const;
  // Waits until connection `index` carries complete frames whose lines are at least `count`.
  bool WaitForFrames(std::size_t index, std::size_t count, int timeoutMs = 60000) const;
  // The frame lines of connection `index` (empty when it does not exist).
  std::vector<std::string> Lines(std::size_t index) const;

 private:
  void Run();

  TSocketHandle listener_;
  Word port_ = 0;
  mutable std::mutex mutex_;
  TConnections connections_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// A port on 127.0.0.1 where nothing listens (it was free a moment ago).
Word ClosedPort();

}  // namespace tervane::testing
