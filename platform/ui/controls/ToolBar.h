#pragma once
// TToolBar: the system tool bar ("TToolBar", a superclass of "ToolbarWindow32") whose buttons are
// its TToolButton children. The system lays the buttons out, draws them and tracks the mouse over
// them; each TToolButton is a graphic control kept at its button's place, carrying the button's
// settings (style, image, caption, down, drop-down menu). A button's command number and its index
// in the bar are the same, and its system data is the TToolButton.
//
// Custom draw. The bar's NM_CUSTOMDRAW comes back to it (CN_NOTIFY) and is handed to
// OnAdvancedCustomDraw for the bar (pre-paint and post-paint) and to OnAdvancedCustomDrawButton
// for each button, with Canvas drawing on the system's DC for the time of the call. Clearing
// defaultDraw leaves the bar or the button to the handler alone; the button's flags take the
// system's TBCDRF_* bits from bit 16 on, in the order of TTBCustomDrawFlag.
//
// Drop-down buttons (tbsDropDown) show their DropdownMenu below the button when their arrow is
// pressed; when the menu has closed the bar posts itself CN_DROPDOWNCLOSED.
//
// Edges. EdgeBorders names the sides that carry an edge (one pixel for each of EdgeInner and
// EdgeOuter that is not esNone), drawn in the non-client area with BorderWidth inside it.

#include <vector>

#include "platform/ui/windows/Controls.h"

namespace tervane {

class TCustomImageList;
class TPopupMenu;
class TToolBar;

// Posted by a tool bar to itself when a button's drop-down menu has closed.
constexpr Cardinal CN_DROPDOWNCLOSED = 0x0400 + 0x1000;

enum TToolButtonStyle { tbsButton, tbsCheck, tbsDropDown, tbsSeparator, tbsDivider };
enum TEdgeBorder { ebLeft, ebTop, ebRight, ebBottom };
using TEdgeBorders = TFlags<TEdgeBorder>;
enum TEdgeStyle { esNone, esRaised, esLowered };

// Bit i is the system's CDIS_* bit i.
enum TCustomDrawStateFlag {
  cdsSelected,
  cdsGrayed,
  cdsDisabled,
  cdsChecked,
  cdsFocused,
  cdsDefault,
  cdsHot,
  cdsMarked,
  cdsIndeterminate
};
using TCustomDrawState = TFlags<TCustomDrawStateFlag>;
enum TCustomDrawStage { cdPrePaint, cdPostPaint, cdPreErase, cdPostErase };
// Bit i is the system's TBCDRF_* bit 16 + i.
enum TTBCustomDrawFlag { tbNoEdges, tbHiliteHotTrack, tbNoOffset, tbNoMark, tbNoEtchedEffect };
using TTBCustomDrawFlags = TFlags<TTBCustomDrawFlag>;

using TTBAdvancedCustomDrawEvent =
    TDelegate<void(TToolBar* sender, const TRect& rect, TCustomDrawStage stage, bool& defaultDraw)>;
using TTBAdvancedCustomDrawBtnEvent =
    TDelegate<void(TToolBar* sender, class TToolButton* button, TCustomDrawState state, TCustomDrawStage stage,
                   TTBCustomDrawFlags& flags, bool& defaultDraw)>;

class TToolButton : public TGraphicControl {
  TERVANE_CLASS(TToolButton, TGraphicControl)

 public:
  explicit TToolButton(TComponent* owner);
  ~TToolButton() override;

  // Puts the button into the tool bar `parent` (last) or takes it out.
  void SetParent(TWinControl* parent) override;
  TToolBar* ToolBar() const { return toolBar_; }
  // The place in the bar, -1 outside one.
  Integer Index() const;

  TToolButtonStyle Style() const { return style_; }
  void SetStyle(TToolButtonStyle style);
  Integer ImageIndex() const { return imageIndex_; }
  void SetImageIndex(Integer index);
  // Pressed in: a checked check button.
  bool Down() const { return down_; }
  void SetDown(bool value);
  bool Indeterminate() const { return indeterminate_; }
  void SetIndeterminate(bool value);
  // Highlighted by the system.
  bool Marked() const { return marked_; }
  void SetMarked(bool value);
  TPopupMenu* DropdownMenu() const { return dropdownMenu_; }
  void SetDropdownMenu(TPopupMenu* menu);

