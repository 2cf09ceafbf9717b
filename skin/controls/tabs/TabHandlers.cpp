/*
 * Skins tab controls and their pages by answering their window messages. A tab control composes
 * background, inactive tabs and page frame in its skin data's cache bitmap, copies that to the DC
 * and paints the active tab last. Tab geometry is asked from the window on each use, so none of it
 * is stored here. A page has no look of its own: it queries its parent for a background and copies
 * the part it covers. Page handlers live in one static list, which the hooking functions purge of
 * dead entries before they add to it.
 */
#include "skin/controls/tabs/TabHandlers.h"

#include <commctrl.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "platform/graphics/Colors.h"
#include "platform/ui/controls/TabControl.h"
#include "platform/ui/graphics/GdiHandles.h"
#include "platform/ui/graphics/ImageList.h"
#include "skin/controls/commoncontrols/SpinHandler.h"
#include "skin/engine/animation/LayeredFrames.h"
#include "skin/engine/commands/BackgroundQuery.h"
#include "skin/engine/commondata/CommonMessages.h"
#include "skin/engine/controltree/GraphicChildren.h"
#include "skin/engine/description/SkinLookups.h"
#include "skin/engine/library/ThirdPartyKinds.h"
#include "skin/engine/manager/SkinManagerCore.h"
#include "skin/engine/messaging/BackgroundQueries.h"
#include "skin/engine/messaging/SkinMessaging.h"
#include "skin/engine/output/SkinnedText.h"
#include "skin/engine/pixels/Bitmap32.h"
#include "skin/engine/sections/SkinItems.h"
#include "skin/engine/ui/DcPainting.h"
#include "skin/windows/adapter/HandlerKinds.h"

namespace tervane {

namespace tab_handlers {

// The window's client DC when asked for (GetDC), its state saved; restored and given back at the end.
class TOwnDC {
 public:
  // With `take` false no DC is fetched, Get() returns null and the destructor has nothing to undo.
  TOwnDC(HWND window, bool take) : window_(window), dc_(take ? ::GetDC(window) : nullptr) {
    if (dc_) saved_ = ::SaveDC(dc_);
  }
  ~TOwnDC() {
    if (!dc_) return;
    // The state must be restored before ReleaseDC, after which the DC is no longer this object's
    // to touch. A failed SaveDC leaves `saved_` at 0 and the restore is skipped.
    if (saved_) ::RestoreDC(dc_, saved_);
    ::ReleaseDC(window_, dc_);
  }
  // A copy would release the same DC a second time.
  TOwnDC(const TOwnDC&) = delete;
  TOwnDC& operator=(const TOwnDC&) = delete;
  HDC Get() const { return dc_; }

 private:
  HWND window_;
  HDC dc_;
  int saved_ = 0;
};

}  // namespace tab_handlers

namespace tab_handlers {

// Null means that UpdateSpinHandler makes no handler for the scroll arrows.
// RegisterTabHandlerKinds fills in a default when nothing was set before it.
TacSpinHandlerFactory spinFactory = nullptr;

// RDW_UPDATENOW makes RedrawWindow send the paint messages before it returns, children included.
constexpr UINT kRedrawAll = RDW_INVALIDATE | RDW_INTERNALPAINT | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW |
                            RDW_ERASENOW | RDW_FRAME;  // 0x787
// Without RDW_UPDATENOW this only marks the window and its frame; the painting comes with the next
// paint message, and neither the children nor the background erase are involved.
constexpr UINT kRedrawFrame = RDW_INVALIDATE | RDW_NOINTERNALPAINT | RDW_NOERASE | RDW_NOCHILDREN | RDW_FRAME;  // 0x471
constexpr std::size_t kCaptionLength = 4096;

// Outer size of the window, frame included. If GetWindowRect fails the rectangle stays zeroed and
// the result is 0 by 0.
TSize WindowSizeOf(HWND window) {
  RECT bounds{};
  ::GetWindowRect(window, &bounds);
  return {std::max<Integer>(0, bounds.right - bounds.left), std::max<Integer>(0, bounds.bottom - bounds.top)};
}

// Copies `source` (clipped to both bitmaps) of one 32-bit bitmap to `at` in another, leaving out
// the pixels inside `exclude` (in target coordinates) when it is not empty.
void CopyArea(TDib& target, TPoint at, const TDib& source, TRect source_rect, const TRect& exclude = {}) {
  // The pixel copy below moves 4 bytes at a time, so both bitmaps must have 32 bits per pixel;
  // otherwise nothing is copied.
  if (target.Empty() || source.Empty() || target.PixelFormat() != pf32bit || source.PixelFormat() != pf32bit) return;
  for (Integer y = 0; y < source_rect.Height(); ++y) {
    const Integer sy = source_rect.Top + y, ty = at.Y + y;
    // Clipping skips pixels without shifting the rest. With source_rect.Top = -2 and at.Y = 0,
    // target rows 0 and 1 keep their pixels and source row 0 still lands on target row 2.
    if (sy < 0 || sy >= source.Height() || ty < 0 || ty >= target.Height()) continue;
    for (Integer x = 0; x < source_rect.Width(); ++x) {
      const Integer sx = source_rect.Left + x, tx = at.X + x;
      if (sx < 0 || sx >= source.Width() || tx < 0 || tx >= target.Width()) continue;
      if (!exclude.IsEmpty() && exclude.Contains({tx, ty})) continue;
      std::memcpy(target.ScanLine(ty) + 4 * tx, source.ScanLine(sy) + 4 * sx, 4);
    }
  }
}

// Copies an area of a 32-bit bitmap to a DC (through a bitmap of its own, since the source may be
// selected into another DC).
void CopyDibToDC(HDC dc, TPoint at, const TDib& source, const TRect& area) {
  if (area.IsEmpty()) return;
  TBitmap piece(area.Width(), area.Height(), pf32bit);
  CopyArea(piece.Dib(), {0, 0}, source, area);
  ::BitBlt(dc, at.X, at.Y, area.Width(), area.Height(), piece.Canvas()->Handle(), 0, 0, SRCCOPY);
}

// The control's font onto the canvas: the owner control's, else the window's own.
void TakeFont(TCanvas& canvas, TControl* owner, HWND window) {
  if (owner) {
    canvas.Font()->Assign(owner->Font());
    return;
  }
  // When the window reports no font the canvas keeps the font it already has.
  auto font = reinterpret_cast<HFONT>(::SendMessageA(window, WM_GETFONT, 0, 0));
  LOGFONTA logFont{};
  if (font && ::GetObjectA(font, sizeof logFont, &logFont)) canvas.Font()->SetLogFont(logFont);
}

// Side tabs write with a font turned by `angle` (tenths of a degree): the canvas font's height,
// italic, underline, strike-out and character set, normal weight, "MS Sans Serif" as "Arial".
class TRotatedFont {
 public:
  TRotatedFont(HDC dc, HFONT base, Integer angle) : dc_(dc) {
    LOGFONTA logFont{};
    ::GetObjectA(base, sizeof logFont, &logFont);
    // A zero width lets GDI choose the width that suits the height, instead of keeping one
    // measured for the unturned font.
    logFont.lfWidth = 0;
    logFont.lfWeight = FW_NORMAL;
    // Escapement turns the line and orientation the single characters; GDI's default graphics mode
    // expects both to hold the same value.
    logFont.lfEscapement = angle;
    logFont.lfOrientation = angle;
    // "MS Sans Serif" is a raster font, which GDI cannot turn. The replacement name is shorter, so
    // it fits the face name buffer.
    if (std::strcmp(logFont.lfFaceName, "MS Sans Serif") == 0) std::strcpy(logFont.lfFaceName, "Arial");
    font_ = ::CreateFontIndirectA(&logFont);
    previous_ = ::SelectObject(dc, font_);
  }
  // The previous font goes back into the DC first, because a font must not be deleted while it is
  // selected. The DC must therefore outlive this object.
  ~TRotatedFont() {
    ::SelectObject(dc_, previous_);
    ::DeleteObject(font_);
  }
  TRotatedFont(const TRotatedFont&) = delete;
  TRotatedFont& operator=(const TRotatedFont&) = delete;

