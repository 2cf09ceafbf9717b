#include "data/postgresql/server/PgSQLNotifications.h"

#include <algorithm>
#include <deque>
#include <map>
#include <mutex>

#include "data/access/sql/SQLInfo.h"
#include "data/postgresql/protocol/PgProtocol.h"
#include "data/postgresql/server/PgSQLConnection.h"
#include "platform/core/ApplicationException.h"
#include "platform/core/Exceptions.h"

namespace tervane {

namespace {

constexpr const char* kNotificationsModule = "PgNotifications";

// The live handlers by handle: a notification posted by a handler freed since is dropped.
struct THandlerRegistry {
  std::mutex Lock;
  std::map<Integer, TPgSQLNotificationsHandler*> Handlers;
  Integer LastHandle = 0;
};

THandlerRegistry& Registry() {
  static THandlerRegistry registry;
  return registry;
}

// A channel name as an identifier: between double quotes, a double quote doubled.
AnsiString QuotedChannel(const AnsiString& name) {
  AnsiString result = "\"";
  for (char c : name) {
    if (c == '"') result += '"';
    result += c;
  }
  result += '"';
  return result;
}

}  // namespace

namespace {

// Notifications wait here until the main thread delivers them. Under Windows the window's wake-up
// message carries nothing: any process may send that message, so it may only start a delivery.
// Bounded: a notification that finds it full is dropped and counted in a loss report of its
// handler, queued behind what came before it (one open report per handler, beyond the bound).
class TPgNotificationQueue final {
 public:
  bool Push(Integer handle, std::unique_ptr<TPgSQLNotification> notification) {
    std::lock_guard<std::mutex> lock(lock_);
    if (notifications_ < MaxQueuedNotifications) {
      queue_.push_back({handle, std::move(notification), 0});
      ++notifications_;
      return true;
    }
    auto report = openReports_.find(handle);
    if (report != openReports_.end()) {
      ++report->second->Lost;
    } else {
      queue_.push_back({handle, nullptr, 1});
      // A deque keeps its elements in place as it grows at the back and shrinks at the front.
      openReports_[handle] = &queue_.back();
    }
    return false;
  }

  Integer DeliverSlice() {
    Integer count = 0;
    while (count < NotificationDeliverySlice) {
      TEntry next;
      {
        std::lock_guard<std::mutex> lock(lock_);
        if (queue_.empty()) break;
        next = std::move(queue_.front());
        queue_.pop_front();
        if (next.Notification)
          --notifications_;
        else
          openReports_.erase(next.Handle);
      }
      ++count;
      try {
        if (next.Notification)
          TPgSQLNotificationsHandler::Deliver(next.Handle, *next.Notification);
        else
          TPgSQLNotificationsHandler::ReportLost(next.Handle, next.Lost);
      } catch (...) {
        HandleApplicationException(nullptr);
      }
    }
    return count;
  }

  Integer Waiting() {
    std::lock_guard<std::mutex> lock(lock_);
    return static_cast<Integer>(queue_.size());
  }

 private:
  struct TEntry {
    Integer Handle = 0;
    std::unique_ptr<TPgSQLNotification> Notification;  // null: a loss report
    Integer Lost = 0;
  };

  std::mutex lock_;
  std::deque<TEntry> queue_;
  Integer notifications_ = 0;
  std::map<Integer, TEntry*> openReports_;
};

TPgNotificationQueue& Queue() {
  static TPgNotificationQueue queue;
  return queue;
}

}  // namespace

bool QueuePostedNotification(Integer handle, std::unique_ptr<TPgSQLNotification> notification) {
  return Queue().Push(handle, std::move(notification));
}
Integer DeliverPostedNotifications() { return Queue().DeliverSlice(); }
Integer PostedNotificationsWaiting() { return Queue().Waiting(); }

#ifndef _WIN32
namespace {

// Without windows the main thread drains the queue itself.
class TPgNotificationQueuePoster final : public TPgNotificationPoster {
 public:
  void Post(Integer handle, std::unique_ptr<TPgSQLNotification> notification) override {
    QueuePostedNotification(handle, std::move(notification));
  }
};

}  // namespace

TPgNotificationPoster& NotificationPoster() {
  static TPgNotificationQueuePoster poster;
  return poster;
}
#endif

class TPgSQLNotificationsHandler::TNotificationsThread final : public TThread {
 public:
  explicit TNotificationsThread(TPgSQLNotificationsHandler& handler) : handler_(handler) {}

 protected:
  void Execute() override { handler_.ListenerLoop(*this); }

