/*
 * Paints a caption and, with AutoSize, fits the label to it. DoDrawText serves both for measuring
 * and for painting, so the two share font, prefix and reading order. Setters that change the
 * text's extent go through AdjustBounds, which holds off during loading until Loaded runs it;
 * those that only move the text just repaint.
 */
#include "platform/ui/controls/Label.h"

#include "platform/ui/graphics/GdiHandles.h"

namespace tervane {

TCustomLabel::TCustomLabel(TComponent* owner) : TGraphicControl(owner) {
  SetControlStyle(ControlStyle() | TControlStyle(csOpaque));
  UpdateBoundsFields(0, 0, 65, 17);
  SetParentColor(true);
}

void TCustomLabel::SetAlignment(TAlignment alignment) {
  if (alignment == alignment_) return;
  alignment_ = alignment;
  Invalidate();
}

void TCustomLabel::SetAutoSize(bool value) {
  if (value == autoSize_) return;
  autoSize_ = value;
  // Turning AutoSize off keeps the present size, as AdjustBounds then returns at once.
  AdjustBounds();
}

void TCustomLabel::SetLayout(TTextLayout layout) {
  if (layout == layout_) return;
  layout_ = layout;
  Invalidate();
}

void TCustomLabel::SetTransparent(bool value) {
  if (value == transparent_) return;
  transparent_ = value;
  // Paint goes by csOpaque, so the style must follow the property.
  TControlStyle style = ControlStyle();
  if (value) {
    style.Exclude(csOpaque);
  } else {
    style.Include(csOpaque);
  }
  SetControlStyle(style);
  Invalidate();
}

void TCustomLabel::SetWordWrap(bool value) {
  if (value == wordWrap_) return;
  wordWrap_ = value;
  AdjustBounds();
  // Needed besides AdjustBounds, which does nothing when AutoSize is off although the text now
  // breaks differently.
  Invalidate();
}

void TCustomLabel::SetShowAccelChar(bool value) {
  if (value == showAccelChar_) return;
  showAccelChar_ = value;
  AdjustBounds();
  Invalidate();
}

void TCustomLabel::SetFocusControl(TWinControl* control) {
  if (control == focusControl_) return;
  focusControl_ = control;
  // Asks to be told when the control is freed, so that Notification can clear the pointer before
  // it dangles. Notices from a control set earlier do no harm, since they no longer match.
  if (control) control->FreeNotification(this);
}

void TCustomLabel::Notification(TComponent* component, TOperation operation) {
  TGraphicControl::Notification(component, operation);
  if (operation == opRemove && component == focusControl_) focusControl_ = nullptr;
}

AnsiString TCustomLabel::TextToDraw(UINT& flags) {
  AnsiString text = Caption();
  // An empty caption still measures one line high.
  if ((flags & DT_CALCRECT) && (text.empty() || (showAccelChar_ && text == "&"))) text += ' ';
  // With accelerators off, "R&D" shows as written; with them on, the "&" vanishes and the D is
  // underlined.
  if (!showAccelChar_) flags |= DT_NOPREFIX;
  if (UseRightToLeftReading()) flags |= DT_RTLREADING;
  return text;
}

void TCustomLabel::DoDrawText(TRect& rect, UINT flags) {
  const AnsiString text = TextToDraw(flags);
  TCanvas& canvas = *Canvas();
  canvas.SetFont(*Font());
  if (!Enabled()) {
    // Disabled text is drawn twice for an engraved look: a light copy one pixel down and right,
    // then the dark one over it. The offset must be undone before the second pass, and when
    // measuring too, so that the rectangle returns to its origin.
    rect.Offset(1, 1);
    canvas.Font()->SetColor(clBtnHighlight);
    canvas.DrawText(text, rect, flags);
    rect.Offset(-1, -1);
    canvas.Font()->SetColor(clBtnShadow);
  }
  canvas.DrawText(text, rect, flags);
}

void TCustomLabel::Paint() {
  TCanvas& canvas = *Canvas();
  TRect rect = ClientRect();
  // The style decides, not the property alone: a skin takes csOpaque off a label it recolours, so
  // that the label shows the skinned background under its text, and gives it back afterwards.
  if (ControlStyle().Contains(csOpaque)) {
    canvas.Brush()->SetColor(Color());
    canvas.Brush()->SetStyle(bsSolid);
    canvas.FillRect(rect);
  }
  // A clear brush keeps the text's background from covering what is behind it, including the light
  // copy of disabled text.
  canvas.Brush()->SetStyle(bsClear);
  // Indexed by TAlignment, so the entries must follow that enum's order.
  static constexpr UINT alignments[] = {DT_LEFT, DT_RIGHT, DT_CENTER};
  UINT flags = DT_EXPANDTABS | alignments[alignment_];
  if (wordWrap_) flags |= DT_WORDBREAK;
  // DT_VCENTER works for single lines only, so the text is measured on a copy and the top moved by
  // hand. In a label 40 high, text of 16 leaves 24: the top moves by 24 for tlBottom, by 12 for
  // centred.
  if (layout_ != tlTop) {
    TRect measured = rect;
    DoDrawText(measured, flags | DT_CALCRECT);
    const Integer offset = rect.Height() - measured.Height();
    rect.Top += layout_ == tlBottom ? offset : offset / 2;
  }
  DoDrawText(rect, flags);
}

void TCustomLabel::AdjustBounds() {
  if (!autoSize_ || ComponentState().Contains(csLoading)) return;
  // No caption yet (a status line filled in after loading): measured now, a word-wrapped label
  // would shrink to one blank's width and later wrap its caption after every word.
  if (Caption().empty()) return;
  // The present width is the wrapping width, so a wrapped label grows in height.
  TRect rect = ClientRect();
  {
    // Sizes may be needed outside painting, so the screen's DC is used. The block ends its use
    // before SetBounds runs.
    TScreenDC screen;
    TCanvasOnDC onScreen(*Canvas(), screen.Handle());
    DoDrawText(rect, DT_EXPANDTABS | DT_CALCRECT | (wordWrap_ ? DT_WORDBREAK : 0));
  }
  Integer left = Left();
  // Holds the right edge still: left 10 and width 65 with text 40 wide give left 35, and the edge
  // stays at 75.
  if (alignment_ == taRightJustify) left += Width() - rect.Right;
  SetBounds(left, Top(), rect.Right, rect.Bottom);
}

void TCustomLabel::Loaded() {
  TGraphicControl::Loaded();
  // Follows the base call because AdjustBounds refuses to work while csLoading is set.
  AdjustBounds();
}

void TCustomLabel::Dispatch(TMessage& message) {
  switch (message.Msg) {
    case CM_TEXTCHANGED:
    case CM_FONTCHANGED:
      AdjustBounds();
      Invalidate();
      return;
    default: TGraphicControl::Dispatch(message);
  }
}

}  // namespace tervane
