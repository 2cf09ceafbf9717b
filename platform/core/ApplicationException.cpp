/*
 * Passes the exception being handled to one process-wide handler, or reports it plainly when none
 * is installed. All threads share the handler slot, which is read and replaced only under one
 * mutex. Whatever the handler or the plain report throws is swallowed here.
 */
#include "platform/core/ApplicationException.h"

#include <cstdio>
#include <exception>
#include <mutex>

#include "platform/core/Exceptions.h"

#ifdef _WIN32
#include "platform/core/Win32.h"
#endif

namespace tervane {

namespace {

std::mutex& HandlerMutex() {
  static std::mutex mutex;
  return mutex;
}

TApplicationExceptionHandler& InstalledHandler() {
  static TApplicationExceptionHandler handler;
  return handler;
}

void ShowPlainly(const AnsiString& text) {
#ifdef _WIN32
  ::MessageBoxA(nullptr, text.c_str(), "Error", MB_OK | MB_ICONSTOP | MB_TASKMODAL);
#else
  std::fprintf(stderr, "Exception: %s\n", text.c_str());
#endif
}

void ShowCurrentException() {
  try {
    // Rethrowing sorts the exception by type; EAbort must be caught before std::exception, its
    // base, to stay silent.
    throw;
  } catch (const EAbort&) {
  } catch (const std::exception& error) {
    ShowPlainly(error.what());
  } catch (...) {
    ShowPlainly("Unknown exception");
  }
}

}  // namespace

void HandleApplicationException(TObject* sender) {
  // With no current exception, the bare rethrow further down would terminate the program.
  if (!std::current_exception()) return;
  TApplicationExceptionHandler handler;
  {
    // The handler is copied out and called unlocked, so it may itself install another without
    // deadlocking.
    std::lock_guard<std::mutex> lock(HandlerMutex());
    handler = InstalledHandler();
  }
  try {
    if (handler) {
      handler(sender);
    } else {
      ShowCurrentException();
    }
  } catch (...) {
    // A failing handler has nowhere better to report to; the caller is below the system's code.
  }
}

TApplicationExceptionHandler SetApplicationExceptionHandler(TApplicationExceptionHandler handler) {
  std::lock_guard<std::mutex> lock(HandlerMutex());
  TApplicationExceptionHandler previous = InstalledHandler();
  InstalledHandler() = handler;
  return previous;
}

bool ApplicationExceptionHandlerInstalled() {
  std::lock_guard<std::mutex> lock(HandlerMutex());
  return static_cast<bool>(InstalledHandler());
}

}  // namespace tervane
