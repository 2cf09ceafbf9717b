/*
 * Draws a container with up to two bevels, a border band between them and a centred line of
 * caption. AdjustClientRect reserves for the children the same widths that Paint uses for its
 * frames, so the two must change together. Setters that alter those widths realign the children
 * and repaint; the border style recreates the window.
 */
#include "platform/ui/controls/Panel.h"

namespace tervane {

namespace {

// Any bevel other than bvLowered gets the raised colours, so callers check for bvNone first.
void BevelColors(TBevelCut bevel, TColor& top, TColor& bottom) {
  top = bevel == bvLowered ? clBtnShadow : clBtnHighlight;
  bottom = bevel == bvLowered ? clBtnHighlight : clBtnShadow;
}

}  // namespace

TCustomPanel::TCustomPanel(TComponent* owner) : TCustomControl(owner) {
  SetControlStyle(
      {csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csOpaque, csDoubleClicks, csReplicatable});
  UpdateBoundsFields(0, 0, 185, 41);
  SetColor(clBtnFace);
}

void TCustomPanel::Changed() {
  // Aligned children have to move when the inset changes; repainting alone would leave them over
  // the new bevel.
  Realign();
  Invalidate();
}

void TCustomPanel::SetAlignment(TAlignment alignment) {
  if (alignment == alignment_) return;
  alignment_ = alignment;
  Invalidate();
}

void TCustomPanel::SetBevelInner(TBevelCut bevel) {
  if (bevel == bevelInner_) return;
  bevelInner_ = bevel;
  Changed();
}

void TCustomPanel::SetBevelOuter(TBevelCut bevel) {
  if (bevel == bevelOuter_) return;
  bevelOuter_ = bevel;
  Changed();
}

void TCustomPanel::SetBevelWidth(Integer width) {
  // Widths below 1 are ignored, not clamped; a bevel is removed with bvNone instead.
  if (width == bevelWidth_ || width < 1) return;
  bevelWidth_ = width;
  Changed();
}

void TCustomPanel::SetBorderWidth(Integer width) {
  if (width == borderWidth_ || width < 0) return;
  borderWidth_ = width;
  Changed();
}

void TCustomPanel::SetBorderStyle(TBorderStyle style) {
  if (style == borderStyle_) return;
  borderStyle_ = style;
  // The border is an extended window style given in CreateParams, so the window is made anew.
  RecreateWnd();
}

void TCustomPanel::CreateParams(TCreateParams& params) {
  TCustomControl::CreateParams(params);
  if (borderStyle_ == bsSingle) params.ExStyle |= WS_EX_CLIENTEDGE;
}

void TCustomPanel::AdjustClientRect(TRect& rect) {
  TCustomControl::AdjustClientRect(rect);
  // A border of 2 with both bevels of width 1 insets each side by 4.
  Integer inset = borderWidth_;
  if (bevelOuter_ != bvNone) inset += bevelWidth_;
  if (bevelInner_ != bvNone) inset += bevelWidth_;
  rect.Inflate(-inset, -inset);
}

void TCustomPanel::Paint() {
  TCanvas& canvas = *Canvas();
  TRect rect = ClientRect();
  TColor top;
  TColor bottom;
  if (bevelOuter_ != bvNone) {
    BevelColors(bevelOuter_, top, bottom);
    Frame3D(canvas, rect, top, bottom, bevelWidth_);
  }
  // The border band takes the panel's own colour. It comes between the bevels because each frame
  // is drawn inside the one before, in the rectangle that call leaves.
  Frame3D(canvas, rect, Color(), Color(), borderWidth_);
  if (bevelInner_ != bvNone) {
    BevelColors(bevelInner_, top, bottom);
    Frame3D(canvas, rect, top, bottom, bevelWidth_);
  }
  canvas.Brush()->SetColor(Color());
  canvas.FillRect(rect);
  const AnsiString caption = Caption();
  if (caption.empty()) return;
  canvas.Brush()->SetStyle(bsClear);
  canvas.SetFont(*Font());
  // A fixed letter gives the line height, so the caption's position does not depend on its
  // characters.
  const Integer textHeight = canvas.TextHeight("W");
  // Centres one line: top 2, bottom 39 and text 13 high give a top of 14 and a bottom of 27.
  rect.Top = (rect.Top + rect.Bottom - textHeight) / 2;
  rect.Bottom = rect.Top + textHeight;
  static constexpr UINT alignments[] = {DT_LEFT, DT_RIGHT, DT_CENTER};
  UINT flags = DT_EXPANDTABS | DT_VCENTER | DT_SINGLELINE | alignments[alignment_];
  if (UseRightToLeftReading()) flags |= DT_RTLREADING;
  canvas.DrawText(caption, rect, flags);
}

void TCustomPanel::Dispatch(TMessage& message) {
  if (message.Msg == CM_TEXTCHANGED) {
    // A new caption changes neither size nor layout, so a repaint is enough and the message ends
    // here.
    Invalidate();
    return;
  }
  TCustomControl::Dispatch(message);
}

}  // namespace tervane
