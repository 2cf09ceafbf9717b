#include "platform/ui/windows/MessageOrigin.h"

#include <array>
#include <atomic>

#include "platform/core/Exceptions.h"
#include "platform/ui/windows/WindowClass.h"

namespace tervane {
namespace {

struct TOriginFrame {
  HWND Window;
  UINT Msg;
  WPARAM WParam;
  LPARAM LParam;
  TMessageOrigin Origin;
};

// The send the thread's send hook saw last, until a window procedure of ours takes it.
struct TSeenSend {
  HWND Window = nullptr;
  UINT Msg = 0;
  WPARAM WParam = 0;
  LPARAM LParam = 0;
  bool SameThread = false;
  bool Valid = false;
};

bool SameMessage(HWND window, UINT msg, WPARAM wParam, LPARAM lParam, HWND otherWindow, UINT otherMsg,
          WPARAM otherWParam, LPARAM otherLParam) {
  return msg == otherMsg && wParam == otherWParam && lParam == otherLParam && SameWindow(window, otherWindow);
}

LRESULT CALLBACK OriginQueueHook(int code, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK OriginSendHook(int code, WPARAM wParam, LPARAM lParam);

// One thread's record. Trivially destructible: messages are still performed while the program's
// statics go, after a thread-local object's destructor would have run. The system removes a
// thread's hooks when it ends.
struct TThreadOrigins {
  // Far deeper than any real nesting (the stack ends first); past it an origin is not known, and
  // is taken as another thread's.
  static constexpr int kMaxDepth = 256;

  // Whether the hook is in place (a message entry tries again at the next message).
  bool WatchQueue() {
    if (!queueHook) queueHook = ::SetWindowsHookExA(WH_GETMESSAGE, &OriginQueueHook, nullptr, ::GetCurrentThreadId());
    return queueHook != nullptr;
  }
  bool StartSendHook() {
    if (sendHook) return false;
    seen.Valid = false;
    sendHook = ::SetWindowsHookExA(WH_CALLWNDPROC, &OriginSendHook, nullptr, ::GetCurrentThreadId());
    return sendHook != nullptr;
  }
  void StopSendHook() {
    if (sendHook) ::UnhookWindowsHookEx(sendHook);
    sendHook = nullptr;
    seen.Valid = false;
  }
  void Push(const TOriginFrame& frame) {
    if (depth < kMaxDepth) frames[depth] = frame;
    ++depth;
  }
  void Pop() { --depth; }
  const TOriginFrame* Top() const { return depth > 0 && depth <= kMaxDepth ? &frames[depth - 1] : nullptr; }

  TOriginFrame frames[kMaxDepth];  // the messages being handled, innermost at depth - 1
  int depth = 0;
  TSeenSend seen;
  bool dispatching = false;  // the application's loop is dispatching `dispatched`
  MSG dispatched;
  HHOOK queueHook = nullptr;
  HHOOK sendHook = nullptr;
};

thread_local TThreadOrigins threadOrigins;

LRESULT CALLBACK OriginQueueHook(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HC_ACTION) {
    auto* message = reinterpret_cast<MSG*>(lParam);
    // A posted address: whoever posted it, nothing here may follow it.
    if (message->hwnd && IsAddressMessage(message->message, message->wParam)) {
      message->message = WM_NULL;
      message->wParam = 0;
      message->lParam = 0;
    }
  }
  return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK OriginSendHook(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HC_ACTION) {
    const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
    // wParam: non-zero when this thread sent the message.
    threadOrigins.seen = {sent->hwnd, sent->message, sent->wParam, sent->lParam, wParam != 0, true};
  }
  return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

constexpr std::size_t kMaxAddressTests = 4;
std::array<std::atomic<TAddressMessageTest>, kMaxAddressTests> addressTests{};

bool IsLibraryAddressMessage(UINT msg) {
  switch (msg) {
    case WM_NOTIFY:
    case CN_NOTIFY:
    case CN_DRAWITEM:
    case CN_MEASUREITEM:
    case CN_COMPAREITEM:
    case CN_DELETEITEM:
    case CM_FOCUSCHANGED:
    case CM_MOUSEENTER:
    case CM_MOUSELEAVE:
    case CM_CONTROLLISTCHANGE:
    case CM_CONTROLCHANGE:
    case CM_CONTROLLISTCHANGING: return true;
    default: return false;
  }
}

}  // namespace

TMessageOrigin CurrentMessageOrigin() {
  const TThreadOrigins& thread = threadOrigins;
  if (thread.depth == 0) return TMessageOrigin::ThisThread;
  const TOriginFrame* top = thread.Top();
  return top ? top->Origin : TMessageOrigin::OtherThread;
}

bool MessageSentByThisThread() { return CurrentMessageOrigin() == TMessageOrigin::ThisThread; }

bool IsAddressMessage(UINT msg, WPARAM wParam) {
  if (IsLibraryAddressMessage(msg)) return true;
  for (const auto& slot : addressTests) {
    const TAddressMessageTest test = slot.load(std::memory_order_acquire);
    if (test == nullptr) break;
    if (test(msg, wParam)) return true;
  }
  return false;
}

void AddAddressMessages(TAddressMessageTest test) {
  if (test == nullptr) return;
  for (auto& slot : addressTests) {
    TAddressMessageTest expected = nullptr;
    if (slot.compare_exchange_strong(expected, test, std::memory_order_acq_rel) || expected == test) return;
  }
}

void WatchMessageOrigins() {
  // Without the hook a posted address would be followed inside the system's modal loops: no window
  // of ours is made on a thread that cannot have it.
  if (!threadOrigins.WatchQueue()) RaiseLastOSError();
}

TMessageEntry::TMessageEntry(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) : msg_(msg), wParam_(wParam) {
  TThreadOrigins& thread = threadOrigins;
  thread.WatchQueue();
  const TSeenSend seen = thread.seen;
  thread.seen.Valid = false;  // a record no entry took at once is never taken later
  if (seen.Valid && SameMessage(window, msg, wParam, lParam, seen.Window, seen.Msg, seen.WParam, seen.LParam)) {
    origin_ = seen.SameThread ? TMessageOrigin::ThisThread : TMessageOrigin::OtherThread;
  } else if (const TOriginFrame* top = thread.Top();
             top && SameMessage(window, msg, wParam, lParam, top->Window, top->Msg, top->WParam, top->LParam)) {
    origin_ = top->Origin;  // the same message handed down the window's chain
  } else if (thread.dispatching && SameMessage(window, msg, wParam, lParam, thread.dispatched.hwnd,
                                        thread.dispatched.message, thread.dispatched.wParam,
                                        thread.dispatched.lParam)) {
    origin_ = TMessageOrigin::Posted;
  } else if (::InSendMessageEx(nullptr) == ISMEX_NOSEND) {
    // No message of another thread under way, and posted addresses never get here.
    origin_ = TMessageOrigin::ThisThread;
  } else {
    origin_ = TMessageOrigin::OtherThread;
  }
  // Inside another thread's message only the hook tells this thread's sends from further ones of
  // other threads.
  if (origin_ == TMessageOrigin::OtherThread) sendHook_ = thread.StartSendHook();
  thread.Push({window, msg, wParam, lParam, origin_});
}

TMessageEntry::~TMessageEntry() {
  TThreadOrigins& thread = threadOrigins;
  thread.Pop();
  if (sendHook_) thread.StopSendHook();
}

TPerformedMessage::TPerformedMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  threadOrigins.Push({nullptr, msg, wParam, lParam, TMessageOrigin::ThisThread});
}

TPerformedMessage::~TPerformedMessage() { threadOrigins.Pop(); }

TDispatchedMessage::TDispatchedMessage(const MSG& message)
    : outerActive_(threadOrigins.dispatching), outer_(threadOrigins.dispatched) {
  threadOrigins.dispatching = true;
  threadOrigins.dispatched = message;
}

TDispatchedMessage::~TDispatchedMessage() {
  threadOrigins.dispatching = outerActive_;
  threadOrigins.dispatched = outer_;
}

}  // namespace tervane
