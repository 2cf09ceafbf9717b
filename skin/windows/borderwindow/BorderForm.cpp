#include "skin/windows/borderwindow/BorderForm.h"

#include <cstring>
#include <optional>
#include <utility>

#include "platform/classes/Component.h"
#include "platform/core/FlagGuard.h"
#include "platform/system/ThreadExitKey.h"
#include "platform/system/Threads.h"
#include "platform/ui/graphics/GdiHandles.h"
#include "skin/engine/pixels/Bitmap32.h"
#include "skin/engine/ui/LayeredWindows.h"
#include "skin/windows/borderwindow/SpareBorderWindow.h"
#include "skin/windows/composition/CoverForms.h"
#include "skin/windows/composition/DwmServices.h"

namespace tervane {

namespace {

TacBorderPushObserver& PushObserver() {
  static TacBorderPushObserver observer;
  return observer;
}

// The picture with its hole, shared by every border window of the thread: the layered window keeps
// its own copy of what is pushed, and a buffer that lives on spares each new window's first push
// a fresh allocation whose pages are all touched for the first time.
TDib& PushBuffer() {
  static TPerThread<TDib> buffer;
  return buffer.Get();
}

TacBorderBlurObserver& BlurObserver() {
  static TacBorderBlurObserver observer;
  return observer;
}

constexpr UINT kRaiseFlags = SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOOWNERZORDER | SWP_NOSENDCHANGING;

TPoint ScreenPointOf(const TMessage& message) {
  return {static_cast<SmallInt>(LOWORD(message.LParam)), static_cast<SmallInt>(HIWORD(message.LParam))};
}

bool IsHotButtonCode(Integer code) {
  return code == kMinimizeCode || code == kMaximizeCode || code == kCloseCode || code == kHelpCode ||
         (code >= kUserButtonCode && code <= kLastUserButtonCode);
}

LPCSTR CursorName(TacBorderCursor cursor) {
  switch (cursor) {
    case TacBorderCursor::Arrow:
      return IDC_ARROW;
    case TacBorderCursor::SizeWE:
      return IDC_SIZEWE;
    case TacBorderCursor::SizeNS:
      return IDC_SIZENS;
    case TacBorderCursor::SizeNWSE:
      return IDC_SIZENWSE;
    case TacBorderCursor::SizeNESW:
      return IDC_SIZENESW;
    case TacBorderCursor::None:
      break;
  }
  return nullptr;
}

// The border window made with its final styles, owner and place: styles or an owner changed after
// the window exists cost a round of messages and the display server's work each, and under Wine a
// layered style given late makes the window again. Still a "TForm" to whoever asks its class.
class TacBorderWindowForm final : public TForm {
 public:
  TacBorderWindowForm(TComponent* componentOwner, HWND owner, const TRect& place)
      : TForm(componentOwner), owner_(owner) {
    SetTag(kUnskinnedTag);
    SetBorderStyle(bsNone);
    if (!place.IsEmpty()) SetBoundsRect(place);
  }

  // A spare taken by another owner: owned by it and at its place, hidden still.
  void MoveToOwner(HWND owner, const TRect& place) {
    owner_ = owner;
    ::SetWindowLongPtrA(Handle(), GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner));
    if (!place.IsEmpty())
      ::SetWindowPos(Handle(), nullptr, place.Left, place.Top, place.Width(), place.Height(),
                     SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER | SWP_NOSENDCHANGING | SWP_NOREDRAW);
  }

 protected:
  void CreateParams(TCreateParams& params) override {
    TForm::CreateParams(params);
    params.ExStyle = WS_EX_NOACTIVATE | WS_EX_LAYERED | WS_EX_TOOLWINDOW;
    params.WndParent = owner_;
  }