 private:
  TPgSQLNotificationsHandler& handler_;
};

TPgSQLNotificationsHandler::TPgSQLNotificationsHandler(TPgSQLConnection& baseConnection)
    : baseConnection_(baseConnection) {
  THandlerRegistry& registry = Registry();
  std::lock_guard<std::mutex> lock(registry.Lock);
  handle_ = ++registry.LastHandle;
  registry.Handlers[handle_] = this;
}

TPgSQLNotificationsHandler::~TPgSQLNotificationsHandler() {
  {
    THandlerRegistry& registry = Registry();
    std::lock_guard<std::mutex> lock(registry.Lock);
    registry.Handlers.erase(handle_);
  }
  if (thread_) {
    try {
      StopListener();
    } catch (...) {
      // A destructor reports nothing.
    }
  }
  UnlockConnection();
}

std::unique_ptr<TPgSQLConnection> TPgSQLNotificationsHandler::CreateListener() {
  return std::make_unique<TPgSQLConnection>();
}

AnsiString TPgSQLNotificationsHandler::NormalizeEventName(const AnsiString& name) const {
  return baseConnection_.GetSQLInfo().NormalizeName(name, false, true);
}

bool TPgSQLNotificationsHandler::Listening() const { return thread_ != nullptr; }

Integer TPgSQLNotificationsHandler::FindEvent(const AnsiString& name) const {
  for (std::size_t i = 0; i < events_.size(); ++i)
    if (events_[i].Name == name) return static_cast<Integer>(i);
  return -1;
}

void TPgSQLNotificationsHandler::RegisterEvents(const std::vector<AnsiString>& names,
                                                TPgSQLNotificationHandlerProc callback, const void* alerter,
                                                TPgSQLNotificationsLostProc lost) {
  std::vector<AnsiString> registered;
  try {
    for (const AnsiString& raw : names) {
      AnsiString name = NormalizeEventName(raw);
      Integer index = FindEvent(name);
      if (index < 0) {
        ListenEvent(name);
        events_.push_back({name, {}});
        index = static_cast<Integer>(events_.size()) - 1;
      }
      events_[static_cast<std::size_t>(index)].Handlers.push_back({callback, alerter, lost});
      registered.push_back(raw);  // as given: UnregisterEvents normalises it
    }
  } catch (...) {
    // All or nothing: an alerter that failed to start is not active, so nothing would ever take
    // back the names it got before the failure, and they would call it after it is gone.
    try {
      UnregisterEvents(registered, alerter);
    } catch (...) {
      // The registrations are gone already; the failure to report is the first one.
    }
    UnlockConnection();
    throw;
  }
  UnlockConnection();
}

void TPgSQLNotificationsHandler::UnregisterEvents(const std::vector<AnsiString>& names, const void* alerter) {
  std::vector<AnsiString> dropped;
  for (const AnsiString& raw : names) {
    AnsiString name = NormalizeEventName(raw);
    Integer index = FindEvent(name);
    if (index < 0) continue;
    auto& handlers = events_[static_cast<std::size_t>(index)].Handlers;
    auto pair = std::find_if(handlers.begin(), handlers.end(),
                             [&](const TEventHandler& h) { return h.Alerter == alerter; });
    if (pair == handlers.end()) continue;
    if (handlers.size() == 1) {
      events_.erase(events_.begin() + index);
      dropped.push_back(name);
    } else {
      handlers.erase(pair);
    }
  }
  try {
    if (!events_.empty()) {
      for (const AnsiString& name : dropped) UnlistenEvent(name);
    } else if (Listening()) {
      StopListener();
    }
  } catch (...) {
    UnlockConnection();
    throw;
  }
  UnlockConnection();
}

void TPgSQLNotificationsHandler::StartListener() {
  if (!listener_) {
    listener_ = CreateListener();
    listener_->OnNotification =
        TPgSQLConnectionNotificationEvent(this, &TPgSQLNotificationsHandler::OnNotification);
  }
  listener_->Assign(&baseConnection_);
  listener_->Connect("");
  // The first LISTEN runs before the thread first waits.
  if (!connectionLocked_) {
    connectionLock_.Enter();
    connectionLocked_ = true;
  }
  NotificationPoster().Prepare();
  thread_ = std::make_unique<TNotificationsThread>(*this);
  thread_->Start();
}

void TPgSQLNotificationsHandler::StopListener() {
  thread_->Terminate();
  if (!connectionLocked_) LockConnection();
  try {
    listener_->Disconnect();
  } catch (...) {
    UnlockConnection();
    thread_->WaitFor();
    thread_.reset();
    throw;
  }
  UnlockConnection();
  thread_->WaitFor();
  thread_.reset();
}

void TPgSQLNotificationsHandler::ListenEvent(const AnsiString& name) {
  if (!listener_ || !listener_->GetConnected() || !thread_)
    StartListener();
  else if (!connectionLocked_)
    LockConnection();
  listener_->ExecSQL("LISTEN " + QuotedChannel(name));
}

void TPgSQLNotificationsHandler::UnlistenEvent(const AnsiString& name) {
  if (!connectionLocked_) LockConnection();
  listener_->ExecSQL("UNLISTEN " + QuotedChannel(name));
}

void TPgSQLNotificationsHandler::LockConnection() {
  // The gate keeps the thread from taking the lock again at the end of its slice.
  allowLock_.ResetEvent();
  connectionLock_.Enter();
  allowLock_.SetEvent();
  connectionLocked_ = true;
}

void TPgSQLNotificationsHandler::UnlockConnection() {
  if (!connectionLocked_) return;
  connectionLocked_ = false;
  connectionLock_.Leave();
}

void TPgSQLNotificationsHandler::ListenerLoop(TThread& thread) {
  while (!thread.Terminated()) {
    allowLock_.WaitFor();
    if (thread.Terminated()) return;
    std::lock_guard<TCriticalSection> lock(connectionLock_);
    if (thread.Terminated()) return;
    TPgSQLProtocol* protocol = listener_->GetProtocol();
    Assert(protocol != nullptr, kNotificationsModule, __LINE__);
    try {
      protocol->ReadAsyncMessages(WaitSlice);
    } catch (...) {
      // The connection failed: no more notifications until the listener starts again.
      return;
    }
  }
}

void TPgSQLNotificationsHandler::OnNotification(const AnsiString& name, Integer pid, const AnsiString& message) {
  auto notification = std::make_unique<TPgSQLNotification>();
  notification->PID = pid;
  notification->Name = name;
  notification->Message = message;
  NotificationPoster().Post(handle_, std::move(notification));
}

void TPgSQLNotificationsHandler::DispatchNotification(Integer pid, const AnsiString& name,
                                                      const AnsiString& message) {
  Integer index = FindEvent(name);
  if (index < 0) return;
  // A callback may stop or free any alerter of the name, or free the connection and this handler
  // with it: each next callback is looked up again among the live registrations before it runs.
  std::vector<const void*> alerters;
  for (const TEventHandler& handler : events_[static_cast<std::size_t>(index)].Handlers)
    alerters.push_back(handler.Alerter);
  const Integer handle = handle_;
  for (const void* alerter : alerters) {
    if (!IsLive(handle)) return;
    index = FindEvent(name);
    if (index < 0) return;
    const auto& handlers = events_[static_cast<std::size_t>(index)].Handlers;
    auto found = std::find_if(handlers.begin(), handlers.end(),
                              [&](const TEventHandler& h) { return h.Alerter == alerter; });
    if (found == handlers.end()) continue;
    TPgSQLNotificationHandlerProc callback = found->Callback;  // the entry may go during the call
    if (callback) callback(name, pid, message);
  }
}

void TPgSQLNotificationsHandler::DispatchLoss(Integer lost) {
  // Each alerter once, whatever number of names it listens to; as for notifications, a callback
  // may free alerters, the connection and this handler, so each next one is looked up again.
  std::vector<const void*> alerters;
  for (const TEventInfo& event : events_)
    for (const TEventHandler& handler : event.Handlers)
      if (handler.Lost && std::find(alerters.begin(), alerters.end(), handler.Alerter) == alerters.end())
        alerters.push_back(handler.Alerter);
  const Integer handle = handle_;
  for (const void* alerter : alerters) {
    if (!IsLive(handle)) return;
    TPgSQLNotificationsLostProc callback;
    for (const TEventInfo& event : events_)
      for (const TEventHandler& handler : event.Handlers)
        if (handler.Alerter == alerter && handler.Lost) callback = handler.Lost;
    if (callback) callback(lost);
  }
}

void TPgSQLNotificationsHandler::ReportLost(Integer handle, Integer lost) {
  TPgSQLNotificationsHandler* handler = nullptr;
  {
    THandlerRegistry& registry = Registry();
    std::lock_guard<std::mutex> lock(registry.Lock);
    auto found = registry.Handlers.find(handle);
    if (found != registry.Handlers.end()) handler = found->second;
  }
  if (handler) handler->DispatchLoss(lost);
}

bool TPgSQLNotificationsHandler::IsLive(Integer handle) {
  THandlerRegistry& registry = Registry();
  std::lock_guard<std::mutex> lock(registry.Lock);
  return registry.Handlers.count(handle) != 0;
}

void TPgSQLNotificationsHandler::Deliver(Integer handle, const TPgSQLNotification& notification) {
  TPgSQLNotificationsHandler* handler = nullptr;
  {
    THandlerRegistry& registry = Registry();
    std::lock_guard<std::mutex> lock(registry.Lock);
    auto found = registry.Handlers.find(handle);
    if (found != registry.Handlers.end()) handler = found->second;
  }
  if (handler) handler->DispatchNotification(notification.PID, notification.Name, notification.Message);
}

AnsiString PgQuotedChannel(const AnsiString& name) { return QuotedChannel(name); }

}  // namespace tervane
