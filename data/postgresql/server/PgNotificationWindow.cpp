// The notification poster under Windows: a hidden window of the provider's own, made on the main
// thread with the first listener and kept until the process ends. Notifications wait in the
// provider's queue; each one posts a wake-up message, and the window procedure delivers a slice of
// what is queued, on the main thread. While more waits it goes on with a timer: a timer message
// comes only when no input, paint or posted message is waiting, so a flood of notifications never
// freezes the program's windows. The message carries nothing: the window can be found and sent
// messages by any process, so a message may start a delivery but never hand over data.

#include <atomic>
#include <memory>
#include <mutex>

#include "data/postgresql/server/PgSQLNotifications.h"
#include "platform/ui/windows/UtilWindow.h"

namespace tervane {

namespace {

constexpr Cardinal WM_PG_NOTIFICATION = WM_USER + 1;
constexpr UINT_PTR kGoOnTimer = 1;

class TPgNotificationWindow final : public TPgNotificationPoster {
 public:
  void Prepare() override {
    std::lock_guard<std::mutex> lock(lock_);
    if (window_) return;
    TUtilWindow::TOptions options;
    options.ClassName = "TPgSQLNotificationWindow";
    window_ = std::make_unique<TUtilWindow>(TWndMethod(this, &TPgNotificationWindow::WndProc), options);
  }

  void Post(Integer handle, std::unique_ptr<TPgSQLNotification> notification) override {
    QueuePostedNotification(handle, std::move(notification));
    // One wake-up at a time: a wake-up per notification would put a flood of posted messages
    // ahead of every input message.
    if (wakeUpPending_.exchange(true)) return;
    std::lock_guard<std::mutex> lock(lock_);
    // A refused wake-up loses nothing: the next one, or DeliverPostedNotifications, delivers it.
    if (!window_ || !window_->Post(WM_PG_NOTIFICATION, 0, 0)) wakeUpPending_ = false;
  }

 private:
  void WndProc(TMessage& message) {
    if (message.Msg == WM_TIMER && message.WParam == kGoOnTimer) {
      ::KillTimer(window_->Handle(), kGoOnTimer);
    } else if (message.Msg != WM_PG_NOTIFICATION) {
      window_->Default(message);
      return;
    }
    DeliverPostedNotifications();
    // Cleared before looking: a notification queued after the look posts a wake-up of its own.
    wakeUpPending_ = false;
    if (PostedNotificationsWaiting() > 0) {
      wakeUpPending_ = true;
      ::SetTimer(window_->Handle(), kGoOnTimer, USER_TIMER_MINIMUM, nullptr);
    }
  }

  std::mutex lock_;
  std::unique_ptr<TUtilWindow> window_;
  // A wake-up message or the timer is on its way.
  std::atomic<bool> wakeUpPending_{false};
};

TPgNotificationWindow& Window() {
  static TPgNotificationWindow window;
  return window;
}

}  // namespace

TPgNotificationPoster& NotificationPoster() { return Window(); }

}  // namespace tervane