  void Click() override;

 protected:
  void Dispatch(TMessage& message) override;
  void Notification(TComponent* component, TOperation operation) override;

 private:
  friend class TToolBar;
  void Changed(bool layout);

  TToolBar* toolBar_ = nullptr;
  TToolButtonStyle style_ = tbsButton;
  Integer imageIndex_ = -1;
  bool down_ = false;
  bool indeterminate_ = false;
  bool marked_ = false;
  TPopupMenu* dropdownMenu_ = nullptr;
};

class TToolBar : public TWinControl {
  TERVANE_CLASS(TToolBar, TWinControl)

 public:
  explicit TToolBar(TComponent* owner);
  ~TToolBar() override;

  Integer ButtonCount() const { return static_cast<Integer>(buttons_.size()); }
  TToolButton* Buttons(Integer index) const;

  TCustomImageList* Images() const { return images_; }
  void SetImages(TCustomImageList* images);
  // Shown for the hot button instead of Images.
  TCustomImageList* HotImages() const { return hotImages_; }
  void SetHotImages(TCustomImageList* images);
  bool ShowCaptions() const { return showCaptions_; }
  void SetShowCaptions(bool value);
  // Captions beside the images instead of below them.
  bool List() const { return list_; }
  void SetList(bool value);
  bool Flat() const { return flat_; }
  void SetFlat(bool value);
  Integer ButtonWidth() const { return buttonWidth_; }
  void SetButtonWidth(Integer value);
  Integer ButtonHeight() const { return buttonHeight_; }
  void SetButtonHeight(Integer value);
  TEdgeBorders EdgeBorders() const { return edgeBorders_; }
  void SetEdgeBorders(TEdgeBorders value);
  TEdgeStyle EdgeInner() const { return edgeInner_; }
  void SetEdgeInner(TEdgeStyle value);
  TEdgeStyle EdgeOuter() const { return edgeOuter_; }
  void SetEdgeOuter(TEdgeStyle value);
  Integer BorderWidth() const { return borderWidth_; }
  void SetBorderWidth(Integer value);

  TCanvas* Canvas() { return &canvas_; }

  TTBAdvancedCustomDrawEvent OnAdvancedCustomDraw;
  TTBAdvancedCustomDrawBtnEvent OnAdvancedCustomDrawButton;

 protected:
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  void WndProc(TMessage& message) override;
  void Dispatch(TMessage& message) override;
  void Notification(TComponent* component, TOperation operation) override;

 private:
  friend class TToolButton;
  void InsertButton(TToolButton* button);
  void RemoveButton(TToolButton* button);
  // Gives the system the buttons again, then their places to the button controls.
  void RebuildButtons();
  void UpdateButtonState(TToolButton* button);
  void UpdateButtonPlaces();
  void ApplyImageLists();
  void ApplyFrameChange();
  // The width of the non-client band on each side.
  TRect EdgeWidths() const;
  void CustomDraw(TMessage& message);
  void DropDown(Integer index);
  void WMNCCalcSize(TMessage& message);
  void WMNCPaint(TMessage& message);

  std::vector<TToolButton*> buttons_;  // children, not owned
  TCanvas canvas_;
  TCustomImageList* images_ = nullptr;
  TCustomImageList* hotImages_ = nullptr;
  bool showCaptions_ = false;
  bool list_ = false;
  bool flat_ = false;
  Integer buttonWidth_ = 23;
  Integer buttonHeight_ = 22;
  TEdgeBorders edgeBorders_{ebTop};
  TEdgeStyle edgeInner_ = esRaised;
  TEdgeStyle edgeOuter_ = esLowered;
  Integer borderWidth_ = 0;
  bool rebuilding_ = false;
};

}  // namespace tervane