 private:
  HWND owner_;
};

// No visible window but the owner's border window lies above the owner: raising it would change
// nothing on the screen, and a restacking costs a round of position messages and the display
// server's work.
bool OnTopOfItsBand(HWND ownerWindow, HWND border) {
  for (HWND above = ::GetWindow(ownerWindow, GW_HWNDPREV); above; above = ::GetWindow(above, GW_HWNDPREV))
    if (above != border && ::IsWindowVisible(above)) return false;
  return true;
}

bool StackedAsAnchored(HWND border, HWND ownerWindow, HWND anchor) {
  if (::GetWindow(border, GW_HWNDNEXT) != ownerWindow) return false;
  if (anchor == ownerWindow) return true;
  if (anchor == HWND_TOPMOST && (::GetWindowLongPtrA(border, GWL_EXSTYLE) & WS_EX_TOPMOST) == 0) return false;
  return (anchor == HWND_TOP || anchor == HWND_TOPMOST) && OnTopOfItsBand(ownerWindow, border);
}

// Every TacBorderForm alive, main thread only. Never destroyed: a border form freed with the
// application object, after main has returned, still takes itself off the list.
std::vector<const TacBorderForm*>& LiveBorderForms() {
  static auto* forms = new std::vector<const TacBorderForm*>;
  return *forms;
}

}  // namespace

std::vector<HWND> BorderWindows() {
  std::vector<HWND> windows;
  if (!IsMainThread()) return windows;
  for (const TacBorderForm* form : LiveBorderForms())
    if (const HWND window = form->BorderWindowHandle()) windows.push_back(window);
  return windows;
}

void SetBorderPushObserver(TacBorderPushObserver observer) { PushObserver() = std::move(observer); }
void SetBorderBlurObserver(TacBorderBlurObserver observer) { BlurObserver() = std::move(observer); }

// The window itself is made by the first update that finds the owner visible: an owner still hidden
// would have it freed again at once.
TacBorderForm::TacBorderForm(TacBorderOwner& owner) : owner_(owner) {
  if (IsMainThread()) LiveBorderForms().push_back(this);
}

TacBorderForm::~TacBorderForm() {
  if (IsMainThread()) std::erase(LiveBorderForms(), this);
  owner_.StopOwnerAnimations();
  ReleaseBorderWindow();
}

// Never makes the window again: one the system destroyed with its owner stays gone until the next
// update finds the owner visible.
HWND TacBorderForm::BorderWindowHandle() const {
  return window_ && window_->HandleAllocated() ? window_->Handle() : nullptr;
}

void TacBorderForm::CreateBorderWindow() {
  if (window_) return;
  if (!TakeSpare()) {
    window_.reset(NewForm<TacBorderWindowForm>(nullptr, owner_.OwnerWindow(), PlaceAroundOwner()));
    window_->HandleNeeded();
  }
  pictureMissing_ = true;
  previousProc_ = window_->WindowProc();
  window_->SetWindowProc(TWndMethod(this, &TacBorderForm::WindowProc));
}

