/*
 * Routes a speed button's messages and paints its skinned look. A message enters at Receive, goes
 * through the handler core's Dispatch to WndProc, and is there answered as a skin command,
 * painted, or passed on to the button's own routine. Painting runs from PaintTo through PaintCache
 * to DrawCaption and DrawGlyph, which take their places from the layout arithmetic. They share the
 * skin data's cache bitmap, which must be prepared first because the caption is also measured on
 * its canvas.
 */
#include "skin/controls/speedbuttons/SpeedButtonHandler.h"

#include <utility>

#include "platform/ui/graphics/GdiHandles.h"
#include "platform/ui/windows/Application.h"
#include "skin/controls/base/HandlerRoutes.h"
#include "skin/controls/base/ReadableGlyph.h"
#include "skin/controls/speedbuttons/SpeedButtonLayout.h"
#include "skin/engine/commondata/BorderPainter.h"
#include "skin/engine/commondata/CommonMessages.h"
#include "skin/engine/commondata/ControlPainting.h"
#include "skin/engine/controltree/ControlTree.h"
#include "skin/engine/copies/GlyphDrawing.h"
#include "skin/engine/library/ThirdPartyKinds.h"
#include "skin/engine/messaging/BackgroundQueries.h"
#include "skin/engine/messaging/SkinMessaging.h"
#include "skin/engine/output/SkinnedText.h"
#include "skin/engine/pixels/ColourBlends.h"
#include "skin/windows/provider/WindowProcHook.h"

namespace tervane {

namespace speed_button_handler {

// A graphic control's routing: its WindowProc, taken over through a hook object that outlives the
// handler when someone hooked the control later. No window, so no property.
class TGraphicControlRoute final : public TacHandlerRoute {
 public:
  TGraphicControlRoute(TControl& control, TacHandlerCore& handler) : control_(control), handler_(handler) {}
  ~TGraphicControlRoute() override { Restore(); }
  void SetProperty() override {}
  void RemoveProperty() override {}
  void Install() override {
    hook_ = TacWindowProcHook::Install(&control_, TWndMethod(this, &TGraphicControlRoute::Receive));
  }
  bool OnTop() const override { return hook_ && hook_->OnTop(); }
  bool WindowAlive() const override { return hook_ && hook_->Control() != nullptr; }
  void Restore() override {
    // hook_ is cleared before Release, so a second call, such as the destructor's after an earlier
    // unhook, finds null and does nothing.
    if (TacWindowProcHook* hook = std::exchange(hook_, nullptr)) hook->Release();
  }
  // Once let go the handler receives nothing, so there is nothing before it to call.
  void CallPrevious(TMessage& message) override {
    if (hook_)
      hook_->CallSaved(message);
    else
      message.Result = 0;
  }

