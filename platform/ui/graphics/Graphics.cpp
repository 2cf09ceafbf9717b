/*
 * Draws on a GDI device context with a font, pen and brush whose GDI handles are made only when
 * first asked for. A change to one of the three is reported to the canvas, which puts a stock
 * object in its place in the DC and clears that object's bit in state_. The drawing methods go
 * through RequireState, which obtains the DC if there is none and selects again just what the call
 * needs. An old handle is deleted only after the canvas has let go of it, and that order must be
 * kept.
 */
#include "platform/ui/graphics/Graphics.h"

#include <cstring>
#include <utility>

#include "platform/ui/graphics/Bitmaps.h"
#include "platform/ui/graphics/GdiHandles.h"

namespace tervane {

Integer ScreenPixelsPerInch() {
  // Read once, on the first call, and kept for the life of the program; 96 is used when the device
  // reports no positive value.
  static const Integer pixelsPerInch = [] {
    TScreenDC screen;
    const Integer value = ::GetDeviceCaps(screen.Handle(), LOGPIXELSY);
    return value > 0 ? value : 96;
  }();
  return pixelsPerInch;
}

// TGraphicsObject

TGraphicsObject::~TGraphicsObject() {
  // Stock objects, such as the null pen, come with owned_ false and must not be deleted here.
  if (handle_ && owned_) ::DeleteObject(handle_);
}

HGDIOBJ TGraphicsObject::GetHandle() {
  if (!handle_) {
    bool owned = true;
    // If CreateHandle raises, handle_ is still null, so the next call tries again.
    handle_ = CreateHandle(owned);
    owned_ = owned;
  }
  return handle_;
}

// The new handle is in place before OnChange runs, and the old one is deleted after it, since a
// listening canvas may still have the old object selected. Passing the current handle again
// reports a change without deleting anything.
void TGraphicsObject::ReplaceHandle(HGDIOBJ handle, bool owned) {
  HGDIOBJ old = std::exchange(handle_, handle);
  const bool oldOwned = std::exchange(owned_, owned);
  if (OnChange) OnChange(this);
  if (old && oldOwned && old != handle) ::DeleteObject(old);
}

// TFont

TFont::TFont() : pixelsPerInch_(ScreenPixelsPerInch()) {}

void TFont::SetName(const AnsiString& name) {
  if (name.empty() || name == name_) return;
  name_ = name;
  Changed();
}

void TFont::SetHeight(Integer height) {
  if (height == height_) return;
  height_ = height;
  Changed();
}

// A negative height means character height in pixels. At 96 pixels per inch, SetSize(10) stores
// -13 (13.33 rounded), and Size() turns -13 into 9.75, which rounds back to 10.
Integer TFont::Size() const { return -::MulDiv(height_, 72, pixelsPerInch_); }

void TFont::SetSize(Integer points) { SetHeight(-::MulDiv(points, pixelsPerInch_, 72)); }

void TFont::SetStyle(TFontStyles style) {
  if (style == style_) return;
  style_ = style;
  Changed();
}

// The report makes the canvas clear FontValid, and RequireState then sets the new text colour
// along with the font.
void TFont::SetColor(TColor color) {
  if (color == color_) return;
  color_ = color;
  // The colour is not part of the GDI font: keep the handle, but tell the owner.
  ReplaceHandle(HandleAllocated() ? GetHandle() : nullptr, true);
}

void TFont::SetCharset(TFontCharset charset) {
  if (charset == charset_) return;
  charset_ = charset;
  Changed();
}

void TFont::SetPitch(TFontPitch pitch) {
  if (pitch == pitch_) return;
  pitch_ = pitch;
  Changed();
}

void TFont::ReadLogFont(const LOGFONTA& logFont) {
  // The length is bounded because a face name may fill the whole field without a terminator.
  name_ = AnsiString(logFont.lfFaceName, strnlen(logFont.lfFaceName, LF_FACESIZE));
  height_ = logFont.lfHeight;
  style_ = {};
  // Weight is reduced to two levels: 700 and above is bold, while a semi-bold 600 reads as normal
  // and is made again as FW_NORMAL. The colour stays as it was, as a LOGFONT has none.
  if (logFont.lfWeight >= FW_BOLD) style_.Include(fsBold);
  if (logFont.lfItalic) style_.Include(fsItalic);
  if (logFont.lfUnderline) style_.Include(fsUnderline);
  if (logFont.lfStrikeOut) style_.Include(fsStrikeOut);
  charset_ = logFont.lfCharSet;
  // The mask drops the font family, which sits in the high four bits.
  switch (logFont.lfPitchAndFamily & 0x0F) {
    case VARIABLE_PITCH: pitch_ = fpVariable; break;
    case FIXED_PITCH: pitch_ = fpFixed; break;
    default: pitch_ = fpDefault; break;
  }
}

// Takes ownership of the font. The attributes are read from it first so that they describe the
// handle; with null they stay as they are, and the next GetHandle builds a font from them.
void TFont::SetHandle(HFONT font) {
  LOGFONTA logFont{};
  if (font && ::GetObjectA(font, sizeof logFont, &logFont) != 0) ReadLogFont(logFont);
  ReplaceHandle(font, true);
}

void TFont::SetLogFont(const LOGFONTA& logFont) {
  ReadLogFont(logFont);
  Changed();
}

HGDIOBJ TFont::CreateHandle(bool& owned) const {
  LOGFONTA logFont{};
  logFont.lfHeight = height_;
  logFont.lfWeight = style_.Contains(fsBold) ? FW_BOLD : FW_NORMAL;
  logFont.lfItalic = style_.Contains(fsItalic);
  logFont.lfUnderline = style_.Contains(fsUnderline);
  logFont.lfStrikeOut = style_.Contains(fsStrikeOut);
  logFont.lfCharSet = charset_;
  logFont.lfOutPrecision = OUT_DEFAULT_PRECIS;
  logFont.lfClipPrecision = CLIP_DEFAULT_PRECIS;
  logFont.lfQuality = DEFAULT_QUALITY;
  logFont.lfPitchAndFamily = pitch_ == fpFixed ? FIXED_PITCH : pitch_ == fpVariable ? VARIABLE_PITCH : DEFAULT_PITCH;
  // At most 31 characters are copied, so the last byte, zeroed above, always ends the name.
  std::strncpy(logFont.lfFaceName, name_.c_str(), LF_FACESIZE - 1);
  owned = true;
  HFONT font = ::CreateFontIndirectA(&logFont);
  if (!font) throw EOutOfResources("Cannot create a font");
  return font;
}

// Heights are compared in pixels; pixelsPerInch_ is neither compared here nor copied by Assign.
bool TFont::SameAs(const TFont& other) const {
  return name_ == other.name_ && height_ == other.height_ && style_ == other.style_ && color_ == other.color_ &&
         charset_ == other.charset_ && pitch_ == other.pitch_;
}

void TFont::Assign(const TPersistent* source) {
  if (auto* font = dynamic_cast<const TFont*>(source)) {
    if (font == this) return;
    // An equal font keeps its handle and reports no change, which spares a canvas from selecting
    // it again.
    if (SameAs(*font)) return;
    name_ = font->name_;
    height_ = font->height_;
    style_ = font->style_;
    color_ = font->color_;
    charset_ = font->charset_;
    pitch_ = font->pitch_;
    Changed();
    return;
  }
  TGraphicsObject::Assign(source);
}

// TPen

void TPen::SetColor(TColor color) {
  if (color == color_) return;
  color_ = color;
  Changed();
}

void TPen::SetWidth(Integer width) {
  // Negative widths are ignored; 0 is accepted, and GDI then draws one pixel wide whatever the
  // mapping.
  if (width == width_ || width < 0) return;
  width_ = width;
  Changed();
}

void TPen::SetStyle(TPenStyle style) {
  if (style == style_) return;
  style_ = style;
  Changed();
}

HGDIOBJ TPen::CreateHandle(bool& owned) const {
  if (style_ == psClear) {
    owned = false;
    return ::GetStockObject(NULL_PEN);
  }
  // Indexed by style_, so the order must follow TPenStyle. GDI draws the dashed and dotted styles
  // as solid when the pen is wider than 1.
  static constexpr int styles[] = {PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT, PS_NULL, PS_INSIDEFRAME};
  owned = true;
  HPEN pen = ::CreatePen(styles[style_], width_, ColorToRGB(color_));
  if (!pen) throw EOutOfResources("Cannot create a pen");
  return pen;
}

void TPen::Assign(const TPersistent* source) {
  if (auto* pen = dynamic_cast<const TPen*>(source)) {
    color_ = pen->color_;
    width_ = pen->width_;
    style_ = pen->style_;
    Changed();
    return;
  }
  TGraphicsObject::Assign(source);
}

// TBrush

void TBrush::SetColor(TColor color) {
  if (color == color_) return;
  color_ = color;
  // A new colour makes a clear brush solid. Setting the colour it already has returns above and
  // leaves it clear.
  if (style_ == bsClear) style_ = bsSolid;
  Changed();
}

void TBrush::SetStyle(TBrushStyle style) {
  if (style == style_) return;
  style_ = style;
  Changed();
}

HGDIOBJ TBrush::CreateHandle(bool& owned) const {
  if (style_ == bsClear) {
    owned = false;
    return ::GetStockObject(NULL_BRUSH);
  }
  owned = true;
  HBRUSH brush;
  if (style_ == bsSolid) {
    brush = ::CreateSolidBrush(ColorToRGB(color_));
  } else {
    // Indexed by style_; the two leading zeros only fill the places of the solid and clear styles,
    // which are handled before.
    static constexpr int hatches[] = {0,        0,           HS_HORIZONTAL, HS_VERTICAL, HS_FDIAGONAL, HS_BDIAGONAL,
                                      HS_CROSS, HS_DIAGCROSS};
    brush = ::CreateHatchBrush(hatches[style_], ColorToRGB(color_));
  }
  if (!brush) throw EOutOfResources("Cannot create a brush");
  return brush;
}

void TBrush::Assign(const TPersistent* source) {
  if (auto* brush = dynamic_cast<const TBrush*>(source)) {
    color_ = brush->color_;
    style_ = brush->style_;
    Changed();
    return;
  }
  TGraphicsObject::Assign(source);
}

// TCanvas

TCanvas::TCanvas() {
  font_.OnChange = TNotifyEvent(this, &TCanvas::FontChanged);
  pen_.OnChange = TNotifyEvent(this, &TCanvas::PenChanged);
  brush_.OnChange = TNotifyEvent(this, &TCanvas::BrushChanged);
}

// This body runs before the font, pen and brush members are destroyed, so their handles are out of
// the DC by the time they are deleted. The DC itself is not released here.
TCanvas::~TCanvas() { DeselectHandles(); }

HDC TCanvas::Handle() {
  // CreateHandle is the chance to supply a DC on demand; a canvas still without one raises.
  if (!handle_) CreateHandle();
  if (!handle_) throw EInvalidGraphicOperation("Canvas does not allow drawing");
  return handle_;
}

void TCanvas::SetHandle(HDC dc) {
  if (dc == handle_) return;
  // The state bits describe the old DC, so its objects are put out before the switch. The new DC
  // starts with none of them selected, and each is selected on first use.
  DeselectHandles();
  handle_ = dc;
  state_ = dc ? static_cast<unsigned>(HandleValid) : 0u;
}

void TCanvas::DeselectHandles() {
  if (handle_ && (state_ & (FontValid | PenValid | BrushValid))) {
    // Stock objects take the places because they need no deleting; what the DC held before the
    // canvas used it is not put back.
    if (state_ & FontValid) ::SelectObject(handle_, ::GetStockObject(SYSTEM_FONT));
    if (state_ & PenValid) ::SelectObject(handle_, ::GetStockObject(BLACK_PEN));
    if (state_ & BrushValid) ::SelectObject(handle_, ::GetStockObject(HOLLOW_BRUSH));
  }
  state_ &= ~static_cast<unsigned>(FontValid | PenValid | BrushValid);
}

// Selects only what is both asked for and not yet valid. For example, FillRect asks for the brush
// alone: after a pen change it selects nothing new, and after a brush change it selects just the
// brush.
void TCanvas::RequireState(unsigned state) {
  if (!handle_) {
    Handle();
    state_ |= HandleValid;
  }
  if ((state & FontValid) && !(state_ & FontValid)) {
    ::SelectObject(handle_, font_.Handle());
    ::SetTextColor(handle_, ColorToRGB(font_.Color()));
    // Set last, so that if making the font raises, the bit stays clear and the next call tries
    // again.
    state_ |= FontValid;
  }
  if ((state & PenValid) && !(state_ & PenValid)) {
    ::SelectObject(handle_, pen_.Handle());
    state_ |= PenValid;
  }
  // The background colour and mode follow the brush: text and the gaps of dashed lines are backed
  // by its colour only when it is solid.
  if ((state & BrushValid) && !(state_ & BrushValid)) {
    ::SelectObject(handle_, brush_.Handle());
    ::SetBkColor(handle_, ColorToRGB(brush_.Color()));
    ::SetBkMode(handle_, brush_.Style() == bsSolid ? OPAQUE : TRANSPARENT);
    state_ |= BrushValid;
  }
}

// The three listeners only let go of the object; selecting waits for the next RequireState, so
// several changes in a row cost one selection.
void TCanvas::FontChanged(TObject*) {
  if (handle_ && (state_ & FontValid)) ::SelectObject(handle_, ::GetStockObject(SYSTEM_FONT));
  state_ &= ~static_cast<unsigned>(FontValid);
}

void TCanvas::PenChanged(TObject*) {
  if (handle_ && (state_ & PenValid)) ::SelectObject(handle_, ::GetStockObject(BLACK_PEN));
  state_ &= ~static_cast<unsigned>(PenValid);
}

void TCanvas::BrushChanged(TObject*) {
  if (handle_ && (state_ & BrushValid)) ::SelectObject(handle_, ::GetStockObject(HOLLOW_BRUSH));
  state_ &= ~static_cast<unsigned>(BrushValid);
}

// The count is changed only while the lock is held. The drawing methods do not lock by themselves,
// so callers sharing a canvas between threads put Lock and Unlock around their calls.
void TCanvas::Lock() {
  lock_.Enter();
  ++lockCount_;
}

void TCanvas::Unlock() {
  --lockCount_;
  lock_.Leave();
}

bool TCanvas::TryLock() {
  if (!lock_.TryEnter()) return false;
  ++lockCount_;
  return true;
}

void TCanvas::Changing() {
  if (OnChanging) OnChanging(this);
}

void TCanvas::Changed() {
  if (OnChange) OnChange(this);
}

// Measuring changes no picture, so neither event fires; the size stays 0 by 0 if GDI fails.
TSize TCanvas::TextExtent(const AnsiString& text) {
  RequireState(HandleValid | FontValid);
  SIZE size{};
  ::GetTextExtentPoint32A(handle_, text.data(), static_cast<int>(text.size()), &size);
  return {size.cx, size.cy};
}

void TCanvas::TextOut(Integer x, Integer y, const AnsiString& text) {
  Changing();
  RequireState(HandleValid | FontValid | BrushValid);
  ::ExtTextOutA(handle_, x, y, 0, nullptr, text.data(), static_cast<UINT>(text.size()), nullptr);
  // The pen position moves to the end of the text: 40 pixels of text drawn at x = 10 leave it at
  // 50, with y unchanged.
  penPos_ = {x + TextWidth(text), y};
  Changed();
}

void TCanvas::TextRect(const TRect& rect, Integer x, Integer y, const AnsiString& text) {
  Changing();
  RequireState(HandleValid | FontValid | BrushValid);
  RECT r = ToRECT(rect);
  UINT options = ETO_CLIPPED;
  // Unless the brush is clear, the whole rectangle is first filled with the background colour that
  // RequireState took from the brush.
  if (brush_.Style() != bsClear) options |= ETO_OPAQUE;
  ::ExtTextOutA(handle_, x, y, options, &r, text.data(), static_cast<UINT>(text.size()), nullptr);
  Changed();
}

Integer TCanvas::DrawText(const AnsiString& text, TRect& rect, UINT flags) {
  Changing();
  RequireState(HandleValid | FontValid | BrushValid);
  RECT r = ToRECT(rect);
  const int height = ::DrawTextA(handle_, text.data(), static_cast<int>(text.size()), &r, flags);
  // DrawTextA may alter the rectangle: with DT_CALCRECT it draws nothing and returns the size the
  // text needs.
  rect = FromRECT(r);
  Changed();
  return height;
}

void TCanvas::FillRect(const TRect& rect) {
  Changing();
  RequireState(HandleValid | BrushValid);
  RECT r = ToRECT(rect);
  ::FillRect(handle_, &r, brush_.Handle());
  Changed();
}

// The border is drawn with the brush, not the pen, and is one unit wide.
void TCanvas::FrameRect(const TRect& rect) {
  Changing();
  RequireState(HandleValid | BrushValid);
  RECT r = ToRECT(rect);
  ::FrameRect(handle_, &r, brush_.Handle());
  Changed();
}

void TCanvas::Rectangle(Integer left, Integer top, Integer right, Integer bottom) {
  Changing();
  RequireState(HandleValid | PenValid | BrushValid);
  ::Rectangle(handle_, left, top, right, bottom);
  Changed();
}

// GDI draws this by XOR, so a second call with the same rectangle removes it.
void TCanvas::DrawFocusRect(const TRect& rect) {
  Changing();
  RequireState(HandleValid | BrushValid);
  RECT r = ToRECT(rect);
  ::DrawFocusRect(handle_, &r);
  Changed();
}

void TCanvas::MoveTo(Integer x, Integer y) {
  RequireState(HandleValid);
  ::MoveToEx(handle_, x, y, nullptr);
  penPos_ = {x, y};
}

void TCanvas::LineTo(Integer x, Integer y) {
  Changing();
  // The brush is needed too, as its colour and style decide how the gaps of a dashed pen look.
  RequireState(HandleValid | PenValid | BrushValid);
  ::LineTo(handle_, x, y);
  penPos_ = {x, y};
  Changed();
}

TColor TCanvas::Pixel(Integer x, Integer y) {
  RequireState(HandleValid);
  // A point outside the clipping region gives CLR_INVALID, passed on as a colour.
  return static_cast<TColor>(::GetPixel(handle_, x, y));
}

void TCanvas::SetPixel(Integer x, Integer y, TColor color) {
  Changing();
  RequireState(HandleValid);
  ::SetPixel(handle_, x, y, ColorToRGB(color));
  Changed();
}

TRect TCanvas::ClipRect() {
  RequireState(HandleValid);
  RECT r{};
  ::GetClipBox(handle_, &r);
  return FromRECT(r);
}

void TCanvas::Draw(Integer x, Integer y, TGraphic& graphic) {
  // An empty graphic returns before Changing, so no event fires for it.
  if (graphic.Empty()) return;
  Changing();
  RequireState(HandleValid);
  graphic.Draw(*this, Bounds(x, y, graphic.Width(), graphic.Height()));
  Changed();
}

void TCanvas::StretchDraw(const TRect& rect, TGraphic& graphic) {
  if (graphic.Empty()) return;
  Changing();
  RequireState(HandleValid);
  graphic.Draw(*this, rect);
  Changed();
}

void TCanvas::CopyRect(const TRect& dest, TCanvas& source, const TRect& sourceRect) {
  Changing();
  // The brush must be current because some raster operations in copyMode_ combine it with the
  // pixels.
  RequireState(HandleValid | BrushValid);
  HDC sourceDc = source.Handle();
  ::StretchBlt(handle_, dest.Left, dest.Top, dest.Width(), dest.Height(), sourceDc, sourceRect.Left, sourceRect.Top,
               sourceRect.Width(), sourceRect.Height(), copyMode_);
  Changed();
}

// Draws `width` nested one-pixel frames and leaves in `rect` the area inside them: (0, 0, 10, 10)
// with width 1 comes back as (1, 1, 9, 9). The pen keeps width 1 and the last colour set.
void Frame3D(TCanvas& canvas, TRect& rect, TColor topColor, TColor bottomColor, Integer width) {
  TPen& pen = *canvas.Pen();
  pen.SetWidth(1);
  // The right and bottom edges lie outside a rectangle, so they are drawn in by one: 10 becomes 9,
  // the last pixel covered. The increments at the end undo this.
  --rect.Bottom;
  --rect.Right;
  for (Integer i = 0; i < width; ++i) {
    pen.SetColor(topColor);
    canvas.MoveTo(rect.Left, rect.Bottom);
    canvas.LineTo(rect.Left, rect.Top);
    canvas.LineTo(rect.Right, rect.Top);
    pen.SetColor(bottomColor);
    canvas.LineTo(rect.Right, rect.Bottom);
    // LineTo leaves out its end point, so going one past the left edge paints the bottom-left
    // corner, in the bottom colour.
    canvas.LineTo(rect.Left - 1, rect.Bottom);
    rect.Inflate(-1, -1);
  }
  ++rect.Bottom;
  ++rect.Right;
}

}  // namespace tervane