 private:
  HDC dc_;
  HFONT font_ = nullptr;
  HGDIOBJ previous_ = nullptr;
};

// One tab's caption and image index, as the window reports them.
struct TTabItem {
  AnsiString Caption;
  Integer Image = -1;
};

// Returns an empty caption and image -1 when the window does not answer for this index, so callers
// draw neither text nor image.
TTabItem ReadTabItem(HWND window, Integer index) {
  // One byte longer than the length told to the control, so that the last byte can be forced to
  // zero below and a caption filling all 4096 characters still ends.
  std::array<char, kCaptionLength + 1> text{};
  TCITEMA item{};
  item.mask = TCIF_TEXT | TCIF_IMAGE;
  item.pszText = text.data();
  item.cchTextMax = static_cast<int>(kCaptionLength);
  item.iImage = -1;
  if (!::SendMessageA(window, TCM_GETITEMA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item))) return {};
  text.back() = '\0';
  return {AnsiString(text.data()), item.iImage};
}

// The list that draws a tab's image: the owner control's Images, else the window's image list.
struct TTabImages {
  // Both lists may be set at once; `Own` then wins for the drawing and for the size.
  TCustomImageList* Own = nullptr;
  HIMAGELIST Window = nullptr;
  Integer Width = 0, Height = 0;

  bool Present() const { return Own || Window; }
  // `style` only reaches the window's own image list; the owner control's list draws in its own
  // manner.
  void Draw(TCanvas& canvas, Integer x, Integer y, Integer index, UINT style) const {
    if (Own)
      Own->Draw(&canvas, x, y, index, true);
    else
      ::ImageList_Draw(Window, index, canvas.Handle(), x, y, style);
  }
};

TTabImages TabImagesOf(HWND window, TControl* owner) {
  TTabImages images;
  images.Window = reinterpret_cast<HIMAGELIST>(::SendMessageA(window, TCM_GETIMAGELIST, 0, 0));
  // The cast gives null for a missing owner or one that is no tab control, and the window's list
  // is used instead.
  if (auto* tabs = dynamic_cast<TCustomTabControl*>(owner); tabs && tabs->Images()) images.Own = tabs->Images();
  if (images.Own) {
    images.Width = images.Own->Width();
    images.Height = images.Own->Height();
  } else if (images.Window) {
    int cx = 0, cy = 0;
    ::ImageList_GetIconSize(images.Window, &cx, &cy);
    images.Width = cx;
    images.Height = cy;
  }
  return images;
}

// The page handlers, owned here (`PageHandlerList`).
std::vector<TacHandlerPtr<TacPageWnd>>& PageHandlers() {
  // Built on the first call, so it can be used whatever the order in which other static objects
  // are initialised.
  static std::vector<TacHandlerPtr<TacPageWnd>> list;
  return list;
}

// Handlers whose page window went stay unhooked for good: they are freed and leave the list.
void PurgeDeadPageHandlers() {
  auto& list = PageHandlers();
  // This can destroy handlers, so a pointer got from PageHandlerOf must not be kept across a call
  // that purges.
  std::erase_if(list, [](const TacHandlerPtr<TacPageWnd>& handler) { return !handler || handler->Unhooked(); });
}

// `sheet` is null for a page of a plain dialog, which has no TTabSheet; PaintPage then leaves out
// the steps that need one.
void AddPageHandler(HWND page, TacSkinTables* manager, TTabSheet* sheet) {
  TacHandlerPtr<TacPageWnd> handler = TacMainWnd::Create<TacPageWnd>(page, nullptr, manager, "CHECKBOX", true);
  // Set only after Create, because TacPageWnd::Created resets PageSheet to null.
  handler->PageSheet = sheet;
  PageHandlers().push_back(std::move(handler));
}

BOOL CALLBACK HookDialogPageProc(HWND child, LPARAM tabControl) {
  HookDialogPage(child, reinterpret_cast<HWND>(tabControl));
  // TRUE keeps the enumeration going, whether or not this child was hooked.
  return TRUE;
}


}  // namespace tab_handlers

