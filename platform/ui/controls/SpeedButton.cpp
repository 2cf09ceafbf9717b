#include "platform/ui/controls/SpeedButton.h"

#include <algorithm>

namespace tervane {

TButtonLayoutResult CalcButtonLayout(const TRect& client, TSize glyph, TSize text, TButtonLayout layout, Integer margin,
                                     Integer spacing) {
  const bool horizontal = layout == blGlyphLeft || layout == blGlyphRight;
  const Integer clientExtent = horizontal ? client.Width() : client.Height();
  const Integer glyphExtent = horizontal ? glyph.cx : glyph.cy;
  const Integer textExtent = horizontal ? text.cx : text.cy;
  if (glyphExtent == 0 || textExtent == 0) spacing = 0;
  if (margin == -1) {
    margin = (clientExtent - glyphExtent - spacing - textExtent) / 2;
  }
  // Centred across the other axis.
  TButtonLayoutResult result;
  const TPoint center{client.Left + client.Width() / 2, client.Top + client.Height() / 2};
  Integer glyphStart = 0;
  Integer textStart = 0;
  if (layout == blGlyphLeft || layout == blGlyphTop) {
    glyphStart = margin;
    textStart = margin + glyphExtent + spacing;
  } else {
    glyphStart = clientExtent - margin - glyphExtent;
    textStart = glyphStart - spacing - textExtent;
  }
  if (horizontal) {
    result.GlyphPos = {client.Left + glyphStart, center.Y - glyph.cy / 2};
    result.TextBounds = Bounds(client.Left + textStart, center.Y - text.cy / 2, text.cx, text.cy);
  } else {
    result.GlyphPos = {center.X - glyph.cx / 2, client.Top + glyphStart};
    result.TextBounds = Bounds(center.X - text.cx / 2, client.Top + textStart, text.cx, text.cy);
  }
  return result;
}

TSpeedButton::TSpeedButton(TComponent* owner) : TGraphicControl(owner), glyph_(std::make_unique<TBitmap>()) {
  SetControlStyle({csCaptureMouse, csDoubleClicks, csReplicatable});
  UpdateBoundsFields(0, 0, 23, 22);
  SetParentColor(true);
  glyph_->OnChange = TNotifyEvent(this, &TSpeedButton::GlyphChanged);
}

TSpeedButton::~TSpeedButton() = default;

void TSpeedButton::GlyphChanged(TObject*) {
  // A glyph loaded with its images side by side tells its count by its shape.
  if (glyph_->Height() > 0 && glyph_->Width() % glyph_->Height() == 0) {
    const Integer count = glyph_->Width() / glyph_->Height();
    if (count >= 1 && count <= 4) numGlyphs_ = count;
  }
  Invalidate();
}

void TSpeedButton::SetNumGlyphs(Integer count) {
  count = std::clamp(count, 1, 4);
  if (count == numGlyphs_) return;
  numGlyphs_ = count;
  Invalidate();
}

void TSpeedButton::SetLayout(TButtonLayout layout) {
  if (layout == layout_) return;
  layout_ = layout;
  Invalidate();
}

void TSpeedButton::SetMargin(Integer margin) {
  if (margin == margin_ || margin < -1) return;
  margin_ = margin;
  Invalidate();
}

void TSpeedButton::SetSpacing(Integer spacing) {
  if (spacing == spacing_) return;
  spacing_ = spacing;
  Invalidate();
}

void TSpeedButton::SetFlat(bool value) {
  if (value == flat_) return;
  flat_ = value;
  Invalidate();
}

void TSpeedButton::SetTransparent(bool value) {
  if (value == transparent_) return;
  transparent_ = value;
  TControlStyle style = ControlStyle();
  if (value) {
    style.Exclude(csOpaque);
  } else {
    style.Include(csOpaque);
  }
  SetControlStyle(style);
  Invalidate();
}

void TSpeedButton::SetDown(bool value) {
  if (groupIndex_ == 0) value = false;
  if (value == down_) return;
  if (down_ && !allowAllUp_) return;
  down_ = value;
  state_ = value ? bsExclusive : bsUp;
  if (value) UpdateExclusive();
  Invalidate();
}

void TSpeedButton::UpdateExclusive() {
  if (groupIndex_ == 0 || !Parent()) return;
  for (Integer i = 0; i < Parent()->ControlCount(); ++i) {
    auto* other = dynamic_cast<TSpeedButton*>(Parent()->Controls(i));
    if (other && other != this && other->groupIndex_ == groupIndex_ && other->down_) {
      other->down_ = false;
      other->state_ = bsUp;
      other->Invalidate();
    }
  }
}

void TSpeedButton::MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  TGraphicControl::MouseDown(button, shift, x, y);
  if (button != mbLeft || !Enabled()) return;
  if (!down_) {
    state_ = bsDown;
    Invalidate();
  }
  dragging_ = true;
}

