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
class TPgNotificationQueue final {
 public:
  void Push(Integer handle, std::unique_ptr<TPgSQLNotification> notification) {
    std::lock_guard<std::mutex> lock(lock_);
    queue_.emplace_back(handle, std::move(notification));
  }

  Integer DeliverAll() {
    Integer count = 0;
    for (;;) {
      std::pair<Integer, std::unique_ptr<TPgSQLNotification>> next;
      {
        std::lock_guard<std::mutex> lock(lock_);
        if (queue_.empty()) return count;
        next = std::move(queue_.front());
        queue_.pop_front();
      }
      ++count;
      try {
        TPgSQLNotificationsHandler::Deliver(next.first, *next.second);
      } catch (...) {
        HandleApplicationException(nullptr);
      }
    }
  }

 private:
  std::mutex lock_;
  std::deque<std::pair<Integer, std::unique_ptr<TPgSQLNotification>>> queue_;
};

TPgNotificationQueue& Queue() {
  static TPgNotificationQueue queue;
  return queue;
}

}  // namespace

void QueuePostedNotification(Integer handle, std::unique_ptr<TPgSQLNotification> notification) {
  Queue().Push(handle, std::move(notification));
}
Integer DeliverPostedNotifications() { return Queue().DeliverAll(); }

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
                                                TPgSQLNotificationHandlerProc callback, const void* alerter) {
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
      events_[static_cast<std::size_t>(index)].Handlers.push_back({callback, alerter});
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