using namespace tab_handlers;

// A new factory takes effect at the next UpdateSpinHandler; a handler made earlier stays until
// then.
void SetSpinHandlerFactory(TacSpinHandlerFactory factory) { spinFactory = factory; }

// ---- TacTabControlWnd -------------------------------------------------------------------------------

TacTabControlWnd::~TacTabControlWnd() = default;

void TacTabControlWnd::Created(const AnsiString& section) {
  // "PAGECONTROL" is also the name that PageSectionName replaces by a variant for the side the
  // tabs are on. A section given explicitly is kept for all sides.
  if (section.empty()) SkinData()->SetSkinSection("PAGECONTROL");
}

Integer TacTabControlWnd::TabCount() const {
  return static_cast<Integer>(::SendMessageA(Handle(), TCM_GETITEMCOUNT, 0, 0));
}

Integer TacTabControlWnd::ActiveTab() const {
  return static_cast<Integer>(::SendMessageA(Handle(), TCM_GETCURSEL, 0, 0));
}

TRect TacTabControlWnd::ItemRect(Integer index) const {
  RECT rect{};
  // An index outside the tabs gives an empty rectangle, for instance the -1 that the control
  // reports when no tab is selected.
  if (index < 0 || index >= TabCount()) return {};
  ::SendMessageA(Handle(), TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&rect));
  return {rect.left, rect.top, rect.right, rect.bottom};
}

TacTabSide TacTabControlWnd::TabPosition() const {
  return TabSideOfStyle(static_cast<Cardinal>(::GetWindowLongPtrA(Handle(), GWL_STYLE)));
}

TacTabLook TacTabControlWnd::TabStyle() const {
  return TabLookOfStyle(static_cast<Cardinal>(::GetWindowLongPtrA(Handle(), GWL_STYLE)));
}

Integer TacTabControlWnd::RowCount() const {
  return static_cast<Integer>(::SendMessageA(Handle(), TCM_GETROWCOUNT, 0, 0));
}

// TCM_ADJUSTRECT with a zero wParam turns the window's rectangle into the display area inside the
// tabs. The top is then moved down by 2: a display area starting at 24 gives a page starting at
// 26.
void TacTabControlWnd::PageRect(TRect& rect) {
  const TSize size = WindowSizeOf(Handle());
  RECT display{0, 0, size.cx, size.cy};
  ::SendMessageA(Handle(), TCM_ADJUSTRECT, 0, reinterpret_cast<LPARAM>(&display));
  rect = TRect{display.left, display.top + 2, display.right, display.bottom};
}

void TacTabControlWnd::PageFrameRect(TRect& rect) {
  TRect page;
  const bool hasTabs = TabCount() > 0;
  if (hasTabs) PageRect(page);
  // The qualifier is needed: a plain PageFrameRect would find this member and not the free
  // function. Without tabs, `page` stays empty and `hasTabs` tells the function so.
  rect = tervane::PageFrameRect(WindowSizeOf(Handle()), hasTabs, page, TabPosition());
}

TRect TacTabControlWnd::TabsRect() {
  TRect page;
  const bool hasTabs = TabCount() > 0;
  if (hasTabs) PageRect(page);
  return tervane::TabsRect(WindowSizeOf(Handle()), hasTabs, page, TabPosition());
}

TRect TacTabControlWnd::TabRect(Integer index, bool selected) {
  return tervane::TabRect(index, TabCount(), ItemRect(index), selected, TabPosition(), TabStyle());
}

// Rows count from 1, which the row loop of PaintTabRow relies on. A single row, or none reported,
// gives 1 without looking at the geometry.
Integer TacTabControlWnd::TabRow(Integer index) {
  const Integer rows = RowCount();
  if (rows <= 1) return 1;
  return tervane::TabRow(ItemRect(index), TabsRect(), rows, TabPosition());
}

// Called again on erasing, printing and resizing, since the control can create or drop its scroll
// arrows whenever the room for the tabs changes. Each call on a skinned control replaces the
// handler.
void TacTabControlWnd::UpdateSpinHandler() {
  if (!SkinData()->Skinned()) return;
  HWND upDown = ::FindWindowExA(Handle(), nullptr, UPDOWN_CLASSA, nullptr);
  // The old handler goes before the factory runs, so the same up-down window is not held by two
  // handlers at once.
  spinHandler_.reset();
  if (upDown && spinFactory) spinHandler_ = spinFactory(upDown, DataManager(), "UPDOWNBTN");
}

AnsiString TacTabControlWnd::PageSectionName() const {
  // Without tabs there is no page frame to draw, and the control takes the same section that the
  // page handlers are created with.
  if (TabCount() <= 0) return "CHECKBOX";
  const AnsiString& own = SkinData()->SkinSection;
  if (own != "PAGECONTROL") return own;
  // Indexed by the numeric value of TacTabSide, so the order here must follow that enumeration.
  static const char* const names[] = {"PAGECONTROL", "PAGECONTROLBOTTOM", "PAGECONTROLLEFT", "PAGECONTROLRIGHT"};
  return names[static_cast<int>(TabPosition())];
}

void TacTabControlWnd::BroadcastToChildren(TMessage& message) {
  BroadcastSkinMessage(SkinData()->OwnerControl, Handle(), message);
}

