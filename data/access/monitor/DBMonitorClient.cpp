/*
 * Passes trace messages from the threads that produce them to one sender thread through a ring
 * buffer. SendStartup, SendFinish, StartEvent and EndEvent build a message and give it to
 * AddEvent, which stores it, signals newMessage_ and creates the thread if there is none yet. The
 * thread loops in Execute, where SendQueued empties the ring and SendOne connects when needed and
 * sends. One lock guards the settings and the writing end of the ring; it is not held during
 * network calls, so a slow connection does not block the producers.
 */
#include "data/access/monitor/DBMonitorClient.h"

#include "platform/system/Process.h"
#include "platform/values/Clock.h"

namespace tervane {

TEventSendThread::~TEventSendThread() {
  if (Started() && !Finished()) {
    RequestStop();
    WaitFor();
  }
}

void TEventSendThread::RequestStop() {
  // The flag must be set before the event. In the other order the thread could wake, finish its
  // batch, still read false and go back to a wait that nothing ends.
  stopRequested_ = true;
  monitor_.newMessage_.SetEvent();
}

void TEventSendThread::Execute() {
  // The request to stop is looked at only after a batch: what was queued before it still goes
  // out (or is dropped), even when the request came before the thread first ran. RequestStop
  // sets the event, so the wait cannot outlast it.
  do {
    monitor_.newMessage_.WaitFor();
    monitor_.SendQueued();
  } while (!stopRequested_ && !Terminated());
}

// Wakes an idle thread so that the loop gets to its Terminated check.
void TEventSendThread::TerminatedSet() { monitor_.newMessage_.SetEvent(); }

TDBMonitor::TDBMonitor(TMonitorTickSource ticks) : ticks_(std::move(ticks)) {}

TDBMonitor::~TDBMonitor() {
  std::unique_ptr<TEventSendThread> thread;
  {
    // The thread is taken out under the lock but waited for outside it: the sender takes the same
    // lock in EnsureConnected and GetStartupMessage, so waiting with the lock held could deadlock.
    TCriticalSectionGuard guard(lock_);
    thread = std::move(thread_);
  }
  if (thread) {
    // Has to precede the stop request, because SendQueued tests the flag before each message of
    // the last batch.
    if (IsDesign()) dropQueued_ = true;
    thread->RequestStop();
    thread->WaitFor();
  }
  // The sender uses packer_ without a lock, so it is touched here only after WaitFor has returned.
  // It is null when no connection was ever attempted.
  if (packer_) packer_->Close();
}

LongWord TDBMonitor::Now() const { return ticks_ ? ticks_() : GetTickCount(); }

Integer TDBMonitor::ProcessID() const { return static_cast<Integer>(GetCurrentProcessId()); }

bool TDBMonitor::IsDesign() const {
  TCriticalSectionGuard guard(lock_);
  return isDesign_;
}
void TDBMonitor::SetIsDesign(bool value) {
  TCriticalSectionGuard guard(lock_);
  isDesign_ = value;
}

WideString TDBMonitor::Caption() const {
  TCriticalSectionGuard guard(lock_);
  return caption_;
}
void TDBMonitor::SetCaption(const WideString& caption) {
  TCriticalSectionGuard guard(lock_);
  caption_ = caption;
}
AnsiString TDBMonitor::Host() const {
  TCriticalSectionGuard guard(lock_);
  return host_;
}
void TDBMonitor::SetHost(const AnsiString& host) {
  TCriticalSectionGuard guard(lock_);
  host_ = host;
}
Integer TDBMonitor::Port() const {
  TCriticalSectionGuard guard(lock_);
  return port_;
}
void TDBMonitor::SetPort(Integer port) {
  TCriticalSectionGuard guard(lock_);
  port_ = port;
}
Integer TDBMonitor::ReconnectInterval() const {
  TCriticalSectionGuard guard(lock_);
  return reconnectInterval_;
}
void TDBMonitor::SetReconnectInterval(Integer milliseconds) {
  TCriticalSectionGuard guard(lock_);
  reconnectInterval_ = milliseconds;
}
Integer TDBMonitor::SendTimeout() const {
  TCriticalSectionGuard guard(lock_);
  return sendTimeout_;
}
void TDBMonitor::SetSendTimeout(Integer milliseconds) {
  TCriticalSectionGuard guard(lock_);
  sendTimeout_ = milliseconds;
}

std::shared_ptr<const TStartupMessage> TDBMonitor::GetStartupMessage() {
  TCriticalSectionGuard guard(lock_);
  // Later calls return the kept message, so a changed caption no longer reaches it, whereas
  // SendFinish takes the caption current at its call.
  if (!startupMessage_) {
    WideString path = CommandLineProgram();
    if (path.empty()) path = GetModuleFileNameText();
    startupMessage_ =
        std::make_shared<TStartupMessage>(ProcessID(), caption_ + u" monitoring is started", std::move(path));
  }
  return startupMessage_;
}

void TDBMonitor::SendStartup() { AddEvent(GetStartupMessage()); }

void TDBMonitor::SendFinish() {
  AddEvent(std::make_shared<TEventMessage>(ProcessID(), mekFinished, Caption() + u" monitoring is finished"));
}

void TDBMonitor::StartEvent(TMonitorEvent& event) {
  // fetch_add returns the old value, so the first event gets 1. The number must be stored before
  // the message is built from the event, and it is used up even if AddEvent drops the message.
  event.EventID = static_cast<Integer>(lastEventID_.fetch_add(1) + 1);
  AddEvent(std::make_shared<TEventStartMessage>(ProcessID(), event, Now()));
}

void TDBMonitor::EndEvent(const TMonitorEvent& event) {
  const Integer id = event.EventID != 0 ? event.EventID : LastEventID();
  AddEvent(std::make_shared<TEventEndMessage>(ProcessID(), event, id, Now()));
}

void TDBMonitor::AddEvent(std::shared_ptr<const TMonitorMessage> message) {
  TCriticalSectionGuard guard(lock_);
  const Integer tail = tail_.load();
  // With tail at 1000 the next slot is 0; if head is 0 too, 1000 messages wait and slot 1000 stays
  // unused. Filling it would make tail equal head, which means empty.
  const Integer next = NextSlot(tail);
  if (next == head_.load()) return;  // full: the message is dropped
  queue_[static_cast<std::size_t>(tail)] = std::move(message);
  // The slot is filled before tail moves, because the sender reads slots without the lock as soon
  // as tail covers them.
  tail_.store(next);
  // The signal lasts until a wait consumes it, so a thread created just below still finds it.
  // Several signals may merge into one, which is enough because a batch runs until the ring is
  // empty.
  newMessage_.SetEvent();
  if (!thread_) {
    thread_ = std::make_unique<TEventSendThread>(*this);
    thread_->Start();
  }
}

Integer TDBMonitor::QueueCount() const {
  const Integer head = head_.load();
  const Integer tail = tail_.load();
  // After a wrap tail is below head: head 999 and tail 2 give 2 + 1001 - 999 = 4, the slots 999,
  // 1000, 0 and 1.
  return tail >= head ? tail - head : tail + QueueSlots - head;
}

void TDBMonitor::SendQueued() {
  // Tail is read again on each pass, so messages queued during a send go out in the same batch.
  for (Integer head = head_.load(); head != tail_.load(); head = head_.load()) {
    // The slot is emptied here; the kept startup message lives on in its own reference.
    std::shared_ptr<const TMonitorMessage> message = std::move(queue_[static_cast<std::size_t>(head)]);
    if (!dropQueued_) SendOne(*message);
    message.reset();
    // Head moves last: until then the slot counts as taken and AddEvent cannot write into it.
    head_.store(NextSlot(head));
  }
}

void TDBMonitor::SendOne(const TMonitorMessage& message) {
  const bool connected = packer_ && packer_->CheckConnection();
  const Integer kind = message.MessageEventKind();
  // Never connect just to say goodbye.
  const bool proceed = kind == mekFinished ? connected : connected || EnsureConnected();
  if (!proceed) return;
  // Here connected still holds the state before EnsureConnected, so false means a new connection,
  // which must be announced first. A startup message is its own announcement and is not sent
  // twice.
  if (!connected && kind != mekStartup) packer_->SendMessage(*GetStartupMessage());
  packer_->SendMessage(message);
  if (kind == mekFinished) packer_->Close();
}

bool TDBMonitor::EnsureConnected() {
  if (packer_ && packer_->CheckConnection()) return true;
  if (!packer_) packer_ = std::make_unique<TSocketMessagePacker>(ticks_);
  {
    // Only the copying of the settings is locked; Connect runs after the release, so AddEvent and
    // the setters need not wait for it.
    TCriticalSectionGuard guard(lock_);
    packer_->SetHost(host_);
    packer_->SetPort(port_);
    packer_->SetReconnectInterval(reconnectInterval_);
    packer_->SetSendTimeout(sendTimeout_);
  }
  return packer_->Connect();
}

TDBMonitor& GetDBMonitor() {
  static TDBMonitor monitor;
  return monitor;
}

}  // namespace tervane
