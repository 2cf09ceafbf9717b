/*
 * Draws a halo around an element as a click-through layered window of its own. CreateGlowEffect
 * looks up the mask image, checks that something would show, stores the effect in a static list
 * and calls Show. Show builds the halo bitmap, crops it, places the window in the z-order and
 * hands over the pixels. The list owns the effects, and destroying an effect frees its window.
 */
#include "skin/engine/glow/GlowEffect.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/ui/graphics/GdiHandles.h"
#include "skin/engine/description/DefaultManager.h"
#include "skin/engine/description/SkinLookups.h"
#include "skin/engine/effects/GlowGeometry.h"
#include "skin/engine/library/SkinConstants.h"
#include "skin/engine/masks/MaskNineSlice.h"
#include "skin/engine/pixels/Bitmap32.h"
#include "skin/engine/ui/LayeredWindows.h"

namespace tervane {
namespace {

std::vector<std::unique_ptr<TacGlowEffect>>& GlowList() {
  static std::vector<std::unique_ptr<TacGlowEffect>> list;
  return list;
}

TacGlowPushObserver& PushObserver() {
  static TacGlowPushObserver observer;
  return observer;
}

constexpr NativeInt kHaloTag = -98;

// The part of a bitmap from (left, top), width × height.
std::unique_ptr<TDib> Crop(const TDib& source, Integer left, Integer top, Integer width, Integer height) {
  auto part = CreateBitmap32(width, height);
  for (Integer y = 0; y < height; ++y) {
    const Integer sourceY = top + y;
    if (sourceY < 0 || sourceY >= source.Height()) continue;
    // The copy is clipped to the source and shifted to match: with left = -3, source column 0
    // lands in column 3 of the part.
    const Integer from = std::max<Integer>(left, 0);
    const Integer to = std::min<Integer>(left + width, source.Width());
    if (to > from)
      std::memcpy(part->ScanLine(y) + 4 * (from - left), source.ScanLine(sourceY) + 4 * from,
                  static_cast<std::size_t>(4 * (to - from)));
  }
  return part;
}

// The window directly above `owner` in z-order, leaving out `self`; null when `owner` is on top.
HWND WindowAbove(HWND owner, HWND self) {
  HWND above = ::GetWindow(owner, GW_HWNDPREV);
  while (above == self && above != nullptr) above = ::GetWindow(above, GW_HWNDPREV);
  return above;
}

}  // namespace

TacGlowEffect::TacGlowEffect(TacSkinTables* manager) : SkinManager(TablesOrDefault(manager)) {}

TacGlowEffect::~TacGlowEffect() {
  if (form_ == nullptr) return;
  // The form must not call back into this object while it is being freed, so its own window
  // procedure is put back first.
  form_->SetWindowProc(oldWndProc_);
  FreeComponent(form_);
}

std::unique_ptr<TDib> TacGlowEffect::PrepareGlowBitmap(Integer width, Integer height) const {
  auto bitmap = CreateBitmap32(std::max<Integer>(width, 0), std::max<Integer>(height, 0));
  for (Integer y = 0; y < bitmap->Height(); ++y)
    std::memset(bitmap->ScanLine(y), 0, static_cast<std::size_t>(4 * bitmap->Width()));
  // The bitmap has just been cleared to transparent black, so without a valid mask the halo stays
  // invisible.
  if (SkinManager != nullptr && ImageIndexValid(SkinManager, MaskIndex))
    PaintMaskNineSlice(*bitmap, Rect(0, 0, width, height), false, 0, SkinManager->ImageTable()[MaskIndex],
                       DefaultBackgroundInfo);
  return bitmap;
}

void TacGlowEffect::HaloWndProc(TMessage& message) {
  // HTTRANSPARENT passes the hit test on to the window below, so the halo does not take the mouse
  // from the element.
  if (message.Msg == WM_NCHITTEST) {
    message.Result = HTTRANSPARENT;
    return;
  }
  oldWndProc_(message);
}

TacGlowPlacement TacGlowEffect::Placement(const TRect& element, const TRect& visible) const {
  TacGlowBorders borders;
  if (ImageIndexValid(SkinManager, MaskIndex)) {
    borders = {MaskLeftWidth(*SkinManager, MaskIndex), MaskTopWidth(*SkinManager, MaskIndex),
               MaskRightWidth(*SkinManager, MaskIndex), MaskBottomWidth(*SkinManager, MaskIndex)};
  }
  return PlaceGlow(element, visible, borders, Margin);
}

void TacGlowEffect::Show(const TRect& element, const TRect& visible, HWND ownerWindow) {
  // An effect is shown once: a second call returns here, so a moved element needs a new effect.
  if (form_ != nullptr || !GlowShows(Placement(element, visible))) return;
  form_ = NewForm<TForm>(nullptr);
  form_->SetTag(kHaloTag);
  oldWndProc_ = form_->WindowProc();
  form_->SetWindowProc(TWndMethod(this, &TacGlowEffect::HaloWndProc));
  form_->SetControlStyle(form_->ControlStyle() - TControlStyle(csCaptureMouse));
  form_->SetBorderStyle(bsNone);

  const TacGlowPlacement place = Placement(element, visible);
  std::unique_ptr<TDib> alpha = PrepareGlowBitmap(place.Width, place.Height);
  // Crops on the right and bottom alone need no copy: the window takes the bitmap from its
  // top-left corner, and the smaller Bounds size leaves the rest out.
  if (place.CropLeft != 0 || place.CropTop != 0)
    alpha = Crop(*alpha, place.CropLeft, place.CropTop, place.Bounds.Width(), place.Bounds.Height());

  HWND window = form_->Handle();
  form_->SetBounds(place.Bounds.Left, place.Bounds.Top, place.Bounds.Width(), place.Bounds.Height());
  // Directly above the owner: after the window above it, or at the top when nothing lies above.
  HWND insertAfter = HWND_TOP;
  // A topmost owner lies above the ordinary windows, so the halo has to join the topmost ones to
  // be seen over it.
  if ((::GetWindowLongPtrA(ownerWindow, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0) {
    insertAfter = HWND_TOPMOST;
  } else if (HWND above = WindowAbove(ownerWindow, window)) {
    // SetWindowPos puts a window behind the one named, so naming the window above the owner lands
    // the halo between the two.
    insertAfter = above;
  }
  ::SetWindowLongPtrA(window, GWL_EXSTYLE,
                      ::GetWindowLongPtrA(window, GWL_EXSTYLE) | WS_EX_NOACTIVATE | WS_EX_LAYERED | WS_EX_TOOLWINDOW |
                          WS_EX_TRANSPARENT);
  ::SetWindowPos(window, insertAfter, place.Bounds.Left, place.Bounds.Top, 0, 0,
                 SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER | SWP_NOSENDCHANGING);

  if (PushObserver()) PushObserver()(window, *alpha);
  // The WS_EX_LAYERED style set above has to come first, since the update fails on a window
  // without it.
  if (TUpdateLayeredWindow update = UpdateLayeredWindowFunction()) {
    const TScreenDC screen;
    const TBitmapDC source(static_cast<HBITMAP>(alpha->Handle()));
    POINT position{place.Bounds.Left, place.Bounds.Top};
    SIZE size{place.Bounds.Width(), place.Bounds.Height()};
    POINT origin{0, 0};
    // The constant alpha of 255 leaves the per-pixel alpha alone in charge; AC_SRC_ALPHA expects
    // colours already multiplied by it.
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    update(window, screen.Handle(), &position, &size, source.Handle(), &origin, 0, &blend, ULW_ALPHA);
  }
  ::ShowWindow(window, SW_SHOWNOACTIVATE);
}

Integer CreateGlowEffect(const TRect& element, const TRect& visible, const AnsiString& section,
                         TacSkinTables* manager, HWND ownerWindow, Byte /*alpha*/, Integer margin,
                         const AnsiString& key) {
  if (!LayeredWindowsAvailable()) return -1;
  auto effect = std::make_unique<TacGlowEffect>(manager);
  if (effect->SkinManager == nullptr) return -1;
  const Integer index = ImageIndexOf(effect->SkinManager, section, key + "0");
  if (index < 0) return -1;
  auto& list = GlowList();
  const auto id = static_cast<Integer>(list.size());
  effect->Margin = margin;
  effect->MaskIndex = index;
  // Cropped to nothing (an element hidden but for a sliver narrower than the margin): no halo.
  if (!GlowShows(effect->Placement(element, visible))) return -1;
  // Kept because effect is null after the move.
  TacGlowEffect* shown = effect.get();
  list.push_back(std::move(effect));
  shown->Show(element, visible, ownerWindow);
  return id;
}

void ReleaseGlowEffect(Integer id) {
  auto& list = GlowList();
  if (id < 0 || id >= static_cast<Integer>(list.size())) return;
  // Emptying the slot keeps the other ids valid, as an id is an index into the list: after ids 0,
  // 1 and 2, releasing 1 leaves three slots and the next effect gets 3. Once no effect is left the
  // list is cleared, and ids start at 0 again.
  list[static_cast<std::size_t>(id)].reset();
  for (const auto& effect : list)
    if (effect) return;
  list.clear();
}

// Every halo window goes at once, whatever restoreWindows says: released for later, a halo would
// stay on the screen until the message loop next runs, around an element that may be gone.
void ReleaseAllGlowEffects(bool /*restoreWindows*/) {
  auto& list = GlowList();
  std::vector<std::unique_ptr<TacGlowEffect>> released;
  // The shared list is empty before the first effect is destroyed, so code run by a closing window
  // does not find it half cleared.
  released.swap(list);
}

TacGlowEffect* GlowEffect(Integer id) {
  auto& list = GlowList();
  if (id < 0 || id >= static_cast<Integer>(list.size())) return nullptr;
  return list[static_cast<std::size_t>(id)].get();
}

// Counts slots, so effects already released are included until the list is cleared.
Integer GlowEffectCount() { return static_cast<Integer>(GlowList().size()); }

void SetGlowPushObserver(TacGlowPushObserver observer) { PushObserver() = std::move(observer); }

}  // namespace tervane