// Returns true when the command is fully answered; false lets WndProc pass it on to
// DefaultHandling.
bool TacTabControlWnd::HandleSkinCommand(TMessage& message) {
  TsCommonData& data = *SkinData();
  // For the apply, remove and reload commands LParam names the manager concerned. A command for
  // another manager leaves this control alone but is still passed to the children, which may
  // belong to that manager.
  const bool own = message.LParam == reinterpret_cast<NativeInt>(DataManager());
  switch (SkinCommandOf(message)) {
    case scSkinApplied:
      if (own) HandleCommonMessage(message, &data);
      BroadcastToChildren(message);
      return true;
    case scSkinRemoved:
      if (own) {
        // The control drops its own look before the children hear of the removal, and the full
        // redraw comes last, when all of them have been told.
        HandleCommonMessage(message, &data);
        UpdateSpinHandler();
        BroadcastToChildren(message);
        ::InvalidateRect(Handle(), nullptr, TRUE);
        ::RedrawWindow(Handle(), nullptr, nullptr, kRedrawAll);
      } else {
        BroadcastToChildren(message);
      }
      return true;
    case scReloadLook:
      if (own) {
        HandleCommonMessage(message, &data);
        ::InvalidateRect(Handle(), nullptr, TRUE);
        UpdateSpinHandler();
      }
      BroadcastToChildren(message);
      return true;
    case scUpdateFinished:
      if (!data.Skinned()) return false;
      // Only a control that was waiting repaints: the form sends this after every paint of its
      // client.
      if (data.Updating) {
        // PaintControl sets this flag when it has to give up; clearing it and invalidating brings
        // the skipped paint back.
        data.Updating = false;
        ::InvalidateRect(Handle(), nullptr, TRUE);
      }
      return true;
    case scQueryHandled:
      message.Result = 1;
      return true;
    case scQueryUpdating:
      if (!data.Skinned()) return false;
      message.Result = data.Updating ? 1 : 0;
      return true;
    case scQueryHostInfo:
      // HookDialogPage asks for this to find the manager that a dialog's page should belong to.
      message.Result = reinterpret_cast<NativeInt>(DataManager());
      return true;
    case scQueryBackground:
      if (!data.Skinned()) return false;
      HandleCommonMessage(message, &data);
      return true;
    default:
      return false;
  }
}

void TacTabControlWnd::WndProc(TMessage& message) {
  TsCommonData& data = *SkinData();
  if (IsSkinCommand(message)) {
    if (!HandleSkinCommand(message)) DefaultHandling(message);
    return;
  }
  if (data.Skinned()) {
    switch (message.Msg) {
      case WM_NCPAINT:
        message.Result = 0;
        return;
      // The painting itself happens in WM_ERASEBKGND. Invalidating the whole window with the erase
      // flag makes BeginPaint send that message, and the paint DC is then closed unused. Without
      // the invalidation a paint that needs no erasing would show nothing new.
      case WM_PAINT: {
        ::InvalidateRect(Handle(), nullptr, TRUE);
        { const TPaintDC paint(Handle()); }
        message.Result = 0;
        return;
      }
      case WM_ERASEBKGND:
        if (!::IsWindowVisible(Handle())) break;
        // Null makes PaintControl fetch a DC of the whole client area rather than draw into the
        // one that came with the message.
        if (!AnimationPlaying()) PaintControl(nullptr);
        UpdateSpinHandler();
        message.Result = 0;
        return;
      case WM_PRINT:
        UpdateSpinHandler();
        PaintControl(reinterpret_cast<HDC>(message.WParam));
        return;
      case TCM_SETCURSEL:
        ::SendMessageA(Handle(), WM_SETREDRAW, 0, 0);
        // The selection changes while redrawing is off, so whatever the control would draw of its
        // own meanwhile stays unseen.
        TacMainWnd::WndProc(message);
        ::SendMessageA(Handle(), WM_SETREDRAW, 1, 0);
        // Switching redrawing back on repaints nothing: the new selection is painted in one go.
        ::InvalidateRect(Handle(), nullptr, TRUE);
        return;
      default:
        break;
    }
  }
  DefaultHandling(message);
}

void TacTabControlWnd::DefaultHandling(TMessage& message) {
  // Taken before the base handling, which may refresh WindowSize; afterwards the old size could no
  // longer be compared.
  const TSize before = WindowSize;
  TacMainWnd::WndProc(message);
  // The message just handled may have unhooked this handler or removed its skin, and neither state
  // allows the follow-up work.
  if (Unhooked() || !SkinData()->Skinned()) return;
  if (message.Msg == WM_SIZE) {
    UpdateSpinHandler();
    // One smaller side is enough: going from 300 by 200 to 280 by 260 redraws the frame although
    // the height grew.
    const TSize now = WindowSizeOf(Handle());
    // Growing shows the new parts through the next paint; shrinking must redraw the frame.
    if (now.cx < before.cx || now.cy < before.cy) ::RedrawWindow(Handle(), nullptr, nullptr, kRedrawFrame);
  } else if (message.Msg == CM_CONTROLLISTCHANGE) {
    UpdateSpinHandler();
  }
}

// The order matters: the tab row goes into the cache first, the page frame over it, and the active
// tab last, because it uses the finished frame as its background. A null `given` means the
// window's own DC, unless an animation or printing supplies the target.
void TacTabControlWnd::PaintControl(HDC given) {
  TsCommonData& data = *SkinData();
  // Refreshes WindowSize and ParentOffset, which the cache size, the copies and the background
  // positions below depend on.
  ReadGeometry();
  // The result is stored, not just tested: scUpdateFinished repaints only a control whose flag was
  // left set here.
  data.Updating = data.IsUpdating();
  if (data.Updating) return;
  // A given DC is painted whatever the print's lParam holds (WM_PRINT carries PRF_ flags there):
  // the window's own DC instead would leave the picture empty and draw on the screen.
  const bool useGiven = given != nullptr || AnimationPlaying() || (data.SkinState & ssPrinting) != 0;
  // A DC of the window's own is given back, its state restored, however the painting ends.
  const tab_handlers::TOwnDC own(Handle(), !useGiven);
  HDC dc = useGiven ? (given ? given : data.PrintTarget) : own.Get();
  if (!dc) return;
  data.BackgroundChanged = true;

  TacSkinTables* manager = DataManager();
  const AnsiString sectionName = PageSectionName();
  // Kept in the skin data because PaintTab falls back on it when the skin has no sections for
  // tabs.
  data.SectionIndex = SectionIndexOf(manager, sectionName);

  TsBackgroundInfo background;
  GetWindowParentBackgroundInfo(Handle(), background);
  data.PrepareCacheBitmap();
  TBitmap& cache = *data.CacheBitmap;
  cache.SetSize(WindowSize.cx, WindowSize.cy);

  const Integer count = TabCount();
  if (count > 0) PaintTabRow(background);
  TRect frame;
  PageFrameRect(frame);
  // The frame's top-left corner sits at the handler's place in its parent plus its own offset,
  // so a see-through page section shows what lies behind exactly that area.
  PaintSkinItemByIndex(data.SectionIndex, sectionName, background, -1, -1, manager, cache.Dib(),
                       {ParentOffset.X + frame.Left, ParentOffset.Y + frame.Top}, frame, 0);
  // Cleared only now that background, inactive tabs and frame are all in the cache.
  data.BackgroundChanged = false;

  const Integer active = count > 0 ? ActiveTab() : -1;
  // With no tab selected the index is -1, and the cache is copied whole.
  if (active >= 0 && active < count) {
    {
      // This saved state gives the DC back as it was before the clip, so no outer state needs
      // restoring and saving again.
      TSavedDC saved(dc);
      // The active tab's area is left out of the copy and filled by PaintTabToDC alone, so the
      // screen never shows the bare background there in between. The clip has to be gone before
      // that call, or the tab itself would be cut away; the inner block ends it.
      const TRect tab = TabRect(active, true);
      ::ExcludeClipRect(dc, tab.Left, tab.Top, tab.Right, tab.Bottom);
      ::BitBlt(dc, 0, 0, WindowSize.cx, WindowSize.cy, cache.Canvas()->Handle(), 0, 0, SRCCOPY);
    }
    PaintTabToDC(active, 2, dc);
  } else {
    ::BitBlt(dc, 0, 0, WindowSize.cx, WindowSize.cy, cache.Canvas()->Handle(), 0, 0, SRCCOPY);
  }
  if (auto* owner = dynamic_cast<TWinControl*>(data.OwnerControl)) PaintChildrenForAnimation(dc, owner, {0, 0}, false);
}

