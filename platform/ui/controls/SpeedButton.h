#pragma once
// TSpeedButton: a button painted by its parent (no window, never focused), with a glyph and a
// caption. A flat button shows its edge only while the mouse is over it (CM_MOUSEENTER and
// CM_MOUSELEAVE) or while it is down. The glyph holds NumGlyphs images side by side (up, disabled,
// down, exclusive); its bottom-left pixel's colour is transparent.

#include <memory>

#include "platform/ui/graphics/Bitmaps.h"
#include "platform/ui/windows/Controls.h"

namespace tervane {

enum TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };
enum TButtonState { bsUp, bsDisabled, bsDown, bsExclusive };

// Where a button's glyph and caption go (speed buttons and bitmap buttons share it).
struct TButtonLayoutResult {
  TPoint GlyphPos;
  TRect TextBounds;
};
// Places a glyph and a caption of the given sizes in `client`: along the layout's axis the glyph
// starts `margin` from its edge (-1: glyph and caption centred together) and the caption follows
// `spacing` after it (no spacing when either is empty); across it both are centred.
TButtonLayoutResult CalcButtonLayout(const TRect& client, TSize glyph, TSize text, TButtonLayout layout, Integer margin,
                                     Integer spacing);

class TSpeedButton : public TGraphicControl {
  TERVANE_CLASS(TSpeedButton, TGraphicControl)

 public:
  explicit TSpeedButton(TComponent* owner);
  ~TSpeedButton() override;

  TBitmap* Glyph() { return glyph_.get(); }
  void SetGlyph(const TBitmap& glyph) { glyph_->Assign(&glyph); }
  Integer NumGlyphs() const { return numGlyphs_; }
  void SetNumGlyphs(Integer count);
  TButtonLayout Layout() const { return layout_; }
  void SetLayout(TButtonLayout layout);
  // -1: glyph and caption centred together.
  Integer Margin() const { return margin_; }
  void SetMargin(Integer margin);
  Integer Spacing() const { return spacing_; }
  void SetSpacing(Integer spacing);
  bool Flat() const { return flat_; }
  void SetFlat(bool value);
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool value);
  bool Down() const { return down_; }
  void SetDown(bool value);
  Integer GroupIndex() const { return groupIndex_; }
  void SetGroupIndex(Integer index) { groupIndex_ = index; }
  bool AllowAllUp() const { return allowAllUp_; }
  void SetAllowAllUp(bool value) { allowAllUp_ = value; }
  TButtonState State() const { return state_; }
  bool MouseInControl() const { return mouseInControl_; }

 protected:
  void Paint() override;
  void MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
  void MouseMove(TShiftState shift, Integer x, Integer y) override;
  void MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
  void Dispatch(TMessage& message) override;

 private:
  void GlyphChanged(TObject* sender);
  void UpdateExclusive();

  std::unique_ptr<TBitmap> glyph_;
  Integer numGlyphs_ = 1;
  TButtonLayout layout_ = blGlyphLeft;
  Integer margin_ = -1;
  Integer spacing_ = 4;
  bool flat_ = false;
  bool transparent_ = true;
  bool down_ = false;
  Integer groupIndex_ = 0;
  bool allowAllUp_ = false;
  TButtonState state_ = bsUp;
  bool dragging_ = false;
  bool mouseInControl_ = false;
};

}  // namespace tervane
