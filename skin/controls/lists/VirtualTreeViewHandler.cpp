/*
 * Skins a tree by hooking its window messages and its two header events. SetSkinParams gives the
 * tree the section's colours and installs the events; RestoreStdParams undoes both from what
 * saved_ and installed_ recorded. The frame and printed pictures come from the cache bitmap in the
 * skin data, which RebuildCacheIfChanged brings up to date before CopyBorderStrips reads it.
 * Header items arrive one at a time through PaintHeaderElement, which composes them in a temporary
 * bitmap and copies the result to the tree's canvas. Calls that may let the handler go are
 * followed by a fresh look at Unhooked().
 */
#include "skin/controls/lists/VirtualTreeViewHandler.h"

#include <algorithm>

#include "platform/ui/graphics/Bitmaps.h"
#include "platform/ui/graphics/GdiHandles.h"
#include "skin/controls/base/CachePainting.h"
#include "skin/engine/commands/BackgroundQuery.h"
#include "skin/engine/description/DefaultManager.h"
#include "skin/engine/description/SkinLookups.h"
#include "skin/engine/masks/MaskImages.h"
#include "skin/engine/output/SkinnedText.h"
#include "skin/engine/sections/SkinItems.h"
#include "skin/engine/ui/DcPainting.h"
#include "skin/engine/utilities/SkinProperties.h"

namespace tervane {

namespace virtual_tree_view_handler {

bool Visible(HWND window) { return ::IsWindowVisible(window) != FALSE; }

// Turns an index that is not valid into null, so callers test the pointer and need no range check
// of their own. The pointer leads into the manager's table and is used only within the calling
// method.
const TsGeneralData* SectionAt(const TacSkinTables* tables, Integer index) {
  return SectionIndexValid(tables, index) ? &tables->SectionTable()[static_cast<std::size_t>(index)] : nullptr;
}

}  // namespace virtual_tree_view_handler

TObject* TacVirtualTreeViewWnd::Tree() const { return SkinData() ? SkinData()->OwnerControl : nullptr; }

// ---- the tree's look ----------------------------------------------------------------------------

void TacVirtualTreeViewWnd::SaveStdParams() {
  TacEditWnd::SaveStdParams();
  // The look must be recorded before SetSkinParams applies any colours, or the skin's colours
  // would later be restored as the tree's own.
  saved_.Save(Tree());
}

void TacVirtualTreeViewWnd::SetSkinParams() {
  using virtual_tree_view_handler::SectionAt;
  TacEditWnd::SetSkinParams();
  TsCommonData* data = SkinData();
  // Tested after the base call, so a handler that has been let go by then touches neither the tree
  // nor the section table.
  if (Unhooked() || !data) return;
  TacSkinTables* manager = DataManager();
  const TsGeneralData* section = SectionAt(manager, data->SectionIndex);
  TObject* tree = Tree();
  // Without a valid section there are no colours to give: the tree keeps its own header and look.
  if (!section || !tree) return;
  const TacInstalledHeaderEvents installed =
      InstallHeaderEvents(tree, TacHeaderPaintEvent(this, &TacVirtualTreeViewWnd::PaintHeaderElement),
                          TacHeaderQueryEvent(this, &TacVirtualTreeViewWnd::QueryHeaderElements));
  // This method can run again for the same tree, and a second run may find the events taken
  // already and install nothing. Or-ing keeps the first run's record, which ClearHeaderEvents
  // needs to know what to remove.
  installed_.Paint = installed_.Paint || installed.Paint;
  installed_.Query = installed_.Query || installed.Query;
  const TacVirtualTreeSkinColours colours{section->FontColor, GlobalColor(manager), GlobalHotColor(manager),
                                          GlobalTextColor(manager)};
  // Apply's answer decides whether a redraw follows. RDW_FRAME is part of it because the header
  // lies in the non-client area, which a plain invalidation would leave in the old colours.
  if (TacVirtualTreeSavedLook::Apply(tree, colours) && virtual_tree_view_handler::Visible(Handle()))
    ::RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_FRAME);
}