void TacTabControlWnd::PaintTabRow(const TsBackgroundInfo& background) {
  TBitmap& cache = *SkinData()->CacheBitmap;
  const TRect band = TabsRect();
  if (background.Bmp && background.Ready) {
    // The band's place in the background bitmap is the sum of three offsets. With background.X =
    // 10, a control 5 from its parent's left and a band starting at 0, copying starts at column
    // 15.
    const TRect source = Bounds(background.X + ParentOffset.X + band.Left, background.Y + ParentOffset.Y + band.Top,
                                band.Width(), band.Height());
    CopyArea(cache.Dib(), band.TopLeft(), *background.Bmp, source);
  } else {
    FillBitmapRect32(cache.Dib(), band, ColorToRGB(background.Color));
  }
  // The row count is raised to at least 1, so the loop still draws the tabs if the control reports
  // no rows.
  const Integer count = TabCount(), active = ActiveTab(), rows = std::max<Integer>(1, RowCount());
  // Going row by row lets a higher-numbered row cover the edges of the one before it. The active
  // tab is skipped, since PaintControl adds it after the frame.
  for (Integer row = 1; row <= rows; ++row)
    for (Integer index = 0; index < count; ++index)
      if (index != active && TabRow(index) == row) PaintTab(index, 0, {0, 0}, cache);
}

// Draws one tab and its caption into `target`, moved by `offset` from its place in the window. The
// active look needs state 2 and the selected index together, and it reads the cache, which must
// already hold the page frame.
void TacTabControlWnd::PaintTab(Integer index, Integer state, TPoint offset, TBitmap& target) {
  if (index < 0 || index >= TabCount()) return;
  TsCommonData& data = *SkinData();
  TacSkinTables* manager = DataManager();
  const TacTabSide side = TabPosition();
  const TacTabLook look = TabStyle();
  const bool activeLook = state == 2 && index == ActiveTab();
  TRect tab = TabRect(index, activeLook);
  if (tab.IsEmpty()) return;

  // If none of the sections below can be used, the tab gets no skinned background, but its caption
  // is still written with the page's section.
  Integer sectionIndex = data.SectionIndex;
  if (manager && manager->CommonIndexes().TabSections[0] > 0) {
    Integer mask = -1;
    switch (look) {
      case TacTabLook::Tabs:
        sectionIndex = manager->CommonIndexes().TabSections[static_cast<std::size_t>(side)];
        mask = manager->CommonIndexes().TabMasks[static_cast<std::size_t>(side)];
        break;
      case TacTabLook::Buttons:
        sectionIndex = SectionIndexOf(manager, "BUTTON");
        mask = ImageIndexOf(manager, "BUTTON", "BORDERSMASK");
        break;
      case TacTabLook::FlatButtons:
        sectionIndex = SectionIndexOf(manager, "TOOLBUTTON");
        mask = ImageIndexOf(manager, "TOOLBUTTON", "BORDERSMASK");
        break;
    }
    // Both the border mask and the section must exist. A mask left at -1 therefore skips the
    // background but not the caption.
    if (ImageIndexValid(manager, mask) && SectionIndexValid(manager, sectionIndex)) {
      const AnsiString name = manager->SectionTable()[static_cast<std::size_t>(sectionIndex)].SectionName;
      TRect placed = tab;
      // For a tab at (40, 2) painted by PaintTabToDC the offset is (-40, -2), so it lands at (0,
      // 0) of a bitmap just its size.
      placed.Offset(offset.X, offset.Y);
      TBitmap& cache = *data.CacheBitmap;
      auto piece = CreateBitmap32(tab.Width(), tab.Height());
      if (activeLook) {
        // Over what the cache holds there (the finished page frame), straight into the target.
        CopyArea(*piece, {0, 0}, cache.Dib(), tab);
        CopyArea(target.Dib(), placed.TopLeft(), *piece, {0, 0, tab.Width(), tab.Height()});
        PaintSkinItemByIndex(sectionIndex, name, MakeBackgroundInfo(piece.get(), 0, 0), -1, -1, manager, target.Dib(),
                             {-placed.Left, -placed.Top}, placed, state);
      } else {
        // The tab is painted into a piece of its own, with the cache at tab.TopLeft() as what lies
        // behind it, so that the copy below can leave out part of the result.
        PaintSkinItemByIndex(sectionIndex, name, MakeBackgroundInfo(&cache.Dib(), 0, 0), -1, -1, manager, *piece,
                             tab.TopLeft(), {0, 0, tab.Width(), tab.Height()}, state);
        // For tabs at the top or left the page frame's area is spared, so a tab reaching into it
        // does not overwrite it. For the other sides the rectangle stays empty and nothing is left
        // out.
        TRect exclude;
        if (side == TacTabSide::Top || side == TacTabSide::Left) {
          PageFrameRect(exclude);
          // CopyArea tests the exclusion in target coordinates, so it has to move by the same
          // offset as the tab.
          exclude.Offset(offset.X, offset.Y);
        }
        CopyArea(target.Dib(), placed.TopLeft(), *piece, {0, 0, tab.Width(), tab.Height()}, exclude);
      }
    }
  }
  tab.Offset(offset.X, offset.Y);
  PaintTabCaption(index, state, tab, sectionIndex, target);
}

