#include "launcher/BackgroundWork.h"

#include <exception>
#include <thread>

#include "launcher/MessageWait.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Win32.h"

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

void TBackgroundWork::Run(const std::function<void()>& work, const std::function<void()>& checkpoint) {
  TDoneEvent done;
  std::exception_ptr failure;
  std::thread worker([&] {
    try {
      work();
    } catch (...) {
      failure = std::current_exception();
    }
    done.Set();
  });
  // The worker is joined on every road out: the wait's end, an exception of the checkpoint or of
  // a handler run meanwhile. The checkpoint may end the process instead: the thread ends with it.
  try {
    WaitProcessingMessages(done.Handle(), INFINITE, checkpoint);
  } catch (...) {
    worker.join();
    throw;
  }
  worker.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace tervane
