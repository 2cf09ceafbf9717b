#pragma once
// TSpeedButton: a button painted by its parent (no window, never focused), with a glyph and a
// caption. A flat button shows its edge only while the mouse is over it (CM_MOUSEENTER and
// CM_MOUSELEAVE) or while it is down. The glyph holds NumGlyphs images side by side (up, disabled,
// down, exclusive); its bottom-left pixel's colour is transparent.

#include <memory>

#include "platform/ui/controls/ButtonGlyph.h"
#include "platform/ui/windows/Controls.h"

namespace tervane {

enum TButtonState { bsUp, bsDisabled, bsDown, bsExclusive };

class TSpeedButton : public TGraphicControl {
  TERVANE_CLASS(TSpeedButton, TGraphicControl)

 public:
  explicit TSpeedButton(TComponent* owner);
  ~TSpeedButton() override;

  TBitmap* Glyph() { return glyph_.Bitmap(); }
  void SetGlyph(const TBitmap& glyph) { glyph_.Bitmap()->Assign(&glyph); }
  Integer NumGlyphs() const { return glyph_.NumGlyphs(); }
  void SetNumGlyphs(Integer count) { glyph_.SetNumGlyphs(count); }
  TButtonLayout Layout() const { return glyph_.Layout(); }
  void SetLayout(TButtonLayout layout) { glyph_.SetLayout(layout); }
  Integer Margin() const { return glyph_.Margin(); }
  void SetMargin(Integer margin) { glyph_.SetMargin(margin); }
  Integer Spacing() const { return glyph_.Spacing(); }
  void SetSpacing(Integer spacing) { glyph_.SetSpacing(spacing); }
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

  TButtonGlyph glyph_;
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
