#include "skin/engine/messaging/SkinMessaging.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/system/ThreadExitKey.h"
#include "platform/ui/windows/Forms.h"
#include "platform/ui/windows/MessageOrigin.h"
#include "skin/engine/pixels/ControlBackground.h"
#include "skin/engine/pixels/PixelColours.h"
#include "skin/engine/ui/AnimationState.h"
#include "skin/engine/utilities/ComponentWatch.h"

namespace tervane {
namespace {

// The lParams of the pointer commands this thread is sending now, innermost last.
std::vector<NativeInt>& PointersInFlight() {
  static TPerThread<std::vector<NativeInt>> pointers;
  return pointers.Get();
}

// Keeps a pointer command's lParam in flight while it is sent.
class TTrustedSend {
 public:
  TTrustedSend(Word command, NativeInt lParam) : active_(IsPointerCommand(command)) {
    if (active_) PointersInFlight().push_back(lParam);
  }
  ~TTrustedSend() {
    if (active_) PointersInFlight().pop_back();
  }
  TTrustedSend(const TTrustedSend&) = delete;
  TTrustedSend& operator=(const TTrustedSend&) = delete;

 private:
  bool active_;
};

bool IsDestroying(const TControl* control) { return control->ComponentState().Contains(csDestroying); }

// The colour of a control as the painters' fallback asks for it: its own colour unless it is
// skinned, then its answer to scQueryBackgroundColour.
TColor AskControlBackgroundColour(TObject* object) {
  auto* control = dynamic_cast<TControl*>(object);
  if (control == nullptr) return KeyColour;
  if (PerformSkinCommand(control, scQueryHandled) != 1) return ColorToRGB(control->Color());
  return ColorToRGB(static_cast<TColor>(PerformSkinCommand(control, scQueryBackgroundColour, KeyColour)));
}

NativeUInt WParamOf(Word command, Word flag) { return SkinCommandWParam(command, flag); }

// EnumChildWindows visits every descendant: only the direct children get the message.
struct TChildWalk {
  HWND Parent;
  const TMessage* Message;
};

BOOL CALLBACK SendToDirectChild(HWND child, LPARAM data) {
  const auto* walk = reinterpret_cast<const TChildWalk*>(data);
  if (::GetParent(child) == walk->Parent)
    ::SendMessageA(child, walk->Message->Msg, walk->Message->WParam, walk->Message->LParam);
  return TRUE;
}

}  // namespace

UINT InitSkinMessaging() {
  static std::once_flag once;
  static UINT registered = 0;
  std::call_once(once, [] {
    registered = ::RegisterWindowMessageA(SkinCommandMessageName);
    // The platform refuses at the window procedure, before any receiver acts, every command from
    // elsewhere but the questions anyone may ask (IsAnsweredFromAnywhere): a pointer command's
    // address, a command that changes state, an answer that is an address of this process.
    AddAddressMessages([](UINT msg, WPARAM wParam) {
      return msg == SM_ALPHACMD && !IsAnsweredFromAnywhere(static_cast<Word>(HIWORD(wParam)));
    });
    SetControlBackgroundQuery(&AskControlBackgroundColour);
  });
  return registered;
}

NativeInt SendSkinCommand(HWND window, Word command, NativeInt lParam, Word flag) {
  InitSkinMessaging();
  const TTrustedSend trusted(command, lParam);
  return static_cast<NativeInt>(::SendMessageA(window, SM_ALPHACMD, WParamOf(command, flag), lParam));
}

NativeInt PerformSkinCommand(TControl* control, Word command, NativeInt lParam, Word flag) {
  if (control == nullptr) return 0;
  InitSkinMessaging();
  const TTrustedSend trusted(command, lParam);
  return control->Perform(SM_ALPHACMD, WParamOf(command, flag), lParam);
}

NativeInt SendSkinCommandToControl(TControl* control, Word command, NativeInt lParam, Word flag) {
  if (control == nullptr) return 0;
  if (auto* windowed = dynamic_cast<TWinControl*>(control)) {
    if (IsDestroying(windowed) || !windowed->HandleAllocated()) return 0;
    return SendSkinCommand(windowed->Handle(), command, lParam, flag);
  }
  return PerformSkinCommand(control, command, lParam, flag);
}

bool SendSkinQuery(HWND window, Word command) { return SendSkinCommand(window, command) == 1; }

TColor WindowBackgroundColour(HWND window) {
  if (window == nullptr) return KeyColour;
  return ColorToRGB(static_cast<TColor>(SendSkinCommand(window, scQueryBackgroundColour, KeyColour)));
}

void NotifyParentFormOfChange(TControl* control) {
  if (control == nullptr) return;
  const TComponentState state = control->ComponentState();
  if (state.Contains(csDesigning) || state.Contains(csLoading)) return;
  TCustomForm* form = GetParentForm(control);
  if (form != nullptr && form != control && form->HandleAllocated())
    SendSkinCommand(form->Handle(), scAttachControl, reinterpret_cast<NativeInt>(control));
}

bool SkinCommandIsTrusted(const TMessage& message) {
  if (!IsSkinCommand(message) || !IsPointerCommand(SkinCommandOf(message))) return true;
  if (!MessageSentByThisThread()) return false;
  const std::vector<NativeInt>& pointers = PointersInFlight();
  return std::find(pointers.begin(), pointers.end(), message.LParam) != pointers.end();
}

namespace {
TacBroadcastSkipTest broadcastSkipTest;
}  // namespace

void SetBroadcastSkipTest(const TacBroadcastSkipTest& test) { broadcastSkipTest = test; }

void BroadcastToControls(TWinControl* parent, TMessage& message) {
  if (parent == nullptr) return;
  const TTrustedSend trusted(IsSkinCommand(message) ? SkinCommandOf(message) : 0, message.LParam);
  // A control's answer runs the program's code, which may free the parent (a form, with the
  // control): the broadcast ends then.
  const TacComponentWatch parentWatch(parent);
  const bool watched = parentWatch.Alive();
  for (Integer i = 0; (!watched || parentWatch.Alive()) && i < parent->ControlCount(); ++i) {
    TControl* child = parent->Controls(i);
    if (IsDestroying(child)) break;
    auto* windowed = dynamic_cast<TWinControl*>(child);
    if (windowed == nullptr || !windowed->HandleAllocated()) {
      child->Perform(message.Msg, message.WParam, message.LParam);
    } else if ((SendSkinCommand(windowed->Handle(), scQueryHandled) & 0xFF) != 0) {
      ::SendMessageA(windowed->Handle(), message.Msg, message.WParam, message.LParam);
    } else if (!broadcastSkipTest || !broadcastSkipTest(windowed)) {
      BroadcastToControls(windowed, message);
    }
  }
}

void BroadcastToChildWindows(HWND window, const TMessage& message) {
  if (window == nullptr) return;
  TChildWalk walk{window, &message};
  const TTrustedSend trusted(IsSkinCommand(message) ? SkinCommandOf(message) : 0, message.LParam);
  ::EnumChildWindows(window, &SendToDirectChild, reinterpret_cast<LPARAM>(&walk));
}

void RepaintChildControls(TWinControl* control) {
  // While an animation prints the form, a child drawing itself to the screen would show through
  // the overlay (and could come back into this road from its own repaint).
  if (control == nullptr || AnimationPlaying()) return;
  // A child's repaint may run the program's paint, which may free the container (a form, with the
  // child): the walk ends then.
  const TacComponentWatch containerWatch(control);
  for (Integer i = 0; containerWatch.Alive() && i < control->ControlCount(); ++i) {
    TControl* child = control->Controls(i);
    if (IsDestroying(child) || dynamic_cast<TGraphicControl*>(child) != nullptr) continue;
    if (auto* windowed = dynamic_cast<TWinControl*>(child)) {
      if (windowed->HandleAllocated() && windowed->Showing()) SendSkinCommand(windowed->Handle(), scUpdateFinished);
    } else {
      SendSkinCommandToControl(child, scUpdateFinished);
    }
  }
}

void RepaintChildWindows(HWND window) {
  if (window == nullptr) return;
  for (HWND child = ::GetWindow(window, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT))
    if ((::GetWindowLongPtrA(child, GWL_STYLE) & WS_CHILD) != 0) SendSkinCommand(child, scUpdateFinished);
}

}  // namespace tervane
