#include "skin/windows/mdi/MenuArea.h"

#include <algorithm>
#include <cstring>

#include "platform/ui/windows/Application.h"
#include "platform/ui/windows/Menus.h"
#include "skin/engine/description/SkinLookups.h"
#include "skin/engine/manager/SkinManager.h"
#include "skin/engine/sections/SkinItems.h"
#include "skin/windows/composition/DwmServices.h"
#include "skin/windows/provider/MenuLineItemState.h"

namespace tervane {

namespace menu_area {

// Where the menu line starts in the cache: below the title, from the frame's left edge.
TPoint TitleBottomLeft(TsSkinProvider& skinner) {
  const TacFrameMetrics metrics = skinner.FrameMetrics();
  const TacFormFrameFacts& facts = metrics.Facts();
  const TRect shadow = metrics.ShadowMargins();
  return {shadow.Left,
          OwnFrameWidth(facts.Style, metrics.BorderForm(), false, facts.System) + metrics.CaptionHeight(true) + shadow.Top};
}

// A visible top-level item of the menu that nothing draws yet.
bool HasItemWithoutDrawHandler(TMainMenu& menu) {
  TMenuItem* root = menu.Items();
  for (Integer i = 0; i < root->Count(); ++i) {
    TMenuItem* item = root->Items(i);
    if (item->Visible() && !item->OnAdvancedDrawItem) return true;
  }
  return false;
}

// Copies `from` of a 32-bit bitmap to (0, 0) of another, clipped to both.
void CopyPixels(TDib& target, const TDib& source, TRect from) {
  from = Intersection(from, {0, 0, source.Width(), source.Height()});
  const Integer width = std::min(from.Width(), target.Width());
  const Integer height = std::min(from.Height(), target.Height());
  if (width <= 0 || height <= 0 || source.PixelFormat() != pf32bit || target.PixelFormat() != pf32bit) return;
  for (Integer row = 0; row < height; ++row)
    std::memcpy(target.ScanLine(row), source.ScanLine(from.Top + row) + 4 * from.Left, 4 * static_cast<std::size_t>(width));
}

// The section state a painted part of the form takes: its drawn-active state, at most its last.
Integer PaintState(TsSkinProvider& skinner, TacSkinTables& manager, Integer section) {
  if (!SectionIndexValid(&manager, section)) return 0;
  const Integer states = manager.SectionTable()[static_cast<std::size_t>(section)].States;
  return std::max<Integer>(0, std::min<Integer>(skinner.DrawnActive ? 1 : 0, states - 1));
}

// The icon a maximized MDI child shows in its parent's menu line: its own, the application's or
// the system's.
HICON ChildIcon(TCustomForm& child) {
  if (HICON own = child.Icon()->Handle()) return own;
  if (Application && Application->Icon()->Handle()) return Application->Icon()->Handle();
  return ::LoadIconA(nullptr, IDI_APPLICATION);
}

// The system put the maximized child's menu in front of the bar: a picture item whose data is the
// child's window (Windows) or nothing (Wine), never one of our items.
bool HasChildIconSlot(HMENU menu, HWND child) {
  MENUITEMINFOA info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_DATA | MIIM_FTYPE;
  return ::GetMenuItemInfoA(menu, 0, TRUE, &info) && (info.fType & MFT_BITMAP) &&
         (info.dwItemData == 0 || (child && info.dwItemData == reinterpret_cast<ULONG_PTR>(child)));
}

TMenuItem* ItemAt(HMENU menu, UINT position) {
  MENUITEMINFOA info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_DATA;
  if (!::GetMenuItemInfoA(menu, position, TRUE, &info)) return nullptr;
  return TMenuItem::FromItemData(info.dwItemData);
}

}  // namespace menu_area

TPoint ScreenToCache(TsSkinProvider& skinner, TPoint screen) {
  const TPoint origin = skinner.WindowOrigin();
  TPoint point{screen.X - origin.X, screen.Y - origin.Y};
  if (skinner.ExtBorderForm()) {
    const TacFrameMetrics metrics = skinner.FrameMetrics();
    const TRect shadow = metrics.ShadowMargins();
    point.X += shadow.Left + metrics.BorderFormSideShadow();
    point.Y += shadow.Top + metrics.BorderFormTopShadow();
  }
  return point;
}

TRect MDIClientCacheRect(TsSkinProvider& skinner) {
  TCustomForm* form = skinner.Form();
  const HWND client = form && !form->ComponentState().Contains(csDestroying) ? form->ClientHandle() : nullptr;
  RECT place{};
  if (!client || !::GetWindowRect(client, &place)) return {};
  const TPoint topLeft = ScreenToCache(skinner, {place.left, place.top});
  return Bounds(topLeft.X, topLeft.Y, place.right - place.left, place.bottom - place.top);
}

TPoint MenuLineOrigin(TsSkinProvider& skinner) {
  // Counted back from the client's corner: the menu band and the form's BorderWidth lie above it.
  const TacFrameMetrics metrics = skinner.FrameMetrics();
  const Integer borderWidth = metrics.Facts().FormBorderWidth;
  const Integer lines = skinner.MenuLineCount();
  return {metrics.LeftFrameWidth() - borderWidth,
          metrics.TopFrameHeight(lines) - (lines * metrics.MenuLineHeight() + borderWidth + 1)};
}

bool FindMenuLinePlace(TsSkinProvider& skinner, HDC dc, const TRect& rect, TBitmap*& picture, TPoint& at) {
  TBitmap* cache = skinner.SkinData() ? skinner.SkinData()->CacheBitmap.get() : nullptr;
  picture = skinner.MenuLineBitmap();
  if (!cache || cache->Empty() || !picture || picture->Empty()) return false;
  TPoint inCache = rect.TopLeft();
  if (dc != cache->Canvas()->Handle()) {
    // The system draws a bar item on the window, in window coordinates.
    TCustomForm* form = skinner.Form();
    RECT place{};
    if (!form || !form->HandleAllocated() || !::GetWindowRect(form->Handle(), &place)) return false;
    inCache = ScreenToCache(skinner, {place.left + rect.Left,
                                      place.top + rect.Top + (skinner.FrameMetrics().Facts().SystemCaptionTaller ? 4 : 0)});
  }
  const TPoint origin = MenuLineOrigin(skinner);
  at = {inCache.X - origin.X, inCache.Y - origin.Y};
  return true;
}

void PaintMenuLine(TsSkinProvider& skinner, TBitmap& cache) {
  TCustomForm* form = skinner.Form();
  TacSkinTables* manager = skinner.SkinData()->GetSkinManager();
  const HWND window = form && form->HandleAllocated() ? form->Handle() : nullptr;
  TMainMenu* menu = form ? form->Menu() : nullptr;
  if (!window || !manager || !menu || cache.Empty() || cache.PixelFormat() != pf32bit) return;
  auto* skinManager = dynamic_cast<TsSkinManager*>(manager);
  if (!skinner.HasOwnMenuBar() || !skinner.MenuLineVisible() || !skinner.DrawNonClientArea() ||
      (skinManager && !skinManager->SkinnedPopups()))
    return;
  const TacFrameMetrics metrics = skinner.FrameMetrics();
  const Integer lineHeight = metrics.MenuLineHeight();
  if (lineHeight <= 0) return;
  const Integer lines = skinner.MenuLineCount();
  const TacFormFrameFacts& facts = metrics.Facts();
  const TRect shadow = metrics.ShadowMargins();
  const TPoint origin = menu_area::TitleBottomLeft(skinner);
  const Integer titleBottom = origin.Y;
  TDib& dib = cache.Dib();
  const TRect band{origin.X, titleBottom, dib.Width() - shadow.Right, titleBottom + lines * lineHeight + 1};

  AnsiString name = skinner.MenuLineSkin().empty() ? AnsiString("MENULINE") : skinner.MenuLineSkin();
  Integer section = SectionIndexOf(manager, name);
  if (!SectionIndexValid(manager, section)) section = SectionIndexOf(manager, name = "MENULINE");
  if (SectionIndexValid(manager, section)) {
    TsBackgroundInfo background;
    background.Bmp = &dib;
    background.Ready = true;
    PaintSkinItemByIndex(section, name, background, -1, -1, manager, dib, {0, 0}, band,
                         menu_area::PaintState(skinner, *manager, section));
  }
  if (TBitmap* picture = skinner.MenuLineBitmap()) {
    // Not from the band's corner: the band also covers the frame's left column, while the picture
    // starts where the system's menu bar does (inside the frame, above the form's BorderWidth),
    // the place FindMenuLinePlace counts the items from. Both lie at the title's bottom.
    const TPoint from = MenuLineOrigin(skinner);
    picture->SetSize(std::max<Integer>(metrics.NonClientWidth() - shadow.Left - shadow.Right, 0),
                     std::max<Integer>(band.Height(), 0));
    if (!picture->Empty())
      menu_area::CopyPixels(picture->Dib(), dib, Bounds(from.X, from.Y, picture->Width(), picture->Height()));
  }

  // The items are the menu skinner's to draw: with composition the menu is handed to it again, and
  // an item added since it was handed over has no draw handler yet. Done before the menu's handle is
  // taken: handing it over may build the menu anew.
  const bool ownerDrawBefore = menu->OwnerDraw();
  if (DwmCompositionEnabled()) {
    skinner.HookMainMenu(skinner.DrawNonClientArea());
  } else if (menu_area::HasItemWithoutDrawHandler(*menu)) {
    skinner.HookMainMenu(true);
    if (!ownerDrawBefore) skinner.RefreshMainMenu();
  }
  if (form->Menu() != menu || !form->HandleAllocated()) return;

  // The items where the system's menu bar has them (merged child items included): each drawn by its
  // own draw handler on the cache.
  const HMENU bar = menu->Handle();
  TCanvas& canvas = *cache.Canvas();
  TCanvasLock lock(canvas);
  const HDC dc = canvas.Handle();
  TForm* child = skinner.ChildButtonsInMenuLine() ? form->ActiveMDIChild() : nullptr;
  if (child && menu_area::HasChildIconSlot(bar, child->HandleAllocated() ? child->Handle() : nullptr)) {
    RECT slot{};
    if (::GetMenuItemRect(window, bar, 0, &slot)) {
      // One pixel into the system's slot for the child's menu, whichever icon it is: the slot's
      // left is the frame's width, and past the shadow with extended borders, where an icon
      // placed by the frame width alone would lie in the shadow.
      const TPoint at = ScreenToCache(skinner, {slot.left, slot.top});
      const Integer size = lineHeight - 2;
      ::DrawIconEx(dc, at.X + 1, titleBottom + 1, menu_area::ChildIcon(*child), size, size, 0, nullptr, DI_NORMAL);
    }
  }
  const TOwnerDrawState state = OwnerDrawStateFromBits(menu_area::kMenuLineItemState);
  const Integer count = ::GetMenuItemCount(bar);
  for (Integer position = 0; position < count; ++position) {
    TMenuItem* item = menu_area::ItemAt(bar, static_cast<UINT>(position));
    RECT place{};
    if (!item || !item->Visible() || !::GetMenuItemRect(window, bar, static_cast<UINT>(position), &place)) continue;
    const TPoint at = ScreenToCache(skinner, {place.left, place.top + (facts.SystemCaptionTaller ? 4 : 0)});
    const TRect rect = Bounds(at.X, at.Y, place.right - place.left, place.bottom - place.top);
    if (Intersection(rect, band).IsEmpty()) continue;
    item->AdvancedDrawItem(canvas, rect, state, true);
  }
  ::GdiFlush();
}

void PaintMDIArea(TsSkinProvider& skinner, TBitmap& cache) {
  TCustomForm* form = skinner.Form();
  TacSkinTables* manager = skinner.SkinData()->GetSkinManager();
  if (!form || !manager || form->FormStyle() != fsMDIForm || !skinner.MDISupport() || cache.Empty() ||
      cache.PixelFormat() != pf32bit)
    return;
  const Integer section = SectionIndexOf(manager, "MDIAREA");
  if (!SectionIndexValid(manager, section)) return;
  const TRect place = MDIClientCacheRect(skinner);
  TDib& dib = cache.Dib();
  const TRect rect = Intersection(place, {0, 0, dib.Width(), dib.Height()});
  if (rect.IsEmpty()) return;
  TsBackgroundInfo background;
  background.Bmp = &dib;
  background.Ready = true;
  PaintSkinItemByIndex(section, "MDIAREA", background, -1, -1, manager, dib, {0, 0}, rect,
                       menu_area::PaintState(skinner, *manager, section));
}

}  // namespace tervane
