#pragma once
// TacSpeedButtonHandler: skins a speed button (Windows). A speed button has no window of its own,
// so the handler takes over the control's WindowProc instead of a window procedure. On each
// WM_PAINT its parent hands over (with a DC in wParam) it paints the whole button into its skin
// data's cache bitmap (the section's state over what lies behind, border, caption, glyph, the
// disabled look) and copies the cache to that DC; the button's own painting never runs.
//
// State: 2 while the button is drawn down (pressed or exclusive), 1 while it is highlighted (the
// mouse over it), else 0. Mouse enter and leave only flag the look for the next paint.
//
// Lifetime: the control adapter's graphic item makes one per adapted speed button, over the item's
// skin data (not owned), and frees it through TacAdaptedHandlerPtr. A skin removal by its own
// manager gives the button its WindowProc back and marks the handler dead for the adapter's next
// purge; freeing gives it back in every case. The object goes only after its last dispatch returns.

#include "platform/ui/controls/SpeedButton.h"
#include "skin/controls/hooking/HandlerLifetime.h"
#include "skin/engine/commondata/CommonData.h"
#include "skin/windows/adapter/HandlerKinds.h"

namespace tervane {

class TacSpeedButtonHandler final : public TacHandlerCore, public TacAdaptedHandler {
 public:
  // `Create`: keeps the control, manager (null: the skin data's) and skin data, sets the section
  // when the skin data has none, and hooks the control's WindowProc.
  static TacHandlerPtr<TacSpeedButtonHandler> Create(TControl& control, const AnsiString& section,
                                                     TacSkinTables* manager, TsCommonData& skinData);

  TControl& Control() const { return control_; }
  TsCommonData& SkinData() const { return skinData_; }
  TacSkinTables* SkinManager() const { return manager_; }
  // Skin command 2 from its own manager gave the button its WindowProc back.
  bool BeingDestroyed() const { return beingDestroyed_; }

  // `State`: 2 drawn down, 1 highlighted, else 0.
  Integer State() const;
  // The glyph's and caption's places in the button as it is now.
  TRect GlyphRect();
  TRect CaptionRect();

  // Dead for the adapter once it gave the button back, or once the button is gone.
  bool AdaptedUnhooked() const override {
    return beingDestroyed_ || Unhooked() || !Route() || !Route()->WindowAlive();
  }
  void ReleaseAdapted() override { Release(); }

 protected:
  ~TacSpeedButtonHandler() override = default;
  void WndProc(TMessage& message) override;

 private:
  TacSpeedButtonHandler(TControl& control, TacSkinTables* manager, TsCommonData& skinData);
  bool HandleSkinCommand(TMessage& message);
  // Passes the message on to the button's own routine (0 without one).
  void PassOn(TMessage& message) { CallPrevious(message); }
  void PaintTo(TMessage& message);
  void PaintCache();
  void DrawCaption();
  void DrawGlyph();
  TSize TextSize();
  TSize GlyphSize() const;
  bool OwnManager(const TMessage& message) const;

  TControl& control_;
  TSpeedButton* button_;  // the control as a speed button, null for another graphic control
  TacSkinTables* manager_;
  TsCommonData& skinData_;
  bool beingDestroyed_ = false;
};

// Registers the handler for the adapter's speed-button kind (its graphic items).
void RegisterSpeedButtonHandlerKind();

}  // namespace tervane
