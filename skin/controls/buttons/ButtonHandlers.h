#pragma once
// The push button and bitmap button handlers (Windows). TacBtnWnd paints a push button wholly from
// the skin section "BUTTON" (unless another is named) into the skin data's cache and copies the
// cache to the window; the button's own painting never shows while it is skinned. Its look follows
// `ButtonState`: 0 normal, 1 hot (under the mouse, focused, or the default button), 2 pressed, the
// caption then one pixel lower and to the right; a disabled button lets 40 per cent of what lies
// behind it show through. TacBitBtnWnd adds a bitmap button's glyph beside the caption.
//
// Painting is split into virtual steps (font and caption, glyph, caption place and width, text
// size, the whole look) so that the bitmap button replaces only the glyph and caption placement.

#include "skin/controls/base/MainWnd.h"

namespace tervane {

class TacBtnWnd : public TacMainWnd {
 public:
  using TacMainWnd::TacMainWnd;

  // `ButtonState`: 2 pushed (glow halos released), 0 disabled, 1 focused, under the mouse or the
  // default button, else 0.
  Integer ButtonState();
  // `IsPushed`: BM_GETSTATE has BST_PUSHED.
  bool IsPushed() const;
  // `HandlePaint`: rebuilds the look and copies it to the message's DC (or the window's).
  void HandlePaint(TMessage& message);

  virtual void PrepareFont();
  virtual void DrawGlyph() {}
  virtual TSize GlyphSize() { return {}; }
  virtual void DrawCaption(const TRect& rect, UINT flags);
  virtual TRect CaptionRect();
  virtual Integer MaxCaptionWidth();
  virtual TSize TextSize();
  virtual void PaintButton();

 protected:
  ~TacBtnWnd() override = default;
  void Created(const AnsiString& section) override;
  void WndProc(TMessage& message) override;

  // Redraws the window (RDW_INVALIDATE | RDW_UPDATENOW).
  void Redraw();
  // Runs `body` with the window's redrawing switched off, then flags the look as changed.
  template <class Body>
  void WithoutRedraw(Body body);
  // The DrawText flags of the caption: centred, tabs expanded, words broken unless BS_MULTILINE,
  // right-to-left reading with WS_EX_RTLREADING.
  UINT CaptionFlags() const;

 private:
  void HoverStart(TMessage& message);
  void TrackHover();
};

class TacBitBtnWnd : public TacBtnWnd {
 public:
  using TacBtnWnd::TacBtnWnd;

  // `GlyphRect`: where the glyph goes.
  TRect GlyphRect();

  void DrawGlyph() override;
  TSize GlyphSize() override;
  TRect CaptionRect() override;
  Integer MaxCaptionWidth() override;

 protected:
  ~TacBitBtnWnd() override = default;
};

// Registers the two handlers for the adapter's button kinds (TButton-like and bitmap buttons).
void RegisterButtonHandlerKinds();

}  // namespace tervane
