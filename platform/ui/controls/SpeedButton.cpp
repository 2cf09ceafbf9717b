/*
 * Implements a windowless button as a small state machine: the mouse methods and SetDown change
 * state_ and down_ and invalidate, and Paint draws from those fields. down_ is the lasting state
 * of a grouped button, while state_ is the look of the moment, which also follows a drag. Buttons
 * with the same non-zero group index under one parent exclude each other, and the pressed one
 * releases the rest directly.
 */
#include "platform/ui/controls/SpeedButton.h"

#include <algorithm>

namespace tervane {

TSpeedButton::TSpeedButton(TComponent* owner)
    : TGraphicControl(owner), glyph_(TNotifyEvent(this, &TSpeedButton::GlyphChanged)) {
  // csOpaque is left out to match transparent_, which starts true; SetTransparent keeps the two in
  // step from then on.
  SetControlStyle({csCaptureMouse, csDoubleClicks, csReplicatable});
  UpdateBoundsFields(0, 0, 23, 22);
  SetParentColor(true);
}

TSpeedButton::~TSpeedButton() = default;

void TSpeedButton::GlyphChanged(TObject*) { Invalidate(); }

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
  // Without a group a button cannot stay down, so the request becomes false.
  if (groupIndex_ == 0) value = false;
  if (value == down_) return;
  // Where all-up is not allowed, a button that is down can't be released here; only another button
  // of the group going down releases it, through UpdateExclusive.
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
      // The fields are written directly because SetDown would refuse to release a button whose
      // allowAllUp_ is false.
      other->down_ = false;
      other->state_ = bsUp;
      other->Invalidate();
    }
  }
}

void TSpeedButton::MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  TGraphicControl::MouseDown(button, shift, x, y);
  if (button != mbLeft || !Enabled()) return;
  // A button already down keeps its exclusive look on the press itself; the drag still starts, so
  // that MouseUp can toggle it.
  if (!down_) {
    state_ = bsDown;
    Invalidate();
  }
  dragging_ = true;
}

void TSpeedButton::MouseMove(TShiftState shift, Integer x, Integer y) {
  TGraphicControl::MouseMove(shift, x, y);
  if (!dragging_) return;
  // Outside the button the look falls back to the resting state, which shows that letting go there
  // will not click.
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
  // An ungrouped button always comes back up. A grouped one toggles when released inside and
  // returns to its resting look when released outside.
  if (groupIndex_ == 0) {
    state_ = bsUp;
  } else if (clicked) {
    SetDown(!down_);
  } else {
    state_ = down_ ? bsExclusive : bsUp;
  }
  Invalidate();
  // Click comes last, so its handler already sees the new down_ and state_.
  if (clicked) Click();
}

void TSpeedButton::Dispatch(TMessage& message) {
  switch (message.Msg) {
    case CM_MOUSEENTER:
      mouseInControl_ = true;
      // Only a flat button draws differently under the mouse, and a disabled one shows no hover
      // edge, so other cases need no repaint.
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

  // The background is left unpainted only when the button is both flat and transparent.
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
  // The area is shifted before the glyph and caption are placed, so both move together with the
  // press.
  if (pressed) client.Offset(1, 1);

  canvas.SetFont(*Font());
  canvas.Brush()->SetStyle(bsClear);
  const AnsiString caption = Caption();
  const TButtonLayoutResult placed = glyph_.Place(canvas, caption, client);
  // An exclusive button without its own image shows the down one, if there is one.
  Integer index = state;
  // The enum's values double as image numbers. With two images, bsDown (2) falls back to image 0,
  // while bsDisabled (1) has its own.
  if (index >= glyph_.NumGlyphs()) index = state == bsExclusive && glyph_.NumGlyphs() > 2 ? 2 : 0;
  glyph_.Draw(dc, placed.GlyphPos, index);
  if (!caption.empty()) {
    TRect textRect = placed.TextBounds;
    const UINT flags = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    if (state == bsDisabled) {
      // Disabled text is drawn twice: a highlight copy one pixel down and right, then the
      // shadow-coloured text over it, which gives an engraved look.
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
