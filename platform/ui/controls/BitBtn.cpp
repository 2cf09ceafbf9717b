/*
 * Draws a push button with a glyph through the system's owner-draw mechanism, while clicks, keys
 * and the default state stay with TButton. CreateParams makes the window owner-drawn, CN_DRAWITEM
 * then leads to DrawItem, and changes of glyph, caption or default state invalidate the control so
 * that it is drawn again.
 */
#include "platform/ui/controls/BitBtn.h"

#include <algorithm>

namespace tervane {

namespace {

constexpr DWORD ButtonTypeMask = 0x0F;  // the BS_ kind bits of a button's style

}  // namespace

TBitBtn::TBitBtn(TComponent* owner)
    : TButton(owner),
      glyph_(TNotifyEvent(this, &TBitBtn::GlyphChanged)),
      canvas_(std::make_unique<TCanvas>()) {}

TBitBtn::~TBitBtn() = default;

void TBitBtn::GlyphChanged(TObject*) { Invalidate(); }

void TBitBtn::CreateParams(TCreateParams& params) {
  TButton::CreateParams(params);
  // The button kind is a number in the low bits, not a set of flags, so the kind chosen by TButton
  // is cleared before the new one is put in.
  params.Style = (params.Style & ~ButtonTypeMask) | BS_OWNERDRAW;
}

// TButton stores the active state before it calls this, so the repaint sees the new value through
// Active().
void TBitBtn::SetButtonStyle(bool) {
  // The system's default-button style would replace the owner-drawn kind: the look is drawn here.
  Invalidate();
}

void TBitBtn::Dispatch(TMessage& message) {
  switch (message.Msg) {
    case CN_DRAWITEM:
      DrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(message.LParam));
      // Tells the sender that the item was drawn; TButton does not see this message.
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
    // The frame takes one pixel on each side. A focused 75x25 button goes from (0,0,75,25) to
    // (1,1,74,24), its content to (3,3,72,22), and when pressed to (4,4,73,23).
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
  const TButtonLayoutResult placed = glyph_.Place(canvas, caption, content);
  // Disabled takes precedence over pressed.
  const TButtonState state = !enabled ? bsDisabled : pressed ? bsDown : bsUp;
  glyph_.Draw(dc, placed.GlyphPos, static_cast<Integer>(state));
  if (!caption.empty()) {
    TRect textRect = placed.TextBounds;
    constexpr UINT flags = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    if (!enabled) {
      // Disabled text looks engraved: a light copy one pixel right and down, then the dark text
      // over it at the original place. The order matters, as the later text covers the earlier.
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
