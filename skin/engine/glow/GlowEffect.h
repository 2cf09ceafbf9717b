#pragma once
// Glow halos (Windows): when the mouse enters a skinned element whose section asks for a glow, a
// borderless layered window slightly larger than the element shows the section's glow image
// around it, directly above the element's form in z-order. The halo never takes the mouse: it
// answers every hit test with HTTRANSPARENT and carries WS_EX_TRANSPARENT.
//
// Halos live in one process-wide list; a glow id is an index into it (-1 none). A released id's
// slot stays empty until every halo is released, then the list starts again at 0. A halo is never
// moved or resized: an element that moves or changes state releases its glow and asks for a new
// one. Main thread only.

#include <functional>
#include <memory>

#include "platform/graphics/Dib.h"
#include "platform/core/Win32.h"
#include "platform/ui/windows/Forms.h"
#include "skin/engine/description/SkinTables.h"
#include "skin/engine/effects/GlowGeometry.h"

namespace tervane {

class TacGlowEffect {
 public:
  explicit TacGlowEffect(TacSkinTables* manager);
  ~TacGlowEffect();
  TacGlowEffect(const TacGlowEffect&) = delete;
  TacGlowEffect& operator=(const TacGlowEffect&) = delete;

  // A transparent 32-bit image of the size with the glow image painted into it as a nine-part
  // mask of its first state (nothing painted without a valid image).
  std::unique_ptr<TDib> PrepareGlowBitmap(Integer width, Integer height) const;

  // Where the halo of the element goes, by the glow image's borders and the margin.
  TacGlowPlacement Placement(const TRect& element, const TRect& visible) const;

  // Creates and shows the halo window for an element (screen rectangle) of which `visible` shows;
  // nothing when the halo is cropped to nothing.
  void Show(const TRect& element, const TRect& visible, HWND ownerWindow);

  TacSkinTables* SkinManager = nullptr;
  Integer MaskIndex = -1;
  Integer Margin = 0;
  HWND Window() const { return form_ ? form_->Handle() : nullptr; }

 private:
  void HaloWndProc(TMessage& message);

  TCustomForm* form_ = nullptr;  // owned; freed by the destructor
  TWndMethod oldWndProc_;
};

// Shows a halo around the element and answers its glow id, or -1 (no layered windows, no manager,
// no image key + "0" in the section, or a halo cropped to nothing; then no window is made). element: the element's screen
// rectangle; visible: the part of it that shows, in its own coordinates; ownerWindow: the window
// above which the halo goes. alpha is not used (callers pass 255).
Integer CreateGlowEffect(const TRect& element, const TRect& visible, const AnsiString& section,
                         TacSkinTables* manager, HWND ownerWindow, Byte alpha, Integer margin, const AnsiString& key);

// Frees the halo with that id; ids out of range and empty slots are ignored.
void ReleaseGlowEffect(Integer id);
// Frees every halo and empties the list. restoreWindows is kept for callers that tear the windows
// down themselves: every halo window is freed at once either way.
void ReleaseAllGlowEffects(bool restoreWindows);

// The halo of an id, or null.
TacGlowEffect* GlowEffect(Integer id);
Integer GlowEffectCount();

// The bitmap handed to UpdateLayeredWindow, shown to an observer first (Xvfb shows no alpha, so
// tests check it in process). Null removes the observer.
using TacGlowPushObserver = std::function<void(HWND window, const TDib& bitmap)>;
void SetGlowPushObserver(TacGlowPushObserver observer);

}  // namespace tervane
