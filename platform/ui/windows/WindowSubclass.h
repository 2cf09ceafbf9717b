#pragma once
// TWindowSubclass: routes the messages of a window the library did not create (the edit inside a
// combo box, the children of a system dialog, a popup menu's window) through a TWndMethod.
//
// The chain. Subclassing replaces the window's procedure (GWLP_WNDPROC) and keeps the one it
// replaced; the handler passes on what it does not take with CallPrevious. Several parties may
// subclass one window, ours and others', each on top of the one before it.
//
// The link. No code is generated: a small fixed family of static procedures serves our subclasses,
// each with a window property of its own that points to the link record of that window. So
// several of ours can sit in one chain and each procedure still finds its own link. "Is the
// procedure still ours" (IsOnTop) means the window's procedure is our procedure of that slot and
// the slot's property points to this link. The property is set before the procedure is replaced.
//
// Removing (Remove, the destructor) restores the procedure that was replaced only when ours is on
// top of the chain. When another party subclassed the window after us, its saved procedure is ours:
// the link then stays behind and forwards every message to the procedure before ours, so that
// party keeps working; it puts the chain back itself once it is on top again, and lets go at
// WM_NCDESTROY at the latest. The handler no longer sees messages either way.
//
// Destruction of the window: WM_NCDESTROY goes through the handler like any message; afterwards the
// link lets go of the window (Hooked() is false) and removes its property.
//
// Freeing inside its own dispatch: the handler may remove or delete its TWindowSubclass while it
// handles a message of that window. The link record, which the static procedure is still using,
// is freed when the outermost dispatch through it returns.
//
// Windows are ANSI windows here: the previous procedure is called with CallWindowProcA.

#include <array>

#include "platform/core/Messages.h"
#include "platform/core/Win32.h"

namespace tervane {

class TWindowSubclass {
 public:
  // The most subclasses of ours that one window can carry at a time.
  static constexpr int kMaxPerWindow = 16;

  // Subclasses `window`, a window of this process. Raises EInvalidOperation for a window that does
  // not exist, belongs to another process or already carries kMaxPerWindow of ours, and EOSError
  // when the system refuses the new procedure.
  TWindowSubclass(HWND window, TWndMethod handler);
  TWindowSubclass(const TWindowSubclass&) = delete;
  TWindowSubclass& operator=(const TWindowSubclass&) = delete;
  ~TWindowSubclass();

  HWND Window() const { return window_; }
  // True while the handler receives the window's messages: not removed, and the window not gone.
  bool Hooked() const { return link_ != nullptr; }
  // True while the window's procedure is ours, that is no one subclassed the window after us.
  bool IsOnTop() const;
  // Takes the handler out of the chain. Answers true when the previous procedure was put back
  // (or nothing was left to restore), false when another party is on top and ours stays in the
  // chain as a forwarder.
  bool Remove();

  // Passes the message to the procedure that was in place before ours; its result goes into the
  // message. Still valid after Remove or the window's destruction (the call then fails quietly).
  void CallPrevious(TMessage& message) const;
  WNDPROC PreviousProcedure() const { return previous_; }

  // True when `procedure` is one of the static procedures of our subclasses.
  static bool IsSubclassProcedure(WNDPROC procedure);

 private:
  struct TLink;
  friend struct TLink;
  template <int Slot>
  static LRESULT CALLBACK SlotProcedure(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
  static const std::array<WNDPROC, kMaxPerWindow>& SlotProcedures();
  static LRESULT Dispatch(int slot, HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
  static bool PutChainBack(TLink& link);

  HWND window_;
  TWndMethod handler_;
  WNDPROC previous_ = nullptr;
  TLink* link_ = nullptr;
};

}  // namespace tervane
