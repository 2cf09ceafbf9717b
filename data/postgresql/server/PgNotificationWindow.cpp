// The notification poster under Windows: a hidden window of the provider's own, made on the main
// thread with the first listener and kept until the process ends. Notifications wait in the
// provider's queue; each one posts a wake-up message, and the window procedure delivers what is
// queued, on the main thread. The message carries nothing: the window can be found and sent
// messages by any process, so a message may start a delivery but never hand over data.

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
    QueuePostedNotification(handle, std::move(notification));
    std::lock_guard<std::mutex> lock(lock_);
    // A refused wake-up loses nothing: the next one, or DeliverPostedNotifications, delivers it.
    if (window_) window_->Post(WM_PG_NOTIFICATION, 0, 0);
  }

 private:
  void WndProc(TMessage& message) {
    if (message.Msg != WM_PG_NOTIFICATION) {
      window_->Default(message);
      return;
    }
    DeliverPostedNotifications();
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

}  // namespace tervane
