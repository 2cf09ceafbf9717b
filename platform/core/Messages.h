#pragma once
// The message record of the controls, and the control library's own notification messages.
//
// TMessage is what WindowProc, Perform and the message handlers pass around. Its parameters are
// pointer-sized, as WPARAM, LPARAM and LRESULT are: lParam often carries a pointer.
//
// Numbering. The library's messages lie above WM_APP (0x8000), clear of the system's and the
// common controls' ranges:
//   CM_BASE = 0xB000  notifications among controls and forms (CM_VISIBLECHANGED = 0xB00B ...);
//   CN_BASE = 0xBC00  a message a parent received about a child and reflects back to that child,
//                     numbered CN_BASE + the original message (CN_COMMAND = 0xBD11, CN_NOTIFY = 0xBC4E).
// Skinning code answers and sends these numbers: they are fixed.

#include "platform/core/Delegate.h"
#include "platform/core/Types.h"

namespace tervane {

struct TMessage {
  Cardinal Msg = 0;
  NativeUInt WParam = 0;
  NativeInt LParam = 0;
  NativeInt Result = 0;

  Word WParamLo() const { return static_cast<Word>(WParam & 0xFFFF); }
  Word WParamHi() const { return static_cast<Word>((WParam >> 16) & 0xFFFF); }
  Word LParamLo() const { return static_cast<Word>(static_cast<NativeUInt>(LParam) & 0xFFFF); }
  Word LParamHi() const { return static_cast<Word>((static_cast<NativeUInt>(LParam) >> 16) & 0xFFFF); }
};

// A control's message handler: WindowProc holds one.
using TWndMethod = TDelegate<void(TMessage& message)>;

constexpr Cardinal CM_BASE = 0xB000;
constexpr Cardinal CM_ACTIVATE = CM_BASE + 0;  // a form became active
constexpr Cardinal CM_DEACTIVATE = CM_BASE + 1;
constexpr Cardinal CM_GOTFOCUS = CM_BASE + 2;
constexpr Cardinal CM_LOSTFOCUS = CM_BASE + 3;
constexpr Cardinal CM_CANCELMODE = CM_BASE + 4;
constexpr Cardinal CM_DIALOGKEY = CM_BASE + 5;  // wParam virtual key; non-zero result: handled
constexpr Cardinal CM_DIALOGCHAR = CM_BASE + 6;
constexpr Cardinal CM_FOCUSCHANGED = CM_BASE + 7;  // lParam the control now focused
constexpr Cardinal CM_PARENTFONTCHANGED = CM_BASE + 8;
constexpr Cardinal CM_PARENTCOLORCHANGED = CM_BASE + 9;
constexpr Cardinal CM_HITTEST = CM_BASE + 10;
constexpr Cardinal CM_VISIBLECHANGED = CM_BASE + 11;  // wParam 1 visible, 0 hidden
constexpr Cardinal CM_ENABLEDCHANGED = CM_BASE + 12;
constexpr Cardinal CM_COLORCHANGED = CM_BASE + 13;
constexpr Cardinal CM_FONTCHANGED = CM_BASE + 14;
constexpr Cardinal CM_CURSORCHANGED = CM_BASE + 15;
constexpr Cardinal CM_TEXTCHANGED = CM_BASE + 18;
constexpr Cardinal CM_MOUSEENTER = CM_BASE + 19;  // lParam the control
constexpr Cardinal CM_MOUSELEAVE = CM_BASE + 20;  // lParam the control
constexpr Cardinal CM_MENUCHANGED = CM_BASE + 21;
constexpr Cardinal CM_APPKEYDOWN = CM_BASE + 22;
constexpr Cardinal CM_APPSYSCOMMAND = CM_BASE + 23;
constexpr Cardinal CM_BUTTONPRESSED = CM_BASE + 24;
constexpr Cardinal CM_SHOWINGCHANGED = CM_BASE + 25;  // before the window is shown or hidden
constexpr Cardinal CM_ENTER = CM_BASE + 26;
constexpr Cardinal CM_EXIT = CM_BASE + 27;
constexpr Cardinal CM_ICONCHANGED = CM_BASE + 29;
constexpr Cardinal CM_WANTSPECIALKEY = CM_BASE + 30;
constexpr Cardinal CM_RELEASE = CM_BASE + 33;  // posted to the application window by Release
constexpr Cardinal CM_SYSCOLORCHANGE = CM_BASE + 36;
constexpr Cardinal CM_TABSTOPCHANGED = CM_BASE + 40;
constexpr Cardinal CM_CONTROLLISTCHANGE = CM_BASE + 44;  // wParam the control, lParam 1 inserted, 0 removed
constexpr Cardinal CM_CHILDKEY = CM_BASE + 46;
constexpr Cardinal CM_HINTSHOW = CM_BASE + 48;
constexpr Cardinal CM_RECREATEWND = CM_BASE + 51;
constexpr Cardinal CM_INVALIDATE = CM_BASE + 52;
constexpr Cardinal CM_CONTROLCHANGE = CM_BASE + 54;  // wParam the control, lParam 1 inserted, 0 removed
constexpr Cardinal CM_CHANGED = CM_BASE + 55;
constexpr Cardinal CM_FLOAT = CM_BASE + 58;  // never sent: no control docks or floats here
constexpr Cardinal CM_BORDERCHANGED = CM_BASE + 59;
constexpr Cardinal CM_BIDIMODECHANGED = CM_BASE + 60;
constexpr Cardinal CM_MOUSEWHEEL = CM_BASE + 67;  // WM_MOUSEWHEEL offered first; non-zero: handled
constexpr Cardinal CM_CONTROLLISTCHANGING = CM_BASE + 76;  // wParam the control, lParam 1 inserting, 0 removing

constexpr Cardinal CN_BASE = 0xBC00;
// Reflected messages: CN_BASE + the system message number.
constexpr Cardinal CN_CHARTOITEM = CN_BASE + 0x002F;
constexpr Cardinal CN_COMMAND = CN_BASE + 0x0111;
constexpr Cardinal CN_COMPAREITEM = CN_BASE + 0x0039;
constexpr Cardinal CN_CTLCOLORBTN = CN_BASE + 0x0135;
constexpr Cardinal CN_CTLCOLORDLG = CN_BASE + 0x0136;
constexpr Cardinal CN_CTLCOLOREDIT = CN_BASE + 0x0133;
constexpr Cardinal CN_CTLCOLORLISTBOX = CN_BASE + 0x0134;
constexpr Cardinal CN_CTLCOLORMSGBOX = CN_BASE + 0x0132;
constexpr Cardinal CN_CTLCOLORSCROLLBAR = CN_BASE + 0x0137;
constexpr Cardinal CN_CTLCOLORSTATIC = CN_BASE + 0x0138;
constexpr Cardinal CN_DELETEITEM = CN_BASE + 0x002D;
constexpr Cardinal CN_DRAWITEM = CN_BASE + 0x002B;
constexpr Cardinal CN_HSCROLL = CN_BASE + 0x0114;
constexpr Cardinal CN_MEASUREITEM = CN_BASE + 0x002C;
constexpr Cardinal CN_PARENTNOTIFY = CN_BASE + 0x0210;
constexpr Cardinal CN_VKEYTOITEM = CN_BASE + 0x002E;
constexpr Cardinal CN_VSCROLL = CN_BASE + 0x0115;
// Keyboard messages, sent by the message loop before a key message is dispatched; a non-zero
// result swallows the message.
constexpr Cardinal CN_KEYDOWN = CN_BASE + 0x0100;
constexpr Cardinal CN_KEYUP = CN_BASE + 0x0101;
constexpr Cardinal CN_CHAR = CN_BASE + 0x0102;
constexpr Cardinal CN_SYSKEYDOWN = CN_BASE + 0x0104;
constexpr Cardinal CN_SYSCHAR = CN_BASE + 0x0106;
constexpr Cardinal CN_NOTIFY = CN_BASE + 0x004E;

// True for the library's own messages, which the system's window procedures never see.
constexpr bool IsLibraryMessage(Cardinal msg) { return msg >= CM_BASE && msg < CN_BASE + 0x0400; }

}  // namespace tervane
