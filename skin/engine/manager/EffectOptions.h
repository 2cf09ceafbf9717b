#pragma once
// The skin manager's animation options (`AnimEffects`: which form, dialog, page, button and
// skin-change animations run and for how long) and effect options (`Effects`: glow and the blur
// behind windows). Plain values with their defaults; the parts that animate read them.

#include "platform/classes/Persistent.h"
#include "platform/core/Flags.h"
#include "platform/core/Types.h"
#include "skin/engine/library/SkinConstants.h"

namespace tervane {

class TacSkinManagerCore;

// One animation: on or off, its time in milliseconds, and (where a descendant publishes it) its mode.
class TacFormAnimation : public TPersistent {
  TERVANE_CLASS(TacFormAnimation, TPersistent)

 public:
  TacFormAnimation() = default;
  TacFormAnimation(bool active, Word time, TacAnimType mode) : Time(time), Active(active), Mode(mode) {}

  Word Time = 0;
  bool Active = true;
  TacAnimType Mode = atAero;
};

// The animation plays: switched on, and given a time.
inline bool AnimationActive(const TacFormAnimation& animation) { return animation.Active && animation.Time > 0; }

class TacFormShow : public TacFormAnimation {
  TERVANE_CLASS(TacFormShow, TacFormAnimation)
};
class TacFormHide : public TacFormAnimation {
  TERVANE_CLASS(TacFormHide, TacFormAnimation)
};
class TacDialogShow : public TacFormAnimation {
  TERVANE_CLASS(TacDialogShow, TacFormAnimation)
};
// Mode is not published.
class TacPageChange : public TacFormAnimation {
  TERVANE_CLASS(TacPageChange, TacFormAnimation)
};
// Mode is not published.
class TacMinimizing : public TacFormAnimation {
  TERVANE_CLASS(TacMinimizing, TacFormAnimation)

 public:
  TacMinimizing() : TacFormAnimation(true, 200, atAero) {}
};
class TacSkinChanging : public TacFormAnimation {
  TERVANE_CLASS(TacSkinChanging, TacFormAnimation)

 public:
  TacSkinChanging() : TacFormAnimation(true, 100, atFading) {}
};
// Mode is not published; BlendValue is the form's opacity while it moves.
class TacBlendOnMoving : public TacFormAnimation {
  TERVANE_CLASS(TacBlendOnMoving, TacFormAnimation)

 public:
  TacBlendOnMoving() : TacFormAnimation(false, 1000, atAero) {}
  Byte BlendValue = 170;
};

// The button events that animate.
class TacBtnEffects : public TPersistent {
  TERVANE_CLASS(TacBtnEffects, TPersistent)

 public:
  TacBtnEvents Events{beMouseEnter, beMouseLeave, beMouseDown, beMouseUp};
  TacSkinManagerCore* Manager = nullptr;  // not owned
};

// The published order is BlendOnMoving, Buttons, DialogShow, FormShow, FormHide, DialogHide,
// Minimizing, PageChange, SkinChanging.
class TacAnimEffects : public TPersistent {
  TERVANE_CLASS(TacAnimEffects, TPersistent)

 public:
  TacBtnEffects Buttons;
  TacDialogShow DialogShow;
  TacFormShow FormShow;
  TacFormHide FormHide;
  TacSkinChanging SkinChanging;
  TacPageChange PageChange;
  TacFormHide DialogHide;
  TacMinimizing Minimizing;
  TacBlendOnMoving BlendOnMoving;
  TacSkinManagerCore* Manager = nullptr;  // not owned
};

// Glow around hovered elements and the blur behind windows.
class TacSkinEffects : public TPersistent {
  TERVANE_CLASS(TacSkinEffects, TPersistent)

 public:
  // True only when stored True, layered windows exist (or the manager is being designed) and
  // glowing is not switched off for the process (32-bit on 64-bit Windows without desktop
  // composition).
  bool AllowGlowing() const;
  bool StoredAllowGlowing() const { return allowGlowing_; }
  void SetAllowGlowing(bool value) { allowGlowing_ = value; }

  bool AllowAeroBluring = true;
  TacSkinManagerCore* Manager = nullptr;  // not owned

 private:
  bool allowGlowing_ = true;
};

}  // namespace tervane
