/*
 * Draws a tool bar and its buttons by answering the control's custom-draw events. CustomDraw fills
 * the client area from a cache that holds the bar's background without buttons, and
 * CustomDrawButton composes a button off screen over its piece of that cache and copies it to the
 * bar. WndProc keeps the state those events read: HotIndex follows the mouse, and DropDownButton
 * marks the button whose menu is open. When either changes, RepaintButton redraws just the
 * affected button by calling the same event itself. The events point back at the handler, so
 * ClearEvents has to run while ToolBar is still set.
 */
#include "skin/controls/bars/ToolBarHandler.h"

#include <commctrl.h>

#include <algorithm>

#include "platform/graphics/Colors.h"
#include "platform/ui/controls/StatusBar.h"
#include "platform/ui/graphics/GdiHandles.h"
#include "platform/ui/graphics/ImageList.h"
#include "skin/controls/bars/StatusBarHandler.h"
#include "skin/controls/bars/ToolButtonGlyph.h"
#include "skin/engine/animation/LayeredFrames.h"
#include "skin/engine/commands/BackgroundQuery.h"
#include "skin/engine/commondata/BorderPainter.h"
#include "skin/engine/commondata/CommonMessages.h"
#include "skin/engine/commondata/ControlPainting.h"
#include "skin/engine/controltree/ControlTree.h"
#include "skin/engine/controltree/GraphicChildren.h"
#include "skin/engine/description/SkinLookups.h"
#include "skin/engine/library/ThirdPartyKinds.h"
#include "skin/engine/masks/MaskImages.h"
#include "skin/engine/masks/MaskNineSlice.h"
#include "skin/engine/messaging/SkinMessaging.h"
#include "skin/engine/output/SkinnedText.h"
#include "skin/engine/pixels/ColourBlends.h"
#include "skin/engine/sections/SectionBackground.h"
#include "skin/windows/adapter/HandlerKinds.h"

namespace tervane {

namespace tool_bar_handler {

// The codes are negative while the notification header's field is unsigned, so HandleNotify casts
// that field to int before comparing.
constexpr int kTbnDeletingButton = -715;  // TBN_DELETINGBUTTON
constexpr int kTbnDropDown = -710;        // TBN_DROPDOWN
// The flags that keep the system's edges and etched look off a skinned button (0x11).
const TTBCustomDrawFlags kSkinnedButtonFlags{tbNoEdges, tbNoEtchedEffect};

bool Designing(const TComponent* component) { return component->ComponentState().Contains(csDesigning); }


}  // namespace tool_bar_handler

using namespace tool_bar_handler;

void TacToolBarVCLWnd::Created(const AnsiString& section) {
  HotIndex = -1;
  ToolBar = dynamic_cast<TToolBar*>(SkinData()->OwnerControl);
  // A window that is not a tool bar gets neither events nor the default section; ToolBar stays
  // null and the other methods test for that.
  if (!ToolBar) return;
  InstallEvents();
  if (section.empty()) SkinData()->SetSkinSection("TOOLBAR");
}

// Replaces whatever the two events held. Repeating it changes nothing further, so scSkinApplied
// can call it again.
void TacToolBarVCLWnd::InstallEvents() {
  if (!ToolBar) return;
  ToolBar->OnAdvancedCustomDraw = TTBAdvancedCustomDrawEvent(this, &TacToolBarVCLWnd::CustomDraw);
  ToolBar->OnAdvancedCustomDrawButton = TTBAdvancedCustomDrawBtnEvent(this, &TacToolBarVCLWnd::CustomDrawButton);
}

void TacToolBarVCLWnd::ClearEvents() {
  // A bar being destroyed has its own part (and the events in it) gone already; it is reached only
  // through the control it still is.
  TControl* owner = SkinData()->OwnerControl;
  if (!ToolBar || !owner || owner->ComponentState().Contains(csDestroying)) return;
  // An event is cleared only while it still points at this handler; one that somebody else has set
  // since is left in place.
  if (ToolBar->OnAdvancedCustomDraw.Object() == this) ToolBar->OnAdvancedCustomDraw.Clear();
  if (ToolBar->OnAdvancedCustomDrawButton.Object() == this) ToolBar->OnAdvancedCustomDrawButton.Clear();
}

void TacToolBarVCLWnd::BeforeRelease() {
  // Runs before the base's release step because ClearEvents still reads SkinData().
  ClearEvents();
  TacMainWnd::BeforeRelease();
}

TRect TacToolBarVCLWnd::ItemRect(Integer index) const {
  // Stays empty when the window gives no rectangle for the item, and PaintButton takes an empty
  // rectangle as a reason to draw nothing.
  RECT rect{};
  const auto count = static_cast<Integer>(::SendMessageA(Handle(), TB_BUTTONCOUNT, 0, 0));
  if (index < 0 || index >= count) return {};
  ::SendMessageA(Handle(), TB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&rect));
  return {rect.left, rect.top, rect.right, rect.bottom};
}

