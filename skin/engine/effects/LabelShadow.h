#pragma once
// The device-free parts of a label's text shadow: how far the shadow reaches around the text, the
// blur of the text's mask, and the shadow mixed into the picture under the text.
//
// The blur is a four-neighbour average over a byte grid one cell larger than the picture on every
// side, run in place in row order (so the left and upper neighbours already hold the pass's new
// values) once per blur step, with the text stamped in at full strength before each pass. The
// border cells stay 0, which lets the shadow fade out at the picture's edges.

#include <vector>

#include "platform/core/Types.h"
#include "platform/graphics/Colors.h"
#include "platform/graphics/Dib.h"

namespace tervane {

// How far the shadow reaches: up and left of the text (TopLeft, 0 or below) and down and right of
// it (RightBottom, 0 or above). A measured text grows by RightBottom − TopLeft in each direction.
struct TacShadowReach {
  Integer TopLeft = 0;
  Integer RightBottom = 0;
  Integer Growth() const { return RightBottom - TopLeft; }
};
// min(0, distance − blur) and max(0, distance + blur).
TacShadowReach ShadowReach(Integer distance, Integer blur);

// Limits of a shadow taken from a skin ("SHADOW1BLUR", "SHADOW1OFFSET" reach 32767): the label
// grows by twice its reach and every paint blurs a picture of that size once per pass, so an
// unbounded value costs gigabytes and minutes. Past some 20 passes the four-neighbour blur has
// faded the text's mask out; 32 keeps every shadow a real skin draws.
constexpr Integer kMaxShadowBlur = 32;
constexpr Integer kMaxShadowDistance = 32;

// The blurred mask of a picture's text: one byte per pixel, 255 where the text is opaque.
class TacShadowMask {
 public:
  // Blurs the text of `text` (32-bit; a pixel is text where its blue byte is not 0) over `passes`
  // steps. An empty picture or no pass leaves every cell 0.
  void Build(const TDib& text, Integer passes);
  // The cell of picture pixel (x, y); 0 outside the picture.
  Byte At(Integer x, Integer y) const;
  Integer Width() const { return width_; }
  Integer Height() const { return height_; }

 private:
  std::vector<Byte> cells_;  // (width + 2) × (height + 2), the border cells 0
  Integer width_ = 0;
  Integer height_ = 0;
};

// Mixes the shadow colour into the 32-bit picture by the mask: each colour channel c of a pixel
// with mask value a becomes (c × (255 − a) + shadow channel × a) shr 8; alpha stays. The picture
// holds what lies under the text (the parent's background for a transparent label, the label's
// colour for an opaque one). Pixels beyond the mask's size stay as they are.
void ComposeShadow(TDib& picture, const TacShadowMask& mask, TColor shadow);

}  // namespace tervane
