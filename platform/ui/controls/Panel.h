/*
 * Declares a container that paints itself from six private look settings, read by inline getters
 * and changed through setters, and a TPanel class that adds only its class name and the inherited
 * constructor.
 */
#pragma once
// TPanel: a container with bevels, a border and a centred caption ("TPanel" window class of its
// own; it paints itself).

#include "platform/ui/windows/Controls.h"

namespace tervane {

enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };

class TCustomPanel : public TCustomControl {
  TERVANE_CLASS(TCustomPanel, TCustomControl)

 public:
  explicit TCustomPanel(TComponent* owner);

  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment alignment);
  TBevelCut BevelInner() const { return bevelInner_; }
  void SetBevelInner(TBevelCut bevel);
  TBevelCut BevelOuter() const { return bevelOuter_; }
  void SetBevelOuter(TBevelCut bevel);
  Integer BevelWidth() const { return bevelWidth_; }
  void SetBevelWidth(Integer width);
  Integer BorderWidth() const { return borderWidth_; }
  void SetBorderWidth(Integer width);
  TBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TBorderStyle style);

 protected:
  void CreateParams(TCreateParams& params) override;
  void AdjustClientRect(TRect& rect) override;
  void Paint() override;
  void Dispatch(TMessage& message) override;

 private:
  void Changed();

  // A new panel starts with one raised outer bevel of width 1, no inner bevel and no border. The
  // fields are private, so derived classes must go through the setters as well.
  TAlignment alignment_ = taCenter;
  TBevelCut bevelInner_ = bvNone;
  TBevelCut bevelOuter_ = bvRaised;
  Integer bevelWidth_ = 1;
  Integer borderWidth_ = 0;
  TBorderStyle borderStyle_ = bsNone;
};

class TPanel : public TCustomPanel {
  TERVANE_CLASS(TPanel, TCustomPanel)

 public:
  using TCustomPanel::TCustomPanel;
};

}  // namespace tervane
