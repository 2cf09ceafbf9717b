/*
 * Paints a region of a bitmap into a target as nine parts. PaintBitmapNineSlice works out the
 * borders, copies the corners with CopyCorner and hands the edges and the centre to LayPiece,
 * which tiles or stretches them. All pixels pass through StretchNearest, at equal sizes for
 * corners and tiles, so those are not scaled. Sources of another pixel format are first converted
 * in a local bitmap.
 */
#include "skin/engine/masks/BitmapNineSlice.h"

#include <algorithm>

#include "skin/engine/masks/MaskSlices.h"

namespace tervane {
namespace {

// `from` laid over `to` by the mode: tiles of its own size (the last cut), or stretched.
void LayPiece(TDib& target, const TDib& source, const TRect& from, const TRect& to, Integer mode) {
  // An empty `from` must stop here: the tile loops advance by its width and height and would never
  // end with a step of 0.
  if (from.IsEmpty() || to.IsEmpty()) return;
  if (mode == nsStretch) {
    StretchNearest(target, to, source, from);
    return;
  }
  if (mode != nsTile) return;
  for (Integer y = to.Top; y < to.Bottom; y += from.Height())
    for (Integer x = to.Left; x < to.Right; x += from.Width()) {
      // Source and target are cut alike, so the last tile is cropped, not squeezed: 10-pixel tiles
      // over 25 pixels are 10, 10 and 5 wide.
      const Integer width = std::min(from.Width(), to.Right - x), height = std::min(from.Height(), to.Bottom - y);
      StretchNearest(target, Bounds(x, y, width, height), source, Bounds(from.Left, from.Top, width, height));
    }
}

void CopyCorner(TDib& target, const TDib& source, Integer x, Integer y, const TRect& from) {
  if (!from.IsEmpty()) StretchNearest(target, Bounds(x, y, from.Width(), from.Height()), source, from);
}

}  // namespace

void PaintBitmapNineSlice(TDib& target, const TDib& source, const TRect& rect, bool drawCentre, Integer centreMode,
                          const TRect& edgeModes, const TRect& limits, const TRect& widths, const TRect& sourceRect) {
  if (target.PixelFormat() != pf32bit || source.Empty() || rect.IsEmpty()) return;
  TDib converted;
  const TDib* from = &source;
  if (source.PixelFormat() != pf32bit) {
    converted = source;
    converted.SetPixelFormat(pf32bit);
    from = &converted;
  }
  const TDib& s = *from;
  const TRect& r = rect;
  const TRect& sr = sourceRect;
  const Integer L = std::max(widths.Left, 0), T = std::max(widths.Top, 0);
  const Integer R = std::max(widths.Right, 0), B = std::max(widths.Bottom, 0);
  // A border of 8 with a limit of 5 paints 5; a negative limit gives 0, and the pieces of that
  // size are then skipped as empty.
  const Integer dL = std::max(std::min(L, limits.Left), 0), dT = std::max(std::min(T, limits.Top), 0);
  const Integer dR = std::max(std::min(R, limits.Right), 0), dB = std::max(std::min(B, limits.Bottom), 0);

  // Corners, and what of a corner's rows the limited height leaves out, dL or dR wide.
  CopyCorner(target, s, r.Left, r.Top, Bounds(sr.Left, sr.Top, L, dT));
  // The bottom corners are anchored at the lower edge, so a limit drops their inner rows, not the
  // outermost ones.
  CopyCorner(target, s, r.Left, r.Bottom - dB, Bounds(sr.Left, sr.Bottom - dB, L, dB));
  CopyCorner(target, s, r.Right - R, r.Top, Bounds(sr.Right - R, sr.Top, R, dT));
  CopyCorner(target, s, r.Right - R, r.Bottom - dB, Bounds(sr.Right - R, sr.Bottom - dB, R, dB));
  // With T = 10 and dT = 6, rows 6 to 9 of the border are still open; they are filled here, but
  // only dL or dR wide.
  if (dT < T) {
    CopyCorner(target, s, r.Left, r.Top + dT, Bounds(sr.Left, sr.Top + dT, dL, T - dT));
    CopyCorner(target, s, r.Right - dR, r.Top + dT, Bounds(sr.Right - dR, sr.Top + dT, dR, T - dT));
  }
  if (dB < B) {
    CopyCorner(target, s, r.Left, r.Bottom - B, Bounds(sr.Left, sr.Bottom - B, dL, B - dB));
    CopyCorner(target, s, r.Right - dR, r.Bottom - B, Bounds(sr.Right - dR, sr.Bottom - B, dR, B - dB));
  }

  // Borders that use up the source leave a middle of 0, and LayPiece then skips the parts that
  // need it.
  const Integer mw = std::max(0, sr.Width() - R - L), mh = std::max(0, sr.Height() - B - T);
  // The edges start after the full T and L, not after dT and dL, because the corner steps above
  // have already covered that stretch.
  LayPiece(target, s, Bounds(sr.Left, sr.Top + T, dL, mh), Rect(r.Left, r.Top + T, r.Left + dL, r.Bottom - B),
      edgeModes.Left);
  LayPiece(target, s, Bounds(sr.Left + L, sr.Top, mw, dT), Rect(r.Left + L, r.Top, r.Right - R, r.Top + dT),
      edgeModes.Top);
  LayPiece(target, s, Bounds(sr.Right - dR, sr.Top + T, dR, mh), Rect(r.Right - dR, r.Top + T, r.Right, r.Bottom - B),
      edgeModes.Right);
  LayPiece(target, s, Bounds(sr.Left + L, sr.Bottom - dB, mw, dB), Rect(r.Left + L, r.Bottom - dB, r.Right - R, r.Bottom),
      edgeModes.Bottom);
  if (drawCentre)
    LayPiece(target, s, Bounds(sr.Left + L, sr.Top + T, mw, mh), Rect(r.Left + L, r.Top + T, r.Right - R, r.Bottom - B),
        centreMode);
}

}  // namespace tervane
