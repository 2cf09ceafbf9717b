#pragma once
// Skinned labels (Windows). Labels have no window, so no window hook can skin them: these classes
// read the default skin manager themselves and carry no per-control skin data.
//
// `TsCustomLabel` takes its text colour from the skin when it paints (the font colour of the
// nearest opaque parent's section, or of its own `SkinSection`, whose item it then paints as its
// background), and mixes a disabled text 40 / 60 with its parent's background colour. Removing the
// skin gives the font clWindowText back.
//
// `TsLabelFX` draws its text over a blurred shadow (colour, blur and distance from the skin's
// SHADOW1 values or its own `Shadow`) in a colour chosen by its `Kind`; measured, its text is
// larger by the shadow's reach. The shadow picture is built again at every paint.
//
// A label's own paint changes its font colour: a process-wide paint guard makes the font change
// that causes go unanswered (no second invalidation), and a font-change guard keeps a label's
// reaction to a font change from starting another. Main thread only.

#include <memory>

#include "platform/classes/Persistent.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/graphics/Bitmaps.h"
#include "skin/engine/effects/LabelShadow.h"

namespace tervane {

enum TsShadowMode { smNone, smCustom, smSkin1 };
enum TsKindType { ktStandard, ktCustom, ktSkin };

class TsCustomLabel : public TCustomLabel {
  TERVANE_CLASS(TsCustomLabel, TCustomLabel)

 public:
  // Transparent.
  explicit TsCustomLabel(TComponent* owner);

  const AnsiString& SkinSection() const { return skinSection_; }
  void SetSkinSection(const AnsiString& value);

  // `GetCurrentFont`: the label's font, its colour set to the skin's (the nearest opaque parent
  // section's FONTCOLOR, else the skin's global text colour) while the default manager's skin is
  // active and that colour is not the no-colour key.
  virtual TFont* GetCurrentFont();

  // The section found for the paint under way; -1 outside a paint.
  Integer SectionIndex = -1;

  // Whether a label paint is adjusting its font now (the process-wide paint guard).
  static bool PaintGuardSet();

 protected:
  void WndProc(TMessage& message) override;
  void Paint() override;
  // An enabled label, or one without an active skin, draws as the platform's; a disabled one with
  // a skin draws in its font colour mixed 40 / 60 with its parent's background colour.
  void DoDrawText(TRect& rect, UINT flags) override;

 private:
  AnsiString skinSection_;
};

class TsLabelFX;

class TsShadow : public TPersistent {
  TERVANE_CLASS(TsShadow, TPersistent)

 public:
  explicit TsShadow(TsLabelFX& label) : label_(label) {}

  Integer BlurCount() const { return blurCount_; }
  void SetBlurCount(Integer value);
  Integer Distance() const { return distance_; }
  void SetDistance(Integer value);
  TColor Color() const { return color_; }
  void SetColor(TColor value);
  TsShadowMode Mode() const { return mode_; }
  void SetMode(TsShadowMode value);

  // The shadow colour as red, green and blue, refreshed from `Color` by its setters and by a paint.
  Byte Red() const { return red_; }
  Byte Green() const { return green_; }
  Byte Blue() const { return blue_; }
  void SplitColour(TColor colour);

 private:
  TsLabelFX& label_;
  Integer blurCount_ = 4;
  Integer distance_ = 1;
  TColor color_ = 0;
  TsShadowMode mode_ = smSkin1;
  Byte red_ = 0, green_ = 0, blue_ = 0;
};

class TsKind : public TPersistent {
  TERVANE_CLASS(TsKind, TPersistent)

 public:
  explicit TsKind(TsLabelFX& label) : label_(label) {}

  TsKindType KindType() const { return kindType_; }
  void SetKindType(TsKindType value);
  TColor Color() const { return color_; }
  void SetColor(TColor value);

 private:
  TsLabelFX& label_;
  TsKindType kindType_ = ktSkin;
  TColor color_ = 0xFFFFFF;
};

class TsLabelFX : public TsCustomLabel {
  TERVANE_CLASS(TsLabelFX, TsCustomLabel)

 public:
  explicit TsLabelFX(TComponent* owner);
  ~TsLabelFX() override;

  TsShadow* Shadow() const { return shadow_.get(); }
  TsKind* Kind() const { return kind_.get(); }

  // The shadow picture of the last paint (the text's area with the shadow mixed in).
  TBitmap* ShadowImage() const { return shadowImage_.get(); }
  bool NeedRebuild() const { return needRebuild_; }
  Integer ShadowOffsetTopLeft() const { return reach_.TopLeft; }
  Integer ShadowOffsetRightBottom() const { return reach_.RightBottom; }

 protected:
  void DoDrawText(TRect& rect, UINT flags) override;

 private:
  struct TShadowLook {
    TColor Colour = 0;
    Integer Blur = 0;
    Integer Distance = 0;
  };
  TShadowLook CurrentShadow();
  // The text colour of an enabled label, and the section whose skinned text output draws the text
  // instead (-1 for none).
  TColor TextColour(Integer& textSection);
  void BuildShadowImage(const AnsiString& text, const TRect& rect, UINT flags, const TShadowLook& look);

  std::unique_ptr<TsShadow> shadow_;
  std::unique_ptr<TsKind> kind_;
  std::unique_ptr<TBitmap> shadowImage_;
  TacShadowMask blurBuffer_;
  TacShadowReach reach_;
  bool needRebuild_ = true;
};

}  // namespace tervane
