/*
 * Shows message boxes through the system's MessageBoxIndirectA and keeps the position asked for
 * while a box is up. SkinMessageBoxEx turns kind and buttons into style flags, holds the position
 * in variables shared by the whole process, and hands back the system's answer. Meanwhile a window
 * can ask SkinMessageBoxPlaceFor whether that position is meant for it, then read the coordinates.
 */
#include "skin/engine/manager/SkinMessageBox.h"

#include "platform/ui/windows/Application.h"

namespace tervane {

namespace {

// Only -1 in both means that no position is requested: (-1, 200) still counts as one.
Integer requestedX = -1;
Integer requestedY = -1;
HWND placedBox = nullptr;  // the box the requested position is for, once it asked

// Gives the requested position back to the system when the box closes, however it closes.
class TRequestedPosition {
 public:
  TRequestedPosition(Integer x, Integer y) {
    requestedX = x;
    requestedY = y;
    placedBox = nullptr;
  }
  ~TRequestedPosition() {
    requestedX = -1;
    requestedY = -1;
    placedBox = nullptr;
  }
  TRequestedPosition(const TRequestedPosition&) = delete;
  TRequestedPosition& operator=(const TRequestedPosition&) = delete;
};

}  // namespace

UINT SkinMessageBoxStyle(TMsgDlgType kind, TMsgDlgButtons buttons) {
  UINT style = 0;
  switch (kind) {
    case mtWarning: style = MB_ICONWARNING; break;
    case mtError: style = MB_ICONERROR; break;
    case mtInformation: style = MB_ICONINFORMATION; break;
    case mtConfirmation: style = MB_ICONQUESTION; break;
    case mtCustom: break;
  }
  // The system has fixed button sets, so the first match decides and may add buttons: mbYes with
  // mbCancel gives MB_YESNOCANCEL, which shows No too. With mbOK present, only mbCancel and mbHelp
  // still count.
  if (!buttons.Contains(mbOK)) {
    if (buttons.Contains(mbAbort) || buttons.Contains(mbIgnore)) {
      style |= MB_ABORTRETRYIGNORE;
    } else if (buttons.Contains(mbYes) || buttons.Contains(mbNo)) {
      style |= buttons.Contains(mbCancel) ? MB_YESNOCANCEL : MB_YESNO;
    } else if (buttons.Contains(mbRetry)) {
      style |= MB_RETRYCANCEL;
    }
  } else {
    style |= buttons.Contains(mbCancel) ? MB_OKCANCEL : MB_OK;
  }
  if (buttons.Contains(mbHelp)) style |= MB_HELP;
  return style;
}

const char* SkinMessageBoxCaption(TMsgDlgType kind) {
  switch (kind) {
    case mtWarning: return "Warning";
    case mtError: return "Error";
    case mtInformation: return "Information";
    case mtConfirmation: return "Confirm";
    case mtCustom: break;
  }
  return "";
}

Integer SkinMessageBoxX() { return requestedX; }
Integer SkinMessageBoxY() { return requestedY; }

bool SkinMessageBoxPlaceFor(HWND window) {
  if (!window || (requestedX == -1 && requestedY == -1)) return false;
  // The first window to ask claims the position; it gets true again on later calls, any other
  // window false until the next request.
  if (!placedBox) placedBox = window;
  return placedBox == window;
}

Integer SkinMessageBoxEx(const AnsiString* caption, const AnsiString& text, TMsgDlgType kind, Integer x, Integer y,
                         Integer helpContext, TMsgDlgButtons buttons) {
  // A local copy, so the pointer in params stays valid until the box closes. Only a null caption
  // takes the kind's own; an empty one is kept.
  const AnsiString title = caption ? *caption : AnsiString(SkinMessageBoxCaption(kind));
  MSGBOXPARAMSA params{};
  params.cbSize = sizeof(params);
  params.hwndOwner = Application ? Application->Handle() : nullptr;
  params.lpszText = text.c_str();
  params.lpszCaption = title.c_str();
  params.dwStyle = SkinMessageBoxStyle(kind, buttons);
  params.dwContextHelpId = static_cast<DWORD_PTR>(helpContext);
  // The application has no help system: a help request goes to the owner as WM_HELP.
  params.lpfnMsgBoxCallback = nullptr;

  // Set before the box opens, so its window can already ask while being created.
  const TRequestedPosition position(x, y);
  if (Application) Application->ModalStarted();
  // The ID of the button pressed, or 0 when the box could not be shown.
  const Integer result = ::MessageBoxIndirectA(&params);
  if (Application) Application->ModalFinished();
  return result;
}

Integer SkinMessageBox(const AnsiString& text, TMsgDlgType kind, TMsgDlgButtons buttons, Integer helpContext) {
  return SkinMessageBoxEx(nullptr, text, kind, -1, -1, helpContext, buttons);
}

void ShowSkinError(const AnsiString& text) { SkinMessageBox(text, mtError, TMsgDlgButtons{mbOK}, 0); }

}  // namespace tervane
