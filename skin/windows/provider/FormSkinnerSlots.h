#pragma once
// The slots of the form skinner for what other code makes: the extended-borders window, the control
// adapter, the MDI hook, the form's skinned scroll bars, the menu hooks, the show and hide
// animations, the minimise and restore animation, the blend on moving, the title buttons' fades,
// the repaint of an MDI parent's frame, the menu line and MDI area in the cache, and the window
// list of an MDI parent's window menu.
// Each is reached through TacFormSkinnerSlots, registered by that code; until then none is set
// and every caller checks (the skinner then does without).

#include <memory>

#include "platform/core/Messages.h"
#include "platform/core/Win32.h"
#include "platform/ui/graphics/Bitmaps.h"
#include "platform/ui/windows/Controls.h"
#include "skin/engine/library/SkinConstants.h"
#include "skin/engine/ui/OwnedForms.h"
#include "skin/windows/titles/TitleButtonState.h"

namespace tervane {

class TPopupMenu;

class TsSkinProvider;

// The extended-borders window: a layered window around the form that draws its frame, title and
// shadow.
class TacBorderFormSlot {
 public:
  virtual ~TacBorderFormSlot() = default;
  // Repaints (when asked) and pushes the picture with `alpha`.
  virtual void UpdateBorderWindow(bool repaint, Byte alpha) = 0;
  // The layered window, null while it has none.
  virtual HWND Window() const = 0;
  // The hit code the border window answers for a screen point.
  virtual Integer HitTest(TPoint /*screen*/) const { return -1; }
  // While locked, updates leave the border window alone (the minimise animation shows its frames
  // on it).
  virtual bool UpdateLocked() const { return false; }
  virtual void SetUpdateLocked(bool /*value*/) {}
  // The layered window made (hidden) when it has none, and freed.
  virtual void CreateBorderWindow() {}
  virtual void FreeBorderWindow() {}
  // Its place on the screen around the form for the cache as it is (empty when unknown).
  virtual TRect PlaceAroundForm() const { return {}; }
  // The other way round: where the form's top-left goes for the layered window's place, once the
  // window was dragged on its own.
  virtual TPoint FormPlace() const = 0;
  // Its region back (the frame less the client hole), after an animation showed a whole picture.
  virtual void ApplyRegion() {}
  // The same without redrawing what the region change uncovers: the form is frozen and the layered
  // window shows a pushed picture.
  virtual void ApplyRegionWithoutRedraw() {}
  // The skin asks for blur behind the border window (and the manager's effects allow it).
  virtual bool BlurBehind() const { return false; }
  // A click-through hole the mouse left in the shadow closed again (the region given back).
  virtual void RestorePunchedRegion() {}
  // Its region for the form's pending size while a resize is followed (FormFlags 0x1 on).
  virtual void ApplyResizingRegion(TSize /*pending*/) {}
  // The layered window handed over to an animation (made and placed when missing), with its own
  // window procedure, no owner and no region; the next update makes a new one. Null when there is
  // no border window to give.
  virtual std::unique_ptr<TForm, TacFormDeleter> DetachWindow() { return nullptr; }
};

// The control adapter: hands the form's child controls to the control hooks.
class TacControlAdapterSlot {
 public:
  virtual ~TacControlAdapterSlot() = default;
  virtual void AdaptChildren() = 0;
  // The walk over one container's children only.
  virtual void AdaptChildren(TWinControl* container) = 0;
  virtual bool CanAdapt(TControl* control) = 0;
  virtual void AdaptControl(TControl* control) = 0;
  // Sends the message to every adapted windowed control.
  virtual void SendToItems(TMessage& message) = 0;
};

// The hook of an MDI parent form's client window.
class TacMDIHookSlot {
 public:
  virtual ~TacMDIHookSlot() = default;
  virtual void Attach() = 0;
  // The form's menu loop begins (true) or ends: the maximized child's buttons are kept over the
  // menu line meanwhile.
  virtual void MenuLoop(bool /*entering*/) {}
};

// The skinned scroll bars of an AutoScroll form.
class TacFormScrollSlot {
 public:
  virtual ~TacFormScrollSlot() = default;
  virtual bool WindowDestroyed() const = 0;
  // Height of the horizontal bar and width of the vertical one while shown, else 0.
  virtual Integer HorzBarHeight() const = 0;
  virtual Integer VertBarWidth() const = 0;
  // The bars' ranges and positions read from the window again (a child came or went).
  virtual void ReloadScrollInfo() {}
};

// Makes the scroll bars of a form skinner's AutoScroll form. The scroll bar code registers it (the
// skinner cannot reach that code); null while none is registered.
using TacFormScrollFactory = std::unique_ptr<TacFormScrollSlot> (*)(TsSkinProvider& formSkinner);
// Registers (or, with null, removes) the factory.
void SetFormScrollFactory(TacFormScrollFactory factory);
TacFormScrollFactory FormScrollFactory();

// A running form animation (minimise and restore, blend on moving).
class TacFormAnimationSlot {
 public:
  virtual ~TacFormAnimationSlot() = default;
  // The desktop's work area changed (the taskbar may have moved).
  virtual void WorkAreaChanged() {}
};

class TacFormSkinnerSlots {
 public:
  virtual ~TacFormSkinnerSlots() = default;
  virtual std::unique_ptr<TacBorderFormSlot> CreateBorderForm(TsSkinProvider&) { return nullptr; }
  virtual std::unique_ptr<TacControlAdapterSlot> CreateControlAdapter(TsSkinProvider&) { return nullptr; }
  virtual std::unique_ptr<TacMDIHookSlot> CreateMDIHook(TsSkinProvider&) { return nullptr; }
  virtual std::unique_ptr<TacFormScrollSlot> CreateFormScroll(TsSkinProvider&) { return nullptr; }
  // Hands the form's menus to the menu skinner (owner-drawn when skinned).
  virtual void HookMenus(TsSkinProvider&, bool /*skinned*/) {}
  // Hands only the form's main menu to the menu skinner: owner-drawn by the skin, or drawn by the
  // system again.
  virtual void HookMainMenu(TsSkinProvider&, bool /*ownerDrawn*/) {}
  // The menu skinner's cached popup pictures dropped (they were made with the skin that went).
  virtual void ClearPopupBitmapCache(TsSkinProvider&) {}
  // Skin command 18 (scRepaintNow) sent to every extended-borders window there is but `own`.
  virtual void RepaintBorderWindows(HWND /*own*/) {}
  // Hands the form's popup menu to the menu skinner (skinned with the manager's skinned popups), as
  // the form is about to show it.
  virtual void HookPopupMenu(TsSkinProvider&, TPopupMenu& /*menu*/) {}
  // Hands one item of the form's menu bar to the menu skinner again (its measure and draw
  // handlers), as the system is about to measure it.
  virtual void HookMenuBarItem(TsSkinProvider&, TMenuItem& /*item*/) {}
  // The menu skinner's hot menu bar item, when it is on the skinner's form, repainted normal
  // (`RepaintMenuItem`) and forgotten.
  virtual void RepaintHotMenuItem(TsSkinProvider&) {}
  // `AnimateShowProviderForm`: shows the form over `time` ms at `alpha`; returns when it is over.
  virtual void AnimateShow(TsSkinProvider&, Integer /*time*/, Byte /*alpha*/, TacAnimType /*kind*/) {}
  // `AnimateHideProviderForm`: hands the hidden form's picture to the fade-out.
  virtual void AnimateHide(TsSkinProvider&) {}
  // `StartMinimizeAnimation`: called before the form is minimised (the caller minimises it with
  // the system's own animation off).
  virtual void StartMinimizeAnimation(TsSkinProvider&) {}
  // `StartRestoreAnimation`: true when a restore animation started (the caller then restores the
  // form with the system's own animation off).
  virtual bool StartRestoreAnimation(TsSkinProvider&) { return false; }
  // The form's running animation is a minimise animation (its timer's own flag).
  virtual bool MinimizeAnimationRunning(TsSkinProvider&) { return false; }
  // `StartBlendOnMoving`: runs the whole drag of the form by its title; returns when it ended.
  virtual void StartBlendOnMoving(TsSkinProvider&) {}
  // `AnimateTitleButton`: the button's new look (`state`) fades in, or its look fades out to
  // normal, on an overlay over the button; false when nothing animates it (the caller repaints it
  // at once).
  virtual bool AnimateTitleButton(TsSkinProvider&, TacTitleButtonState&, Integer /*state*/) { return false; }
  // `RepaintMDIParentFrame`: the frame of the MDI parent of the skinner's form repainted (the
  // client at once with `redrawNow`).
  virtual void RepaintMDIParentFrame(TsSkinProvider&, bool /*redrawNow*/) {}
  // The menu line and an MDI parent's client area painted into the skinner's cache, after the title
  // bar and before the title buttons.
  virtual void PaintMenuArea(TsSkinProvider&, TBitmap& /*cache*/) {}
  // `BuildWindowMenu`: the WM_INITMENUPOPUP of a form; true when answered (not passed on).
  virtual bool BuildWindowMenu(TsSkinProvider&, TMessage&) { return false; }
  // The skinner's own window list taken out of the window menu (the skin went): the system's list
  // serves again.
  virtual void RemoveWindowList(TsSkinProvider&) {}
};

// The registered slots, null while there are none (not owned).
TacFormSkinnerSlots* FormSkinnerSlots();
void SetFormSkinnerSlots(TacFormSkinnerSlots* slots);

}  // namespace tervane
