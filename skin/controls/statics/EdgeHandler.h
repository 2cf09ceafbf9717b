#pragma once
// TacEdgeWnd (Windows): a static with a sunken edge (WS_EX_STATICEDGE) keeps its own text and
// inside, painted by the control first; the handler then replaces its 2-pixel border with the
// frame of its skin section (usually "EDIT").

#include "skin/controls/statics/StaticHandlers.h"

namespace tervane {

class TacEdgeWnd : public TacStaticWnd {
 public:
  using TacStaticWnd::TacStaticWnd;

  // Width of the frame taken from the skin.
  static constexpr Integer kFrameWidth = 2;

  // The section's look rebuilt in the cache, and its frame strips copied to the DC.
  void PaintWindow(TMessage& message) override;

 protected:
  ~TacEdgeWnd() override = default;
  void WndProc(TMessage& message) override;
};

}  // namespace tervane
