/*
 * Puts a window's messages through a handler by replacing its procedure, and undoes this without
 * breaking the chain. The constructor takes a free slot and publishes a TLink in the slot's
 * property; the slot's static procedure calls Dispatch, which finds that link and runs the handler
 * or forwards. Object and dispatch share the link, and whichever finds it released with no
 * dispatch under way frees it.
 */
#include "platform/ui/windows/WindowSubclass.h"

#include <array>
#include <memory>
#include <string>
#include <utility>

#include "platform/core/Exceptions.h"
#include "platform/ui/windows/Controls.h"
#include "platform/ui/windows/MessageOrigin.h"
#include "platform/ui/windows/WindowClass.h"

namespace tervane {

// What the static procedure of a slot finds through the window property.
struct TWindowSubclass::TLink {
  HWND Window = nullptr;
  int Slot = 0;
  WNDPROC Previous = nullptr;
  TWindowSubclass* Owner = nullptr;  // null once the subclass let go
  int Depth = 0;                     // dispatches through this link under way
  bool InChain = true;               // our procedure is still in the window's chain

  // Both must hold before the link is freed: without an owner it may still have to forward, and
  // while our procedure is in the chain it needs the link.
  bool Released() const { return Owner == nullptr && !InChain; }
};

namespace {

const char* SlotProperty(int slot) {
  static const std::array<const char*, TWindowSubclass::kMaxPerWindow> atoms = [] {
    std::array<const char*, TWindowSubclass::kMaxPerWindow> result{};
    for (int i = 0; i < TWindowSubclass::kMaxPerWindow; ++i) {
      std::string name = "TervaneSubclass";
      name += std::to_string(i);
      // An atom makes GetPropA a lookup by number; it lives as long as the process.
      const ATOM atom = ::GlobalAddAtomA(name.c_str());
      if (!atom) RaiseLastOSError();
      result[static_cast<std::size_t>(i)] = MAKEINTATOM(atom);
    }
    return result;
  }();
  return atoms[static_cast<std::size_t>(slot)];
}

WNDPROC CurrentProcedure(HWND window) {
  return reinterpret_cast<WNDPROC>(::GetWindowLongPtrA(window, GWLP_WNDPROC));
}

}  // namespace

template <int Slot>
LRESULT CALLBACK TWindowSubclass::SlotProcedure(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  return Dispatch(Slot, window, msg, wParam, lParam);
}

bool TWindowSubclass::IsSubclassProcedure(WNDPROC procedure) {
  for (WNDPROC ours : SlotProcedures())
    if (ours == procedure) return true;
  return false;
}

TWindowSubclass::TWindowSubclass(HWND window, TWndMethod handler) : window_(window), handler_(handler) {
  if (!window || !::IsWindow(window)) throw EInvalidOperation("Cannot subclass a window that does not exist");
  DWORD process = 0;
  ::GetWindowThreadProcessId(window, &process);
  if (process != ::GetCurrentProcessId()) throw EInvalidOperation("Cannot subclass a window of another process");
  // Takes the lowest slot whose property is unset. A forwarder left behind keeps its property, so
  // it counts toward the limit too.
  int slot = 0;
  while (slot < kMaxPerWindow && ::GetPropA(window, SlotProperty(slot))) ++slot;
  if (slot == kMaxPerWindow) throw EInvalidOperation("The window carries too many subclasses");
  WatchMessageOrigins();

  auto link = std::make_unique<TLink>();
  link->Window = window;
  link->Slot = slot;
  link->Owner = this;
  link->Previous = CurrentProcedure(window);
  if (!::SetPropA(window, SlotProperty(slot), link.get())) RaiseLastOSError();
  ::SetLastError(0);
  const LONG_PTR replaced = ::SetWindowLongPtrA(window, GWLP_WNDPROC,
                                                reinterpret_cast<LONG_PTR>(SlotProcedures()[static_cast<std::size_t>(slot)]));
  // SetWindowLongPtrA can return 0 without failing, so the last error, cleared beforehand,
  // decides.
  if (replaced == 0 && ::GetLastError() != 0) {
    // Saved before RemovePropA can overwrite it. The unique_ptr still owns the link and frees it
    // as the exception leaves.
    const DWORD error = ::GetLastError();
    ::RemovePropA(window, SlotProperty(slot));
    RaiseLastOSError(error);
  }
  // The returned value is the procedure ours really replaced, even if it changed after
  // CurrentProcedure read it.
  link->Previous = reinterpret_cast<WNDPROC>(replaced);
  previous_ = link->Previous;
  link_ = link.release();
}

TWindowSubclass::~TWindowSubclass() { Remove(); }

bool TWindowSubclass::IsOnTop() const {
  // The procedure alone does not identify this link, as windows using the same slot number share
  // it; hence the look at the property.
  return link_ && CurrentProcedure(window_) == SlotProcedures()[static_cast<std::size_t>(link_->Slot)] &&
         ::GetPropA(window_, SlotProperty(link_->Slot)) == link_;
}

bool TWindowSubclass::Remove() {
  // Cleared first, so a second call finds nothing to do and answers true.
  TLink* link = std::exchange(link_, nullptr);
  if (!link) return true;
  link->Owner = nullptr;
  const bool restored = PutChainBack(*link);
  // When the call comes from inside the handler, Depth is at least 1 and the link is left for
  // Dispatch to free.
  if (link->Released() && link->Depth == 0) delete link;
  return restored;
}

bool TWindowSubclass::PutChainBack(TLink& link) {
  if (!link.InChain) return true;
  if (!::IsWindow(link.Window)) {
    link.InChain = false;
    return true;
  }
  // Restoring under another party would cut it out of the chain. The procedure goes back before
  // the property is removed; the other way round, a message in between would find no link and end
  // in DefWindowProcA.
  if (CurrentProcedure(link.Window) != SlotProcedures()[static_cast<std::size_t>(link.Slot)]) return false;
  ::SetWindowLongPtrA(link.Window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(link.Previous));
  ::RemovePropA(link.Window, SlotProperty(link.Slot));
  link.InChain = false;
  return true;
}

void TWindowSubclass::CallPrevious(TMessage& message) const {
  message.Result = ::CallWindowProcA(previous_, window_, message.Msg, message.WParam, message.LParam);
}

LRESULT TWindowSubclass::Dispatch(int slot, HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Refused here, an address from elsewhere reaches neither our handler nor the procedures below.
  const TMessageEntry entry(window, msg, wParam, lParam);
  if (!entry.Admitted()) return 0;
  auto* link = static_cast<TLink*>(::GetPropA(window, SlotProperty(slot)));
  if (!link) return ::DefWindowProcA(window, msg, wParam, lParam);
  ++link->Depth;
  LRESULT result = 0;
  if (TWindowSubclass* owner = link->Owner) {
    TMessage message{msg, wParam, lParam, 0};
    try {
      owner->handler_(message);
    } catch (...) {
      HandleWindowProcException(nullptr);
    }
    result = message.Result;
  } else {
    result = ::CallWindowProcA(link->Previous, window, msg, wParam, lParam);
  }
  // The handler may have deleted the owner, so from here on the local pointer is not used and the
  // link is asked again.
  --link->Depth;
  if (msg == WM_NCDESTROY && link->InChain) {
    // The window is gone: the link lets go of it whatever is on top.
    ::RemovePropA(window, SlotProperty(slot));
    link->InChain = false;
    if (link->Owner) link->Owner->link_ = nullptr;
    link->Owner = nullptr;
  } else if (!link->Owner && link->InChain && link->Depth == 0) {
    // A forwarder left behind: once the party above it has gone, put the chain back.
    PutChainBack(*link);
  }
  // If the handler deletes its subclass while on top, Remove restores the chain at Depth 1, the
  // decrement above brings it to 0, and the link is freed here. A nested dispatch leaves that to
  // the outer one.
  if (link->Released() && link->Depth == 0) delete link;
  return result;
}

const std::array<WNDPROC, TWindowSubclass::kMaxPerWindow>& TWindowSubclass::SlotProcedures() {
  // Slots expands to 0 through 15, so element n is the procedure that dispatches with slot n.
  static const auto procedures = []<int... Slots>(std::integer_sequence<int, Slots...>) {
    return std::array<WNDPROC, kMaxPerWindow>{&SlotProcedure<Slots>...};
  }(std::make_integer_sequence<int, kMaxPerWindow>{});
  return procedures;
}

}  // namespace tervane
