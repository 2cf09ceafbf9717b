#pragma once
// GDI drawing for the controls and the painters: colours, fonts, pens, brushes and the canvas.
//
// TFont, TPen and TBrush describe a GDI object and create it on first use of Handle(); a change
// of any property frees the handle (after telling OnChange, so a canvas can put it out of its DC
// first). TCanvas draws on a device context that it gets from CreateHandle (a control's or a
// bitmap's) or that is set from outside with SetHandle (a paint message's DC, a skinner's cache);
// the current font, pen and brush are selected into it when a drawing call needs them.

#include <atomic>
#include <memory>

#include "platform/graphics/Colors.h"
#include "platform/core/Delegate.h"
#include "platform/graphics/Dib.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Flags.h"
#include "platform/core/Geometry.h"
#include "platform/classes/Persistent.h"
#include "platform/system/Threads.h"
#include "platform/core/Win32.h"

namespace tervane {

inline RECT ToRECT(const TRect& rect) { return {rect.Left, rect.Top, rect.Right, rect.Bottom}; }
inline TRect FromRECT(const RECT& rect) { return {rect.left, rect.top, rect.right, rect.bottom}; }

// The logical pixels per inch of the screen.
Integer ScreenPixelsPerInch();

class TGraphicsObject : public TPersistent {
  TERVANE_CLASS(TGraphicsObject, TPersistent)

 public:
  TGraphicsObject() = default;
  TGraphicsObject(const TGraphicsObject&) = delete;
  TGraphicsObject& operator=(const TGraphicsObject&) = delete;
  ~TGraphicsObject() override;

  bool HandleAllocated() const { return handle_ != nullptr; }

  // Told after a property changed; the old handle is still valid during the call.
  TNotifyEvent OnChange;

 protected:
  HGDIOBJ GetHandle();
  // Replaces the handle; an owned one is freed after OnChange.
  void ReplaceHandle(HGDIOBJ handle, bool owned);
  void Changed() { ReplaceHandle(nullptr, false); }
  virtual HGDIOBJ CreateHandle(bool& owned) const = 0;

 private:
  HGDIOBJ handle_ = nullptr;
  bool owned_ = false;
};

enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = TFlags<TFontStyle>;
enum TFontPitch { fpDefault, fpVariable, fpFixed };
using TFontCharset = Byte;

class TFont : public TGraphicsObject {
  TERVANE_CLASS(TFont, TGraphicsObject)

 public:
  TFont();

  const AnsiString& Name() const { return name_; }
  void SetName(const AnsiString& name);
  // Negative: the character height in pixels; positive: the cell height.
  Integer Height() const { return height_; }
  void SetHeight(Integer height);
  // Points, from and to Height at PixelsPerInch.
  Integer Size() const;
  void SetSize(Integer points);
  TFontStyles Style() const { return style_; }
  void SetStyle(TFontStyles style);
  TColor Color() const { return color_; }
  void SetColor(TColor color);
  TFontCharset Charset() const { return charset_; }
  void SetCharset(TFontCharset charset);
  TFontPitch Pitch() const { return pitch_; }
  void SetPitch(TFontPitch pitch);
  Integer PixelsPerInch() const { return pixelsPerInch_; }

  HFONT Handle() { return static_cast<HFONT>(GetHandle()); }
  // Takes ownership of `font` and reads its properties from it.
  void SetHandle(HFONT font);
  // The properties of a LOGFONT (the colour is kept).
  void SetLogFont(const LOGFONTA& logFont);

  void Assign(const TPersistent* source) override;
  bool SameAs(const TFont& other) const;

 protected:
  HGDIOBJ CreateHandle(bool& owned) const override;

 private:
  void ReadLogFont(const LOGFONTA& logFont);

  AnsiString name_ = "MS Sans Serif";
  Integer height_ = -11;
  TFontStyles style_;
  TColor color_ = clWindowText;
  TFontCharset charset_ = DEFAULT_CHARSET;
  TFontPitch pitch_ = fpDefault;
  Integer pixelsPerInch_;
};

enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };

class TPen : public TGraphicsObject {
  TERVANE_CLASS(TPen, TGraphicsObject)

 public:
  TColor Color() const { return color_; }
  void SetColor(TColor color);
  Integer Width() const { return width_; }
  void SetWidth(Integer width);
  TPenStyle Style() const { return style_; }
  void SetStyle(TPenStyle style);

  HPEN Handle() { return static_cast<HPEN>(GetHandle()); }
  void Assign(const TPersistent* source) override;

 protected:
  HGDIOBJ CreateHandle(bool& owned) const override;

 private:
  TColor color_ = clBlack;
  Integer width_ = 1;
  TPenStyle style_ = psSolid;
};

enum TBrushStyle { bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross };

class TBrush : public TGraphicsObject {
  TERVANE_CLASS(TBrush, TGraphicsObject)

 public:
  TColor Color() const { return color_; }
  void SetColor(TColor color);
  TBrushStyle Style() const { return style_; }
  void SetStyle(TBrushStyle style);

  HBRUSH Handle() { return static_cast<HBRUSH>(GetHandle()); }
  void Assign(const TPersistent* source) override;

