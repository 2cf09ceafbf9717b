#pragma once
// TacPanelWnd: skins a panel-like container (Windows). The panel's whole window is painted from its
// skin data's cache: the section's background and bevel area, the caption on one centred line, the
// non-client border strip; the cache is copied around the child controls (which paint their own
// backgrounds from it) and the graphic children are painted over it. Painting happens in
// WM_ERASEBKGND; WM_PAINT only validates the window so that the erase comes. Skin commands that
// change the look are passed on to the children.
//
// The section, unless one is named, follows the panel's bevels and border (PanelSectionFor). A
// window whose owner control accepts no child controls is handled as the base handler does.

#include "platform/ui/controls/Panel.h"
#include "skin/controls/base/MainWnd.h"

namespace tervane {

class TacPanelWnd : public TacMainWnd {
 public:
  using TacMainWnd::TacMainWnd;

  // `Panel`: the owner control at creation, when it is a panel; its bevels, border and alignment
  // are read. Null otherwise.
  TCustomPanel* Panel = nullptr;

  // `PaintPanel`: rebuilds the cache (background, bevel area, caption).
  virtual void PaintPanel();
  // `PaintWindow`: paints the client area into dc (0: the window DC).
  virtual void PaintWindow(HDC dc);
  // `PaintBorder`: the non-client border strip from the cache into dc (0: the window DC).
  void PaintBorder(HDC dc);
  // `PaintCaption`: the stored window text on one line centred in rect.
  void PaintCaption(TRect rect, TCanvas& canvas);

 protected:
  ~TacPanelWnd() override = default;
  void Created(const AnsiString& section) override;
  void WndProc(TMessage& message) override;

 private:
  void DefaultHandling(TMessage& message);
  void PassToChildren(TMessage& message);
  TWinControl* OwnerContainer() const;
};

// Registers the handler for the adapter's panel kind.
void RegisterPanelHandlerKind();

}  // namespace tervane
