#include "launcher/BackgroundConnect.h"

#include <exception>
#include <thread>

#include "platform/core/Exceptions.h"
#include "platform/core/Win32.h"
#include "platform/dataset/Connection.h"
#include "platform/ui/windows/Application.h"

namespace tervane {

namespace {

// A manual-reset event, closed when this goes.
class TDoneEvent {
 public:
  TDoneEvent() : handle_(::CreateEventA(nullptr, TRUE, FALSE, nullptr)) {
    if (!handle_) RaiseLastOSError();
  }
  ~TDoneEvent() { ::CloseHandle(handle_); }
  TDoneEvent(const TDoneEvent&) = delete;
  TDoneEvent& operator=(const TDoneEvent&) = delete;
  HANDLE Handle() const { return handle_; }
  void Set() { ::SetEvent(handle_); }

 private:
  HANDLE handle_;
};

}  // namespace

void TBackgroundConnect::Open(TCustomConnection& connection, const std::function<void()>& betweenMessages) {
  TDoneEvent done;
  std::exception_ptr failure;
  std::thread worker([&] {
    try {
      connection.Open();
    } catch (...) {
      failure = std::current_exception();
    }
    done.Set();
  });
  // The worker is joined on every road out. A handler run during the wait may end the process
  // meanwhile: the thread then ends with it.
  try {
    HANDLE handle = done.Handle();
    while (::MsgWaitForMultipleObjectsEx(1, &handle, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE) != WAIT_OBJECT_0) {
      Application->ProcessMessages();
      if (betweenMessages) betweenMessages();
    }
  } catch (...) {
    worker.join();
    throw;
  }
  worker.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace tervane
