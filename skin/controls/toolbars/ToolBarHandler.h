#pragma once
// TacToolBarWnd: skins a system toolbar window ("ToolbarWindow32") of a foreign dialog (Windows),
// such as a file dialog's navigation bar. Its background and client-edge border come from its skin
// data's cache; each button is painted from the skin section "TOOLBUTTON" in its state (normal,
// hot under the cursor, pressed; a disabled one lets 40 per cent of the bar show through), a
// separator from "DIVIDER", with the button's image from the toolbar's image list, a drop-down
// arrow from the skin and the caption in skin colours. The buttons are read through the toolbar's
// own messages at every paint and never changed; the only lasting change is the image list's
// background colour, set to none so that images draw over the skin.
//
// Nothing is painted while the skin data or the parent says it is updating; the end of an update
// (scUpdateFinished) clears the flag and repaints.

#include "skin/controls/base/MainWnd.h"

namespace tervane {

class TacToolBarWnd : public TacMainWnd {
 public:
  using TacMainWnd::TacMainWnd;

  // The client rectangle and the border width as of the last cache rebuild.
  TRect ClientArea;
  Integer BorderWidth = 0;

  // `UpdateCache`: the background cache rebuilt when the look changed.
  void UpdateCache();
  // `PaintBorder`: the client-edge border from the cache (only with WS_EX_CLIENTEDGE).
  void PaintBorder();
  // `PaintContent`: background and buttons into the message's DC (or the window's).
  void PaintContent(TMessage& message);
  // The updating test of the painters; it sets the skin data's Updating.
  bool UpdatingNow();

 protected:
  ~TacToolBarWnd() override = default;
  void WndProc(TMessage& message) override;

 private:
  void PaintToolBar(TMessage& message);
  void PaintButtons(TBitmap& target);
  void PaintToolButton(Integer index, const TRect& rect, TBitmap& target);
  void PaintSeparator(const TRect& rect, TBitmap& target);
  void DrawCaption(TBitmap& button, const TRect& rect, Integer imageHeight, Integer shift, Integer state,
                   const AnsiString& caption);
};

// The caption of the toolbar button with that command, however long: its length is asked first.
// Empty when the toolbar knows no such button.
AnsiString ReadToolButtonText(HWND toolbar, Integer commandId);

}  // namespace tervane