void TacTabControlWnd::PaintTabCaption(Integer index, Integer state, TRect rect, Integer sectionIndex,
                                       TBitmap& target) {
  TsCommonData& data = *SkinData();
  TacSkinTables* manager = DataManager();
  const TTabItem item = ReadTabItem(Handle(), index);
  const TTabImages images = TabImagesOf(Handle(), data.OwnerControl);
  const bool withImage = images.Present() && item.Image >= 0;
  TCanvas& canvas = *target.Canvas();
  // The font must be on the canvas before the caption is measured below.
  TakeFont(canvas, data.OwnerControl, Handle());
  const Integer icx = withImage ? images.Width : 0, icy = withImage ? images.Height : 0;
  const TacTabSide side = TabPosition();
  const bool active = state == 2 && index == ActiveTab();

  if (side == TacTabSide::Top || side == TacTabSide::Bottom) {
    if (withImage) {
      const Integer textWidth = canvas.TextWidth(item.Caption);
      // The 8 pixels leave room around the caption. For a tab 100 wide, text 40 and an image 16,
      // the image starts at (100 - 64) / 2 = 18. The caption is then centred in the 84 pixels
      // right of column 16 and starts at 38, which is 4 after the image ends at 34.
      const Integer x = rect.Left + (rect.Width() - (textWidth + icx + 8)) / 2;
      const Integer y = rect.Top + (rect.Height() - icy) / 2;
      images.Draw(canvas, x, y, item.Image, ILD_NORMAL);
      rect.Left += icx;
    }
    ::SetBkMode(canvas.Handle(), TRANSPARENT);
    WriteSectionText(canvas, item.Caption.c_str(), true, manager, state != 0, sectionIndex,
                     DT_CENTER | DT_VCENTER | DT_SINGLELINE, rect);
    return;
  }

  // Side tabs: the caption turned, reading upwards on the left and downwards on the right.
  const bool left = side == TacTabSide::Left;
  if (!left) rect.Offset(-2, -1);
  HDC dc = canvas.Handle();
  // Declared before the turned font and so destroyed after it: the font is deselected and deleted
  // first, then the DC's state returns.
  TSavedDC saved(dc);
  // GDI counts tenths of a degree counter-clockwise. -2700 therefore equals a quarter turn
  // counter-clockwise, which reads upwards, and -900 is a quarter turn clockwise, which reads
  // downwards.
  TRotatedFont font(dc, canvas.Font()->Handle(), left ? -2700 : -900);
  TColor colour = ColorToRGB(canvas.Font()->Color());
  if (SectionIndexValid(manager, sectionIndex)) {
    const TsGeneralData& section = manager->SectionTable()[static_cast<std::size_t>(sectionIndex)];
    // The hot colour needs a state other than 0 and a section with more than one state. Without a
    // valid section the canvas font's colour stands.
    colour = state != 0 && section.States > 1 ? section.HotFontColor : section.FontColor;
  }
  ::SetTextColor(dc, ColorToRGB(colour));
  ::SetBkMode(dc, TRANSPARENT);
  // The extent is measured along the text, regardless of its turn: `tw` runs along the tab's
  // height and `th` across its width.
  const TSize extent = DCTextExtent(dc, item.Caption);
  const Integer tw = extent.cx, th = extent.cy;
  TPoint start;
  if (withImage) {
    // Moves image, text and clip together, as all of them are worked out from `rect` afterwards.
    if (active) rect.Offset(2, 0);
    const Integer x = rect.Left + (rect.Width() - icx) / 2;
    if (left) {
      // The caption reads upwards, so the image comes first at the lower end. For a tab 100 high,
      // image 16 and text 40, the margin is (100 - 60) / 2 = 20: the image spans 36 to 20 above
      // the bottom, and the text starts 4 higher.
      const Integer y = rect.Bottom - (rect.Height() - (icy + 4 + tw)) / 2 - icy;
      images.Draw(canvas, x, y, item.Image, ILD_TRANSPARENT);
      start = {rect.Left + (rect.Width() - th) / 2, y - 4};
    } else {
      const Integer y = rect.Top + (rect.Height() - (icy + 4 + tw)) / 2;
      images.Draw(canvas, x, y, item.Image, ILD_TRANSPARENT);
      // Text turned clockwise extends to the left of its starting point, hence the added `th`.
      // With the numbers of the left side, the image spans 20 to 36 from the top and the text
      // starts at 40.
      start = {rect.Left + (rect.Width() - th) / 2 + th, y + 4 + icy};
    }
  } else if (left) {
    start = {rect.Left + (rect.Width() - th) / 2, rect.Bottom - (rect.Height() - tw) / 2};
  } else {
    start = {rect.Left + (rect.Width() - th) / 2 + th, rect.Top + (rect.Height() - tw) / 2};
  }
  const RECT clip{rect.Left, rect.Top, rect.Right, rect.Bottom};
  ::ExtTextOutA(dc, start.X, start.Y, ETO_CLIPPED, &clip, item.Caption.c_str(), static_cast<UINT>(item.Caption.size()),
                nullptr);
}

