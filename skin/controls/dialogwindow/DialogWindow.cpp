// The dialog handler's state, geometry and painting: the cache of the whole window, its frame
// strips on a non-client paint and its client part behind the children.

#include "skin/controls/dialogwindow/DialogWindow.h"

#include <algorithm>
#include <cstring>

#include "platform/ui/windows/Application.h"
#include "skin/engine/commondata/ControlPainting.h"
#include "skin/engine/description/SkinLookups.h"
#include "skin/engine/effects/TextEffects.h"
#include "skin/engine/glow/GlowEffect.h"
#include "skin/engine/manager/SkinManagerCore.h"
#include "skin/engine/manager/SkinManager.h"
#include "skin/engine/messaging/SkinMessaging.h"
#include "skin/engine/output/SkinnedText.h"
#include "skin/engine/sections/SkinItems.h"
#include "skin/engine/utilities/SkinSystem.h"
#include "skin/windows/composition/DwmServices.h"
#include "skin/windows/dialogs/DialogProvider.h"
#include "skin/windows/frame/TitleButtonImages.h"
#include "skin/windows/frame/WindowRegion.h"
#include "skin/windows/nonclient/FrameCopy.h"

namespace tervane {

namespace dialog_window {

// `DialogRegionBusy`: set while a handler sets its window's region, cleared at the end of the next
// non-client paint.
bool regionBusy = false;

TRect WindowBounds(HWND window) {
  RECT r{};
  ::GetWindowRect(window, &r);
  return {r.left, r.top, r.right, r.bottom};
}

TacSystemFrameMetrics SystemMetricsNow() {
  TacSystemFrameMetrics metrics;
  metrics.FrameWidth = ::GetSystemMetrics(SM_CXFRAME);
  metrics.DialogFrameWidth = ::GetSystemMetrics(SM_CXDLGFRAME);
  metrics.CaptionHeight = ::GetSystemMetrics(SM_CYCAPTION);
  metrics.SmallCaptionHeight = ::GetSystemMetrics(SM_CYSMCAPTION);
  metrics.MenuHeight = ::GetSystemMetrics(SM_CYMENU);
  metrics.HScrollHeight = ::GetSystemMetrics(SM_CYHSCROLL);
  return metrics;
}

// Children the background is not painted under: every visible direct child but group boxes and
// the statics that let their parent show through.
void ExcludeChildWindows(HWND window, HDC dc) {
  for (HWND child = ::GetWindow(window, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    const LONG_PTR style = ::GetWindowLongPtrA(child, GWL_STYLE);
    if (!(style & WS_VISIBLE) || (style & 7) == 7) continue;
    char name[16]{};
    ::GetClassNameA(child, name, sizeof name);
    if (::lstrcmpiA(name, "static") == 0 && (style & 0x10000)) continue;
    RECT r{};
    ::GetWindowRect(child, &r);
    ::MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
    ::ExcludeClipRect(dc, r.left, r.top, r.right, r.bottom);
  }
}

// A copy of the pixels of `dib` in `rect` (clipped to it).
TDib PixelsUnder(const TDib& dib, const TRect& rect) {
  const TRect area = Intersection(rect, {0, 0, dib.Width(), dib.Height()});
  TDib copy(std::max<Integer>(area.Width(), 0), std::max<Integer>(area.Height(), 0), pf32bit);
  for (Integer y = 0; y < area.Height(); ++y)
    std::memcpy(copy.ScanLine(y), dib.ScanLine(area.Top + y) + 4 * area.Left, 4 * static_cast<std::size_t>(area.Width()));
  return copy;
}

// Alpha 255 for every pixel of `rect` that differs from `under` (taken by PixelsUnder before).
void OpaqueWhereChanged(TDib& dib, const TRect& rect, const TDib& under) {
  const TRect area = Intersection(rect, {0, 0, dib.Width(), dib.Height()});
  for (Integer y = 0; y < area.Height() && y < under.Height(); ++y) {
    Byte* pixel = dib.ScanLine(area.Top + y) + 4 * area.Left;
    const Byte* before = under.ScanLine(y);
    for (Integer x = 0; x < area.Width() && x < under.Width(); ++x, pixel += 4, before += 4)
      if (std::memcmp(pixel, before, 3) != 0) pixel[3] = 255;
  }
}

}  // namespace dialog_window

using namespace dialog_window;

TacDialogWnd::TacDialogWnd(HWND window, TsCommonData* skinData, TacSkinTables* manager)
    : TacScrollWnd(window, skinData, manager) {
  MinButton.Code = kDialogHitMinimize;
  MaxButton.Code = kDialogHitMaximize;
  CloseButton.Code = kDialogHitClose;
  HelpButton.Code = kDialogHitHelp;
}

TacDialogWnd::~TacDialogWnd() {
  StopButtonAnimations();
  ReleaseAllGlowEffects(true);
  ExtBorder.reset();
  DialogMenu.reset();
  // A dialog that outlives its handler (the skin removed) gets back the system menu style the
  // handler took and loses the skinned region. Done here, once the handler has let go of the
  // window: the messages these calls send go to the dialog's own routine, never to a handler
  // being released.
  const HWND window = Handle();
  if (!::IsWindow(window)) return;
  if (SavedStyle & WS_SYSMENU)
    ::SetWindowLongPtrA(window, GWL_STYLE, ::GetWindowLongPtrA(window, GWL_STYLE) | WS_SYSMENU);
  ::SetWindowRgn(window, nullptr, FALSE);
  ::SetWindowPos(window, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
}

void TacDialogWnd::Created(const AnsiString&) {
  ChildrenScanned = false;
  RegionDirty = true;
  FrameKind = dfSingle;
  DrawnActive = true;
  OSVERSIONINFOA version{};
  version.dwOSVersionInfoSize = sizeof version;
  SuppressPaint = ::GetVersionExA(&version) && version.dwMajorVersion > 5;
  CaptionSectionIdx = -1;
  TitleSectionIdx = -1;
  DialogMenu = std::make_unique<TacSystemMenu>(nullptr, static_cast<TacDialogMenuHost*>(this));
  DialogMenu->UpdateItems();
  SkinData()->Updating = true;
  if (DwmCompositionEnabled()) SetDwmTransitionsDisabled(Handle(), true);
  if (TsSkinManager* manager = DefaultManager(); manager && manager->SkinnedPopups() && manager->SkinableMenus())
    manager->SkinableMenus()->HookPopup(DialogMenu.get(), true);
  LoadButtonImages();
}

bool TacDialogWnd::HasPaintedCache() const {
  const TBitmap* cache = SkinData() ? SkinData()->CacheBitmap.get() : nullptr;
  return cache && !cache->Empty() && !SkinData()->BackgroundChanged;
}

TacSkinTables* TacDialogWnd::Manager() const { return SkinData() ? SkinData()->GetSkinManager() : nullptr; }

bool TacDialogWnd::IsVisible() const { return ::IsWindowVisible(Handle()) != FALSE; }

void TacDialogWnd::InitializeDialog() {
  const HWND window = Handle();
  SavedStyle = static_cast<Cardinal>(::GetWindowLongPtrA(window, GWL_STYLE));
  SavedExStyle = static_cast<Cardinal>(::GetWindowLongPtrA(window, GWL_EXSTYLE));
  FrameKind = DialogFrameKind(SavedStyle);
  LoadTitleIcon();
  LoadButtonImages();
  // The structure as declared for Windows 7 and later (344 bytes, with the padded border width):
  // the system takes it as it takes the older 340 bytes, with the same caption font.
  NONCLIENTMETRICSA metrics{};
  metrics.cbSize = sizeof metrics;
  if (::SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
    captionFont_ = metrics.lfCaptionFont;
  captionFont_.lfCharSet = DEFAULT_CHARSET;
  if (SavedStyle & WS_SYSMENU) {
    StyleGuard = true;
    ::SetWindowLongPtrA(window, GWL_STYLE, ::GetWindowLongPtrA(window, GWL_STYLE) & ~static_cast<LONG_PTR>(WS_SYSMENU));
    StyleGuard = false;
  }
  if (DialogMenu) DialogMenu->UpdateItems();
  SkinData()->BackgroundChanged = true;
}

void TacDialogWnd::LoadTitleIcon() {
  CaptionIcon = reinterpret_cast<HICON>(::SendMessageA(Handle(), WM_GETICON, ICON_SMALL, 0));
  if (!CaptionIcon) CaptionIcon = reinterpret_cast<HICON>(::SendMessageA(Handle(), WM_GETICON, ICON_BIG, 0));
}

void TacDialogWnd::LoadButtonImages() {
  TacSkinTables* manager = Manager();
  CaptionSectionIdx = SectionIndexOf(manager, "CAPTION");
  const TacDialogFacts facts = Facts();
  const auto images =
      LoadTitleButtonImages(manager, facts.SingleOrSizeable(), !facts.HasMinBox() && !facts.HasMaxBox(), false, true);
  if (!images) return;
  const auto take = [](TacTitleButtonState& button, const TacButtonImage& image) {
    button.ImageIndex = image.Index;
    button.BigIcon = image.BigIcon;
  };
  take(MinButton, images->Minimize);
  take(MaxButton, images->Maximize);
  take(CloseButton, images->Close);
  take(HelpButton, images->Help);
  TitleSectionIdx = -1;
  TitleSectionName.clear();
  if (!facts.SingleOrSizeable()) {
    TitleSectionName = "DIALOGTITLE";
    TitleSectionIdx = SectionIndexOf(manager, TitleSectionName);
  }
  if (TitleSectionIdx < 0) {
    TitleSectionName = "FORMTITLE";
    TitleSectionIdx = SectionIndexOf(manager, TitleSectionName);
  }
}

// ---- geometry ---------------------------------------------------------------------------------------

TacDialogFacts TacDialogWnd::Facts() const {
  TacDialogFacts facts;
  facts.SavedStyle = SavedStyle;
  facts.SavedExStyle = SavedExStyle;
  facts.ClassStyle = static_cast<Cardinal>(::GetClassLongPtrA(Handle(), GCL_STYLE));
  facts.FrameKind = FrameKind;
  facts.Iconic = ::IsIconic(Handle()) != FALSE;
  facts.Zoomed = ::IsZoomed(Handle()) != FALSE;
  return facts;
}

TacFormFrameFacts TacDialogWnd::FrameFacts() const {
  const HWND window = Handle();
  const LONG_PTR style = ::GetWindowLongPtrA(window, GWL_STYLE);
  TacFormFrameFacts facts;
  facts.Style.ThickFrame = (style & WS_THICKFRAME) != 0;
  facts.Style.Border = (style & WS_BORDER) != 0;
  facts.Style.Caption = (style & WS_CAPTION) == WS_CAPTION;
  facts.Style.Child = (style & WS_CHILD) != 0;
  facts.Style.Iconic = ::IsIconic(window) != FALSE;
  facts.Style.Zoomed = ::IsZoomed(window) != FALSE;
  facts.System = SystemMetricsNow();
  facts.FormCaptionHeight = facts.System.CaptionHeight;
  facts.HasFrame = true;
  facts.MainForm = true;  // an iconic dialog keeps its width in the cache
  const TRect bounds = WindowBounds(window);
  facts.Window = {bounds.Width(), bounds.Height()};
  RECT client{};
  ::GetClientRect(window, &client);
  facts.Client = {client.right, client.bottom};
  facts.Manager = Manager();
  if (ExtBorder) facts.BorderForm = TacBorderFormSkin{facts.Manager, true};
  const TSize bars = ShownBarThickness();
  facts.VScrollWidth = bars.cx;
  facts.HScrollHeight = bars.cy;
  return facts;
}

TSize TacDialogWnd::ShownBarThickness() const {
  auto shown = [](const TacScrollBar* bar) { return bar && bar->InFrame ? GetScrollMetric(*bar, 1, false) : 0; };
  return {shown(VertBar.get()), shown(HorzBar.get())};
}

Integer TacDialogWnd::CaptionHeight(bool extended) const {
  return TacFrameMetrics(FrameFacts()).CaptionHeight(extended);
}

Integer TacDialogWnd::FormFrameWidth() const {
  const TacFormFrameFacts facts = FrameFacts();
  return tervane::FormFrameWidth(facts.Style, nullptr, false, facts.System);
}

Integer TacDialogWnd::OwnFrameWidth() const { return ExtBorder ? 0 : FormFrameWidth(); }

Integer TacDialogWnd::CacheFrameWidth() const {
  return ExtBorder ? TacFrameMetrics(FrameFacts()).SkinFrameWidth(true) : FormFrameWidth();
}

TRect TacDialogWnd::ShadowMargins() const { return TacFrameMetrics(FrameFacts()).ShadowMargins(); }

Integer TacDialogWnd::ClientOffsetX() const {
  const TacFormFrameFacts facts = FrameFacts();
  if (ExtBorder) return TacFrameMetrics(facts).LeftFrameWidth();
  return (facts.Window.cx - facts.Client.cx) / 2;
}

Integer TacDialogWnd::ClientOffsetY() const {
  const TacFormFrameFacts facts = FrameFacts();
  // The border window's title ends where the dialog's own menu bar starts (its window is placed
  // by the dialog's frame and caption): the client lies below that bar.
  if (ExtBorder) return TacFrameMetrics(facts).TopFrameHeight(0) + MenuBarHeight();
  return facts.Window.cy - facts.Client.cy - (CaptionHeight() != 0 ? FormFrameWidth() : 0);
}

Integer TacDialogWnd::MenuBarHeight() const {
  const HWND window = Handle();
  if (!::GetMenu(window) || (::GetWindowLongPtrA(window, GWL_STYLE) & WS_CHILD)) return 0;
  // Below the system's frame and caption, by which the border window is placed, down to the client.
  POINT client{0, 0};
  ::ClientToScreen(window, &client);
  const Integer clientTop = client.y - WindowBounds(window).Top;
  return std::max<Integer>(0, clientTop - FormFrameWidth() - CaptionHeight());
}

TPoint TacDialogWnd::CachePoint(TPoint screen) const {
  const HWND border = BorderWindow();
  const TRect origin = WindowBounds(border ? border : Handle());
  return {screen.X - origin.Left, screen.Y - origin.Top};
}

TacSysMenuAnswers TacDialogWnd::TitleAnswers() const {
  const TacDialogFacts dialog = Facts();
  TacSysMenuAnswers answers;
  if (!dialog.HasSysMenu()) return answers;
  answers.VisibleClose = true;
  answers.VisibleMax = dialog.HasMaxBox();
  answers.VisibleMin = dialog.HasMinBox();
  answers.EnabledMax = dialog.CanMaximize();
  answers.EnabledMin = dialog.CanMinimize();
  answers.EnabledRestore = dialog.CanRestore();
  return answers;
}

TacTitleButtonLayout TacDialogWnd::ButtonLayout() const {
  const TacDialogFacts dialog = Facts();
  const TacFrameMetrics metrics(FrameFacts());
  TacTitleButtonFacts facts;
  facts.Answers = TitleAnswers();
  facts.Help = dialog.HasSysMenu() && dialog.HasHelpButton();
  facts.Maximized = dialog.Zoomed;
  facts.IconicMDIChild = dialog.Iconic;  // an iconic dialog's minimize button shows the restore image
  TacSkinTables* manager = Manager();
  const Integer global = SectionIndexOf(manager, kGlobalInfoSection);
  const bool closeIsBig = CloseButton.ImageIndex >= 0 &&
                          CloseButton.ImageIndex == InheritedImageIndexOf(manager, global, kGlobalInfoSection, "BICONCLOSE");
  facts.SingleOrSizeable = dialog.SingleOrSizeable() || closeIsBig;  // spacing with the big set
  facts.Composition = DwmCompositionEnabled();
  facts.Images.Minimize = {MinButton.ImageIndex, MinButton.BigIcon};
  facts.Images.Maximize = {MaxButton.ImageIndex, MaxButton.BigIcon};
  facts.Images.Close = {CloseButton.ImageIndex, CloseButton.BigIcon};
  // Help sits centred in the title whichever set it comes from (the skin's top alignment is for
  // the other big buttons).
  facts.Images.Help = {HelpButton.ImageIndex, false};
  TacTitleButtonLayout layout = LayoutTitleButtons(metrics, facts);
  // A class without close shows it dimmed (the layout leaves out a close without an image).
  for (TacPlacedButton& button : layout.Buttons)
    if (button.Code == kCloseCode) button.Enabled = dialog.CloseEnabled();
  return layout;
}

Integer TacDialogWnd::ButtonsWidth() const {
  // The buttons' own widths; the caption's end leaves the margins and spacing around them to the
  // text (the buttons are painted over it).
  const TacDialogFacts dialog = Facts();
  if (!dialog.HasSysMenu()) return 0;
  const TacSkinTables* manager = Manager();
  Integer width = ButtonImageWidth(manager, CloseButton.ImageIndex);
  if (dialog.HasMaxBox()) width += ButtonImageWidth(manager, MaxButton.ImageIndex);
  if (dialog.HasMinBox()) width += ButtonImageWidth(manager, MinButton.ImageIndex);
  if (dialog.HasHelpButton()) width += ButtonImageWidth(manager, HelpButton.ImageIndex);
  return width;
}

TRect TacDialogWnd::IconRect() const {
  const Integer cx = ::GetSystemMetrics(SM_CXSMICON), cy = ::GetSystemMetrics(SM_CYSMICON);
  if (ExtBorder) return TacFrameMetrics(FrameFacts()).IconRect(cx, cy, ::IsZoomed(Handle()) != FALSE);
  const TacSkinTables* manager = Manager();
  const Integer left = FormFrameWidth() + (manager ? manager->LoadedSkin().BILeft : 0);
  const Integer top = (OwnFrameWidth() + CaptionHeight() - cy) / 2;
  return {left, top, left + cx, top + cy};
}

TacTitleButtonState* TacDialogWnd::ButtonOf(Integer code) {
  switch (code) {
    case kDialogHitMinimize:
      return &MinButton;
    case kDialogHitMaximize:
      return &MaxButton;
    case kDialogHitClose:
      return &CloseButton;
    case kDialogHitHelp:
      return &HelpButton;
    default:
      return nullptr;
  }
}

// ---- painting ---------------------------------------------------------------------------------------

TacNonClientLook TacDialogWnd::NonClientLook() const {
  TacNonClientLook look;
  look.Form = ItemLookOf(*SkinData());
  look.TitleSection = TitleSectionIdx;
  look.TitleSectionName = TitleSectionName;
  look.DrawnActive = DrawnActive;
  look.Enabled = ::IsWindowEnabled(Handle()) != FALSE;
  look.IconicOther = ::IsIconic(Handle()) != FALSE;
  return look;
}

void TacDialogWnd::SaveButtonStates(const TacTitleButtonLayout& layout) {
  for (TacTitleButtonState* button : {&MinButton, &MaxButton, &CloseButton, &HelpButton}) {
    const TacPlacedButton* placed = layout.Find(button->Code);
    button->Rect = placed ? placed->Rect : TRect{};
    if (!placed)
      button->State = -1;
    else if (button->State < 0)
      button->State = 0;
  }
}

void TacDialogWnd::PaintAll() {
  if (DialogFlags & kDialogBlendMoving) return;  // the picture stays as the drag began
  TsCommonData* data = SkinData();
  TacSkinTables* manager = Manager();
  if (!data || !manager) return;
  ReadGeometry();
  const TacFrameMetrics metrics(FrameFacts());
  auto& cache = data->CacheBitmap;
  const TacNonClientLook look = NonClientLook();
  const TacTitleButtonLayout layout = ButtonLayout();
  auto painter = std::make_unique<TacNonClientPainter>(metrics, *manager, layout, look);
  const TSize size = painter->CacheSize();
  if (size.cx <= 0 || size.cy <= 0) return;
  const bool resized = !cache || cache->Width() != size.cx || cache->Height() != size.cy;
  if (!data->BackgroundChanged && !resized) return;
  if (!SectionIndexValid(manager, data->SectionIndex)) return;
  if (resized || cache->PixelFormat() != pf32bit) cache = std::make_unique<TBitmap>(size.cx, size.cy, pf32bit);
  RegionDirty = true;
  SaveButtonStates(layout);
  TacButtonStateMap states;
  // A button whose look fades on its overlay keeps its normal look in the cache.
  for (const TacTitleButtonState* button : {&MinButton, &MaxButton, &CloseButton, &HelpButton})
    if (button->State >= 0) states[button->Code] = button->Animation ? kButtonNormal : button->State;
  // The title icon and the caption with its glow go in before the buttons: a glow reaching under a
  // button lies under it, and the buttons' saved background, which a single button's repaint
  // starts from, holds them.
  painter->SetBeforeButtons([this, &cache](TDib&) {
    PaintTitleText(*cache);
    cache->FreeContext();
    ::GdiFlush();
  });
  cache->FreeContext();
  ::GdiFlush();
  painter->Paint(cache->Dib(), states);
  painter->SetBeforeButtons({});
  painter_ = std::move(painter);
  data->BackgroundChanged = false;
}

void TacDialogWnd::PaintTitleText(TBitmap& cache) {
  const Integer caption = CaptionHeight();
  TacSkinTables* manager = Manager();
  if (caption == 0 || !manager) return;
  Integer iconWidth = 0;
  TRect text;
  TRect measured;
  UINT flags = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;
  if (SavedExStyle & (WS_EX_RTLREADING | WS_EX_LAYOUTRTL)) flags |= DT_RIGHT | DT_RTLREADING;
  const bool captionItem = SectionIndexValid(manager, CaptionSectionIdx);
  if (CaptionIcon) {
    // A copy at the small size; the standard icon when the dialog's cannot be copied.
    const TRect icon = IconRect();
    iconWidth = icon.Width();
    cache.FreeContext();
    ::GdiFlush();
    const TDib under = PixelsUnder(cache.Dib(), icon);
    HICON copy = static_cast<HICON>(::CopyImage(CaptionIcon, IMAGE_ICON, icon.Width(), icon.Height(), LR_COPYFROMRESOURCE));
    if (!copy)
      copy = static_cast<HICON>(::CopyImage(::LoadIconA(nullptr, IDI_APPLICATION), IMAGE_ICON, icon.Width(), icon.Height(), 0));
    if (copy) {
      {
        TCanvasLock lock(*cache.Canvas());
        ::DrawIconEx(cache.Canvas()->Handle(), icon.Left, icon.Top, copy, icon.Width(), icon.Height(), 0, nullptr,
                     DI_NORMAL);
      }
      ::DestroyIcon(copy);
      ::GdiFlush();
      // The border window shows the cache by its alpha, which GDI leaves at 0 where it draws.
      if (ExtBorder) OpaqueWhereChanged(cache.Dib(), icon, under);
    }
  }
  {
    TCanvasLock lock(*cache.Canvas());
    const TRect shadow = ShadowMargins();
    const TRect icon = IconRect();
    text = {icon.Left + iconWidth + 4, shadow.Top + 2, cache.Width() - ButtonsWidth() - shadow.Right - 6,
            OwnFrameWidth() + CaptionHeight(true) + shadow.Top};
    text.Offset(0, TacFrameMetrics(FrameFacts()).CentreOffset());
    if (text.IsEmpty() || WindowText.empty()) return;
    if (captionItem) {
      cache.Canvas()->Font()->SetLogFont(captionFont_);
      measured = text;
      DrawTextOnDC(cache.Canvas()->Handle(), WindowText, measured, flags | DT_CALCRECT);
    }
  }
  Integer textSection = TitleSectionIdx;
  if (captionItem) {
    // The caption item behind the text, as wide as the text and centred in the title.
    const Integer height = measured.Height();
    const TRect item{measured.Left - 4, text.Top + (text.Height() - height) / 2 - 2, measured.Right + 4,
                     text.Top + (text.Height() + height) / 2 + 2};
    cache.FreeContext();
    // Over a copy of the title band: the item's transparent parts (its mask's corners) show the
    // title, never the item's own fill painted a moment before.
    TDib band = PixelsUnder(cache.Dib(), {0, 0, cache.Width(), std::min(cache.Height(), text.Bottom)});
    TsBackgroundInfo background;
    background.Bmp = &band;
    background.Ready = true;
    PaintSkinItemByIndex(CaptionSectionIdx, "CAPTION", background, -1, -1, manager, cache.Dib(), {0, 0},
                         Intersection(item, text), DrawnActive ? 1 : 0);
    textSection = CaptionSectionIdx;
  }
  TCanvasLock lock(*cache.Canvas());
  cache.Canvas()->Font()->SetLogFont(captionFont_);
  if (SectionIndexValid(manager, textSection) && !Wow64WithoutComposition()) {
    // The text section's glow behind the text (its hot values while drawn active), within the title.
    const TsGeneralData& data = manager->SectionTable()[static_cast<std::size_t>(textSection)];
    if (const Integer size = DrawnActive ? data.HGSize : data.GSize; size != 0) {
      TacGlowMaskCache glow;
      DrawGlowingTextAbove(cache, WindowText, text, glow, DrawnActive ? data.HGCol : data.GCol, size, gcAll, flags,
                           text.Bottom);
    }
  }
  if (ExtBorder)
    DrawSectionText(cache, WindowText.c_str(), true, manager, DrawnActive, textSection, flags, text);
  else
    WriteSectionText(*cache.Canvas(), WindowText.c_str(), true, manager, DrawnActive, textSection, flags, text);
}

TBitmap* TacDialogWnd::CurrentCache() {
  PaintAll();
  TBitmap* cache = SkinData() ? SkinData()->CacheBitmap.get() : nullptr;
  return cache && !cache->Empty() ? cache : nullptr;
}

void TacDialogWnd::CopyFrameToDC(HDC dc) {
  if (ExtBorder) return;  // the border window shows the frame
  TBitmap* cache = CurrentCache();
  if (!cache || !dc) return;
  cache->FreeContext();
  tervane::CopyFrameToDC(dc, cache->Dib(), FrameStrips(TacFrameMetrics(FrameFacts()), false, 0));
}

void TacDialogWnd::CopyCacheToClient(HDC dc) {
  TBitmap* cache = CurrentCache();
  if (!cache || !dc) return;
  cache->FreeContext();
  const TacFormFrameFacts facts = FrameFacts();
  const TPoint origin = ExtBorder ? TPoint{ClientOffsetX(), ClientOffsetY()} : TPoint{FormFrameWidth(), TopFrameHeight()};
  CopyCacheRect(dc, cache->Dib(), Bounds(origin.X, origin.Y, facts.Window.cx, facts.Window.cy), {0, 0});
}

void TacDialogWnd::PaintBackground(HDC given) {
  std::unique_ptr<TClientDC> own;
  HDC dc = given;
  if (!dc) {
    own = std::make_unique<TClientDC>(Handle());
    dc = own->Handle();
  }
  {
    const TSavedDC saved(dc);
    SkinData()->Updating = false;
    ExcludeChildWindows(Handle(), dc);
    CopyCacheToClient(dc);
  }
  RepaintChildWindows(Handle());
}

void TacDialogWnd::BuildRegionRects() {
  const TacFormFrameFacts facts = FrameFacts();
  regionRects_ = BuildRegionList(Manager(), SkinData()->BorderMaskIndex, TitleSectionIdx, TitleSectionName,
                                 facts.Window.cx, facts.Window.cy);
}

HRGN TacDialogWnd::MakeRegion(Integer x, Integer y) const {
  const TacFormFrameFacts facts = FrameFacts();
  TRegion region(TRect{x, y, x + facts.Window.cx, y + facts.Window.cy});
  for (TRect cut : regionRects_) {
    cut.Offset(x, y);
    region.Combine(TRegion(cut), RGN_DIFF);
  }
  return region.Release();
}

void TacDialogWnd::ApplyRegion(bool redraw) {
  const HWND window = Handle();
  if (!::IsIconic(window) && FrameKind == dfNone) return;
  if (static_cast<NativeUInt>(::SendMessageA(window, kRegionOptOutMessage, kRegionOptOutParam, 0)) == kRegionOptOutParam)
    return;
  regionBusy = true;
  if (ExtBorder) {
    // The client area, the skinned scroll bars beside it and the window's own menu bar above it:
    // the border window around them shows the frame and the title.
    RECT client{};
    ::GetClientRect(window, &client);
    ::MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&client), 2);
    const TRect bounds = WindowBounds(window);
    const TSize bars = ShownBarThickness();
    ::SetWindowRgn(window,
                   ::CreateRectRgn(client.left - bounds.Left, client.top - bounds.Top - MenuBarHeight(),
                                   client.right - bounds.Left + bars.cx, client.bottom - bounds.Top + bars.cy),
                   redraw ? TRUE : FALSE);
    return;
  }
  ::SetWindowRgn(window, MakeRegion(0, 0), redraw ? TRUE : FALSE);
}

void TacDialogWnd::PaintNonClient() {
  if (OwnerProvider) OwnerProvider->SkinChildWindows(Handle());
  if (!regionBusy && RegionDirty && (FrameKind != dfNone || (SavedStyle & WS_THICKFRAME))) {
    PaintAll();
    BuildRegionRects();
    RegionDirty = false;
    ApplyRegion(true);
  }
  {
    const TWindowDC dc(Handle());
    const TSavedDC saved(dc.Handle());
    CopyFrameToDC(dc.Handle());
  }
  SkinData()->Updating = false;
  regionBusy = false;
}

void TacDialogWnd::RepaintAll() {
  SkinData()->BackgroundChanged = true;
  ::InvalidateRect(Handle(), nullptr, FALSE);
  ::RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_FRAME);
  UpdateBorder(true);
}

void TacDialogWnd::UpdateBorder(bool repaint) {
  if (ExtBorder && IsVisible()) ExtBorder->UpdateBorderWindow(repaint, 255);
}

HWND TacDialogWnd::BorderWindow() const { return ExtBorder ? ExtBorder->Window() : nullptr; }

void TacDialogWnd::SetExtendedBorders(bool value) {
  const auto* core = dynamic_cast<TacSkinManagerCore*>(Manager());
  if (!value || (core && core->Designing())) {
    if (!ExtBorder) return;
    ExtBorder.reset();
    // The window's own frame shows again: its region and cache are made anew.
    RegionDirty = true;
    if (SkinData()) SkinData()->BackgroundChanged = true;
    return;
  }
  if (ExtBorder) return;
  StopButtonAnimations();
  ExtBorder = std::make_unique<TacDialogBorderForm>(*this);
  RegionDirty = true;
  SkinData()->BackgroundChanged = true;
  if (IsVisible()) {
    ExtBorder->UpdateBorderWindow(true, 255);
    ApplyRegion(true);
  }
}

void TacDialogWnd::StopButtonAnimations() {
  for (TacTitleButtonState* button : {&MinButton, &MaxButton, &CloseButton, &HelpButton}) {
    button->Animation.reset();
    ReleaseGlowEffect(button->GlowId);
    button->GlowId = -1;
  }
}

// The dialog's own manager's colour (the default one when the dialog was skinned): its frame and
// children are in that manager's skin, whichever manager is the default by now.
HBRUSH TacDialogWnd::DialogBrush() {
  const TColor colour = ColorToRGB(GlobalColor(Manager()));
  if (!dialogBrush_ || colour != dialogBrushColour_) {
    dialogBrush_.Reset(::CreateSolidBrush(static_cast<COLORREF>(colour)));
    dialogBrushColour_ = colour;
  }
  return dialogBrush_.Get();
}

TacDialogHandlerPtr MakeDialogWindowHandler(HWND window, TacSkinTables* manager) {
  TacHandlerPtr<TacDialogWnd> handler = TacMainWnd::Create<TacDialogWnd>(window, nullptr, manager, "DIALOG", false);
  return TacDialogHandlerPtr(static_cast<TacDialogHandler*>(handler.release()));
}

}  // namespace tervane
