// The notification poster under Windows: a hidden window of the provider's own, made on the main
// thread with the first listener and kept until the process ends, receives one posted
// message per notification and dispatches it in its window procedure, on the main thread.

#include <memory>
#include <mutex>

#include "data/postgresql/server/PgSQLNotifications.h"
#include "platform/ui/windows/UtilWindow.h"

namespace tervane {

namespace {

constexpr Cardinal WM_PG_NOTIFICATION = WM_USER + 1;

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
    std::lock_guard<std::mutex> lock(lock_);
    // The window procedure owns what a posted message carries; a refused post drops it here.
    if (window_ && window_->Post(WM_PG_NOTIFICATION, static_cast<WPARAM>(handle),
                                 reinterpret_cast<LPARAM>(notification.get())))
      notification.release();
  }

 private:
  void WndProc(TMessage& message) {
    if (message.Msg != WM_PG_NOTIFICATION) {
      window_->Default(message);
      return;
    }
    // Freed also when a callback raises; the window procedure hands that to the application.
    std::unique_ptr<TPgSQLNotification> notification(reinterpret_cast<TPgSQLNotification*>(message.LParam));
    TPgSQLNotificationsHandler::Deliver(static_cast<Integer>(message.WParam), *notification);
  }

  std::mutex lock_;
  std::unique_ptr<TUtilWindow> window_;
};

TPgNotificationWindow& Window() {
  static TPgNotificationWindow window;
  return window;
}

}  // namespace

TPgNotificationPoster& NotificationPoster() { return Window(); }
Integer DeliverPostedNotifications() { return 0; }

}  // namespace tervane