void TacTabControlWnd::PaintTabToDC(Integer index, Integer state, HDC dc) {
  if (index < 0) return;
  const TRect tab = TabRect(index, state == 2);
  if (tab.IsEmpty()) return;
  TBitmap piece(tab.Width(), tab.Height(), pf32bit);
  // The negative offset puts the tab's corner at the origin of the piece, which is then copied
  // back to the tab's place in the DC.
  PaintTab(index, state, {-tab.Left, -tab.Top}, piece);
  ::BitBlt(dc, tab.Left, tab.Top, tab.Width(), tab.Height(), piece.Canvas()->Handle(), 0, 0, SRCCOPY);
}

// ---- TacPageControlWnd ------------------------------------------------------------------------------

void TacPageControlWnd::Created(const AnsiString& section) {
  TacTabControlWnd::Created(section);
  HookPages();
}

// May be called any number of times: a page that already has a handler answers scQueryHandled with
// 1 and is passed over. That is why the messages below can call it freely to catch pages created
// late.
void TacPageControlWnd::HookPages() {
  PurgeDeadPageHandlers();
  if (auto* pages = dynamic_cast<TPageControl*>(SkinData()->OwnerControl)) {
    for (Integer i = 0; i < pages->PageCount(); ++i) {
      TTabSheet* page = pages->Pages(i);
      // A sheet whose window does not exist yet cannot be hooked. A later call picks it up once
      // its handle is allocated.
      if (!page || !page->HandleAllocated() || SendSkinQuery(page->Handle(), scQueryHandled)) continue;
      AddPageHandler(page->Handle(), SkinManager, page);
    }
    return;
  }
  ::EnumChildWindows(Handle(), &HookDialogPageProc, reinterpret_cast<LPARAM>(Handle()));
}

void TacPageControlWnd::WndProc(TMessage& message) {
  TsCommonData& data = *SkinData();
  // Skin commands and all messages of an unskinned control go straight to the base class.
  if (!IsSkinCommand(message) && data.Skinned()) {
    switch (message.Msg) {
      case WM_ERASEBKGND:
        if (!::IsWindowVisible(Handle())) break;
        if (!AnimationPlaying()) PaintControl(nullptr);
        message.Result = 1;
        return;
      case WM_NCPAINT:
        HookPages();
        message.Result = 0;
        return;
      case WM_PARENTNOTIFY:
        // The low word holds the event of the child. Creation brings a page to hook; destruction
        // gives a chance to purge handlers that have come unhooked.
        if (LOWORD(message.WParam) == WM_CREATE || LOWORD(message.WParam) == WM_DESTROY) HookPages();
        break;
      case WM_PRINT:
        UpdateSpinHandler();
        HookPages();
        PaintControl(reinterpret_cast<HDC>(message.WParam));
        return;
      case TCM_SETCURSEL:
        if (TControl* owner = data.OwnerControl) {
          // Pages that already have windows are hooked before the selection changes; the switch
          // itself is left to the base class, reached through the break.
          HookPages();
          NotifyParentFormOfChange(owner);
        }
        break;
      default:
        break;
    }
  }
  TacTabControlWnd::WndProc(message);
}

// ---- TacPageWnd --------------------------------------------------------------------------------------

void TacPageWnd::Created(const AnsiString& /*section*/) {
  PageSheet = nullptr;
  ReadGeometry();
}

// The side is a matter of the tab control's style, so the parent is asked. Without a parent the
// style counts as 0.
TacTabSide TacPageWnd::TabPosition() const {
  HWND parent = ::GetParent(Handle());
  return TabSideOfStyle(parent ? static_cast<Cardinal>(::GetWindowLongPtrA(parent, GWL_STYLE)) : 0);
}

// Returns false when nothing could be drawn: no DC, no parent, or a parent whose bitmap is still
// empty.
bool TacPageWnd::PaintPage(HDC dc) {
  ReadGeometry();
  if (!dc || !ParentHwnd) return false;
  TsBackgroundQuery query;
  QueryWindowBackground(query, ParentHwnd, false);
  const Integer w = WindowSize.cx, h = WindowSize.cy;
  if (query.Kind == bqBitmap && query.Bmp) {
    // A parent that has not painted its look yet leaves the page for its next paint.
    if (query.Bmp->Empty()) return false;
    // The page's place in the parent is added to the parent's place in the bitmap. With
    // ParentOffset (4, 26) and a query answer of (10, 20), copying starts at (14, 46).
    CopyDibToDC(dc, {0, 0}, *query.Bmp, Bounds(ParentOffset.X + query.X, ParentOffset.Y + query.Y, w, h));
  } else if (PageSheet && PageSheet->PageControl()) {
    // When the parent answers with a colour, the page is filled with it, and only a strip 3 pixels
    // thick along the side of the tabs comes from the bitmap, if there is one.
    FillRectSolid(dc, {0, 0, w, h}, ColorToRGB(query.Color));
    if (PageSheet->PageControl()->PageCount() > 0 && query.Bmp && !query.Bmp->Empty()) {
      const Integer px = ParentOffset.X, py = ParentOffset.Y;
      switch (TabPosition()) {
        case TacTabSide::Top:
          CopyDibToDC(dc, {0, 0}, *query.Bmp, Bounds(px + query.X, py + query.Y, w, 3));
          break;
        case TacTabSide::Bottom:
          CopyDibToDC(dc, {0, h - 3}, *query.Bmp, Bounds(px, py + h - 3, w, 3));
          break;
        case TacTabSide::Left:
          CopyDibToDC(dc, {0, 0}, *query.Bmp, Bounds(px, py, 3, h));
          break;
        case TacTabSide::Right:
          CopyDibToDC(dc, {w - 3, 0}, *query.Bmp, Bounds(px + w - 3, py, 3, h));
          break;
      }
    }
  }
  if (PageSheet) {
    PaintChildrenForAnimation(dc, PageSheet, {0, 0}, false);
    // The background just drawn has covered the sheet's area, so its child controls are repainted
    // after it.
    RepaintChildControls(PageSheet);
  }
  return true;
}

