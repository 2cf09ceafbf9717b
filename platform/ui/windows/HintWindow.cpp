/*
 * Measures, shows and paints a text popup that keeps out of the way of mouse and focus.
 * CalcHintRect answers a rectangle at the origin, which has to be moved to its screen position
 * before ActivateHint places the window there and repaints it. CalcHintRect and Paint share the
 * space constants and kTextFlags, so that the text wraps when painted as it did when measured.
 */
#include "platform/ui/windows/HintWindow.h"

#include <algorithm>

#include "platform/ui/graphics/GdiHandles.h"
#include "platform/ui/windows/Application.h"

namespace tervane {

namespace {

// Room around the text: the one-pixel border and two pixels of margin on each side.
constexpr Integer kHorizontalSpace = 6;
constexpr Integer kVerticalSpace = 2;

}  // namespace

THintWindow::THintWindow(TComponent* owner) : TCustomControl(owner) {
  SetControlStyle(ControlStyle() | TControlStyle(csOpaque));
  SetVisible(false);
  SetColor(clInfoBk);
  if (Screen) Font()->Assign(Screen->HintFont());
  Font()->SetColor(clInfoText);
}

// The window goes here, while this class's overrides can still answer its messages; in a base
// destructor they no longer could.
THintWindow::~THintWindow() {
  Destroying();
  DestroyHandle();
}

void THintWindow::CreateParams(TCreateParams& params) {
  TCustomControl::CreateParams(params);
  params.Style = WS_POPUP | WS_BORDER;
  params.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE;
  params.WndParent = Application ? Application->Handle() : nullptr;
  params.ClassStyle = CS_SAVEBITS;
}

TRect THintWindow::CalcHintRect(Integer maxWidth, const AnsiString& hint, void*) {
  RECT rect{0, 0, std::max(maxWidth, 0), 0};
  TScreenDC screen;
  TSelectedObject font(screen.Handle(), Font()->Handle());
  ::DrawTextA(screen.Handle(), hint.c_str(), static_cast<int>(hint.size()), &rect, kTextFlags | DT_CALCRECT);
  // The limit was on the text alone, so the result can exceed maxWidth: text of 100 by 13 gives
  // 106 by 15.
  return Rect(0, 0, rect.right + kHorizontalSpace, rect.bottom + kVerticalSpace);
}

void THintWindow::ActivateHint(const TRect& rect, const AnsiString& hint) {
  SetText(hint);
  HWND window = Handle();
  UpdateBoundsFields(rect.Left, rect.Top, rect.Width(), rect.Height());
  ::SetWindowPos(window, HWND_TOPMOST, rect.Left, rect.Top, rect.Width(), rect.Height(),
                 SWP_SHOWWINDOW | SWP_NOACTIVATE);
  Invalidate();
  Update();
}

void THintWindow::ReleaseHandle() { DestroyHandle(); }

// Testing HandleAllocated first keeps the question from creating a window.
bool THintWindow::IsHintShowing() { return HandleAllocated() && ::IsWindowVisible(Handle()); }

void THintWindow::Dispatch(TMessage& message) {
  switch (message.Msg) {
    case WM_NCHITTEST: message.Result = HTTRANSPARENT; return;
    case WM_MOUSEACTIVATE: message.Result = MA_NOACTIVATE; return;
    case WM_SETFOCUS:
      // Never keep the focus: give it back to the window it came from.
      if (message.WParam) ::SetFocus(reinterpret_cast<HWND>(message.WParam));
      return;
    case CM_TEXTCHANGED: Invalidate(); return;
    default: break;
  }
  TCustomControl::Dispatch(message);
}

void THintWindow::Paint() {
  TCanvas& canvas = *Canvas();
  TRect rect = ClientRect();
  canvas.Brush()->SetColor(Color());
  canvas.FillRect(rect);
  // The client area lies inside the border, hence the - 1: 6 / 2 - 1 = 2 pixels on the left, 2 / 2
  // - 1 = 0 on top.
  rect.Left += kHorizontalSpace / 2 - 1;
  rect.Top += kVerticalSpace / 2 - 1;
  canvas.Font()->Assign(Font());
  canvas.Brush()->SetStyle(bsClear);
  canvas.DrawText(Caption(), rect, kTextFlags);
}

}  // namespace tervane