 private:
  // A pointer command not sent by this thread's skin senders is followed by no one.
  void Receive(TMessage& message) {
    if (!RefusedSkinCommand(message)) handler_.Dispatch(message);
  }
  TControl& control_;
  TacHandlerCore& handler_;
  TacWindowProcHook* hook_ = nullptr;  // frees itself once released
};

TacAdaptedHandlerPtr MakeAdapted(TControl& control, TsCommonData& skinData, TacSkinTables* manager,
                                 const AnsiString& section) {
  // release() hands the handler from one owning pointer to the other, so it has a single owner
  // throughout.
  return TacAdaptedHandlerPtr(TacSpeedButtonHandler::Create(control, section, manager, skinData).release());
}

}  // namespace speed_button_handler

// manager_ is declared before skinData_ and so is initialised first; it reads the parameter
// because the member is not bound yet. button_ is null for a control that is no speed button,
// which then has no glyph and never reports state 2.
TacSpeedButtonHandler::TacSpeedButtonHandler(TControl& control, TacSkinTables* manager, TsCommonData& skinData)
    : control_(control),
      button_(dynamic_cast<TSpeedButton*>(&control)),
      manager_(manager ? manager : skinData.GetSkinManager()),
      skinData_(skinData) {}

TacHandlerPtr<TacSpeedButtonHandler> TacSpeedButtonHandler::Create(TControl& control, const AnsiString& section,
                                                                   TacSkinTables* manager, TsCommonData& skinData) {
  TacHandlerPtr<TacSpeedButtonHandler> handler(new TacSpeedButtonHandler(control, manager, skinData));
  if (skinData.SkinSection.empty()) skinData.SetSkinSection(section);
  // Hooking comes last: from here on messages can arrive, and they need the members and the
  // section set above.
  handler->Hook(std::make_unique<speed_button_handler::TGraphicControlRoute>(control, *handler));
  return handler;
}

Integer TacSpeedButtonHandler::State() const {
  // Down wins over highlighted: a pressed button under the mouse gives 2, not 1.
  if (button_ && (button_->State() == bsDown || button_->State() == bsExclusive)) return 2;
  return skinData_.IsHighlighted() ? 1 : 0;
}

bool TacSpeedButtonHandler::OwnManager(const TMessage& message) const {
  // Compares with the manager the skin data names at this moment, not with manager_ kept from
  // creation.
  return message.LParam == reinterpret_cast<NativeInt>(skinData_.GetSkinManager());
}

// True means the command is answered here. On false WndProc passes it on to the button's own
// routine, which is also where a command naming another manager goes.
bool TacSpeedButtonHandler::HandleSkinCommand(TMessage& message) {
  switch (SkinCommandOf(message)) {
    case scSkinApplied:
      if (!OwnManager(message)) return false;
      HandleCommonMessage(message, &skinData_);
      return true;
    case scSkinRemoved:
      // A button being destroyed gets the command untouched (its hook stays until the handler goes).
      if (!OwnManager(message) || beingDestroyed_ || control_.ComponentState().Contains(csDestroying)) return false;
      HandleCommonMessage(message, &skinData_);
      if (control_.Visible()) control_.Repaint();
      // This unhooks in the middle of a message that came in through the same hook. The member set
      // below is still there, because the object is freed only after its last dispatch returns.
      Unhook();
      beingDestroyed_ = true;
      return true;
    case scReloadLook:
      if (!OwnManager(message)) return false;
      HandleCommonMessage(message, &skinData_);
      if (control_.Visible()) control_.Repaint();
      return true;
    case scUpdateFinished:
      if (!skinData_.IsUpdating()) return false;
      // Cleared before the repaint, so the painting no longer finds the skin data updating.
      skinData_.SetUpdating(false);
      control_.Repaint();
      return true;
    case scQueryHandled:
      message.Result = 1;
      return true;
    case scRepaintNow:
      skinData_.SetUpdating(false);
      skinData_.BackgroundChanged = true;
      control_.Repaint();
      // False although the work is done: the button's own routine gets this command too.
      return false;
    case scQueryAppObject:
      // The cast to TObject* comes first because a base class may lie at another address than the
      // whole object; a receiver has to read the number back as a TObject*.
      message.Result = reinterpret_cast<NativeInt>(static_cast<TObject*>(Application));
      return true;
    default:
      return false;
  }
}

void TacSpeedButtonHandler::WndProc(TMessage& message) {
  if (IsSkinCommand(message)) {
    if (!HandleSkinCommand(message)) PassOn(message);
    return;
  }
  switch (message.Msg) {
    case WM_PAINT:
      PaintTo(message);
      return;  // the button's own painting never runs
    case CM_MOUSEENTER:
    case CM_MOUSELEAVE:
      // Both flags are set before the message is passed on, so a repaint started by the button's
      // own routine already sees the new hover state.
      skinData_.MouseAbove = message.Msg == CM_MOUSEENTER;
      skinData_.BackgroundChanged = true;
      break;
    default:
      break;
  }
  PassOn(message);
}

void TacSpeedButtonHandler::PaintTo(TMessage& message) {
  auto dc = reinterpret_cast<HDC>(message.WParam);
  if (!dc) return;
  const TSavedDC saved(dc);  // restored however the painting ends
  PaintCache();
  PaintBorderOverParent(skinData_, 0);
  // The copy starts at 0, 0 of the DC, so the DC's origin must already lie at the button's top
  // left corner.
  if (TBitmap* cache = skinData_.CacheBitmap.get())
    ::BitBlt(dc, 0, 0, control_.Width(), control_.Height(), cache->Canvas()->Handle(), 0, 0, SRCCOPY);
}

// Paints in layers, each over the last: background and state, border, caption, glyph. The disabled
// look comes after them because it works on the finished picture, caption and glyph included.
// BackgroundChanged is cleared only at the very end, so an early return leaves it as it was.
void TacSpeedButtonHandler::PaintCache() {
  skinData_.PrepareCacheBitmap();
  TBitmap& cache = *skinData_.CacheBitmap;
  cache.Canvas()->Font()->Assign(control_.Font());

  TsBackgroundQuery query;
  query.PaintThrough = 0;
  QueryControlBackground(query, control_.Parent(), false);
  const TsBackgroundInfo background = BackgroundQueryToInfo(query);
  // The parent has not painted yet: the look stays flagged as changed for the next paint.
  if (query.Kind == bqBitmap && (!query.Bmp || query.Bmp->Width() == 0)) return;

  const Integer state = State();
  // The offset is in the parent's coordinates, while the rectangle passed with it is in the
  // button's own and starts at 0, 0.
  const TPoint offset{control_.Left(), control_.Top()};
  PaintControlItem(skinData_, background, true, cache.Dib(), offset, TRect{0, 0, control_.Width(), control_.Height()},
                   state);
  PaintBorderOverParent(skinData_, state);
  DrawCaption();
  DrawGlyph();
  if (!control_.Enabled()) {
    TsBackgroundInfo parentBackground;
    skinData_.GetParentBackgroundInfo(parentBackground);
    ApplyDisabledLook(cache.Dib(), DisabledFade, control_.Parent(), offset, parentBackground);
  }
  skinData_.BackgroundChanged = false;
}

TSize TacSpeedButtonHandler::GlyphSize() const {
  if (!button_) return {};
  TBitmap* glyph = button_->Glyph();
  if (!glyph || glyph->Empty()) return {};
  return SpeedButtonGlyphSize(glyph->Width(), glyph->Height(), button_->NumGlyphs());
}

TSize TacSpeedButtonHandler::TextSize() {
  const AnsiString caption = control_.Caption();
  // With no cache bitmap there is no canvas to measure on, so GlyphRect and CaptionRect count the
  // text as 0 x 0 until one has been prepared.
  if (caption.empty() || !skinData_.CacheBitmap) return {};
  TCanvas& canvas = *skinData_.CacheBitmap->Canvas();
  // Lines wrap at 255 pixels whatever the button's width; DT_CALCRECT draws nothing and writes the
  // needed size back into rect.
  TRect rect{0, 0, 255, 0};
  HDC dc = canvas.Handle();
  HGDIOBJ previous = ::SelectObject(dc, canvas.Font()->Handle());
  DrawTextOnDC(dc, caption, rect, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS);
  ::SelectObject(dc, previous);
  return {rect.Width(), rect.Height()};
}

namespace speed_button_handler {
TacSpeedButtonPlace PlaceOf(const TControl& control, const TSpeedButton* button, TSize glyph, TSize text,
                            bool hasCaption, bool pressed) {
  TacSpeedButtonPlace place;
  place.Button = {control.Width(), control.Height()};
  place.Glyph = glyph;
  place.Text = text;
  place.HasCaption = hasCaption;
  place.Pressed = pressed;
  if (button) {
    // The cast relies on TacGlyphSide listing the sides in the same order as the button's own
    // layout type. Without a button the defaults of TacSpeedButtonPlace stand: glyph left,
    // centred, spacing 4.
    place.Layout = static_cast<Integer>(button->Layout());
    place.Margin = button->Margin();
    place.Spacing = button->Spacing();
  }
  return place;
}
}  // namespace speed_button_handler

TRect TacSpeedButtonHandler::GlyphRect() {
  return SpeedButtonGlyphRect(speed_button_handler::PlaceOf(control_, button_, GlyphSize(), TextSize(),
                                                            !control_.Caption().empty(), State() == 2));
}

TRect TacSpeedButtonHandler::CaptionRect() {
  return SpeedButtonCaptionRect(speed_button_handler::PlaceOf(control_, button_, GlyphSize(), TextSize(),
                                                              !control_.Caption().empty(), State() == 2));
}

void TacSpeedButtonHandler::DrawCaption() {
  const AnsiString caption = control_.Caption();
  if (caption.empty()) return;
  TCanvas& canvas = *skinData_.CacheBitmap->Canvas();
  canvas.Font()->Assign(control_.Font());
  canvas.Brush()->SetStyle(bsClear);
  ::SetBkMode(canvas.Handle(), TRANSPARENT);
  UINT flags = ControlTextFlags(control_, taLeftJustify) | DT_EXPANDTABS | DT_WORDBREAK;
  // DT_SINGLELINE would switch word breaking off. The caption has to wrap as TextSize measured it,
  // or it would not fit the rectangle computed from that size.
  flags &= ~static_cast<UINT>(DT_SINGLELINE);
  WriteControlText(canvas, caption.c_str(), true, State() != 0, skinData_, flags, CaptionRect());
}

void TacSpeedButtonHandler::DrawGlyph() {
  if (!button_) return;
  TBitmap* glyph = button_->Glyph();
  // The width can be 0 for a glyph that is not empty: a strip 3 pixels wide said to hold 4 images
  // gives 3 / 4 = 0.
  if (!glyph || glyph->Empty() || GlyphSize().cx == 0) return;
  const TRect rect = GlyphRect();
  TDib& target = skinData_.CacheBitmap->Dib();
  // glyph points into readable from here on, so readable must live until the drawing is done.
  TReadableGlyph readable(*glyph);
  glyph = &readable.Bitmap();
  // This path passes on neither State nor Enabled: the image changes only by the pressed shift in
  // GlyphRect, and PaintCache fades it later when the button is disabled.
  if (button_->NumGlyphs() == 1 && glyph->PixelFormat() == pf32bit) {
    // One 32-bit image: laid over the look by its own alpha channel.
    DrawAlphaGlyph(glyph->Dib(), target, {rect.Left, rect.Top});
    return;
  }
  DrawBlendedGlyph(glyph->Dib(), target, rect, button_->Down() ? 1 : 0, 0, State(), DisabledFade, control_.Enabled(),
                   button_->NumGlyphs());
}

void RegisterSpeedButtonHandlerKind() { RegisterHandlerKind(tpSpeedButton, &speed_button_handler::MakeAdapted); }

}  // namespace tervane
