#include "platform/ui/controls/BitBtn.h"

#include <algorithm>

namespace tervane {

namespace {

constexpr DWORD ButtonTypeMask = 0x0F;  // the BS_ kind bits of a button's style

}  // namespace

TBitBtn::TBitBtn(TComponent* owner)
    : TButton(owner), glyph_(std::make_unique<TBitmap>()), canvas_(std::make_unique<TCanvas>()) {
  glyph_->OnChange = TNotifyEvent(this, &TBitBtn::GlyphChanged);
}

TBitBtn::~TBitBtn() = default;

void TBitBtn::GlyphChanged(TObject*) {
  // A glyph loaded with its images side by side tells its count by its shape.
  if (glyph_->Height() > 0 && glyph_->Width() % glyph_->Height() == 0) {
    const Integer count = glyph_->Width() / glyph_->Height();
    if (count >= 1 && count <= 4) numGlyphs_ = count;
  }
  Invalidate();
}

void TBitBtn::SetNumGlyphs(Integer count) {
  count = std::clamp(count, 1, 4);
  if (count == numGlyphs_) return;
  numGlyphs_ = count;
  Invalidate();
}

void TBitBtn::SetLayout(TButtonLayout layout) {
  if (layout == layout_) return;
  layout_ = layout;
  Invalidate();
}

void TBitBtn::SetMargin(Integer margin) {
  if (margin == margin_ || margin < -1) return;
  margin_ = margin;
  Invalidate();
}

void TBitBtn::SetSpacing(Integer spacing) {
  if (spacing == spacing_) return;
  spacing_ = spacing;
  Invalidate();
}

void TBitBtn::CreateParams(TCreateParams& params) {
  TButton::CreateParams(params);
  params.Style = (params.Style & ~ButtonTypeMask) | BS_OWNERDRAW;
}

void TBitBtn::SetButtonStyle(bool) {
  // The system's default-button style would replace the owner-drawn kind: the look is drawn here.
  Invalidate();
}

void TBitBtn::Dispatch(TMessage& message) {
  switch (message.Msg) {
    case CN_DRAWITEM:
      DrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(message.LParam));
      message.Result = 1;
      return;
    case WM_LBUTTONDBLCLK:
      // The system reports a double click on a drawn button as BN_DOUBLECLICKED: a second press
      // is a second click here, as on a plain button.
      message.Msg = WM_LBUTTONDOWN;
      break;
    case CM_TEXTCHANGED: Invalidate(); break;
    default: break;
  }
  TButton::Dispatch(message);
}

void TBitBtn::DrawItem(const DRAWITEMSTRUCT& item) {
  TCanvas& canvas = *canvas_;
  TCanvasOnDC onDc(canvas, item.hDC);
  HDC dc = item.hDC;
  const bool pressed = (item.itemState & ODS_SELECTED) != 0;
  const bool focused = (item.itemState & ODS_FOCUS) != 0;
  const bool enabled = Enabled() && !(item.itemState & ODS_DISABLED);
  TRect rect = FromRECT(item.rcItem);

  if (Active() || focused) {
    RECT outer = ToRECT(rect);
    ::FrameRect(dc, &outer, ::GetSysColorBrush(COLOR_WINDOWFRAME));
    rect.Inflate(-1, -1);
  }
  RECT face = ToRECT(rect);
  ::DrawFrameControl(dc, &face, DFC_BUTTON, DFCS_BUTTONPUSH | (pressed ? DFCS_PUSHED : 0u));
  TRect content = rect;
  content.Inflate(-2, -2);
  if (pressed) content.Offset(1, 1);

  canvas.SetFont(*Font());
  canvas.Brush()->SetStyle(bsClear);
  const AnsiString caption = Caption();
  const TSize glyphSize = glyph_->Empty() ? TSize{} : TSize{glyph_->Width() / numGlyphs_, glyph_->Height()};
  TSize textSize{};
  if (!caption.empty()) {
    TRect measured = Rect(0, 0, content.Width(), 0);
    canvas.DrawText(caption, measured, DT_CALCRECT | DT_SINGLELINE);
    textSize = {measured.Width(), measured.Height()};
  }
  const TButtonLayoutResult placed = CalcButtonLayout(content, glyphSize, textSize, layout_, margin_, spacing_);

  if (!glyph_->Empty()) {
    const TButtonState state = !enabled ? bsDisabled : pressed ? bsDown : bsUp;
    const Integer index = static_cast<Integer>(state) < numGlyphs_ ? static_cast<Integer>(state) : 0;
    ::TransparentBlt(dc, placed.GlyphPos.X, placed.GlyphPos.Y, glyphSize.cx, glyphSize.cy,
                     glyph_->Canvas()->Handle(), index * glyphSize.cx, 0, glyphSize.cx, glyphSize.cy,
                     ColorToRGB(glyph_->TransparentColor()));
  }
  if (!caption.empty()) {
    TRect textRect = placed.TextBounds;
    constexpr UINT flags = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    if (!enabled) {
      textRect.Offset(1, 1);
      canvas.Font()->SetColor(clBtnHighlight);
      canvas.DrawText(caption, textRect, flags);
      textRect.Offset(-1, -1);
      canvas.Font()->SetColor(clBtnShadow);
    }
    canvas.DrawText(caption, textRect, flags);
  }
  if (focused) {
    RECT focus = ToRECT(rect);
    ::InflateRect(&focus, -3, -3);
    ::DrawFocusRect(dc, &focus);
  }
}

}  // namespace tervane