void TacVirtualTreeViewWnd::RestoreStdParams() {
  TacEditWnd::RestoreStdParams();
  TObject* tree = Tree();
  if (!tree) return;
  // The events go whatever the tree's state: they name this handler, which may not outlive them.
  ClearHeaderEvents(tree, installed_);
  installed_ = {};
  // A tree under destruction loses the events above but does not get its look back, as writing
  // properties of a half-destroyed control could reach parts that are already gone.
  if (SkinData()->OwnerControl->ComponentState().Contains(csDestroying)) return;
  saved_.Restore(tree);
}

// ---- messages -----------------------------------------------------------------------------------

void TacVirtualTreeViewWnd::WndProc(TMessage& message) {
  TsCommonData* data = SkinData();
  if (Unhooked() || !data || !data->Skinned() || IsSkinCommand(message)) return TacEditWnd::WndProc(message);
  switch (message.Msg) {
    case WM_ERASEBKGND:
      message.Result = 0;  // the tree paints every pixel of its client area
      return;
    case WM_NCPAINT:
      if (!virtual_tree_view_handler::Visible(Handle())) break;
      PaintNonClient(message);
      return;
    case WM_HSCROLL:
    case WM_VSCROLL:
      // Only prepares the scroll position; the message still goes on to the base handler below,
      // which does the scrolling.
      FollowThumb(message);
      break;
    case WM_PRINT:
      Print(message);
      return;
    default:
      break;
  }
  TacEditWnd::WndProc(message);
}

void TacVirtualTreeViewWnd::FollowThumb(const TMessage& message) {
  if (message.WParamLo() != SB_THUMBTRACK) return;
  const bool horizontal = message.Msg == WM_HSCROLL;
  const TacScrollBar* bar = horizontal ? HorzBar.get() : VertBar.get();
  if (!bar) return;
  // A copy, so the changes below do not reach the bar's own record.
  SCROLLINFO info = bar->ScrollInfo;
  info.cbSize = sizeof info;
  info.fMask = SIF_ALL;
  // The scroll message carries just 16 bits of position, while nTrackPos has 32: a thumb at 70000
  // would arrive as 4464. Storing the full value as the window's position lets the tree read it
  // from there.
  info.nPos = info.nTrackPos;
  ::SetScrollInfo(Handle(), horizontal ? SB_HORZ : SB_VERT, &info, FALSE);
}

void TacVirtualTreeViewWnd::RebuildCacheIfChanged(bool flat) {
  TsCommonData& data = *SkinData();
  if (!data.BackgroundChanged) return;
  // The section's parameters have to be in place before the cache is painted from them. Applying
  // them may end with the handler let go, hence the second test.
  if (!SkinParamsApplied) SetSkinParams();
  if (Unhooked()) return;
  PaintWindowBackgroundCache(&data, Handle(), flat);
}

void TacVirtualTreeViewWnd::CopyBorderStrips(HDC dc) {
  TsCommonData& data = *SkinData();
  if (!data.CacheBitmap || data.CacheBitmap->Empty()) return;
  TBitmap& cache = *data.CacheBitmap;
  // The cache's canvas stays locked for the whole copy, so that the DC handle taken from it
  // remains good until the copy is done.
  const TCanvasLock lock(*cache.Canvas());
  CopyDCRect(dc, 0, 0, BorderLeft, 0, 0, cache.Canvas()->Handle(), cache.Height(), cache.Width());
}

void TacVirtualTreeViewWnd::PaintNonClient(TMessage& message) {
  TsCommonData& data = *SkinData();
  ReadGeometry();
  // While the control is still updating, neither the tree nor the handler paints the frame, and
  // the message's result stays as it came.
  data.Updating = data.IsUpdating();
  if (data.Updating) return;
  RebuildCacheIfChanged(DialogMode);
  if (Unhooked()) return;
  RestoreCornerBackground(&data, 0, *this);
  const TWindowDC dc(Handle());
  const TSavedDC saved(dc.Handle());
  CopyBorderStrips(dc.Handle());
  // The tree draws what else lies in its frame (its header) when asked to print it.
  TMessage print{WM_PRINT, reinterpret_cast<WPARAM>(dc.Handle()), 0, 0};
  // Goes to the tree's saved procedure and not through WndProc, where the WM_PRINT case would
  // start Print in the middle of this paint.
  CallSavedProc(print);
  // The bars come last, so nothing the tree prints can cover them.
  PaintScrollBars(dc.Handle(), -1);
  // The bars' painting answers nothing: 0, the frame is painted.
  message.Result = 0;
}

