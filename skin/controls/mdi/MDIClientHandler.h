#pragma once
// TacMDIWnd (Windows): the handler of an MDI parent's client window, the window the system makes
// for the children and no control owns. It is made by the parent's MDI hook (TsMDIForm) through
// the factory RegisterMDIClientHandler registers, with skin data of its own (section "CHECKBOX")
// and the parent's form skinner.
//
// The client area and its 2-pixel edge are copied from the skinner's whole-window cache, where the
// skinner painted the skin's "MDIAREA" at the client window's place; a skin without that section
// (and a plain form background) gets the form's caption colour instead, the edge only when the
// window has WS_EX_CLIENTEDGE. Nothing is painted while a child is maximized (it covers the area)
// or an animation runs. The scroll bars are the skinned ones; a dragged thumb scrolls nothing until
// it is let go, when the system moves the children. Tiling, cascading, a new window menu and moves
// of the client window tell the skinner that its frame or menu line is stale.
//
// Without the skinner (it went, or the handler lets go) the handler behaves as its base.

#include "platform/ui/windows/Forms.h"
#include "skin/controls/edits/EditHandlers.h"
#include "skin/windows/provider/SkinProvider.h"

namespace tervane {

class TacMDIWnd : public TacBaseWnd {
 public:
  using TacBaseWnd::TacBaseWnd;

  // ---- references, none owned ----
  TCustomForm* Form = nullptr;
  TsCommonData* FormSkinData = nullptr;
  TsSkinProvider* FormSkinner = nullptr;

  // `PaintMDIArea`: the client area from the skinner's cache into `dc` (client coordinates); the
  // edge is left out unless printing.
  void PaintMDIArea(HDC dc, bool printing);
  // `PaintMDIFrame`: the client window's edge onto its window DC.
  void PaintMDIFrame(HDC windowDC);
  // `MDIClientLocalRect`: the client window's rectangle at (0, 0).
  TRect MDIClientLocalRect() const;
  // The bars' background, when the answer is the form's picture: the client window's place in the
  // form's window.
  bool BarBackgroundOrigin(const TsBackgroundQuery& answer, TPoint& origin) const override;

 protected:
  ~TacMDIWnd() override;
  void WndProc(TMessage& message) override;
  void BeforeRelease() override;

 private:
  void Inherited(TMessage& message);
  // A let-go thumb's SB_THUMBPOSITION: the children scrolled to the position, the bar set to it.
  void ScrollChildrenTo(TMessage& message);
  bool FormSkinned() const;
  bool ChildMaximized() const;
  bool HasMDIArea() const;
  void AfterTileOrCascade();
};

// Has every MDI parent's hook from now on skin its client window with a TacMDIWnd.
void RegisterMDIClientHandler();

}  // namespace tervane
