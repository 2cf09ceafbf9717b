#pragma once
// TacStatusBarWnd, the status bar handler (Windows). The whole bar is painted from its section
// ("STATUSBAR" unless another is named) into the skin data's cache on every paint, then copied to
// the window. Each panel is framed with the section's "STATUSPANELMASK" image, or, in a skin
// without one, separated from the next by the "DIVIDER" item (never after the last panel). Panel
// texts are written in the section's colours, cut with "..." when too long; owner-drawn panels
// are left to the bar's OnDrawPanel, drawing on the cache. The frame of the bar's BorderWidth comes
// from the same cache.

#include "platform/ui/controls/StatusBar.h"
#include "skin/controls/base/MainWnd.h"

namespace tervane {

class TacStatusBarWnd : public TacMainWnd {
 public:
  using TacMainWnd::TacMainWnd;

  // The skin data's owner control when it is a status bar.
  TStatusBar* StatusBar = nullptr;

  bool IsSimple() const;
  Integer PanelCount() const;
  // The panel's rectangle in client coordinates (SB_GETRECT); empty for a bad index.
  TRect PanelRect(Integer index) const;
  // The text shown in panel `index`; in simple mode the simple text.
  AnsiString PanelText(Integer index) const;

  // Rebuilds the cache and copies it: to `dc` as a client DC, or, with none, to the window's DC.
  void PaintWindow(HDC dc);
  void PrepareCache();
  // The frame of BorderWidth around the client area (dc null: the window's DC).
  void PaintBorder(HDC dc);

 protected:
  ~TacStatusBarWnd() override = default;
  void Created(const AnsiString& section) override;
  void WndProc(TMessage& message) override;

 private:
  void PaintPanels();
  void PaintPanel(Integer index, TRect rect);
  void PaintDivider(const TRect& rect);
  bool ValidPanel(Integer index) const;
};

}  // namespace tervane