 protected:
  HGDIOBJ CreateHandle(bool& owned) const override;

 private:
  TColor color_ = clWhite;
  TBrushStyle style_ = bsSolid;
};

class TGraphic;

class TCanvas : public TPersistent {
  TERVANE_CLASS(TCanvas, TPersistent)

 public:
  TCanvas();
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;
  ~TCanvas() override;

  // The device context, made by CreateHandle when none is set. Raises EInvalidGraphicOperation
  // when the canvas has none to draw on.
  HDC Handle();
  // Draws on `dc` from now on (null: none). The DC stays the caller's: the canvas puts its own
  // objects out of it when it is replaced.
  void SetHandle(HDC dc);
  bool HandleAllocated() const { return handle_ != nullptr; }

  TFont* Font() { return &font_; }
  void SetFont(const TFont& font) { font_.Assign(&font); }
  TPen* Pen() { return &pen_; }
  TBrush* Brush() { return &brush_; }
  // A raster operation for CopyRect and Draw (SRCCOPY by default).
  DWORD CopyMode() const { return copyMode_; }
  void SetCopyMode(DWORD mode) { copyMode_ = mode; }

  // Serialises drawing between threads (recursive); LockCount is this thread's and others' total.
  void Lock();
  void Unlock();
  bool TryLock();
  Integer LockCount() const { return lockCount_.load(); }

  TSize TextExtent(const AnsiString& text);
  Integer TextWidth(const AnsiString& text) { return TextExtent(text).cx; }
  Integer TextHeight(const AnsiString& text) { return TextExtent(text).cy; }
  void TextOut(Integer x, Integer y, const AnsiString& text);
  // Text at (x, y) clipped to `rect`; the brush fills the rectangle unless its style is bsClear.
  void TextRect(const TRect& rect, Integer x, Integer y, const AnsiString& text);
  // DrawTextA with DT_* flags; answers the height of the text.
  Integer DrawText(const AnsiString& text, TRect& rect, UINT flags);

  void FillRect(const TRect& rect);
  void FrameRect(const TRect& rect);
  void Rectangle(Integer left, Integer top, Integer right, Integer bottom);
  void Rectangle(const TRect& rect) { Rectangle(rect.Left, rect.Top, rect.Right, rect.Bottom); }
  void DrawFocusRect(const TRect& rect);
  void MoveTo(Integer x, Integer y);
  void LineTo(Integer x, Integer y);
  TPoint PenPos() const { return penPos_; }

  TColor Pixel(Integer x, Integer y);
  void SetPixel(Integer x, Integer y, TColor color);
  TRect ClipRect();

  void Draw(Integer x, Integer y, TGraphic& graphic);
  void StretchDraw(const TRect& rect, TGraphic& graphic);
  // Copies `source` of another canvas to `dest` of this one with CopyMode (stretching if sizes differ).
  void CopyRect(const TRect& dest, TCanvas& source, const TRect& sourceRect);

  TNotifyEvent OnChange;
  TNotifyEvent OnChanging;

 protected:
  // Makes a device context and sets it with SetHandle; the default makes none.
  virtual void CreateHandle() {}
  HDC CurrentHandle() const { return handle_; }
  void Changing();
  void Changed();

 private:
  enum : unsigned { HandleValid = 1, FontValid = 2, PenValid = 4, BrushValid = 8 };
  void RequireState(unsigned state);
  void DeselectHandles();
  void FontChanged(TObject* sender);
  void PenChanged(TObject* sender);
  void BrushChanged(TObject* sender);

  HDC handle_ = nullptr;
  unsigned state_ = 0;
  TFont font_;
  TPen pen_;
  TBrush brush_;
  TPoint penPos_;
  DWORD copyMode_ = SRCCOPY;
  TCriticalSection lock_;
  std::atomic<Integer> lockCount_{0};
};

// Locks a canvas for a scope.
class TCanvasLock {
 public:
  explicit TCanvasLock(TCanvas& canvas) : canvas_(canvas) { canvas_.Lock(); }
  TCanvasLock(const TCanvasLock&) = delete;
  TCanvasLock& operator=(const TCanvasLock&) = delete;
  ~TCanvasLock() { canvas_.Unlock(); }

 private:
  TCanvas& canvas_;
};

// Lets a canvas draw on a DC for a scope (a screen DC to measure text, a DC lent by a message); the
// canvas puts its objects out of the DC and lets go of it at the end.
class TCanvasOnDC {
 public:
  TCanvasOnDC(TCanvas& canvas, HDC dc) : canvas_(canvas) { canvas_.SetHandle(dc); }
  TCanvasOnDC(const TCanvasOnDC&) = delete;
  TCanvasOnDC& operator=(const TCanvasOnDC&) = delete;
  ~TCanvasOnDC() { canvas_.SetHandle(nullptr); }

 private:
  TCanvas& canvas_;
};

// Draws a 3-D frame of `width` lines inside `rect` (top-left in `topColor`, bottom-right in
// `bottomColor`) and shrinks `rect` by it.
void Frame3D(TCanvas& canvas, TRect& rect, TColor topColor, TColor bottomColor, Integer width);

}  // namespace tervane