bool TacBorderForm::TakeSpare() {
  const HWND ownerWindow = owner_.OwnerWindow();
  // Without layered windows no first push would give the spare its region and picture.
  if (!owner_.OwnerSharesBorderWindow() || !ownerWindow || !LayeredWindowsAvailable()) return false;
  // Right above a topmost owner a new one would be topmost too.
  const bool topmost = (::GetWindowLongPtrA(ownerWindow, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
  TacOwnedForm spare = TakeSpareBorderWindow(topmost);
  auto* window = dynamic_cast<TacBorderWindowForm*>(spare.get());
  if (!window) return false;
  window->MoveToOwner(ownerWindow, PlaceAroundOwner());
  window_ = std::move(spare);
  return true;
}

TacOwnedForm TacBorderForm::UnhookBorderWindow() {
  if (!window_) return nullptr;
  window_->SetWindowProc(previousProc_);
  regionPunched_ = false;
  return std::move(window_);
}

void TacBorderForm::FreeBorderWindow() { UnhookBorderWindow().reset(); }

void TacBorderForm::ReleaseBorderWindow() {
  TacOwnedForm window = UnhookBorderWindow();
  if (window && owner_.OwnerSharesBorderWindow()) KeepSpareBorderWindow(std::move(window));
}

void TacBorderForm::UpdateBorderWindow(bool repaint, Byte alpha) {
  if (updateLocked_) return;
  const HWND ownerWindow = owner_.OwnerWindow();
  RECT ownerRect;
  if (!ownerWindow || !::GetWindowRect(ownerWindow, &ownerRect) || owner_.OwnerHoldsBorderWindow()) return;
  const Cardinal flags = owner_.OwnerFlags();
  // A hidden owner in no animation has no border window; one whose hide animation took its
  // picture has handed its border window to the fade-out.
  if (!::IsWindowVisible(ownerWindow) && (flags & ~(kMenuLinesInTitle | kHideAnimation)) == 0) {
    ReleaseBorderWindow();
    owner_.FlagOwnerCache();
    return;
  }
  // The owner's picture runs the program's paint code, which may free the owner (and this window
  // with it): the owner is deleted no sooner than this update returns, and it stops there.
  TDeferredDeletion* ownerLifetime = owner_.OwnerLifetime();
  std::optional<TDeferredDeletion::TCallScope> ownerCall;
  if (ownerLifetime) ownerCall.emplace(*ownerLifetime);
  const TFlagGuard locked(updateLocked_);

  // Z-order anchor: an active stay-on-top owner is raised and the border window goes on top with
  // it; another topmost owner is put on top of the topmost band first (a dialog only while it is
  // active: an inactive one stays where the user's activation left it, under the window now
  // active); else the border window goes right below its owner (the window above it while iconic
  // or following a resize).
  HWND anchor = ownerWindow;
  const bool active = ::GetActiveWindow() == ownerWindow;
  const bool activeStayOnTop = owner_.OwnerStayOnTop() && active;
  const bool topmost = (::GetWindowLongPtrA(ownerWindow, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0 &&
                       (active || !owner_.OwnerRaisedOnlyWhileActive());
  if (activeStayOnTop || topmost) {
    anchor = activeStayOnTop ? HWND_TOP : HWND_TOPMOST;
    // Raising a window costs a round of z-order messages: only when another window is above it.
    // Raised before a border window is made: the owner's skinner stacks (and shows) the border
    // window behind the raised owner, and a new one must not show before its first picture.
    if (!OnTopOfItsBand(ownerWindow, BorderWindowHandle()))
      ::SetWindowPos(ownerWindow, anchor, 0, 0, 0, 0, kRaiseFlags);
  }
  if (!window_) CreateBorderWindow();
  if (anchor == ownerWindow && (::IsIconic(ownerWindow) || (flags & kBorderResizing) != 0)) {
    const HWND above = ::GetWindow(ownerWindow, GW_HWNDPREV);
    anchor = above ? above : HWND_TOP;
  }

  // While the owner blends on moving, minimises or changes its skin, an animation moves, shrinks
  // or fades the border window's picture: the whole owner, its controls over the frame, always a
  // new one.
  const bool wholeOwner = (flags & (kBlendOnMoving | kMinimizing | kSkinChanging)) != 0 || owner_.OwnerSkinLoading();
  // A flagged cache is repainted below: the border window must show the new look, not the old one.
  if (wholeOwner || owner_.OwnerCacheFlagged()) repaint = true;
  const TDib* cache = wholeOwner ? owner_.OwnerWindowPicture() : owner_.RepaintOwnerCache();
  if (ownerLifetime && ownerLifetime->Pending()) return;
  if (!cache || cache->Empty() || !cache->Handle()) return;
  TacBorderFacts facts = owner_.BorderFacts();
  facts.Size = {cache->Width(), cache->Height()};
  const TRect place = BorderWindowRect(facts, {ownerRect.left, ownerRect.top, ownerRect.right, ownerRect.bottom});

  const HWND border = window_->Handle();
  RECT borderRect;
  ::GetWindowRect(border, &borderRect);
  const bool sameSize =
      borderRect.right - borderRect.left == place.Width() && borderRect.bottom - borderRect.top == place.Height();
  UINT positionFlags = SWP_NOACTIVATE | SWP_NOOWNERZORDER | SWP_NOSENDCHANGING;
  if (flags & kBorderResizing) positionFlags |= SWP_NOZORDER;
  const bool push = repaint || !sameSize || pictureMissing_;
  if (!repaint) positionFlags |= SWP_NOREDRAW;
  // Where the anchor puts it already (right above its owner, an owned window never going below it,
  // and on top of its band when the anchor is the top): a restacking would change nothing but cost
  // a round of position messages.
  const bool stacked = (positionFlags & SWP_NOZORDER) != 0 || StackedAsAnchored(border, ownerWindow, anchor);

  if (push && LayeredWindowsAvailable() && !inMouseHandler_) {
    if (!sameSize)
      ::SetWindowPos(border, nullptr, place.Left, place.Top, place.Width(), place.Height(),
                     SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER | SWP_NOSENDCHANGING | SWP_NOREDRAW);
    UpdateBlur(*cache);
    if (flags & kBlendOnMoving) ApplyRegion();
    const TDib& picture = PictureWithHole(*cache, {place.Width(), place.Height()}, flags);
    const Byte pushAlpha = owner_.OwnerPushAlpha(alpha);
    if (PushObserver()) PushObserver()({border, &picture, pushAlpha, place.TopLeft(), {place.Width(), place.Height()}});
    if (TUpdateLayeredWindow update = UpdateLayeredWindowFunction()) {
      const TScreenDC screen;
      const TBitmapDC source(static_cast<HBITMAP>(picture.Handle()));
      POINT position{place.Left, place.Top};
      SIZE size{place.Width(), place.Height()};
      POINT origin{0, 0};
      BLENDFUNCTION blend{AC_SRC_OVER, 0, pushAlpha, AC_SRC_ALPHA};
      ::GdiFlush();
      update(border, screen.Handle(), &position, &size, source.Handle(), &origin, 0, &blend, ULW_ALPHA);
    }
    pictureMissing_ = false;
    if ((flags & (kSkinChanging | kMinimizing | kBlendOnMoving)) != kBlendOnMoving) ApplyRegion();
    if (!::IsWindowVisible(border)) {
      // Shown at alpha 0 (an animation's first frame), the owner must not be drawn over it.
      const LONG_PTR ownerStyle = ::GetWindowLongPtrA(ownerWindow, GWL_STYLE);
      if (alpha == 0) ::SetWindowLongPtrA(ownerWindow, GWL_STYLE, ownerStyle & ~static_cast<LONG_PTR>(WS_VISIBLE));
      ::SetWindowPos(border, anchor, 0, 0, 0, 0,
                     SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_SHOWWINDOW | SWP_NOOWNERZORDER);
      if (alpha == 0) ::SetWindowLongPtrA(ownerWindow, GWL_STYLE, ownerStyle);
    } else if (!stacked) {
      ::SetWindowPos(border, anchor, 0, 0, 0, 0, positionFlags | SWP_NOSIZE | SWP_NOMOVE);
    }
  } else if (!stacked || borderRect.left != place.Left || borderRect.top != place.Top) {
    ::SetWindowPos(border, anchor, place.Left, place.Top, 0, 0, positionFlags | SWP_NOSIZE);
  }
}

const TDib& TacBorderForm::PictureWithHole(const TDib& cache, TSize size, Cardinal flags) {
  TacBorderFacts facts = owner_.BorderFacts();
  facts.Size = size;
  facts.OwnerFlags = flags;
  const TacBorderRegion plan = BorderRegion(facts, ClientHole(owner_.ResizingHoleFacts({}), flags));
  if (plan.Empty || plan.Hole.IsEmpty() || cache.PixelFormat() != pf32bit) return cache;
  // The region's hole alone does not hold everywhere: a system that shapes a layered window by its
  // alpha (Wine on X) draws opaque pixels whatever the region, and the cache's client part would
  // cover the owner's client. Transparent there, the picture agrees with the region.
  TDib& picture = PushBuffer();
  if (picture.Width() != cache.Width() || picture.Height() != cache.Height() || !picture.Handle())
    picture = TDib(cache.Width(), cache.Height(), pf32bit);
  ::GdiFlush();
  const std::size_t rowBytes = 4 * static_cast<std::size_t>(cache.Width());
  for (Integer y = 0; y < cache.Height(); ++y) std::memcpy(picture.ScanLine(y), cache.ScanLine(y), rowBytes);
  SetRectOpacity(picture, plan.Hole, 0, false);
  return picture;
}

TRect TacBorderForm::PlaceAroundOwner() const {
  const HWND ownerWindow = owner_.OwnerWindow();
  RECT ownerRect;
  if (!ownerWindow || !::GetWindowRect(ownerWindow, &ownerRect)) return {};
  const TDib* cache = owner_.RepaintOwnerCache();
  if (!cache || cache->Empty()) return {};
  TacBorderFacts facts = owner_.BorderFacts();
  facts.Size = {cache->Width(), cache->Height()};
  return BorderWindowRect(facts, {ownerRect.left, ownerRect.top, ownerRect.right, ownerRect.bottom});
}

TPoint TacBorderForm::OwnerPlace() const {
  const HWND ownerWindow = owner_.OwnerWindow();
  RECT ownerRect{};
  if (ownerWindow) ::GetWindowRect(ownerWindow, &ownerRect);
  if (!window_) return {ownerRect.left, ownerRect.top};
  RECT borderRect;
  ::GetWindowRect(window_->Handle(), &borderRect);
  const TPoint offset = BorderOffset(owner_.BorderFacts());
  return {borderRect.left + offset.X, borderRect.top + offset.Y};
}

TacOwnedForm TacBorderForm::DetachBorderWindow() {
  if (!window_) {
    CreateBorderWindow();
    const TRect place = PlaceAroundOwner();
    ::SetWindowPos(window_->Handle(), nullptr, place.Left, place.Top, place.Width(), place.Height(),
                   SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER | SWP_NOSENDCHANGING | SWP_NOREDRAW);
  }
  window_->SetWindowProc(previousProc_);
  const HWND handle = window_->Handle();
  // Owned by the form it would go with it, while its picture may still be fading out.
  ::SetWindowLongPtrA(handle, GWLP_HWNDPARENT, 0);
  ::SetWindowRgn(handle, nullptr, FALSE);
  regionPunched_ = false;
  return std::move(window_);
}

HRGN TacBorderForm::MakeRegion(TSize pending) const {
  if (!window_) return nullptr;
  RECT borderRect;
  ::GetWindowRect(window_->Handle(), &borderRect);
  TacBorderFacts facts = owner_.BorderFacts();
  facts.Size = {borderRect.right - borderRect.left, borderRect.bottom - borderRect.top};
  facts.OwnerFlags = owner_.OwnerFlags();
  const TacBorderRegion plan = BorderRegion(facts, ClientHole(owner_.ResizingHoleFacts(pending), facts.OwnerFlags));
  if (plan.Empty) return nullptr;
  TRegion region(plan.Outer);
  if (!plan.Hole.IsEmpty()) region.Combine(TRegion(plan.Hole), RGN_XOR);
  return region.Release();
}

void TacBorderForm::ApplyResizingRegion(TSize pending) {
  if (window_) SetRegion(MakeRegion(pending));
}

HRGN TacBorderForm::BuildBlurRegion(const TDib& cache, Integer cornerSize) const {
  if (!window_) return nullptr;
  RECT borderRect;
  ::GetWindowRect(window_->Handle(), &borderRect);
  TacBorderFacts facts = owner_.BorderFacts();
  facts.Size = {borderRect.right - borderRect.left, borderRect.bottom - borderRect.top};
  ::GdiFlush();
  const TacBlurPlan plan = BlurPlan(facts, cache, cornerSize);
  TRegion region(plan.Outer);
  for (const TPoint pixel : plan.Removed) region.Combine(TRegion(TRect{pixel.X, pixel.Y, pixel.X + 1, pixel.Y + 1}), RGN_DIFF);
  return region.Release();
}

void TacBorderForm::UpdateBlur(const TDib& cache) {
  const HWND border = window_->Handle();
  const TacBorderBlur blur = owner_.OwnerBlur();
  TRegion region(blur.On ? BuildBlurRegion(cache, blur.CornerSize) : nullptr);
  if (BlurObserver()) BlurObserver()(border, blur.On, region.Get());
  EnableBlurBehind(border, blur.On, region.Get());
}

void TacBorderForm::SnapWhileBlending(WINDOWPOS& position) {
  if ((owner_.OwnerFlags() & kBlendOnMoving) == 0 || (position.flags & SWP_NOMOVE) != 0) return;
  const TacBorderSnap snap = owner_.OwnerSnap();
  const HWND ownerWindow = owner_.OwnerWindow();
  if (!snap.On || !ownerWindow || ::IsZoomed(ownerWindow) || (position.x == 0 && position.y == 0)) return;
  MONITORINFO monitor{sizeof(monitor), {}, {}, 0};
  if (!::GetMonitorInfoA(::MonitorFromWindow(window_->Handle(), MONITOR_DEFAULTTONEAREST), &monitor)) return;
  RECT borderRect;
  ::GetWindowRect(window_->Handle(), &borderRect);
  TacBorderFacts facts = owner_.BorderFacts();
  facts.Size = (position.flags & SWP_NOSIZE) != 0
                   ? TSize{borderRect.right - borderRect.left, borderRect.bottom - borderRect.top}
                   : TSize{position.cx, position.cy};
  const TRect work{monitor.rcWork.left, monitor.rcWork.top, monitor.rcWork.right, monitor.rcWork.bottom};
  const TPoint snapped = SnapBorderWindow({position.x, position.y}, facts, work, snap.AlignOffset, snap.Distance);
  position.x = snapped.X;
  position.y = snapped.Y;
}

void TacBorderForm::KeepNextToStayOnTopOwner() {
  const HWND ownerWindow = owner_.OwnerWindow();
  if (placing_ || !window_ || !ownerWindow || !owner_.OwnerStayOnTop()) return;
  const TFlagGuard placing(placing_);
  const bool topmost =
      DwmCompositionEnabled() && owner_.OwnerMainForm() && ::GetActiveWindow() == ownerWindow;
  const HWND anchor = topmost ? HWND_TOPMOST : ownerWindow;
  const bool visible = ::IsWindowVisible(window_->Handle()) != FALSE;
  // Shown by the first push, not before: until then it holds no picture, or a spare's old one.
  if (!visible && pictureMissing_) return;
  if (visible && StackedAsAnchored(window_->Handle(), ownerWindow, anchor)) return;
  ::SetWindowPos(window_->Handle(), anchor, 0, 0, 0, 0,
                 SWP_NOSIZE | SWP_NOMOVE | SWP_NOREDRAW | SWP_NOACTIVATE | SWP_SHOWWINDOW | SWP_NOOWNERZORDER |
                     SWP_NOSENDCHANGING);
}

void TacBorderForm::ApplyRegion(bool redraw) {
  if (window_) SetRegion(MakeRegion(), redraw);
}

// Setting a window's region costs a round of position messages and the display server's work
// (reshaping the window): an update that pushes a new picture gives the same region again.
void TacBorderForm::SetRegion(HRGN made, bool redraw) {
  TRegion wanted(made);
  const HWND border = window_->Handle();
  TRegion current(TRect{0, 0, 0, 0});
  const bool hasRegion = ::GetWindowRgn(border, current.Get()) != ERROR;
  if (!wanted.Get() ? !hasRegion : hasRegion && ::EqualRgn(current.Get(), wanted.Get())) return;
  ::SetWindowRgn(border, wanted.Release(), redraw ? TRUE : FALSE);
}

TPoint TacBorderForm::BorderPoint(TPoint screenPoint) const {
  RECT borderRect{};
  if (window_) ::GetWindowRect(window_->Handle(), &borderRect);
  return {screenPoint.X - borderRect.left, screenPoint.Y - borderRect.top};
}

Integer TacBorderForm::HitTest(TPoint screenPoint) const {
  if (const Integer own = owner_.ExtHitTest(screenPoint); own != 0) return own;
  if (!window_) return kHitNowhere;
  RECT borderRect;
  ::GetWindowRect(window_->Handle(), &borderRect);
  TacBorderFacts facts = owner_.BorderFacts();
  facts.Size = {borderRect.right - borderRect.left, borderRect.bottom - borderRect.top};
  const HWND ownerWindow = owner_.OwnerWindow();
  facts.OwnerDisabled = ownerWindow && !::IsWindowEnabled(ownerWindow);
  const TacOwnerButtons buttons = owner_.OwnerButtons();
  const TacTitleButtonLayout none;
  return BorderHitTest(facts, buttons.Layout ? *buttons.Layout : none, buttons.Answers, buttons.Help,
                       BorderPoint(screenPoint));
}

void TacBorderForm::RestorePunchedRegion() {
  if (!regionPunched_) return;
  regionPunched_ = false;
  ApplyRegion();
}

bool TacBorderForm::MouseInShadow(TPoint point) {
  RestorePunchedRegion();
  if (!window_ || !owner_.OwnerSkinLive()) return false;
  RECT borderRect;
  ::GetWindowRect(window_->Handle(), &borderRect);
  TacBorderFacts facts = owner_.BorderFacts();
  facts.Size = {borderRect.right - borderRect.left, borderRect.bottom - borderRect.top};
  if (!InBorderShadow(facts, point)) return false;
  owner_.SetOwnerHotButton(-1);
  return true;
}

void TacBorderForm::PunchHole(TPoint point) {
  const TFlagGuard handling(inMouseHandler_);
  HRGN made = MakeRegion();
  RECT borderRect;
  ::GetWindowRect(window_->Handle(), &borderRect);
  TRegion region = made ? TRegion(made)
                        : TRegion(TRect{0, 0, borderRect.right - borderRect.left, borderRect.bottom - borderRect.top});
  region.Combine(TRegion(TRect{point.X, point.Y, point.X + 1, point.Y + 1}), RGN_XOR);
  // A modal owner keeps its border whole: a click past it would reach a disabled window.
  if (!owner_.OwnerModal()) ::SetWindowRgn(window_->Handle(), region.Release(), TRUE);
  regionPunched_ = true;
}

bool TacBorderForm::UpdateCursor(TMessage& message) {
  POINT cursor;
  ::GetCursorPos(&cursor);
  const TPoint screen{cursor.x, cursor.y};
  const Integer code = HitTest(screen);
  // The window's own procedure, which answers where no cursor is set here, goes by this code, not
  // by the frame's one answer to the system's hit test.
  message.LParam = static_cast<LPARAM>(MAKELONG(static_cast<WORD>(code), HIWORD(message.LParam)));
  if (MouseInShadow(BorderPoint(screen))) return false;
  const LPCSTR name = CursorName(BorderCursorFor(code));
  if (!name) return false;
  ::SetCursor(::LoadCursorA(nullptr, name));
  return true;
}

void TacBorderForm::WindowProc(TMessage& message) {
  const HWND ownerWindow = owner_.OwnerWindow();
  switch (message.Msg) {
    case WM_ERASEBKGND:
    case WM_NCPAINT:
      message.Result = 0;
      return;
    case WM_SETCURSOR:
      if (UpdateCursor(message))
        message.Result = TRUE;
      else
        previousProc_(message);
      return;
    case WM_MOUSEACTIVATE:
      message.Result = MA_NOACTIVATE;
      if (ownerWindow && ::IsWindowEnabled(ownerWindow)) ::SetForegroundWindow(ownerWindow);
      return;
    case WM_NCHITTEST: {
      previousProc_(message);
      TacBorderFacts facts = owner_.BorderFacts();
      RECT borderRect;
      ::GetWindowRect(window_->Handle(), &borderRect);
      facts.Size = {borderRect.right - borderRect.left, borderRect.bottom - borderRect.top};
      const TPoint point = BorderPoint(ScreenPointOf(message));
      if (!InBorderShadow(facts, point)) message.Result = BorderNcHitTest(facts, point);
      return;
    }
    case WM_NCMOUSEMOVE: {
      const Integer code = HitTest(ScreenPointOf(message));
      message.Result = code;
      owner_.SetOwnerHotButton(IsHotButtonCode(code) ? code : 0);
      return;
    }
    case WM_NCLBUTTONDOWN: {
      if (MouseInShadow(BorderPoint(ScreenPointOf(message)))) return;
      updateLocked_ = false;
      const Integer code = HitTest(ScreenPointOf(message));
      // The owner's blend drags the whole owner on this window; this object may be gone after it.
      if (code == kHitCaption && owner_.OwnerBlendOnMoving()) return;
      // The title icon's click goes as such; every other one the owner tests again.
      ::SendMessageA(ownerWindow, WM_NCLBUTTONDOWN, code == kHitSysMenu ? kHitSysMenu : static_cast<WPARAM>(-1),
                     message.LParam);
      return;
    }
    case WM_NCLBUTTONUP:
    case WM_NCRBUTTONUP:
      if (MouseInShadow(BorderPoint(ScreenPointOf(message)))) return;
      ::SendMessageA(ownerWindow, message.Msg, static_cast<WPARAM>(-1), message.LParam);
      return;
    case WM_NCRBUTTONDOWN:
      if (MouseInShadow(BorderPoint(ScreenPointOf(message)))) return;
      ::SendMessageA(ownerWindow, WM_NCRBUTTONDOWN, static_cast<WPARAM>(HitTest(ScreenPointOf(message))),
                     message.LParam);
      return;
    case WM_NCLBUTTONDBLCLK: {
      const TPoint screen = ScreenPointOf(message);
      const Integer code = HitTest(screen);
      message.WParam = static_cast<WPARAM>(code);
      message.Result = 0;
      owner_.OwnerDoubleClick(code, screen);
      return;
    }
    case WM_WINDOWPOSCHANGING:
      if (auto* position = reinterpret_cast<WINDOWPOS*>(message.LParam)) SnapWhileBlending(*position);
      previousProc_(message);
      return;
    case WM_WINDOWPOSCHANGED:
      owner_.StopOwnerAnimations();
      previousProc_(message);
      KeepNextToStayOnTopOwner();
      return;
    default:
      break;
  }
  if (message.Msg >= WM_MOUSEFIRST && message.Msg <= WM_MBUTTONDBLCLK) {
    // Client mouse messages come only from the shadow (the rest answers as non-client).
    const TPoint point{static_cast<SmallInt>(LOWORD(message.LParam)), static_cast<SmallInt>(HIWORD(message.LParam))};
    if (MouseInShadow(point)) PunchHole(point);
    return;
  }
  previousProc_(message);
}

}  // namespace tervane
