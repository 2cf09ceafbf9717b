// The hints of the user title buttons: a button gone hot shows its hint at the cursor, a button
// gone normal hides it.

#include "platform/ui/windows/Application.h"
#include "platform/ui/windows/HintWindow.h"
#include "skin/windows/provider/SkinProvider.h"

namespace tervane {

namespace title_button_hints {

// A hint is never wider than this; longer texts wrap.
constexpr Integer kMaxHintWidth = 800;
// Where the hint goes from the cursor's hot spot: below and right of the arrow.
constexpr Integer kCursorDx = 8;
constexpr Integer kCursorDy = 16;
// Texts shorter than this fade in, when the system fades its tooltips.
constexpr std::size_t kFadeMaxLength = 100;
constexpr DWORD kFadeTime = 200;

TRect WorkAreaOf(HWND window) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (::GetMonitorInfoA(::MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &info))
    return {info.rcWork.left, info.rcWork.top, info.rcWork.right, info.rcWork.bottom};
  RECT area{};
  ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
  return {area.left, area.top, area.right, area.bottom};
}

bool SystemFadesTooltips() {
  BOOL animation = FALSE;
  BOOL fade = FALSE;
  return ::SystemParametersInfoA(SPI_GETTOOLTIPANIMATION, 0, &animation, 0) && animation &&
         ::SystemParametersInfoA(SPI_GETTOOLTIPFADE, 0, &fade, 0) && fade;
}

}  // namespace title_button_hints

namespace hints = title_button_hints;

void TsSkinProvider::ShowTitleButtonHint(TsTitleButton& button) {
  button.HintWindow.reset();
  const AnsiString& hint = button.Hint();
  if (hint.empty()) return;
  button.HintWindow.reset(new THintWindow(Application));
  THintWindow* window = button.HintWindow.get();
  window->SetColor(clInfoBk);
  const TRect size = window->CalcHintRect(hints::kMaxHintWidth, hint);
  POINT cursor{};
  ::GetCursorPos(&cursor);
  TRect place = Bounds(cursor.x + hints::kCursorDx, cursor.y + hints::kCursorDy, size.Width(), size.Height());
  // Kept on the form's monitor: a hint that sticks out moves left or up.
  const TRect work = hints::WorkAreaOf(FormHandle());
  if (place.Right > work.Right) place.Offset(work.Right - place.Right, 0);
  if (place.Bottom > work.Bottom) place.Offset(0, work.Bottom - place.Bottom);
  place.Bottom += 4;
  if (hint.size() < hints::kFadeMaxLength && hints::SystemFadesTooltips()) {
    // Made hidden at its place, then faded in.
    window->SetText(hint);
    window->SetBounds(place.Left, place.Top, place.Width(), place.Height());
    ::SetWindowPos(window->Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (::AnimateWindow(window->Handle(), hints::kFadeTime, AW_BLEND) && ::IsWindowVisible(window->Handle())) return;
  }
  window->ActivateHint(place, hint);
}

void TsSkinProvider::HideTitleButtonHint(TsTitleButton& button) { button.HintWindow.reset(); }

}  // namespace tervane