void TacVirtualTreeViewWnd::Print(TMessage& message) {
  TsCommonData& data = *SkinData();
  // A print request needs its picture now, so the updating state is ended here, whereas
  // PaintNonClient gives way to it.
  data.SetUpdating(false);
  const auto dc = reinterpret_cast<HDC>(message.WParam);
  if (!dc) return CallSavedProc(message);
  ReadGeometry();
  RebuildCacheIfChanged(false);
  if (Unhooked()) return;
  {
    // The client image lies inside the frame, below a visible header.
    const TSavedDC saved(dc);
    // With a left border of 2 and a header 20 high, the client image starts at (2, 22). The saved
    // DC puts the origin back at the end of this block, before the whole-window printing below,
    // which counts from the window's corner.
    MoveWindowOrg(dc, BorderLeft, BorderLeft + VisibleHeaderHeight(Tree()));
    TMessage client{WM_PRINTCLIENT, message.WParam, 0, 0};
    CallSavedProc(client);
  }
  CallSavedProc(message);
  RestoreCornerBackground(&data, 0, *this);
  CopyBorderStrips(dc);
  PaintScrollBars(dc, -1);
}

// ---- the header ---------------------------------------------------------------------------------

void TacVirtualTreeViewWnd::QueryHeaderElements(TObject*, const void*, Integer& elements) {
  elements = kHeaderAllElements;
}

// One header item may take several calls. A call with the background element draws the item
// afresh; a call without it first fetches what the canvas already shows, adds captions or arrow,
// and copies it back. The background call therefore has to come before the others, or it would
// wipe out their work.
void TacVirtualTreeViewWnd::PaintHeaderElement(TObject*, const void* record, Integer elements) {
  using virtual_tree_view_handler::SectionAt;
  TsCommonData* data = SkinData();
  if (ScrollMessageBusy || !data || !data->Skinned()) return;
  const TacHeaderPaintInfo info = ReadHeaderPaintRecord(record);
  auto* canvas = dynamic_cast<TCanvas*>(info.Canvas);
  TacSkinTables* defaults = DefaultSkinTables();
  if (!canvas || !defaults) return;
  const HDC target = canvas->Handle();
  // No column means the area right of the last one, which gets a flat fill in the section's colour
  // and no caption or arrow.
  if (!info.Column) {
    if (const TsGeneralData* section = SectionAt(defaults, data->SectionIndex))
      FillRectSolid(target, info.PaintRect, section->Color);
    return;
  }
  Integer section = SectionIndexOf(defaults, "COLHEADER");
  if (!SectionIndexValid(defaults, section)) section = SectionIndexOf(defaults, "BUTTON");
  const Integer state = HeaderElementState(info);
  // A reversed rectangle counts as empty, so no bitmap of negative size is asked for.
  const Integer width = std::max<Integer>(0, info.PaintRect.Width());
  const Integer height = std::max<Integer>(0, info.PaintRect.Height());
  if (width == 0 || height == 0) return;
  TBitmap work(width, height, pf32bit);
  const TRect whole{0, 0, width, height};
  if (elements & kHeaderItemBackground) {
    if (const TsGeneralData* look = SectionAt(defaults, section)) {
      TsBackgroundInfo background;
      // With a cache its pixels serve as what lies behind the item, and GDI's pending drawing is
      // flushed before they are read directly. Without one the section's plain colour stands in.
      if (data->CacheBitmap && !data->CacheBitmap->Empty()) {
        ::GdiFlush();
        background = MakeBackgroundInfo(&data->CacheBitmap->Dib(), 0, 0);
      } else {
        background.Color = look->Color;
      }
      PaintSkinItemByIndex(section, look->SectionName, background, -1, -1, defaults, work.Dib(),
                           info.PaintRect.TopLeft(), whole, state);
    }
  } else {
    ::BitBlt(work.Canvas()->Handle(), 0, 0, width, height, target, info.PaintRect.Left, info.PaintRect.Top, SRCCOPY);
    ::GdiFlush();
    TRect text = info.TextRect;
    // From canvas to bitmap coordinates: in an item starting at x = 120, text starting at 126
    // lands at 6.
    text.Offset(-info.PaintRect.Left, -info.PaintRect.Top);
    const bool laidOut = (elements & kHeaderOptionsCaption) != 0;
    // When both caption elements are requested, only the laid-out one is drawn, so the text never
    // appears twice. The plain caption goes under the sort arrow, the laid-out one over it.
    if ((elements & kHeaderPlainCaption) && !laidOut)
      PaintCaption(work, info.Column, text, section, state, HeaderCaptionFlags(false, false));
    if ((elements & kHeaderSortArrow) && info.ShowSortArrow) PaintSortArrow(work, info, state);
    if (laidOut) PaintCaption(work, info.Column, text, section, state, HeaderCaptionFlags(true, ColumnWrapsCaption(info.Column)));
  }
  ::BitBlt(target, info.PaintRect.Left, info.PaintRect.Top, width, height, work.Canvas()->Handle(), 0, 0, SRCCOPY);
}

