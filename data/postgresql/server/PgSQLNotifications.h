#pragma once
// Asynchronous notifications (LISTEN / NOTIFY). Each connection with active alerters has one
// TPgSQLNotificationsHandler: it keeps a private listener connection with the same settings,
// issues LISTEN and UNLISTEN on it, and runs a thread that reads what the server sends. Read
// notifications cross to the main thread only through the notification poster, which dispatches
// them there to the registered alerters in the order they were read.
//
// The listener thread waits for data in bounded slices and gives the connection up between them;
// a LISTEN, UNLISTEN or disconnect takes it over in the gap. So only one thread ever uses the
// listener connection at a time and nothing writes on it from outside (no wake-up message).

#include <atomic>
#include <memory>
#include <vector>

#include "platform/classes/Strings.h"
#include "platform/core/Delegate.h"
#include "platform/core/Types.h"
#include "platform/system/Threads.h"

namespace tervane {

class TPgSQLConnection;
class TPgSQLNotificationsHandler;

// One received notification.
struct TPgSQLNotification {
  Integer PID = 0;
  AnsiString Name;
  AnsiString Message;
};

using TPgSQLNotificationHandlerProc =
    TDelegate<void(const AnsiString& name, Integer pid, const AnsiString& message)>;
// Notifications of the handler were dropped because the queue was full: how many.
using TPgSQLNotificationsLostProc = TDelegate<void(Integer lost)>;

// Carries notifications from a listener thread to the main thread. Post is called on the listener
// thread and returns at once; the main thread later calls TPgSQLNotificationsHandler::Deliver with
// the handle and the notification.
class TPgNotificationPoster {
 public:
  virtual ~TPgNotificationPoster() = default;
  // On the main thread, before the first Post: whatever the delivery needs there (a window).
  virtual void Prepare() {}
  virtual void Post(Integer handle, std::unique_ptr<TPgSQLNotification> notification) = 0;
};

// The poster of the process. Notifications wait in one queue; under Windows a posted wake-up
// message, which carries no data, has the window deliver from it on the main thread; elsewhere the
// main thread delivers with DeliverPostedNotifications.
//
// The queue is bounded: it holds at most MaxQueuedNotifications. A notification that finds it full
// is dropped, and counted for its handler; once the notifications queued before the loss have
// been delivered, the handler's alerters hear how many were lost (TPgSQLNotificationsLostProc,
// the alerter's OnError). A delivery hands over at most NotificationDeliverySlice notifications
// and returns, so a flood never holds the main thread: under Windows the window goes on with a
// timer message, which comes after input and painting.
constexpr Integer MaxQueuedNotifications = 10000;
constexpr Integer NotificationDeliverySlice = 100;
TPgNotificationPoster& NotificationPoster();
// Adds to the queue, from any thread; false when the queue was full and the notification dropped.
bool QueuePostedNotification(Integer handle, std::unique_ptr<TPgSQLNotification> notification);
// Delivers one slice of what is queued (a loss report counts as one), on the calling (main)
// thread; answers how many. Call again while notifications wait.
Integer DeliverPostedNotifications();
// Notifications and loss reports waiting in the queue.
Integer PostedNotificationsWaiting();

// A channel name as LISTEN, UNLISTEN and NOTIFY write it: a quoted identifier.
AnsiString PgQuotedChannel(const AnsiString& name);

class TPgSQLNotificationsHandler {
 public:
  // Slice of the listener's wait, in the transport's unit (seconds): the longest a LISTEN or
  // UNLISTEN waits for the listener to give the connection up.
  static constexpr Integer WaitSlice = 1;

  explicit TPgSQLNotificationsHandler(TPgSQLConnection& baseConnection);
  TPgSQLNotificationsHandler(const TPgSQLNotificationsHandler&) = delete;
  TPgSQLNotificationsHandler& operator=(const TPgSQLNotificationsHandler&) = delete;
  virtual ~TPgSQLNotificationsHandler();

  // Names are normalised as the dialect folds them; the first registration of a name sends its
  // LISTEN (and starts the listener), later ones only add the callback. A LISTEN that fails takes
  // back the names this call registered before it.
  // `lost` (may be empty) hears of notifications the full queue dropped.
  void RegisterEvents(const std::vector<AnsiString>& names, TPgSQLNotificationHandlerProc callback,
                      const void* alerter, TPgSQLNotificationsLostProc lost = {});
  // The last registration of a name sends its UNLISTEN; when no name is left the listener stops.
  void UnregisterEvents(const std::vector<AnsiString>& names, const void* alerter);
  // The index of the entry of exactly this name; -1 when none.
  Integer FindEvent(const AnsiString& name) const;
  // On the main thread: every callback of the name's entry (nothing when none).
  void DispatchNotification(Integer pid, const AnsiString& name, const AnsiString& message);
  void DispatchLoss(Integer lost);
  // On the main thread: the notification to the handler of the handle, when it still exists.
  static void Deliver(Integer handle, const TPgSQLNotification& notification);
  // On the main thread: the handler of the handle, when it still exists, tells each of its
  // alerters once that `lost` notifications were dropped.
  static void ReportLost(Integer handle, Integer lost);

  bool Listening() const;
  // Null until the first registration.
  TPgSQLConnection* ListenerConnection() const { return listener_.get(); }
  // The name as events are keyed: the dialect's fold of an unquoted name, quotes removed.
  AnsiString NormalizeEventName(const AnsiString& name) const;

 protected:
  // The private listener connection, not connected; tests hand in their own.
  virtual std::unique_ptr<TPgSQLConnection> CreateListener();

 private:
  class TNotificationsThread;
  struct TEventHandler {
    TPgSQLNotificationHandlerProc Callback;
    const void* Alerter = nullptr;
    TPgSQLNotificationsLostProc Lost;
  };
  struct TEventInfo {
    AnsiString Name;
    std::vector<TEventHandler> Handlers;
  };

  void StartListener();
  void StopListener();
  void ListenEvent(const AnsiString& name);
  void UnlistenEvent(const AnsiString& name);
  void LockConnection();
  void UnlockConnection();
  void OnNotification(const AnsiString& name, Integer pid, const AnsiString& message);
  void ListenerLoop(TThread& thread);
  // The handler of the handle has not been freed.
  static bool IsLive(Integer handle);

  TPgSQLConnection& baseConnection_;
  std::unique_ptr<TPgSQLConnection> listener_;
  std::vector<TEventInfo> events_;
  std::unique_ptr<TNotificationsThread> thread_;
  TCriticalSection connectionLock_;
  TEvent allowLock_{true, true};
  bool connectionLocked_ = false;
  Integer handle_ = 0;
};

}  // namespace tervane
