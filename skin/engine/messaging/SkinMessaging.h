#pragma once
// Sending the skin command message (Windows): to a window, to a control (through its window, or
// through Perform when it has none), and the broadcasts that hand a command down the control tree
// or to the child windows of a window. Every send is synchronous; nothing posts a command.
//
// Receivers test a command with SkinCommandIsTrusted before they act on it: a command whose lParam
// points into the sender's memory (IsPointerCommand) is trusted only when it comes from one of
// these senders on the receiver's own thread. The message number is fixed and public, so a command
// sent from another thread or process, or posted, would otherwise make the receiver read and
// write through an address of the sender's choosing.

#include "platform/core/Delegate.h"
#include "platform/core/Win32.h"
#include "platform/ui/windows/Controls.h"
#include "skin/engine/commands/SkinCommands.h"

namespace tervane {

// Registers the message name with the system, once per process (other skinned programs look for
// it), and installs the control background answer of the painters (ControlBackgroundColour). The
// number used stays SM_ALPHACMD. Every sender calls it; answers the registered number.
UINT InitSkinMessaging();

// SendMessage(window, SM_ALPHACMD, MAKELONG(flag, command), lParam); the answer.
NativeInt SendSkinCommand(HWND window, Word command, NativeInt lParam = 0, Word flag = 0);
// A windowed control: 0 without sending when it is being destroyed or has no handle, else its
// window. Any other control: Perform. Null: 0.
NativeInt SendSkinCommandToControl(TControl* control, Word command, NativeInt lParam = 0, Word flag = 0);
inline NativeInt SendSkinCommandToControl0(TControl* control, Word command) {
  return SendSkinCommandToControl(control, command, 0);
}
// Perform of a command on a control whatever it is, trusted like the senders above.
NativeInt PerformSkinCommand(TControl* control, Word command, NativeInt lParam = 0, Word flag = 0);
// True exactly when the window answers the command (scQueryHandled, scQueryUpdating) with 1.
bool SendSkinQuery(HWND window, Word command);

// KeyColour for no window; else its answer to scQueryBackgroundColour in RGB.
TColor WindowBackgroundColour(HWND window);

// Tells the control's form that a control was created or changed (scAttachControl), unless the
// control is being designed or loaded.
void NotifyParentFormOfChange(TControl* control);

// The receiver's test: false for a pointer command that did not come from a skin sender of this
// thread (another thread or process, or posted); true for every other message. Where it came from
// is the platform's one rule (MessageSentByThisThread, platform/ui/windows/MessageOrigin.h).
bool SkinCommandIsTrusted(const TMessage& message);

// Hands the message to the parent's child controls by index, the count read again before every
// step: the walk stops at a child being destroyed; a control without a window gets it through
// Perform; a skinned window (it answers scQueryHandled) through its window, and is not descended
// into; an unskinned windowed child is descended into (not sent to) unless the skip test below
// rejects it. The answers are dropped.
void BroadcastToControls(TWinControl* parent, TMessage& message);
// The process-wide skip test of BroadcastToControls: an unskinned windowed child it answers true
// for is not descended into. Empty (the default): every one is.
using TacBroadcastSkipTest = TDelegate<bool(TControl*)>;
void SetBroadcastSkipTest(const TacBroadcastSkipTest& test);
// Sends the message to every direct child window of the window.
void BroadcastToChildWindows(HWND window, const TMessage& message);

// scUpdateFinished to the children: a windowed child when it has a handle and is showing, a
// child that is neither windowed nor a graphic control through Perform; graphic controls and
// children being destroyed get nothing. Nothing at all while a form animation runs.
void RepaintChildControls(TWinControl* control);
// scUpdateFinished to the direct child windows (WS_CHILD) in z-order.
void RepaintChildWindows(HWND window);

}  // namespace tervane