Integer TacToolBarVCLWnd::ButtonAtPoint(TPoint point) const {
  if (!ToolBar) return -1;
  for (Integer i = 0; i < ToolBar->ButtonCount(); ++i) {
    if (!ItemRect(i).Contains(point)) continue;
    const TToolButtonStyle style = ToolBar->Buttons(i)->Style();
    // The first rectangle that holds the point decides: a separator there ends the search with -1,
    // and later buttons are not tried.
    return style == tbsButton || style == tbsCheck || style == tbsDropDown ? i : -1;
  }
  return -1;
}

TRect TacToolBarVCLWnd::ClientOffsetRect() const { return ClientRectInWindow(Handle()); }

// A true result also proves that ToolBar is set, which the mouse cases in WndProc count on.
bool TacToolBarVCLWnd::Tracking() const { return ToolBar && !ToolBar->Flat() && !Designing(ToolBar); }

// Accepts stale indexes and -1, answering false. With mustBeUp a held-down button is refused too:
// RepaintButton passes an empty draw state, from which an unmarked button would come out as 0 or
// 1, not as pressed.
bool TacToolBarVCLWnd::ButtonUsable(Integer index, bool mustBeUp) const {
  if (!ToolBar || index < 0 || index >= ToolBar->ButtonCount()) return false;
  return !(mustBeUp && ToolBar->Buttons(index)->Down());
}

Integer TacToolBarVCLWnd::ButtonStateIndex(const TToolButton& button, TCustomDrawState state) {
  const bool marked = button.Marked() || button.Indeterminate();
  // The comparison is exact: an empty state or cdsDisabled alone gives 0, while cdsDisabled
  // together with cdsHot gives 1. A marked or indeterminate button skips this test and gives 2
  // whatever the state says.
  if (!marked && (state.Empty() || state.Raw() == TCustomDrawState{cdsDisabled}.Raw())) return 0;
  if (state.Contains(cdsSelected) || state.Contains(cdsChecked) || marked) return 2;
  return 1;
}

// ---- messages ---------------------------------------------------------------------------------------

void TacToolBarVCLWnd::HandleNotify(TMessage& message) {
  if (!ToolBar || message.LParam == 0) return;
  const auto& header = *reinterpret_cast<const NMHDR*>(message.LParam);
  if (static_cast<int>(header.code) == kTbnDeletingButton) {
    // Removing buttons can leave the hot index past the end: 4 in a bar that counts four buttons
    // becomes -1.
    if (HotIndex >= ToolBar->ButtonCount()) HotIndex = -1;
  } else if (static_cast<int>(header.code) == kTbnDropDown) {
    const int index = reinterpret_cast<const NMTOOLBARA*>(message.LParam)->iItem;
    const auto count = static_cast<int>(::SendMessageA(Handle(), TB_BUTTONCOUNT, 0, 0));
    // The item number is used as a position, both in the window's data and in the control's list,
    // so it is checked against both counts.
    if (index < 0 || index >= count || index >= ToolBar->ButtonCount()) return;
    TBBUTTON data{};
    if (!::SendMessageA(Handle(), TB_GETBUTTON, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&data))) return;
    // The button object the bar keeps in the system's data is taken only when it is the bar's.
    auto* button = reinterpret_cast<TToolButton*>(data.dwData);
    if (button != ToolBar->Buttons(index)) return;
    // Kept until CN_DROPDOWNCLOSED arrives, so that PaintButton shows the arrow part pressed while
    // the menu is open.
    DropDownButton = button;
    RepaintButton(index);
  }
}

