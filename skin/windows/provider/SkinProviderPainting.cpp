// The form skinner's whole-window cache: painted from the skin by the non-client painter, shown on
// the window's own frame (or the extended-borders window) and behind the client area.

#include <algorithm>
#include <optional>
#include <utility>

#include "platform/core/FlagGuard.h"
#include "platform/core/ScopeExit.h"
#include "platform/ui/graphics/GdiHandles.h"
#include "platform/ui/windows/Application.h"
#include "skin/engine/commands/BackgroundQuery.h"
#include "skin/engine/commondata/ControlPainting.h"
#include "skin/engine/controltree/GraphicChildren.h"
#include "skin/engine/description/SkinLookups.h"
#include "skin/engine/messaging/BackgroundQueries.h"
#include "skin/engine/messaging/SkinMessaging.h"
#include "skin/engine/ui/AnimationState.h"
#include "skin/engine/ui/DcPainting.h"
#include "skin/engine/ui/LayeredWindows.h"
#include "skin/engine/utilities/ComponentWatch.h"
#include "skin/windows/composition/DwmServices.h"
#include "skin/windows/nonclient/FrameCopy.h"
#include "skin/windows/provider/SkinProvider.h"

namespace tervane {

namespace {

TacButtonImage ImageOf(const TacTitleButtonState& button) { return {button.ImageIndex, button.BigIcon}; }

}  // namespace

TacTitleButtonLayout TsSkinProvider::TitleButtonLayout(const TacFrameMetrics& metrics) {
  TacTitleButtonFacts facts;
  if (skinnedSysMenu_) facts.Answers = skinnedSysMenu_->Answers();
  if (FormAlive()) {
    facts.Help = form_->BorderIcons().Contains(biHelp);
    facts.Maximized = form_->WindowState() == wsMaximized;
    facts.IconicMDIChild = form_->FormStyle() == fsMDIChild && metrics.Facts().Style.Iconic &&
                           !(Application && Application->MainForm() == form_);
  }
  facts.SingleOrSizeable = HasSingleOrSizeableBorder();
  facts.Composition = DwmCompositionEnabled();
  facts.Images.Minimize = ImageOf(ButtonMin);
  facts.Images.Maximize = ImageOf(ButtonMax);
  facts.Images.Close = ImageOf(ButtonClose);
  facts.Images.Help = ImageOf(ButtonHelp);
  facts.Images.ChildMinimize = ImageOf(ChildMin);
  facts.Images.ChildMaximize = ImageOf(ChildMax);
  facts.Images.ChildClose = ImageOf(ChildClose);
  facts.Images.UserButton = UserButtonImage;
  if (ChildButtonsInMenuLine()) {
    // Enabled as the active child's own system menu allows.
    TsSkinProvider* child = ActiveChildSkinner();
    const TacSysMenuAnswers answers =
        child && child->SkinnedSysMenu() ? child->SkinnedSysMenu()->Answers() : TacSysMenuAnswers{};
    facts.ChildButtons.Shown = true;
    facts.ChildButtons.MenuLineHeight = metrics.MenuLineHeight();
    facts.ChildButtons.MenuLineCount = std::max<Integer>(MenuLineCount(), 1);
    facts.ChildButtons.ChildMaximized = true;
    facts.ChildButtons.MinimizeAllowed = answers.EnabledMin;
    facts.ChildButtons.RestoreAllowed = answers.EnabledRestore;
  }
  for (Integer i = 0; i < titleButtons_->Count(); ++i) {
    TsTitleButton* button = titleButtons_->Items(i);
    TacUserTitleButton user;
    user.Visible = button->Visible();
    user.Enabled = button->Enabled();
    user.UseSkinData = button->UseSkinData();
    user.GlyphWidth = button->Glyph()->Width();
    facts.UserButtons.push_back(user);
  }
  return LayoutTitleButtons(metrics, facts);
}

TacNonClientLook TsSkinProvider::NonClientLook() {
  TacNonClientLook look;
  look.Form = ItemLookOf(*skinData_);
  look.TitleSection = TitleSectionIndex();
  look.TitleSectionName = TitleSectionName();
  look.DrawnActive = DrawnActive;
  look.DrawNonClientArea = drawNonClientArea_;
  if (const HWND window = FormHandle()) {
    look.Enabled = ::IsWindowEnabled(window) != FALSE;
    look.IconicOther = ::IsIconic(window) && !(Application && Application->MainForm() == form_);
  }
  look.HasMenuLine = MenuLineVisible();
  look.MenuLineCount = look.HasMenuLine ? MenuLineCount() : 0;
  look.PlainBackground = (skinData_->SkinState & ssPlainBackground) != 0;
  look.CaptionColour = CaptionColor();
  return look;
}

void TsSkinProvider::PaintNonClientCache() {
  if (!RebuildCache()) return;
  // With the first cache whole, the controls ask again whether the form is transparent: asked
  // earlier, one asking for the form's background would have it painted inside this paint. What
  // they run may free the form and this skinner with it: nothing of it is touched afterwards.
  if (!Loading() && !form_->ComponentState().Contains(csLoading)) {
    TMessage state{SM_ALPHACMD, SkinCommandWParam(scQuerySkinState), 1, 0};
    BroadcastToControls(form_, state);
  }
}

bool TsSkinProvider::RebuildCache() {
  // Painting the cache runs code that can have the frame painted at once, inside this painting: the
  // menu line hands the main menu to the menu skinner again, and the menu's change repaints the
  // frame. A rebuild in there would replace the painter and the cache this one is still painting
  // with. It is put off, and made once this one is done, with what changed meanwhile.
  if (rebuildingCache_) {
    rebuildPutOff_ = true;
    return false;
  }
  bool firstCache;
  {
    const TFlagGuard rebuilding(rebuildingCache_);
    rebuildPutOff_ = false;
    firstCache = PaintCache();
    if (!std::exchange(rebuildPutOff_, false)) return firstCache;
    firstCache = PaintCache() || firstCache;
  }
  ShowFinishedCache();
  return firstCache;
}

void TsSkinProvider::ShowFinishedCache() {
  // The inner paint put the cache half painted on the frame, or on the border window.
  const HWND window = FormHandle();
  if (!window || !FormAlive()) return;
  if (extBorderForm_) extBorderForm_->UpdateBorderWindow(true, 255);
  // The frame alone: the client was not painted from the half-made cache.
  RECT outer{}, client{};
  POINT origin{};
  ::GetWindowRect(window, &outer);
  ::GetClientRect(window, &client);
  ::ClientToScreen(window, &origin);
  TRegion frame(TRect{outer.left - origin.x, outer.top - origin.y, outer.right - origin.x, outer.bottom - origin.y});
  frame.Combine(TRegion(FromRECT(client)), RGN_DIFF);
  ::RedrawWindow(window, nullptr, frame.Get(), RDW_INVALIDATE | RDW_FRAME | RDW_NOCHILDREN);
}

bool TsSkinProvider::PaintCache() {
  // However the rebuild ends, painted, put off or not allowed, the form no longer waits for it: a
  // wait left standing would hold back every later paint of the frame and the client.
  const TScopeExit waitOver([this] { skinData_->Updating = false; });
  TacSkinTables* manager = Manager();
  if (!manager || !FormAlive() || !FormHandle() || !skinData_->Skinned()) return false;
  // Not while the form is being made, nor while the cache holds a picture of the whole form that an
  // animation shows (blend on moving, the hide animation): a child asking for its background then
  // would paint the frame over that picture.
  if (form_->FormState().Contains(fsCreating) || form_->ControlState().Contains(csCreating) ||
      (FormFlags & (ffNoCaptionCover | ffHideSnapshot)) || !skinData_->Section())
    return false;
  // While a maximized child is being shown the parent's menu line is about to change (the child's
  // buttons and menu come into it): the parent is painted once that is done. Checked before the
  // cache is touched: a cache made anew for a new size would otherwise be shown blank meanwhile.
  if (MenuLineDirty && form_->FormStyle() == fsMDIForm) {
    TForm* child = form_->ActiveMDIChild();
    if (child && child->HandleAllocated() && ::IsZoomed(child->Handle()) && child->FormState().Contains(fsShowing))
      return false;
  }
  // A new look may cut the window differently (another border mask, another size).
  if (skinData_->BackgroundChanged) RegionDirty = true;
  // The first cache: whether the form is transparent is settled before its look is taken.
  const bool firstCache = !skinData_->CacheBitmap;
  if (firstCache) skinData_->UpdateTransparencyState(false);
  const TacFrameMetrics metrics = FrameMetrics();
  const TacTitleButtonLayout layout = TitleButtonLayout(metrics);
  TacNonClientLook look = NonClientLook();
  // A form inside a parent is painted over what the parent shows there.
  TsBackgroundQuery parentQuery;
  if (TWinControl* parent = form_->Parent()) {
    QueryControlBackground(parentQuery, parent, false);
    look.HasParent = true;
    look.ParentBackground = BackgroundQueryToInfo(parentQuery);
    look.Position = {form_->Left(), form_->Top()};
  }
  painter_ = std::make_unique<TacNonClientPainter>(metrics, *manager, layout, look);
  const TSize size = painter_->CacheSize();
  if (size.cx <= 0 || size.cy <= 0) return false;
  auto& cache = skinData_->CacheBitmap;
  if (!cache || cache->Width() != size.cx || cache->Height() != size.cy || cache->PixelFormat() != pf32bit)
    cache = std::make_unique<TBitmap>(size.cx, size.cy, pf32bit);

  // A button whose look fades on its overlay keeps its normal look in the cache.
  auto stateOf = [](const TacTitleButtonState& button) { return button.Animation ? tbsNormal : button.State; };
  TacButtonStateMap states;
  for (TacTitleButtonState* button : {&ButtonMin, &ButtonMax, &ButtonClose, &ButtonHelp, &ChildMin, &ChildMax,
                                      &ChildClose}) {
    states[button->Code] = stateOf(*button);
    const TacPlacedButton* placed = layout.Find(button->Code);
    button->Rect = placed ? placed->Rect : TRect{};
  }
  TacUserGlyphs glyphs;
  for (Integer i = 0; i < titleButtons_->Count(); ++i) {
    TsTitleButton* user = titleButtons_->Items(i);
    TacTitleButtonState& button = user->ButtonState();
    states[kUserButtonCode + i] = stateOf(button);
    const TacPlacedButton* placed = layout.Find(kUserButtonCode + i);
    button.Rect = placed ? placed->Rect : TRect{};
    button.Code = kUserButtonCode + i;
    button.ImageIndex = placed ? placed->Image : -1;
    if (TBitmap* glyph = user->Glyph(); placed && !glyph->Empty()) {
      TDib copy = ReadablePixels(*glyph);
      if (copy.PixelFormat() != pf32bit) copy.SetPixelFormat(pf24bit);
      glyphs.emplace(kUserButtonCode + i, std::move(copy));
    }
  }
  painter_->SetUserGlyphs(std::move(glyphs));
  // The menu line (an MDI parent's client area too), the title icon and the caption with its glow
  // go in before the buttons: a glow reaching under a button lies under it, and the buttons' saved
  // background, which a single button's repaint and its fade start from, holds them all.
  TacFormSkinnerSlots* slots = FormSkinnerSlots();
  painter_->SetBeforeButtons([this, slots, metrics](TDib&) {
    if (slots) {
      slots->PaintMenuArea(*this, *skinData_->CacheBitmap);
      ::GdiFlush();
    }
    PaintTitleObjects(metrics);
    ::GdiFlush();
  });
  ::GdiFlush();
  painter_->Paint(cache->Dib(), states);
  painter_->ForgetParentBackground();
  MenuLineDirty = false;
  // The grip asks the form for its background, whose answer repaints a cache still flagged: the
  // flag goes first. Over a plain background the grip is painted with the client instead.
  skinData_->BackgroundChanged = false;
  if (GripVisible() && skinData_->NeedsStateRepaint()) {
    TCanvasLock lock(*cache->Canvas());
    PaintGrip(cache->Canvas()->Handle());
  }
  // A background that changes with the state is copied from the cache on every paint, so what the
  // form draws itself must be part of the cache too, or the next copy would paint over it.
  if (form_->OnPaint && skinData_->NeedsStateRepaint()) {
    TCanvasLock lock(*cache->Canvas());
    const Integer menuLines = MenuLineVisible() ? MenuLineCount() : 0;
    PaintFormOnDC(cache->Canvas()->Handle(), {metrics.LeftFrameWidth(), metrics.TopFrameHeight(menuLines)});
  }
  FirstPaintDone = true;
  skinData_->BackgroundChanged = false;
  return firstCache;
}

void TsSkinProvider::PaintFormOnDC(HDC dc, TPoint clientOrigin) {
  if (!form_->OnPaint || !dc) return;
  const TSavedDC saved(dc);
  POINT origin{};
  ::GetViewportOrgEx(dc, &origin);
  ::SetViewportOrgEx(dc, origin.x + clientOrigin.X, origin.y + clientOrigin.Y, nullptr);
  TCanvas& canvas = *form_->Canvas();
  TCanvasLock lock(canvas);
  const TCanvasOnDC onDC(canvas, dc);
  form_->OnPaint(form_);
}

TBitmap* TsSkinProvider::CurrentCache() {
  if (skinData_->BackgroundChanged || CacheSizeChanged()) {
    // The controls told of a first cache run the program's code, which may free the form and this
    // skinner with it: outside the skinner's own dispatch (the MDI client's paint) it is gone then.
    const TacComponentWatch self(this);
    const bool watched = self.Alive();
    PaintNonClientCache();
    if ((watched && !self.Alive()) || !FormAlive()) return nullptr;
  }
  TBitmap* cache = skinData_->CacheBitmap.get();
  return cache && !cache->Empty() ? cache : nullptr;
}

void TsSkinProvider::CopyFrameToDC(HDC dc) {
  TBitmap* cache = CurrentCache();
  if (!cache || !dc) return;
  // The cache's pixels go through a DC of their own: the canvas lets go of them first.
  cache->FreeContext();
  const bool menuLine = MenuLineVisible();
  tervane::CopyFrameToDC(dc, cache->Dib(), FrameStrips(FrameMetrics(), menuLine, menuLine ? MenuLineCount() : 0));
}

bool TsSkinProvider::BehindMaximizedChild() {
  if (!FormAlive() || form_->FormStyle() != fsMDIChild) return false;
  TsSkinProvider* parent = LiveMDIParent();
  if (!parent) return false;
  TForm* active = parent->form_->ActiveMDIChild();
  return active && active != form_ && active->HandleAllocated() && ::IsZoomed(active->Handle());
}

bool TsSkinProvider::SettleRegionBeforeFrame() {
  const HWND window = FormHandle();
  if (regionBusy_ || !window) return true;
  // A new look cuts the window differently only with another border mask or title (the size is
  // RegionSizeChanged's): any other look change keeps the region, and with it the client and the
  // children unpainted.
  if (skinData_->BorderMaskIndex != regionMaskIndex_ || TitleSectionIndex() != regionTitleIndex_) RegionDirty = true;
  if (!RegionDirty && !(HasFrame() && RegionSizeChanged())) return true;
  const TacFormFrameFacts facts = FrameFacts();
  if (!HasFrame() && !facts.Style.ThickFrame && !facts.Style.Iconic) {
    // Only a region of ours goes: one the program gave its frameless form stays.
    if (regionSize_ != TSize{}) {
      ::SetWindowRgn(window, nullptr, FALSE);
      regionSize_ = {};
    }
    regionMaskIndex_ = skinData_->BorderMaskIndex;
    regionTitleIndex_ = TitleSectionIndex();
    RegionDirty = false;
    return true;
  }
  if (!extBorderForm_) BuildRegionList();
  RegionDirty = false;
  // Where the system may still move or size the window (not yet shown, placed by the system,
  // maximized), the new region repaints the whole frame: painting it now would be painting twice.
  if (!FormShowing() || form_->Position() == poDefault || facts.Style.Zoomed) {
    ApplyRegion(!AnimationPlaying());
    return false;
  }
  ApplyRegion(false);
  // The region is set from inside the paint that took the update region (its WM_NCPAINT): under
  // Wine what that paint draws in the client never reaches the screen, which stays black with
  // nothing left invalid. The client is asked for again: one more paint where a region changes.
  // The children too, unless the form is being shown: then they have not painted yet, and what
  // the region's change made them erase and frame at once is not asked for a second time.
  if (HasFrame())
    ::RedrawWindow(window, nullptr, nullptr,
                   RDW_INVALIDATE | RDW_ERASE | (showing_ ? RDW_NOCHILDREN : RDW_ALLCHILDREN));
  return true;
}

TacFramePaint TsSkinProvider::PaintNonClient(HDC dc) {
  // Its normal frame would show for a moment before the child is maximized.
  if (OpensMaximized() || !drawNonClientArea_) return TacFramePaint::Skipped;
  // Under composition the system moves and sizes the window itself, without an outline.
  if (DwmCompositionEnabled() && ResizeMode == rmBorder) ResizeMode = rmStandard;
  // Under a maximized child only that child shows.
  if (BehindMaximizedChild()) return TacFramePaint::Skipped;
  // A minimized window with its own taskbar button is the system's to draw.
  if (const HWND window = FormHandle();
      window && ::IsIconic(window) && (::GetWindowLongPtrA(window, GWL_EXSTYLE) & WS_EX_APPWINDOW))
    return TacFramePaint::SystemDraws;
  if (!mainMenuRefreshed_) mainMenuRefreshed_ = RefreshMainMenu();
  if (!SettleRegionBeforeFrame()) return TacFramePaint::Skipped;
  // The frame painted whole ends any wait for it (a form shown maximized again with its parent).
  skinData_->Updating = false;
  if (skinData_->CacheBitmap && skinData_->CacheBitmap->Width() == 0) FlagRepaint();
  if (extBorderForm_) {
    // The border window repaints a flagged cache itself and then shows its new picture. Updated on
    // every frame paint, visible or not: the frame is shown by the border window alone, so a change
    // the paint is asked for (activity, caption, size) would otherwise stay off the screen.
    extBorderForm_->UpdateBorderWindow(false, 255);
    CopyOwnStripsToDC(dc);
  } else if (const TacFormFrameFacts facts = FrameFacts(); HasFrame() || !facts.Style.ThickFrame || facts.Style.Iconic) {
    CopyFrameToDC(dc);
  } else {
    CopyThickFrameToDC(dc);
  }
  regionBusy_ = false;
  return TacFramePaint::Painted;
}

void TsSkinProvider::CopyThickFrameToDC(HDC dc) {
  // A sizing frame the form's own style does not draw: four strips of the cache as thick as the
  // skin's frame and the system's sizing border beyond it.
  TBitmap* cache = CurrentCache();
  if (!cache || !dc) return;
  cache->FreeContext();
  tervane::CopyFrameToDC(dc, cache->Dib(),
                         ThickFrameStrips({cache->Width(), cache->Height()}, FrameMetrics().SkinFrameWidth(true) + 3));
}

void TsSkinProvider::CopyOwnStripsToDC(HDC dc) {
  // With a border window the form's own window still shows its menu bar and the strips of its
  // BorderWidth around the client: the system would draw them unskinned, the cache has them.
  TBitmap* cache = skinData_->CacheBitmap.get();
  const HWND window = FormHandle();
  if (!cache || cache->Empty() || !dc || !window || !FormAlive()) return;
  const bool menuLine = MenuLineVisible();
  const Integer lines = menuLine ? MenuLineCount() : 0;
  const Integer border = form_->BorderWidth();
  const Integer band = lines > 0 ? lines * FrameMetrics().MenuLineHeight() + 1 : 0;
  if (band == 0 && border == 0) return;
  cache->FreeContext();
  // The cache and the window meet at the client's top-left corner.
  RECT bounds{};
  ::GetWindowRect(window, &bounds);
  POINT client{0, 0};
  ::ClientToScreen(window, &client);
  const Integer left = LeftFrameWidth(), top = TopFrameHeight();
  const TPoint shift{client.x - bounds.left - left, client.y - bounds.top - top};
  const Integer width = form_->ClientWidth(), height = form_->ClientHeight();
  auto copy = [&](const TRect& source) {
    if (!source.IsEmpty()) CopyCacheRect(dc, cache->Dib(), source, {source.Left + shift.X, source.Top + shift.Y});
  };
  copy({left - border, top - border - band, left + width + border, top});
  if (border == 0) return;
  copy({left - border, top, left, top + height + border});
  copy({left + width, top, left + width + border, top + height + border});
  copy({left, top + height, left + width, top + height + border});
}

void TsSkinProvider::RepaintNonClientNow() {
  const HWND window = FormHandle();
  if (!window || !skinData_->Skinned()) return;
  FlagRepaint();
  if (extBorderForm_) {
    if (CurrentCache()) extBorderForm_->UpdateBorderWindow(true, 255);
    return;
  }
  if (!::IsWindowVisible(window)) return;
  const TWindowDC dc(window);
  CopyFrameToDC(dc.Handle());
}

void TsSkinProvider::InvalidateNonClient() {
  FlagRepaint();
  // The menu line may have changed with the look: counted and painted again.
  MenuLineDirty = true;
  ForgetMenuLines();
  if (const HWND window = FormHandle()) ::SendMessageA(window, WM_NCPAINT, 0, 0);
}

void TsSkinProvider::PaintClient(HDC dc) {
  TBitmap* cache = CurrentCache();
  if (!cache || !dc) return;
  cache->FreeContext();
  const bool menuLine = MenuLineVisible();
  CopyClientToDC(dc, cache->Dib(), FrameMetrics(), menuLine ? MenuLineCount() : 0);
}

void TsSkinProvider::PaintClientArea(HDC dc, bool repaintControls, bool graphicControls) {
  const bool mdiParent = FormAlive() && form_->FormStyle() == fsMDIForm;
  if ((skinData_->SkinState & ssPlainBackground) && dc && FormAlive()) {
    // A plain background is the caption colour alone: no cache needed for the client.
    if (!mdiParent) {
      const TOwnedBrush brush(::CreateSolidBrush(CaptionColor()));
      RECT rect{0, 0, form_->ClientWidth(), form_->ClientHeight()};
      ::FillRect(dc, &rect, brush.Get());
    }
  } else {
    PaintClient(dc);
  }
  if (dc && GripVisible() && !skinData_->NeedsStateRepaint()) {
    // The grip is drawn in cache coordinates: the client's origin lies at the frame's offset.
    const TSavedDC saved(dc);
    POINT origin{};
    ::GetViewportOrgEx(dc, &origin);
    ::SetViewportOrgEx(dc, origin.x - LeftFrameWidth(), origin.y - TopFrameHeight(), nullptr);
    PaintGrip(dc);
  }
  // Labels, images and the other controls without a window are painted by the form's own paint,
  // which the skinned road does not call: they go over the copied background here.
  if (dc && graphicControls && FormAlive() && !mdiParent) PaintChildrenForAnimation(dc, form_, TPoint{0, 0}, true);
  if (repaintControls && FormAlive() && !(skinData_->SkinState & ssPlainBackground)) {
    RepaintChildControls(form_);
    TMessage finished{SM_ALPHACMD, SkinCommandWParam(scUpdateFinished), 0, 0};
    SendToAdapter(finished);
  }
}

namespace {

// A DC clipped to nothing: an empty clip box, or none at all.
bool ClippedToNothing(HDC dc) {
  RECT box{};
  const int kind = ::GetClipBox(dc, &box);
  return kind == NULLREGION || kind == ERROR || box.right <= box.left || box.bottom <= box.top;
}

}  // namespace

void TsSkinProvider::PaintForm(HDC given) {
  const HWND window = FormHandle();
  // Under composition an erase may come with a DC that reaches nothing of the window; while the
  // form is printed into another DC the one given is not the window's either. The window's own
  // client DC is taken then, so that the background is still laid.
  HDC dc = given;
  if (dc && compositionAtCreate_ && ClippedToNothing(dc)) dc = nullptr;
  std::optional<TClientDC> own;
  if ((!dc || (skinData_->PrintTarget && skinData_->PrintTarget != dc)) && window) dc = own.emplace(window).Handle();
  skinData_->Updating = false;
  if (!dc || ShowAnimating || !FormAlive() || form_->ComponentState().Contains(csDestroying)) return;
  if (!OpensMaximized() && BehindMaximizedChild()) return;
  {
    // The graphic controls are left out of the fill and painted once over it: filled under them
    // first, they would flash the background before showing again.
    const TSavedDC saved(dc);
    ExcludeGraphicControlRects(dc, *form_, 0, 0);
    PaintClientArea(dc, false, false);
  }
  if (FormAlive() && form_->FormStyle() != fsMDIForm) PaintChildrenForAnimation(dc, form_, TPoint{0, 0}, true);
}

bool TsSkinProvider::ClientPaintWanted(bool dcGiven) {
  if (ShowAnimating || (AnimationPlaying() && !dcGiven) || !FormAlive() ||
      form_->ComponentState().Contains(csDestroying))
    return false;
  skinData_->Updating = form_->Parent() != nullptr && skinData_->IsUpdating();
  return OpenChildMaximized() || !BehindMaximizedChild();
}

bool TsSkinProvider::SetLayeredHidden(HWND window, bool hidden) {
  if (hidden && LayeredWindowsAvailable()) {
    const LONG_PTR exStyle = ::GetWindowLongPtrA(window, GWL_EXSTYLE);
    if (exStyle & WS_EX_LAYERED) return false;
    ::SetWindowLongPtrA(window, GWL_EXSTYLE, exStyle | WS_EX_LAYERED);
    ::SetLayeredWindowAttributes(window, 0, 1, LWA_ALPHA);
    return true;
  }
  ::SetWindowLongPtrA(window, GWL_STYLE, ::GetWindowLongPtrA(window, GWL_STYLE) & ~static_cast<LONG_PTR>(WS_VISIBLE));
  ::SetWindowLongPtrA(window, GWL_EXSTYLE,
                      ::GetWindowLongPtrA(window, GWL_EXSTYLE) & ~static_cast<LONG_PTR>(WS_EX_LAYERED));
  return false;
}

}  // namespace tervane
