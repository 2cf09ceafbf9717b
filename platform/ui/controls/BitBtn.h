#pragma once
// TBitBtn: a push button with a glyph beside its caption ("TBitBtn", a superclass of the system
// "BUTTON" drawn by the control itself). It is a TButton in all else: Default, Cancel and
// ModalResult work as there.
//
// The glyph holds NumGlyphs images side by side, in the order up, disabled, pressed, down; a state
// without its own image shows the first. Its bottom-left pixel's colour is transparent. Layout,
// Margin and Spacing place glyph and caption as on a speed button (CalcButtonLayout). A button
// drawn as the default one (Default, or focused) has a dark outer line; a focused one a focus
// rectangle inside the edge; a pressed one its content moved one pixel right and down.

#include <memory>

#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/ButtonGlyph.h"
#include "platform/ui/controls/SpeedButton.h"

namespace tervane {

class TBitBtn : public TButton {
  TERVANE_CLASS(TBitBtn, TButton)

 public:
  explicit TBitBtn(TComponent* owner);
  ~TBitBtn() override;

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

 protected:
  void CreateParams(TCreateParams& params) override;
  void Dispatch(TMessage& message) override;
  void SetButtonStyle(bool isDefault) override;

 private:
  void GlyphChanged(TObject* sender);
  void DrawItem(const DRAWITEMSTRUCT& item);

  TButtonGlyph glyph_;
  std::unique_ptr<TCanvas> canvas_;
};

}  // namespace tervane
