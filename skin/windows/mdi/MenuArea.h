#pragma once
// What a form skinner paints between its title bar and its title buttons (Windows): the menu line
// (the skin's menu line section, the maximized MDI child's icon and every item of the form's menu
// bar, merged child items included, drawn by its own draw handler where the system's menu bar
// puts it) and an MDI parent's client area (section "MDIAREA" where the client window lies).
// Both go into the skinner's whole-window cache; the client window's handler copies its part.

#include "platform/core/Geometry.h"
#include "platform/ui/graphics/Bitmaps.h"
#include "skin/windows/provider/SkinProvider.h"

namespace tervane {

// The menu line: only for a form with a menu bar of its own shown as a menu line, painted by the
// skinner (`DrawNonClientArea`), with a menu line height above 0 and the manager's skinned popups.
// The section is `MenuLineSkin` (or "MENULINE" when that names no section); its picture is kept in
// the skinner's `MenuLineBitmap`.
void PaintMenuLine(TsSkinProvider& skinner, TBitmap& cache);

// An MDI parent's client area with its MDI hook: the section "MDIAREA", when the skin has it, over
// the client window's place.
void PaintMDIArea(TsSkinProvider& skinner, TBitmap& cache);

// `MDIClientCacheRect`: the MDI client window's rectangle in the skinner's cache (its place in the
// form's window, moved by the shadows with extended borders); empty without a client window.
TRect MDIClientCacheRect(TsSkinProvider& skinner);

// The menu line's top-left in the skinner's cache (where its `MenuLineBitmap` was copied from).
TPoint MenuLineOrigin(TsSkinProvider& skinner);

// For a menu bar item drawn on `dc` at `rect` (the skinner's cache, or the form's window in window
// coordinates): the skinner's menu line picture and the item's top-left in it; false without a
// painted cache or picture.
bool FindMenuLinePlace(TsSkinProvider& skinner, HDC dc, const TRect& rect, TBitmap*& picture, TPoint& at);

// A screen point's place in the skinner's cache.
TPoint ScreenToCache(TsSkinProvider& skinner, TPoint screen);

}  // namespace tervane