void TacPageWnd::WndProc(TMessage& message) {
  TsCommonData& data = *SkinData();
  const bool own = message.LParam == reinterpret_cast<NativeInt>(DataManager());
  if (IsSkinCommand(message)) {
    switch (SkinCommandOf(message)) {
      case scSkinApplied:
        // On applying, the children hear the command before the page takes it; on removal and
        // reload the page goes first.
        BroadcastSkinMessage(nullptr, Handle(), message);
        if (own) HandleCommonMessage(message, &data);
        return;
      case scSkinRemoved:
        if (own) {
          HandleCommonMessage(message, &data);
          ::InvalidateRect(Handle(), nullptr, TRUE);
        }
        BroadcastSkinMessage(nullptr, Handle(), message);
        // Unlike the apply and reload commands, the removal also goes on to the base class, after
        // the switch.
        break;
      case scReloadLook:
        if (own) {
          HandleCommonMessage(message, &data);
          ::InvalidateRect(Handle(), nullptr, TRUE);
        }
        BroadcastSkinMessage(nullptr, Handle(), message);
        return;
      case scUpdateFinished:
        // The notice ends this page's own updating; a page that was not updating itself leaves it
        // to the default handling.
        if (!data.Updating) break;
        data.Updating = false;
        ::InvalidateRect(Handle(), nullptr, TRUE);
        return;
      case scQueryHandled:
        message.Result = 1;
        return;
      case scQueryUpdating:
        message.Result = data.Updating ? 1 : 0;
        return;
      case scQueryBackground: {
        // LParam is read as a pointer to the query only after both tests; otherwise Result stays
        // as it came and the asker gets no answer from here.
        if (message.LParam == 0 || !SkinCommandIsTrusted(message)) return;
        auto& query = *reinterpret_cast<TsBackgroundQuery*>(message.LParam);
        ReadGeometry();
        if (ParentHwnd) QueryWindowBackground(query, ParentHwnd, query.PaintThrough != 0);
        // Each level adds its own place in its parent. If the parent answers X = 10 and the page
        // lies 4 to the right in it, a child of the page receives 14.
        query.X += ParentOffset.X;
        query.Y += ParentOffset.Y;
        message.Result = 1;
        return;
      }
      default:
        break;
    }
    return TacMainWnd::WndProc(message);
  }
  if (data.Skinned()) {
    const bool visible = ::IsWindowVisible(Handle()) != FALSE;
    switch (message.Msg) {
      case WM_PAINT:
        if (!visible) break;
        {
          const TPaintDC paint(Handle());
          // Painted into the DC the message names (a print), else into the paint's own.
          PaintPage(message.WParam ? reinterpret_cast<HDC>(message.WParam) : paint.Handle());
        }
        message.Result = 0;
        return;
      case WM_ERASEBKGND:
        if (!visible) break;
        PaintPage(reinterpret_cast<HDC>(message.WParam));
        message.Result = 1;
        return;
      case WM_NCPAINT:
        message.Result = 0;
        return;
      case WM_PRINT:
        // Painted here whether or not the page is visible. The WM_PAINT sent next carries the same
        // DC, but its case above handles a visible page only; a hidden one goes to the base class.
        PaintPage(reinterpret_cast<HDC>(message.WParam));
        ::SendMessageA(Handle(), WM_PAINT, message.WParam, message.LParam);
        return;
      default:
        break;
    }
  }
  // The base handling comes first, so the notice about a new child is sent only if this handler is
  // still hooked afterwards.
  TacMainWnd::WndProc(message);
  if (message.Msg == WM_PARENTNOTIFY && LOWORD(message.WParam) == WM_CREATE && !Unhooked())
    NotifyTopLevelOfChange(Handle());
}

// ---- page list and registration -------------------------------------------------------------------

void HookDialogPage(HWND child, HWND tabControl) {
  // EnumChildWindows also visits the children of children; only direct children of the tab control
  // count as pages.
  if (::GetParent(child) != tabControl) return;
  const NativeInt answer = SendSkinCommand(tabControl, scQueryHostInfo, 0);
  // The answer is looked up among the living managers, never followed as it came.
  TacSkinManagerCore* manager = LiveManagerOf(answer);
  // Ends here when the tab control has no living manager, or when the child already answers for
  // itself and a second handler would be stacked on it.
  if (!manager || SendSkinQuery(child, scQueryHandled)) return;
  PurgeDeadPageHandlers();
  AddPageHandler(child, manager, nullptr);
}

Integer PageHandlerCount() {
  // Purging first keeps handlers of closed pages out of the count.
  PurgeDeadPageHandlers();
  return static_cast<Integer>(PageHandlers().size());
}

TacPageWnd* PageHandlerOf(HWND page) {
  // Does not purge, so unhooked entries are skipped by hand. The list keeps ownership of the
  // handler that is returned.
  for (const auto& handler : PageHandlers())
    if (handler && !handler->Unhooked() && handler->Handle() == page) return handler.get();
  return nullptr;
}

void ReleasePageHandlers() {
  // The handlers are moved out before they are destroyed, so a message arriving meanwhile finds an
  // empty list instead of one being torn down. The clear after the move is needed because a
  // moved-from vector has no guaranteed content.
  auto list = std::move(PageHandlers());
  PageHandlers().clear();
  list.clear();
}

namespace tab_handlers {

// The tab row's scroll arrows get the up-down handler.
TacHandlerPtr<TacMainWnd> MakeSpinWnd(HWND upDown, TacSkinTables* manager, const AnsiString& section) {
  // Ownership passes from the pointer to the concrete class to one of the base class, the type
  // that the factory signature asks for.
  return TacHandlerPtr<TacMainWnd>(TacMainWnd::Create<TacSpinWnd>(upDown, nullptr, manager, section, true).release());
}

}  // namespace tab_handlers

void RegisterTabHandlerKinds() {
  RegisterHandlerKind(tpPageControl, &MakeAdaptedHandler<TacPageControlWnd>);
  RegisterHandlerKind(tpTabControl, &MakeAdaptedHandler<TacTabControlWnd>);
  // A factory set earlier through SetSpinHandlerFactory is kept.
  if (!spinFactory) spinFactory = &tab_handlers::MakeSpinWnd;
}

}  // namespace tervane
