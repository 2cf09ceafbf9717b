#pragma once
// TacComboBoxWnd (Windows): the combo box handler. Over the edit handler (the control's colours
// and its skinned frame, here 3 pixels painted over the combo box's own border) it paints the
// drop-down button from the section "COMBOBTN" with the arrow image of "COMBOBOX": pressed while the
// list shows, hot while the control is highlighted or under the mouse, else normal; it writes the
// selected text itself when the combo box is printed; and it hooks the list window with a
// TacComboListWnd the first time the list asks for its colours, once, until the skin goes.
//
// The list is coloured from its own section (its background, and its text when the section names
// a text colour) outside dialog mode, with one brush the handler keeps and answers every time; in
// dialog mode the list keeps the system's colours. When the skin goes the list gets a thin border
// and its own procedure back.
//
// The selected item's text is read at its own length, whatever it is.

#include <string>

#include "platform/ui/graphics/GdiHandles.h"
#include "skin/controls/edits/ComboListHandler.h"

namespace tervane {

class TacComboBoxWnd : public TacEditWnd {
 public:
  using TacEditWnd::TacEditWnd;

  // ---- fields ----
  HWND DropListWindow = nullptr;
  TacHandlerPtr<TacComboListWnd> DropListHandler;
  bool DropListBusy = false;

  // `ButtonRect`: the drop-down button in window coordinates.
  virtual TRect ButtonRect();
  // `GlyphHeight`: the arrow's height, 16 without the image.
  Integer GlyphHeight();
  // The button's look: 2 pressed (list shown), 1 hot, 0 normal.
  Integer ButtonState();
  // `PaintButton`: the button over a copy of the cache, copied to the DC at its place.
  void PaintButton(HDC dc);
  // `RepaintButton`: PaintButton into the window's DC.
  void RepaintButton();
  // `PaintText`: the selected text (or the window text) written into the cache.
  void PaintText();
  // `PaintSimpleFrame`: a simple combo box's cache, as high as its edit part.
  void PaintSimpleFrame();
  // `RefreshControl`: a control's window repainted at once.
  void RefreshControl();

  // The frame's width over the combo box's own border.
  static constexpr Integer kFrameWidth = 3;

 protected:
  ~TacComboBoxWnd() override = default;
  void WndProc(TMessage& message) override;
  // The list's handler goes with this one.
  void BeforeRelease() override;

 private:
  bool Simple() const;
  bool HandleSkinCommand(TMessage& message);
  void HandlePaint(TMessage& message);
  void HandlePrint(TMessage& message);
  void HandleListColours(TMessage& message);
  void HookList(HWND list);
  // The list window the combo box itself reports, null when it reports none.
  HWND OwnListWindow() const;
  void ReleaseList();
  // Lets go of the list's handler, the list's visual style given back.
  void UnhookList();
  void HandleMouseEnter(TMessage& message);
  void HandleMouseLeave(TMessage& message);
  // The cache's 3-pixel frame strips onto a DC.
  void CopyComboFrame(HDC dc);

  TOwnedBrush listBrush_;
  TColor listBrushColour_ = 0;
};

// The text of a combo box's item, read at its length; empty for an index the box does not hold.
std::string ComboItemText(HWND combo, Integer index);

}  // namespace tervane
