#pragma once
// The check box and group box handlers (Windows).
//
// TacCheckBoxWnd paints check boxes and radio buttons wholly into the skin data's cache: the
// section "CHECKBOX" (unless another is named) over what lies behind, the state image from the
// skin's "GLOBALINFO" images (box or radio by the button's style; unchecked, checked or
// indeterminate by its state; the normal, hot or pressed frame by the mouse and the focus), the
// caption beside it with the dotted focus frame, and the disabled look. The look follows
// BM_GETSTATE at every paint; an owner-drawn button is left to its owner.
//
// TacGroupBoxWnd paints a group box: the "GROUPBOX" frame from the middle of the caption band
// down and the caption over the parent's background. Inside a standard dialog (DialogMode) it
// paints in the non-client phase and again in the client phase (the button's own painting, which
// would draw the system's group frame, never runs), and leaves the inside of the frame to the
// dialog. It answers scQueryHostInfo with the height of its caption band.

#include "skin/controls/base/MainWnd.h"

namespace tervane {

class TacCheckBoxWnd : public TacMainWnd {
 public:
  using TacMainWnd::TacMainWnd;

  // `OwnerDraw`: the style holds all bits of BS_OWNERDRAW.
  bool OwnerDraw = false;

  // `PaintCheckBox`: the cache rebuilt and copied to the message's DC (or the window's).
  void PaintCheckBox(TMessage& message);
  // `PaintCache`: the whole look into the cache.
  void PaintCache();
  // `CheckImageRect`: the image's place (empty for a negative index); `ImageRect` that of the
  // "checked" image, or 16 x 16 at the origin when the skin has none.
  TRect CheckImageRect(Integer imageIndex);
  TRect ImageRect();
  // The skin image for the button's kind and check state (-1 when the skin has none).
  Integer StateImageIndex();
  // The frame of the state image: 2 pushed, 1 focused or under the mouse, else 0.
  Integer PaintState();

 protected:
  ~TacCheckBoxWnd() override = default;
  void Created(const AnsiString& section) override;
  void WndProc(TMessage& message) override;

 private:
  void DrawCheckText();
  void DrawCheckImage(Integer imageIndex);
  Integer GlobalImage(const char* name) const;
  void RepaintNow() { ::SendMessageA(Handle(), WM_PAINT, 0, 0); }
  LongWord paintStyle_ = 0;  // the style as read when the paint began
};

class TacGroupBoxWnd : public TacMainWnd {
 public:
  using TacMainWnd::TacMainWnd;

  // `CaptionRect`: the caption band.
  TRect CaptionRect();
  // `PaintGroupBox`: the cache rebuilt and copied to the DC around the visible children.
  void PaintGroupBox(TMessage& message);
  // `PaintCache`: the caption band over the parent's background, the frame below its middle.
  void PaintCache();

 protected:
  ~TacGroupBoxWnd() override = default;
  void Created(const AnsiString& section) override;
  void WndProc(TMessage& message) override;

 private:
  void DrawCaption(const TRect& band);
  void SelectWindowFont(HDC dc);
  // The parent's answer, moved by the box's place in it.
  void AnswerWithParentBackground(TsBackgroundQuery& query);
};

// Registers the two handlers for the adapter's check-box and group-box kinds.
void RegisterCheckBoxHandlerKinds();

}  // namespace tervane