// Skin commands come first, then the letting go on destruction, then the messages a skinned bar
// answers itself. What is left goes to HandleCommonMessage and the base class, and the last switch
// reacts once the control has done its own work.
void TacToolBarVCLWnd::WndProc(TMessage& message) {
  TsCommonData& data = *SkinData();
  if (IsSkinCommand(message)) {
    // The command carries the manager it concerns. Removal and reload are acted on only for this
    // bar's manager, while scSkinApplied is not filtered.
    const bool own = message.LParam == reinterpret_cast<NativeInt>(DataManager());
    switch (SkinCommandOf(message)) {
      case scSkinApplied:
        InstallEvents();
        break;
      case scSkinRemoved:
        if (own) {
          ClearEvents();
          DropDownButton = nullptr;
        }
        break;
      case scReloadLook:
        if (own) DropDownButton = nullptr;
        break;
      case scQueryBackground: {
        // LParam is about to be read as a pointer, so a null value or a message that
        // SkinCommandIsTrusted refuses ends here with Result untouched.
        if (message.LParam == 0 || !SkinCommandIsTrusted(message)) return;
        ReadGeometry();
        auto& query = *reinterpret_cast<TsBackgroundQuery*>(message.LParam);
        data.AnswerBackgroundQuery(query, 0, Handle());
        // The bar's children sit in its client area.
        const TRect client = ClientOffsetRect();
        // Moves the answer from the window's corner to the client area's: with a frame 2 pixels
        // wide, an X of 10 becomes 12.
        query.X += client.Left;
        query.Y += client.Top;
        message.Result = 1;
        return;
      }
      default:
        break;
    }
  }

  if (message.Msg == WM_DESTROY || message.Msg == WM_NCDESTROY) {
    // The handler lets go of its window here (or the bar is on its way out): the events of a bar
    // that lives on are taken back, and the handler keeps no bar.
    ClearEvents();
    ToolBar = nullptr;
    DropDownButton = nullptr;
  }
  if (data.Skinned()) {
    switch (message.Msg) {
      case WM_ERASEBKGND:
        // "Erased": the background is painted with the buttons from the cache, and the bar's own
        // paint, told the erase is still due, would clear it first (a flicker).
        message.Result = 1;
        return;
      case WM_NCPAINT:
        if (!AnimationPlaying()) PaintBorder(nullptr);
        message.Result = 0;
        return;
      case WM_PRINT:
        PrintWindow(reinterpret_cast<HDC>(message.WParam));
        return;
      // The notification is only observed; the break lets the control receive it as well.
      case CN_NOTIFY:
        HandleNotify(message);
        break;
      default:
        break;
    }
  }

  if (HandleCommonMessage(message, &data)) return;
  TacMainWnd::WndProc(message);
  // The base call may have unhooked the handler, so this is checked before the skin state and the
  // bar are used again.
  if (Unhooked() || !data.Skinned()) return;
  switch (message.Msg) {
    case WM_SIZE:
      ::RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE);
      break;
    case WM_MOUSEMOVE: {
      if (!Tracking()) break;
      // The casts to SmallInt keep the sign: a low word of 0xFFFF is -1, left of the client area,
      // not 65535.
      const Integer index = ButtonAtPoint({static_cast<SmallInt>(LOWORD(message.LParam)), static_cast<SmallInt>(HIWORD(message.LParam))});
      // Nothing changes while the mouse stays on the same button or when it moves onto a disabled
      // one.
      if (index == HotIndex || (index >= 0 && !ToolBar->Buttons(index)->Enabled())) break;
      const Integer old = HotIndex;
      // Set before the repaints, because CustomDrawButton compares against it: going from button 2
      // to 3, button 2 is redrawn as normal and button 3 as hot. An old or new value of -1 is
      // dropped by ButtonUsable.
      HotIndex = index;
      if (ButtonUsable(old, true)) RepaintButton(old);
      if (ButtonUsable(index, true)) RepaintButton(index);
      break;
    }
    case CN_DROPDOWNCLOSED:
      if (TToolButton* button = DropDownButton) {
        HotIndex = -1;
        // Both fields are reset before the repaint; otherwise the button would be drawn with its
        // arrow part still pressed.
        DropDownButton = nullptr;
        RepaintButton(button->Index());
      }
      break;
    case CM_MOUSELEAVE: {
      if (!Tracking()) break;
      const Integer old = HotIndex;
      HotIndex = -1;
      if (ButtonUsable(old, true)) RepaintButton(old);
      break;
    }
    default:
      break;
  }
}