void TSpeedButton::MouseMove(TShiftState shift, Integer x, Integer y) {
  TGraphicControl::MouseMove(shift, x, y);
  if (!dragging_) return;
  TButtonState wanted = down_ ? bsExclusive : bsUp;
  if (ClientRect().Contains({x, y})) wanted = bsDown;
  if (wanted != state_) {
    state_ = wanted;
    Invalidate();
  }
}

void TSpeedButton::MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  TGraphicControl::MouseUp(button, shift, x, y);
  if (!dragging_ || button != mbLeft) return;
  dragging_ = false;
  const bool clicked = ClientRect().Contains({x, y});
  if (groupIndex_ == 0) {
    state_ = bsUp;
  } else if (clicked) {
    SetDown(!down_);
  } else {
    state_ = down_ ? bsExclusive : bsUp;
  }
  Invalidate();
  if (clicked) Click();
}

void TSpeedButton::Dispatch(TMessage& message) {
  switch (message.Msg) {
    case CM_MOUSEENTER:
      mouseInControl_ = true;
      if (flat_ && Enabled()) Invalidate();
      break;
    case CM_MOUSELEAVE:
      mouseInControl_ = false;
      if (flat_ && Enabled()) Invalidate();
      break;
    default: break;
  }
  TGraphicControl::Dispatch(message);
}

void TSpeedButton::Paint() {
  TCanvas& canvas = *Canvas();
  HDC dc = canvas.Handle();
  TRect client = ClientRect();
  const TButtonState state = Enabled() ? state_ : bsDisabled;
  const bool pressed = state == bsDown || state == bsExclusive;

  if (!transparent_ || !flat_) {
    canvas.Brush()->SetColor(Color());
    canvas.Brush()->SetStyle(bsSolid);
    canvas.FillRect(client);
  }
  RECT frame = ToRECT(client);
  if (!flat_) {
    ::DrawFrameControl(dc, &frame, DFC_BUTTON, DFCS_BUTTONPUSH | (pressed ? DFCS_PUSHED : 0u));
    client.Inflate(-2, -2);
  } else if (pressed || (mouseInControl_ && Enabled())) {
    ::DrawEdge(dc, &frame, pressed ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
    client.Inflate(-1, -1);
  }
  if (pressed) client.Offset(1, 1);

  canvas.SetFont(*Font());
  canvas.Brush()->SetStyle(bsClear);
  const AnsiString caption = Caption();
  const TSize glyphSize = glyph_->Empty() ? TSize{} : TSize{glyph_->Width() / numGlyphs_, glyph_->Height()};
  TSize textSize{};
  if (!caption.empty()) {
    TRect measured = Rect(0, 0, client.Width(), 0);
    canvas.DrawText(caption, measured, DT_CALCRECT | DT_SINGLELINE);
    textSize = {measured.Width(), measured.Height()};
  }
  const TButtonLayoutResult placed = CalcButtonLayout(client, glyphSize, textSize, layout_, margin_, spacing_);

  if (!glyph_->Empty()) {
    Integer index = state;
    if (index >= numGlyphs_) index = state == bsExclusive && numGlyphs_ > 2 ? 2 : 0;
    HDC source = glyph_->Canvas()->Handle();
    ::TransparentBlt(dc, placed.GlyphPos.X, placed.GlyphPos.Y, glyphSize.cx, glyphSize.cy, source, index * glyphSize.cx,
                     0, glyphSize.cx, glyphSize.cy, ColorToRGB(glyph_->TransparentColor()));
  }
  if (!caption.empty()) {
    TRect textRect = placed.TextBounds;
    const UINT flags = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    if (state == bsDisabled) {
      textRect.Offset(1, 1);
      canvas.Font()->SetColor(clBtnHighlight);
      canvas.DrawText(caption, textRect, flags);
      textRect.Offset(-1, -1);
      canvas.Font()->SetColor(clBtnShadow);
    }
    canvas.DrawText(caption, textRect, flags);
  }
}

}  // namespace tervane
