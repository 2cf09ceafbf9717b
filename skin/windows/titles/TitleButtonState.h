#pragma once
// The state of one title button, system or user: what the title painter, the hit test and the
// hover animation share.

#include <memory>

#include "platform/core/Geometry.h"
#include "platform/core/Types.h"

namespace tervane {

// A running hover animation of a title button (made by the title button animation; none until
// then). Freeing it stops it.
class TacButtonAnimation {
 public:
  virtual ~TacButtonAnimation() = default;
};

// Button states.
enum : Integer { tbsNormal = 0, tbsHot = 1, tbsPressed = 2 };

struct TacTitleButtonState {
  Integer State = tbsNormal;
  Integer ImageIndex = -1;  // the skin image, -1 none
  TRect Rect;               // in cache coordinates
  bool BigIcon = false;     // the image comes from the big icon set
  Integer GlowId = -1;      // the glow window, -1 none
  std::unique_ptr<TacButtonAnimation> Animation;
  Integer Code = 0;  // the hit code
};

// What the title objects ask of the form skinner whose title shows them.
class TacTitleHost {
 public:
  // Repaints the title at once.
  virtual void RepaintTitleNow() = 0;
  // The skinner is being read from its form's description.
  virtual bool TitleHostLoading() const = 0;

 protected:
  ~TacTitleHost() = default;
};

}  // namespace tervane
