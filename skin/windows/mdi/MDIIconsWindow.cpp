#include "skin/windows/mdi/MDIIconsWindow.h"

#include "skin/windows/frame/FrameMetrics.h"
#include "skin/windows/mdi/MenuArea.h"
#include "skin/windows/nonclient/FrameCopy.h"

namespace tervane {

// The form belongs to this object, which lives for the menu loop alone: an owner that outlived
// it (the application) would only ever free a form that is already gone.
TacMDIIconsWindow::TacMDIIconsWindow(TsSkinProvider& parentSkinner)
    : skinner_(parentSkinner), form_(NewOverlayForm()) {
  form_->SetName("acMDIIcons");
  ownProc_ = form_->WindowProc();
  form_->SetWindowProc(TWndMethod(this, &TacMDIIconsWindow::WindowProc));
  const TRect place = ScreenPlace(skinner_);
  ::SetWindowPos(form_->Handle(), HWND_TOP, place.Left, place.Top, place.Width(), place.Height(),
                 SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOREDRAW);
  // Shown without a redraw: painted now, from the cache as it is.
  ::RedrawWindow(form_->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

// The form goes with its own procedure: nothing of this object is reached while it is destroyed.
TacMDIIconsWindow::~TacMDIIconsWindow() { form_->SetWindowProc(TWndMethod{}); }

TRect TacMDIIconsWindow::ScreenPlace(TsSkinProvider& parentSkinner) {
  const TacFrameMetrics metrics = parentSkinner.FrameMetrics();
  const TacFormFrameFacts& facts = metrics.Facts();
  const Integer frame = FormFrameWidth(facts.Style, metrics.BorderForm(), false, facts.System);
  RECT window{};
  if (TCustomForm* form = parentSkinner.Form(); form && form->HandleAllocated()) ::GetWindowRect(form->Handle(), &window);
  return Bounds(window.right - frame - kMDIIconsWidth, window.top + frame + facts.FormCaptionHeight, kMDIIconsWidth,
                facts.System.MenuHeight + 3);
}

void TacMDIIconsWindow::WindowProc(TMessage& message) {
  switch (message.Msg) {
    case WM_ERASEBKGND:
      message.Result = 1;
      return;
    case WM_PAINT: {
      const HWND window = form_->Handle();
      if (message.WParam) {
        Paint(reinterpret_cast<HDC>(message.WParam));
      } else {
        PAINTSTRUCT paint{};
        Paint(::BeginPaint(window, &paint));
        ::EndPaint(window, &paint);
      }
      message.Result = 0;
      return;
    }
    default:
      ownProc_(message);
      return;
  }
}

void TacMDIIconsWindow::Paint(HDC dc) {
  TBitmap* cache = skinner_.CurrentCache();
  if (!dc || !cache || cache->Empty()) return;
  RECT place{};
  ::GetWindowRect(form_->Handle(), &place);
  // The same place of the skinner's cache, so the buttons show where they were.
  const TPoint from = ScreenToCache(skinner_, {place.left, place.top});
  cache->FreeContext();
  CopyCacheRect(dc, cache->Dib(), Bounds(from.X, from.Y, place.right - place.left, place.bottom - place.top), {0, 0});
}

}  // namespace tervane
