#include "skin/controls/menus/PopupMenuWnd.h"

#include "platform/ui/graphics/GdiHandles.h"
#include "platform/ui/windows/Application.h"
#include "skin/controls/base/CachePainting.h"
#include "skin/engine/commands/SkinCommands.h"
#include "skin/engine/commondata/ControlPainting.h"
#include "skin/engine/manager/SkinManager.h"
#include "skin/windows/composition/DwmServices.h"
#include "skin/windows/dialogs/DialogHandlerSlots.h"
#include "skin/windows/dialogs/DialogHook.h"
#include "skin/windows/menus/MenuBitmaps.h"
#include "skin/windows/menus/SkinableMenus.h"

namespace tervane {

namespace popup_menu_wnd {

// The frame the system gives a popup menu window, which the skin paints over.
constexpr Integer kFrameWidth = 3;
// No colour key: the alpha alone applies.
constexpr COLORREF kNoColourKey = 0x1FFFFFFF;
constexpr Byte kOpaque = 255;

TSetLayeredWindowAttributes alphaFunction = nullptr;
// Set only while the handler makes a window transparent (the style change re-enters).
bool makingTransparent = false;

TSetLayeredWindowAttributes AlphaFunction() {
  return alphaFunction ? alphaFunction : SetLayeredWindowAttributesFunction();
}

TsSkinableMenus* SkinnerOf(TacSkinTables* tables) {
  auto* manager = dynamic_cast<TsSkinManager*>(tables);
  return manager ? dynamic_cast<TsSkinableMenus*>(manager->SkinableMenus()) : nullptr;
}

TacAdaptedHandlerPtr MakePopupMenuHandler(HWND window, TacSkinTables* manager) {
  return TacAdaptedHandlerPtr(TacMainWnd::Create<TacMnuWnd>(window, nullptr, manager, "MAINMENU", false).release());
}

}  // namespace popup_menu_wnd

using namespace popup_menu_wnd;

void SetPopupMenuAlphaFunction(TSetLayeredWindowAttributes function) { alphaFunction = function; }

void RegisterPopupMenuHandler() { SetPopupMenuHandlerFactory(&MakePopupMenuHandler); }
void UnregisterPopupMenuHandler() { SetPopupMenuHandlerFactory(nullptr); }

void TacMnuWnd::Created(const AnsiString& /*section*/) {
  // The handler's own skin data paints with the manager it was made for.
  if (OwnsSkinData() && SkinManager) SkinData()->SetSkinManager(SkinManager);
  WasShown = false;
  RegionSet = false;
}

void TacMnuWnd::PrepareCache() {
  ReadGeometry();
  TsCommonData& data = *SkinData();
  // A cache of another size (or none yet) is made anew as well: the frame is copied from it.
  const TBitmap* made = data.CacheBitmap.get();
  if (!data.BackgroundChanged && made && made->Width() == WindowSize.cx && made->Height() == WindowSize.cy) return;
  data.PrepareCacheBitmap();
  TBitmap& cache = *data.CacheBitmap;
  cache.SetSize(WindowSize.cx, WindowSize.cy);
  const TPoint offset{WindowRect.Left - ParentWindowRect.Left, WindowRect.Top - ParentWindowRect.Top};
  PaintControlItem(data, TsBackgroundInfo{}, false, cache.Dib(), offset, TRect{0, 0, WindowSize.cx, WindowSize.cy}, 0);
  RestoreCornerBackground(&data, 0, *this);
  data.BackgroundChanged = false;
}

void TacMnuWnd::WndProc(TMessage& message) {
  switch (message.Msg) {
    case WM_DESTROY:
    case WM_NCDESTROY:
      WindowGoes(message);
      return;
    case WM_TIMER:
      // The menu's own timers (submenus opening); the bars have none here.
      CallSavedProc(message);
      return;
    default:
      break;
  }
  if (IsSkinCommand(message)) {
    HandleSkinCommand(message);
    return;
  }
  if (Unhooked() || !PopupMenuSkinning()) {
    TacScrollWnd::WndProc(message);
    return;
  }
  switch (message.Msg) {
    case WM_ERASEBKGND:
      EraseBackground(message);
      return;
    case WM_WINDOWPOSCHANGING:
      TacScrollWnd::WndProc(message);
      HideUntilFramed(message);
      return;
    case WM_NCPAINT:
      PaintFrame(message);
      return;
    default:
      TacScrollWnd::WndProc(message);
      return;
  }
}

void TacMnuWnd::HandleSkinCommand(TMessage& message) {
  switch (SkinCommandOf(message)) {
    case scQueryHandled:
      message.Result = 1;
      return;
    case scSetUpdatingFlag:
      // Asked of a popup window, the question is whether its region is set already.
      message.Result = RegionSet ? 1 : 0;
      return;
    case scMenuRegionSet:
      if (::IsWindowVisible(Handle())) RegionSet = true;
      message.Result = 0;
      return;
    case scQueryAppObject:
      message.Result = reinterpret_cast<NativeInt>(static_cast<TObject*>(Application));
      return;
    default:
      message.Result = 0;
      return;
  }
}

void TacMnuWnd::WindowGoes(TMessage& message) {
  if (Unhooked()) {
    // Let go already: what still comes here goes on (sending it to the window again would come
    // back here).
    CallSavedProc(message);
    return;
  }
  CallSavedProc(message);
  UnhookWindow(false);
  RegionSet = false;
  if (TsSkinableMenus* skinner = SkinnerOf(SkinManager)) skinner->ClearPopupBitmapCache();
  bool othersOpen = false;
  for (TacAdaptedHandler* other : SkinnedPopupMenuHandlers()) {
    if (other == static_cast<TacAdaptedHandler*>(this) || other->AdaptedUnhooked()) continue;
    othersOpen = true;
    if (auto* window = dynamic_cast<TacMainWnd*>(other))
      ::RedrawWindow(window->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW);
  }
  if (message.Msg == WM_NCDESTROY) WindowGoing();
  SetPopupMenuSkinning(false);
  // Last: this frees the handler too, once its dispatch returns.
  if (!othersOpen) FreeSkinnedPopupMenus();
}

void TacMnuWnd::EraseBackground(TMessage& message) {
  PrepareCache();
  TBitmap& cache = *SkinData()->CacheBitmap;
  auto paint = [&](HDC dc) {
    TCanvasLock lock(*cache.Canvas());
    ::BitBlt(dc, 0, 0, cache.Width(), cache.Height(), cache.Canvas()->Handle(), kFrameWidth, kFrameWidth, SRCCOPY);
  };
  if (const auto dc = reinterpret_cast<HDC>(message.WParam)) {
    paint(dc);
  } else {
    TClientDC own(Handle());
    paint(own.Handle());
  }
  RegionSet = false;
  message.Result = 0;
}

void TacMnuWnd::HideUntilFramed(const TMessage& message) {
  const auto* position = reinterpret_cast<const WINDOWPOS*>(message.LParam);
  if (makingTransparent || !position) return;
  if (!(position->flags & SWP_SHOWWINDOW) || (position->flags & SWP_NOREDRAW) || ::IsWindowVisible(Handle())) return;
  makingTransparent = true;
  ::SetWindowLongPtrA(Handle(), GWL_EXSTYLE, ::GetWindowLongPtrA(Handle(), GWL_EXSTYLE) | WS_EX_LAYERED);
  SetAlpha(0);
  makingTransparent = false;
}

void TacMnuWnd::SetAlpha(Byte alpha) {
  if (TSetLayeredWindowAttributes setAlpha = AlphaFunction()) setAlpha(Handle(), kNoColourKey, alpha, LWA_ALPHA);
}

void TacMnuWnd::PaintFrame(TMessage& message) {
  const HWND window = Handle();
  {
    TWindowDC dc(window);
    // Both pictures are in the window's plain orientation: a popup laid out right to left would
    // have its frame mirrored a second time.
    const TUnmirroredLayout plainLayout(dc.Handle());
    TsSkinableMenus* skinner = SkinnerOf(SkinManager);
    const TacPopupBitmap* level = skinner ? skinner->FindPopupBitmap(window) : nullptr;
    RECT bounds{};
    ::GetWindowRect(window, &bounds);
    // The skinner makes a level's picture the size of its window; another size is another window's.
    if (level && level->Image && level->Image->Width() == bounds.right - bounds.left &&
        level->Image->Height() == bounds.bottom - bounds.top) {
      CopyFrameToDC(dc.Handle(), *level->Image, kFrameWidth);
    } else {
      PrepareCache();
      CopyFrameToDC(dc.Handle(), *SkinData()->CacheBitmap, kFrameWidth);
    }
  }
  if (DwmCompositionEnabled() && !WasShown)
    ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  auto* manager = dynamic_cast<TsSkinManager*>(SkinManager);
  const Byte alpha = manager ? manager->MenuSupport().AlphaBlend : kOpaque;
  const LONG_PTR exStyle = ::GetWindowLongPtrA(window, GWL_EXSTYLE);
  if (alpha < kOpaque) {
    ::SetWindowLongPtrA(window, GWL_EXSTYLE, exStyle | WS_EX_LAYERED);
    SetAlpha(alpha);
  } else {
    ::SetWindowLongPtrA(window, GWL_EXSTYLE, exStyle & ~static_cast<LONG_PTR>(WS_EX_LAYERED));
  }
  WasShown = true;
  message.Result = 0;
}

}  // namespace tervane