// Prints in two steps: the frame is copied from the cache with the client area cut out, then the
// bar paints its client area, buttons included, into the same DC through WM_PAINT.
void TacToolBarVCLWnd::PrintWindow(HDC dc) {
  if (!dc) return;
  TsCommonData& data = *SkinData();
  const TRect client = ClientOffsetRect();
  if (data.BackgroundChanged) PrepareCache();
  if (!data.CacheBitmap) return;
  {
    // This clip must end with the block, since it shuts out the very area that is painted next.
    TSavedDC saved(dc);
    ::ExcludeClipRect(dc, client.Left, client.Top, client.Right, client.Bottom);
    ::BitBlt(dc, 0, 0, WindowSize.cx, WindowSize.cy, data.CacheBitmap->Canvas()->Handle(), 0, 0, SRCCOPY);
  }
  // The origin is offset, not set, so a shift the caller has already given the DC is kept.
  TSavedDC saved(dc);
  POINT origin{};
  ::OffsetViewportOrgEx(dc, client.Left, client.Top, &origin);
  ::IntersectClipRect(dc, 0, 0, client.Width(), client.Height());
  ::SendMessageA(Handle(), WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
}

// ---- painting ---------------------------------------------------------------------------------------

void TacToolBarVCLWnd::PrepareCache() {
  TsCommonData& data = *SkinData();
  // Read here, before WindowSize and ParentOffset are used below, so callers need not do it first.
  ReadGeometry();
  data.PrepareCacheBitmap();
  TBitmap& cache = *data.CacheBitmap;
  cache.SetSize(WindowSize.cx, WindowSize.cy);
  TsBackgroundInfo background;
  data.GetParentBackgroundInfo(background);
  PaintControlItem(data, background, true, cache.Dib(), ParentOffset, {0, 0, WindowSize.cx, WindowSize.cy}, 0);
  data.BackgroundChanged = false;
}

void TacToolBarVCLWnd::PaintBorder(HDC given) {
  ReadGeometry();
  const TRect client = ClientOffsetRect();
  // The client area fills the window, so there is no frame to draw and the cache is not touched.
  if (client == TRect{0, 0, WindowSize.cx, WindowSize.cy}) return;
  TsCommonData& data = *SkinData();
  if (data.BackgroundChanged || !data.CacheBitmap) PrepareCache();
  HDC dc = given ? given : ::GetWindowDC(Handle());
  if (!dc) return;
  {
    TSavedDC saved(dc);
    ::ExcludeClipRect(dc, client.Left, client.Top, client.Right, client.Bottom);
    ::BitBlt(dc, 0, 0, WindowSize.cx, WindowSize.cy, data.CacheBitmap->Canvas()->Handle(), 0, 0, SRCCOPY);
  }
  if (!given) ::ReleaseDC(Handle(), dc);
}

void TacToolBarVCLWnd::PaintBackground(HDC dc, const TRect& area) {
  TsCommonData& data = *SkinData();
  PaintBorderOverParent(data, 0);
  const TRect client = ClientOffsetRect();
  // The clip narrowed here and in the loop applies to the final copy and is undone when saved goes
  // out of scope.
  TSavedDC saved(dc);
  ::IntersectClipRect(dc, area.Left, area.Top, area.Right, area.Bottom);
  const bool designing = Designing(ToolBar);
  for (Integer i = 0; i < ToolBar->ControlCount(); ++i) {
    TControl* child = ToolBar->Controls(i);
    if (!child || !child->Visible()) continue;
    const TRect bounds = child->BoundsRect();
    if (Intersection(bounds, area).IsEmpty()) continue;
    const bool graphic = dynamic_cast<TWinControl*>(child) == nullptr;
    // Children left out keep the pixels they have, as the copy does not reach them. At design time
    // that means whatever is not a tool button; at run time, opaque children and those that are
    // not windowed controls.
    const bool leaveOut = designing ? dynamic_cast<TToolButton*>(child) == nullptr
                                    : child->ControlStyle().Contains(csOpaque) || graphic;
    if (leaveOut) ::ExcludeClipRect(dc, bounds.Left, bounds.Top, bounds.Right, bounds.Bottom);
  }
  ::BitBlt(dc, area.Left, area.Top, area.Width(), area.Height(), data.CacheBitmap->Canvas()->Handle(),
           client.Left + area.Left, client.Top + area.Top, SRCCOPY);
}

void TacToolBarVCLWnd::CustomDraw(TToolBar* sender, const TRect& /*rect*/, TCustomDrawStage stage, bool& defaultDraw) {
  TsCommonData& data = *SkinData();
  // Another bar's event, or a bar that is not skinned now, is handed back to the default drawing.
  if (!ToolBar || sender != ToolBar || !data.Skinned(true)) {
    defaultDraw = true;
    return;
  }
  data.Updating = data.IsUpdating();
  if (stage != cdPrePaint) {
    // The later stages draw nothing, and the system is kept from drawing over what the first stage
    // painted.
    defaultDraw = false;
    return;
  }
  if (data.Updating) return;
  if (data.BackgroundChanged || !data.CacheBitmap) PrepareCache();
  data.CacheBitmap->Canvas()->Font()->Assign(ToolBar->Font());
  HDC dc = ToolBar->Canvas()->Handle();
  // The system may name only its buttons' area here, but the bar erases nothing itself while
  // skinned: the whole client area takes the background (the paint's clip keeps it to what needs it).
  PaintBackground(dc, {0, 0, ToolBar->ClientWidth(), ToolBar->ClientHeight()});
  // Children come after the background, or the copy would wipe out what they had drawn.
  PaintChildrenForAnimation(dc, ToolBar, {0, 0}, false);
  RepaintChildControls(ToolBar);
  // The client rectangle differs from the control's size when there is a frame. WndProc answers
  // the message with PaintBorder, so the frame comes from the same cache as the background.
  if (ClientOffsetRect() != TRect{0, 0, ToolBar->Width(), ToolBar->Height()})
    ::SendMessageA(Handle(), WM_NCPAINT, 1, 0);
}

void TacToolBarVCLWnd::CustomDrawButton(TToolBar* sender, TToolButton* button, TCustomDrawState state,
                                        TCustomDrawStage stage, TTBCustomDrawFlags& flags, bool& defaultDraw) {
  TsCommonData& data = *SkinData();
  if (!ToolBar || sender != ToolBar || !button || !data.Skinned()) {
    defaultDraw = true;
    return;
  }
  // Set before the stage test, so the system's own button drawing stays off in the later stages
  // too.
  defaultDraw = false;
  if (stage != cdPrePaint) return;
  // The system reports no hot button on a bar that is not flat, so it is added here.
  // RepaintButton, which passes an empty state, depends on this as well.
  if (Tracking() && button->Index() == HotIndex) state.Include(cdsHot);
  flags |= kSkinnedButtonFlags;
  // PaintButton uses the cache bitmap without testing it, so it must exist by now.
  if (data.BackgroundChanged || !data.CacheBitmap) PrepareCache();
  PaintButton(*button, state);
}

// Composes the button on a bitmap of its own size and copies it in one step, so no half-drawn
// state shows. The layers go background, border, caption, glyph, arrow part and finally the
// disabled fade. Positions in the bitmap count from the button's corner.
void TacToolBarVCLWnd::PaintButton(TToolButton& button, TCustomDrawState state) {
  TsCommonData& data = *SkinData();
  // The skin data's manager, whose sections the bar's indexes name (the default one unless a second
  // manager skins the bar); the caption is written with it too.
  TacSkinTables* manager = DataManager();
  const TRect item = ItemRect(button.Index());
  if (item.IsEmpty()) return;
  const Integer height = ToolButtonHeight(*ToolBar);
  TBitmap look(item.Width(), item.Height(), pf32bit);
  TCanvas& canvas = *look.Canvas();
  canvas.Font()->Assign(ToolBar->Font());
  const Integer stateIndex = ButtonStateIndex(button, state);

  // What lies behind the button: the bar's cache, from the client area's origin.
  const TRect client = ClientOffsetRect();
  TsBackgroundInfo background = MakeBackgroundInfo(&data.CacheBitmap->Dib(), client.Left, client.Top);
  const Integer sectionIndex = SectionIndexOf(manager, "TOOLBUTTON");
  // The face never reaches below the bitmap, even when ToolButtonHeight gives more than the item's
  // height.
  const TRect face{0, 0, item.Width(), std::min(height, item.Height())};
  PaintSectionBackground(sectionIndex, "TOOLBUTTON", background, KeyColour, -1, -1, manager, look.Dib(),
                         item.TopLeft(), face, stateIndex);
  // A scroll bar width of 17 gives an arrow part of 15, which leaves 25 pixels of a 40-pixel
  // button for caption and border centring.
  const Integer arrowWidth = button.Style() == tbsDropDown ? ::GetSystemMetrics(SM_CXVSCROLL) - 2 : 0;
  const Integer width = item.Width() - arrowWidth;
  // PaintSectionBackground was given the button's position separately; the mask painters below are
  // not, so it is added now. With client.Left 2 and item.Left 23, X becomes 25.
  background.X += item.Left;
  background.Y += item.Top;

  const Integer mask = InheritedImageIndexOf(manager, sectionIndex, "TOOLBUTTON", "BORDERSMASK");
  const TsMaskData* maskData = ImageIndexValid(manager, mask) ? &manager->ImageTable()[static_cast<std::size_t>(mask)]
                                                              : nullptr;
  if (maskData) PaintMaskNineSlice(look.Dib(), face, true, stateIndex, *maskData, background);

  if (ToolBar->ShowCaptions()) {
    TCustomImageList* images = ToolBar->Images();
    const bool withImage = images && button.ImageIndex() >= 0;
    TRect text;
    if (ToolBar->List()) {
      // The caption stands to the right of the image: a 16-pixel image makes it start at 22, no
      // image at 1.
      text = {withImage ? images->Width() + 6 : 1, 2, width - 2, height - 2};
    } else {
      const Integer x = (width - canvas.TextWidth(button.Caption())) / 2;
      const Integer letter = canvas.TextHeight("A");
      Integer b = 0, top = 0;
      if (images) {
        // Image and caption are centred as one block. With height 40, an image of 16 and a letter
        // of 13, b is 4 and the caption runs from 23 to 36. The image's row is kept even for a
        // button that has no image, so captions line up along the bar.
        b = (height - images->Height() - letter - 3) / 2;
        top = b + images->Height() + 3;
      } else {
        b = (height - letter) / 2;
        top = b;
      }
      text = {x - 1, top, width - x + 2, height - b};
    }
    // A pressed or checked button's caption moves one pixel right and down.
    if (stateIndex == 2) text.Offset(1, 1);
    const Integer textSection = FindOpaqueParentSection(&button, sectionIndex, manager, stateIndex);
    ::SetBkMode(canvas.Handle(), TRANSPARENT);
    WriteSectionText(canvas, button.Caption().c_str(), true, manager, stateIndex > 0, textSection,
                     DT_CENTER | DT_VCENTER | DT_SINGLELINE, text);
  }

  if (TCustomImageList* images = ToolBar->Images();
      images && button.ImageIndex() >= 0 && button.ImageIndex() < images->Count())
    DrawToolButtonGlyph(*ToolBar, button, state, look);

  if (button.Style() == tbsDropDown && manager) {
    const Integer glyph = manager->CommonIndexes().ScrollBtnGlyphs[1];
    if (glyph >= 0) {
      // The arrow part has a state of its own: 1 when hot, and 2 while its menu is open or the
      // button is down, whatever stateIndex says.
      Integer arrowState = state.Contains(cdsHot) ? 1 : 0;
      if ((DropDownButton == &button && button.DropdownMenu()) || button.Down()) arrowState = 2;
      const TRect arrow{width, face.Top, item.Width(), face.Bottom};
      if (maskData) PaintMaskNineSlice(look.Dib(), arrow, true, arrowState, *maskData, background);
      if (ImageIndexValid(manager, glyph)) {
        const TsMaskData& image = manager->ImageTable()[static_cast<std::size_t>(glyph)];
        // The frames lie side by side: a source 27 wide with 3 frames gives 9. The lower limit of
        // 1 avoids a division by zero.
        const Integer aw = image.SourceRect.Width() / std::max<Integer>(1, image.FrameCount);
        // A skin may give the glyph a mask layout of -1: one band, as everywhere else.
        const Integer ah = image.SourceRect.Height() / std::max<Integer>(1, image.MaskLayout + 1);
        // With width 25, arrowWidth 15 and a glyph 9 wide, x is 25 + 2 + 3 / 2, which is 28 in
        // whole numbers.
        const TPoint at{width + 2 + (arrowWidth - (aw + 3)) / 2, (height - ah) / 2};
        DrawMaskImage(look.Dib(), at, arrowState, MakeBackgroundInfo(&look.Dib(), 0, 0), image, mbNormal);
      }
    }
  }

  // Comes last so that caption, glyph and arrow fade together with the face.
  if (!button.Enabled() || button.Indeterminate())
    ApplyDisabledLook(look.Dib(), DisabledFade, ToolBar->Parent(), {0, 0}, background);

  ::BitBlt(ToolBar->Canvas()->Handle(), item.Left, item.Top, item.Width(), item.Height(), canvas.Handle(), 0, 0,
           SRCCOPY);
}

// Draws outside a paint cycle. The window DC's origin is moved to the client area, because
// ItemRect and PaintButton work in client coordinates.
void TacToolBarVCLWnd::RepaintButton(Integer index) {
  if (!ToolBar || index < 0 || index >= ToolBar->ButtonCount()) return;
  TToolButton* button = ToolBar->Buttons(index);
  if (!button->Visible()) return;
  HDC dc = ::GetWindowDC(Handle());
  if (!dc) return;
  const int saved = ::SaveDC(dc);
  // CustomDrawButton may throw; the DC is then restored and released before the exception goes on.
  try {
    const TRect client = ClientOffsetRect();
    ::SetViewportOrgEx(dc, client.Left, client.Top, nullptr);
    // PaintButton ends by copying to the bar's canvas, so that canvas has to stand on this DC
    // during the call.
    TCanvasOnDC onDC(*ToolBar->Canvas(), dc);
    TTBCustomDrawFlags flags = kSkinnedButtonFlags;
    bool defaultDraw = false;
    // The empty state is enough: the hot look comes from HotIndex and the disabled one from the
    // button itself. What the call leaves in flags and defaultDraw is not used.
    CustomDrawButton(ToolBar, button, {}, cdPrePaint, flags, defaultDraw);
  } catch (...) {
    ::RestoreDC(dc, saved);
    ::ReleaseDC(Handle(), dc);
    throw;
  }
  ::RestoreDC(dc, saved);
  ::ReleaseDC(Handle(), dc);
}

void RegisterBarHandlerKinds() {
  // Each kind gets the address of a factory made for its class, so a further bar handler needs a
  // line of its own here.
  RegisterHandlerKind(tpToolBar, &MakeAdaptedHandler<TacToolBarVCLWnd>);
  RegisterHandlerKind(tpStatusBar, &MakeAdaptedHandler<TacStatusBarWnd>);
}

}  // namespace tervane
