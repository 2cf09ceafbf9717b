#pragma once
// TDBMonitor: the process's client of a monitoring application. Tracing threads only queue
// messages; one sender thread connects, announces the process, sends, and drops what it cannot
// deliver, so a traced operation never waits for the network.
//
// The stream a monitoring application sees, per message: a probe frame when the connection
// already existed, or the startup frame after a new connection, then the message's frame.

#include <array>
#include <atomic>
#include <memory>

#include "data/access/monitor/DBMonitorMessages.h"
#include "data/access/monitor/SocketMessagePacker.h"
#include "platform/core/Types.h"
#include "platform/system/Threads.h"

namespace tervane {

class TDBMonitor;

// Sends what the client queued. It waits on the client's event without a limit and stops
// cooperatively: RequestStop wakes it, and it ends after the messages already queued. (Terminate
// is not the way to stop it: a thread terminated before it first runs never runs Execute, and
// the queued messages would be lost unsent.)
class TEventSendThread : public TThread {
  TERVANE_CLASS(TEventSendThread, TThread)

 public:
  explicit TEventSendThread(TDBMonitor& monitor) : monitor_(monitor) {}
  ~TEventSendThread() override;

  void RequestStop();

 protected:
  void Execute() override;
  void TerminatedSet() override;

 private:
  TDBMonitor& monitor_;
  std::atomic<bool> stopRequested_{false};
};

class TDBMonitor {
 public:
  // The ring holds one slot more than may wait, so a full ring and an empty one differ.
  static constexpr Integer QueueSlots = 1001;
  static constexpr Integer MaxQueued = QueueSlots - 1;

  // `ticks` may be empty: GetTickCount is used then.
  explicit TDBMonitor(TMonitorTickSource ticks = {});
  TDBMonitor(const TDBMonitor&) = delete;
  TDBMonitor& operator=(const TDBMonitor&) = delete;
  // Asks the sender thread to stop, wakes it and waits until it has sent or dropped what was
  // queued (in design mode: dropped); then closes the connection.
  ~TDBMonitor();

  // The settings reach the connection at its next (re)connect.
  WideString Caption() const;
  void SetCaption(const WideString& caption);
  AnsiString Host() const;
  void SetHost(const AnsiString& host);
  Integer Port() const;
  void SetPort(Integer port);
  Integer ReconnectInterval() const;
  void SetReconnectInterval(Integer milliseconds);
  Integer SendTimeout() const;
  void SetSendTimeout(Integer milliseconds);
  // Set while the monitor that uses the client is being designed: destroying the client then stops
  // the sender at once, dropping what still waits, instead of waiting until it was sent. (The
  // thread is never killed: it may hold the lock or be inside a socket call.)
  bool IsDesign() const;
  void SetIsDesign(bool value);

  // Queues the startup message ("<caption> monitoring is started").
  void SendStartup();
  // Queues "<caption> monitoring is finished"; it is sent only over an existing connection,
  // which it then closes.
  void SendFinish();
  // Numbers the event (the number is also stored into `event`) and queues its start message.
  void StartEvent(TMonitorEvent& event);
  // Queues the event's end message, under the event's id or, when that is 0, the last one
  // handed out.
  void EndEvent(const TMonitorEvent& event);
  // Queues a message; drops it when MaxQueued messages are waiting. Starts the sender thread with
  // the first message.
  void AddEvent(std::shared_ptr<const TMonitorMessage> message);

  // The messages waiting, the one being sent included.
  Integer QueueCount() const;
  Integer LastEventID() const { return static_cast<Integer>(lastEventID_.load()); }
  // Whether the sender drops what is still queued instead of sending it (set by a destruction in
  // design mode before it waits for the sender).
  bool DroppingQueued() const { return dropQueued_.load(); }

  // The startup message, built once from the caption at the time.
  std::shared_ptr<const TStartupMessage> GetStartupMessage();

 private:
  friend class TEventSendThread;

  LongWord Now() const;
  Integer ProcessID() const;
  // Sends (or drops) every queued message; runs on the sender thread only.
  void SendQueued();
  void SendOne(const TMonitorMessage& message);
  bool EnsureConnected();
  static Integer NextSlot(Integer slot) { return slot == MaxQueued ? 0 : slot + 1; }

  TMonitorTickSource ticks_;
  mutable TCriticalSection lock_;  // the settings, the startup message, the tail and the thread
  WideString caption_;
  AnsiString host_;
  Integer port_ = TSocketMessagePacker::DefaultPort;
  Integer reconnectInterval_ = TSocketMessagePacker::DefaultReconnectInterval;
  Integer sendTimeout_ = TSocketMessagePacker::DefaultSendTimeout;
  std::atomic<LongWord> lastEventID_{0};
  std::shared_ptr<const TStartupMessage> startupMessage_;

  // Slots [head, tail) wait. Only the sender thread moves head; tail moves under the lock.
  std::array<std::shared_ptr<const TMonitorMessage>, QueueSlots> queue_;
  std::atomic<Integer> head_{0};
  std::atomic<Integer> tail_{0};
  bool isDesign_ = false;
  std::atomic<bool> dropQueued_{false};  // the sender drops instead of sending
  TEvent newMessage_{false, false};  // auto reset

  std::unique_ptr<TSocketMessagePacker> packer_;  // the sender thread's; made at the first connect
  std::unique_ptr<TEventSendThread> thread_;
};

// The process-wide client, created on first use and freed when the program ends.
TDBMonitor& GetDBMonitor();

}  // namespace tervane
