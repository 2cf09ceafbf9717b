#pragma once
// Where the message a thread is handling now came from, and the one trust rule built on it: a
// message that carries an address (a record, a control) is followed only when this thread sent it.
// Any process on the desktop can send or post our message numbers with an address of its choosing;
// another thread's address names memory nobody here vouched for.
//
// Every window procedure of the library opens a TMessageEntry, TControl::Perform a
// TPerformedMessage; both push a frame on a per-thread stack, so a handler asks about the message
// it is handling at any depth of nesting (InSendMessageEx describes the innermost message another
// thread sent, which may be one this thread's own message is nested in). How the origin is told:
//   - posted: a thread hook on the messages the thread takes from its queue (WH_GETMESSAGE, in
//     every message loop: ours, the system's menus, dialogs and message boxes) turns a posted
//     address message into WM_NULL, so it never reaches a window procedure; the application's loop
//     records what it dispatches, and an entry of that message is taken as posted;
//   - no message of another thread under way (InSendMessageEx answers ISMEX_NOSEND): the message
//     was sent (or performed) by this thread;
//   - otherwise the first of our entries inside another thread's message is that message, unless
//     the thread's send hook saw it sent by this thread: from there until that frame ends a hook on
//     the messages sent to the thread (WH_CALLWNDPROC, whose wParam tells a send of this thread)
//     tells every nested send apart. It is on only then: under Wine each hooked send costs server
//     round trips.
// One message passed down a chain of our procedures (a subclass calling the one below) keeps the
// origin its first entry found. A send of this thread that only reaches one of our procedures
// through a window of the system's handling another thread's message is taken as that thread's.

#include "platform/core/Messages.h"
#include "platform/core/Win32.h"

namespace tervane {

enum class TMessageOrigin {
  ThisThread,   // sent or performed by this thread
  OtherThread,  // sent by another thread or process
  Posted,       // taken from the queue
};

// The origin of the message this thread is handling now; ThisThread outside any message.
TMessageOrigin CurrentMessageOrigin();
// The one rule every window procedure and handler asks: true when the message now being handled
// was sent (or performed) by this thread.
bool MessageSentByThisThread();

// Messages that carry an address in wParam or lParam and may only come from this thread:
// WM_NOTIFY, the reflected CN_NOTIFY and owner-draw records, and the library's CM_ messages that
// name a control. Layers above add their own numbers (the skin's pointer commands).
using TAddressMessageTest = bool (*)(UINT msg, WPARAM wParam);
bool IsAddressMessage(UINT msg, WPARAM wParam);
// Adds a test to IsAddressMessage (at most a few per process; a test added twice counts once).
void AddAddressMessages(TAddressMessageTest test);

// Installs the thread's queue hook (once per thread, removed when the thread ends); raises the
// system's error when it cannot. Whatever creates or subclasses a window of ours calls it first.
void WatchMessageOrigins();

// A window procedure's frame for one message.
class TMessageEntry {
 public:
  TMessageEntry(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
  ~TMessageEntry();
  TMessageEntry(const TMessageEntry&) = delete;
  TMessageEntry& operator=(const TMessageEntry&) = delete;

  TMessageOrigin Origin() const { return origin_; }
  // False for an address message that did not come from this thread: the procedure answers 0 and
  // hands it to no one, so no field of it is read.
  bool Admitted() const { return origin_ == TMessageOrigin::ThisThread || !IsAddressMessage(msg_, wParam_); }

 private:
  UINT msg_;
  WPARAM wParam_;
  TMessageOrigin origin_;
  bool sendHook_ = false;  // this frame turned the send hook on
};

// A Perform: a call of this thread's code, whatever message it is nested in.
class TPerformedMessage {
 public:
  TPerformedMessage(UINT msg, WPARAM wParam, LPARAM lParam);
  ~TPerformedMessage();
  TPerformedMessage(const TPerformedMessage&) = delete;
  TPerformedMessage& operator=(const TPerformedMessage&) = delete;
};

// The application's loop around DispatchMessage: the message's entries are taken as posted.
class TDispatchedMessage {
 public:
  explicit TDispatchedMessage(const MSG& message);
  ~TDispatchedMessage();
  TDispatchedMessage(const TDispatchedMessage&) = delete;
  TDispatchedMessage& operator=(const TDispatchedMessage&) = delete;

 private:
  bool outerActive_;
  MSG outer_;
};

}  // namespace tervane