void TacVirtualTreeViewWnd::PaintCaption(TBitmap& work, TObject* column, const TRect& rect, Integer section,
                                         Integer state, LongWord flags) {
  const AnsiString caption = ColumnCaption(column);
  if (caption.empty()) return;
  TCanvas& canvas = *work.Canvas();
  // The header's font is reached by property name; if the header or the property is missing, the
  // bitmap's canvas keeps the font it has.
  if (TObject* header = TreeHeader(Tree()))
    if (auto* font = dynamic_cast<TFont*>(GetObjectPropertyByName(header, "Font"))) canvas.Font()->Assign(font);
  WriteSectionText(canvas, caption.c_str(), true, DefaultSkinTables(), state != 0, section, flags, rect);
  ::GdiFlush();
}

void TacVirtualTreeViewWnd::PaintSortArrow(TBitmap& work, const TacHeaderPaintInfo& info, Integer state) {
  TObject* tree = Tree();
  TacSkinTables* defaults = DefaultSkinTables();
  if (!TreeHeader(tree) || !defaults) return;
  const bool ascending = HeaderSortDirection(tree) == 0;
  // Slot and section name must stay paired: ascending uses slot 1 with "SCROLLBTNBOTTOM",
  // descending slot 0 with "SCROLLBTNTOP".
  const Integer cached = defaults->CommonIndexes().ScrollBtnSections[ascending ? 1 : 0];
  const Integer image =
      InheritedImageIndexOf(defaults, cached, ascending ? "SCROLLBTNBOTTOM" : "SCROLLBTNTOP", "GLYPHMASK");
  if (image < 0 || !ImageIndexValid(defaults, image)) return;
  const TsMaskData& arrow = defaults->ImageTable()[static_cast<std::size_t>(image)];
  const Integer frameHeight = MaskFrameHeight(arrow);
  // The height of a single frame is used for centring. An item 24 high with a frame of 10 puts the
  // arrow at y = 7; an arrow at x = 190 in an item starting at 120 goes to x = 70.
  const TPoint at{info.SortArrowX - info.PaintRect.Left, (info.PaintRect.Height() - frameHeight) / 2};
  ::GdiFlush();
  // The bitmap is its own background, so the arrow is drawn over the header already in it; the
  // flush makes those pixels current.
  DrawMaskImage(work.Dib(), at, state, MakeBackgroundInfo(&work.Dib(), 0, 0), arrow, mbNormal);
}

}  // namespace tervane
