/*
 * Paints a skin element of any size from one state of its mask image, as four corners, four edges
 * and an optional centre. PaintMaskNineSlice fits the borders to the target, locates the state's
 * frame and passes source and target rectangles to TNineSlicePainter. The painter chooses the
 * routine for each piece: masked or plain, tiled or stretched. Corners keep their size and alone
 * can let the background show through; the middle parts absorb the difference in size.
 */
#include "skin/engine/masks/MaskNineSlice.h"

#include <algorithm>

#include "skin/engine/description/SkinTables.h"
#include "skin/engine/masks/MaskSlices.h"

namespace tervane {
namespace {

// Shrinks a pair of borders to fit `size`: each loses half the overlap, the second one a pixel more
// for an odd size, and neither goes below 0.
void ShrinkPair(Integer& first, Integer& second, Integer size) {
  // Borders that fit stay as they are. For 10 and 10 in a size of 15 the cut is 2, giving 8 and 8,
  // and the odd size takes one more from the second: 8 and 7 fill the 15 exactly.
  if (size >= first + second) return;
  const Integer cut = (first + second - size) / 2;
  first -= cut;
  second -= cut;
  if (size % 2 != 0) --second;
  first = std::max(first, Integer{0});
  second = std::max(second, Integer{0});
}

// Plain opaque copy of a source area into a target area of the same size (clipped).
void CopyArea(TDib& target, Integer x, Integer y, const TDib& source, const TRect& from) {
  StretchNearest(target, Bounds(x, y, from.Width(), from.Height()), source, from);
}

// Everything one painting needs: where the state lies and how pieces go.
class TNineSlicePainter {
 public:
  // Only references are kept, so the bitmap, the mask and the source must outlive the painter.
  TNineSlicePainter(TDib& bitmap, const TsMaskData& mask, const TDib& source, bool stretch)
      : bitmap_(bitmap), mask_(mask), source_(source), stretch_(stretch), masked_(mask.MaskLayout > 0) {}

  void Corner(const TRect& from, Integer x, Integer y, bool transparentCorners, const TsBackgroundInfo& background) {
    if (from.IsEmpty()) return;
    // The two routines count differently: CopyMaskedPiece gets a rectangle with right and bottom
    // excluded, CopyKeyedPiece one with both included.
    if (masked_)
      CopyMaskedPiece(Bounds(x, y, from.Width(), from.Height()), from, bitmap_, mask_, transparentCorners, background,
                      source_);
    else
      CopyKeyedPiece(bitmap_, source_, x, transparentCorners, background, KeyColour,
                     Rect(from.Left, from.Top, from.Right - 1, from.Bottom - 1), y);
  }

  // An edge or the centre: `from` stretched or tiled over `to`.
  void Area(const TRect& from, const TRect& to, bool isCentre, Integer maskOffset) {
    // This also protects the tiling below, whose loops step by the size of `from` and would not
    // end if it were 0.
    if (to.IsEmpty() || from.IsEmpty()) return;
    // isCentre and maskOffset matter only when a masked piece is stretched; tiles ignore both.
    if (stretch_) {
      if (masked_)
        StretchMaskPiece(to.Left, to.Top, to.Width(), isCentre, maskOffset, source_, bitmap_, from.Height(),
                         from.Width(), from.Top, from.Left, to.Height());
      else
        StretchNearest(bitmap_, to, source_, from);
      return;
    }
    for (Integer y = to.Top; y < to.Bottom; y += from.Height())
      for (Integer x = to.Left; x < to.Right; x += from.Width()) {
        // The last tile of a run is cut to what remains.
        const TRect tile = Bounds(from.Left, from.Top, std::min(from.Width(), to.Right - x),
                                  std::min(from.Height(), to.Bottom - y));
        // Tiles are copied without corner transparency and with an empty background, so the
        // caller's background never reaches an edge or the centre.
        if (masked_)
          CopyMaskedPiece(Bounds(x, y, tile.Width(), tile.Height()), tile, bitmap_, mask_, false, {}, source_);
        else
          CopyArea(bitmap_, x, y, source_, tile);
      }
  }

 private:
  TDib& bitmap_;
  const TsMaskData& mask_;
  const TDib& source_;
  bool stretch_;
  bool masked_;
};

}  // namespace

// Each axis is fitted on its own: a target too narrow but high enough loses only left and right
// border.
TMaskBorders ShrinkMaskBorders(const TsMaskData& mask, Integer width, Integer height) {
  TMaskBorders borders{mask.BorderLeft, mask.BorderTop, mask.BorderRight, mask.BorderBottom};
  ShrinkPair(borders.Left, borders.Right, width);
  ShrinkPair(borders.Top, borders.Bottom, height);
  return borders;
}

void PaintMaskNineSlice(TDib& bitmap, const TRect& rect, bool transparentCorners, Integer state,
                        const TsMaskData& mask, const TsBackgroundInfo& background) {
  if (state == 0 && (mask.DrawMode & dmNoStateZero) != 0) return;
  // The owner is required even when the mask has its own image. The FrameCount test also keeps the
  // bounds of the clamp below in order.
  if (rect.Width() < 2 || rect.Height() < 2 || mask.OwnerManager == nullptr || mask.FrameCount <= 0) return;
  if (bitmap.PixelFormat() != pf32bit) return;
  const TMaskBorders b = ShrinkMaskBorders(mask, rect.Width(), rect.Height());
  const Integer s = std::clamp(state, Integer{0}, Integer{mask.FrameCount} - 1);
  const Integer w = MaskFrameWidth(mask), h = MaskFrameHeight(mask);
  // Zero when there is no mask part; otherwise the mask rows start one frame height below the
  // image rows.
  const Integer maskOffset = mask.MaskLayout != 0 ? h : 0;
  const TRect& r = mask.SourceRect;
  // States lie side by side: with r.Left = 10 and w = 20, state 2 starts at column 50.
  const Integer sx = r.Left + w * s;
  // Measured with the fitted borders, so whatever a border lost is counted to the source middle.
  // Borders larger than the frame make it negative, and nothing is painted.
  const Integer mw = w - b.Left - b.Right, mh = h - b.Top - b.Bottom;
  if (mw < 0 || mh < 0) return;
  const TDib& source = mask.Image != nullptr ? *mask.Image : mask.OwnerManager->MasterBitmap();
  if (source.PixelFormat() != pf32bit || source.Empty()) return;

  // Corners show the background only if the caller asks for it and the mask has a positive
  // CornerKeyColour; otherwise an empty background is passed.
  const bool cornersSeeThrough = transparentCorners && mask.CornerKeyColour > 0;
  const TsBackgroundInfo cornerBackground = cornersSeeThrough ? background : TsBackgroundInfo{};
  // Without a mask part the image ends at the rectangle's bottom, which is where its last rows are.
  const Integer bottomRows = mask.MaskLayout == 0 ? r.Bottom - b.Bottom : r.Top + h - b.Bottom;
  // Equals sx + w - b.Right, the first column of the frame's right border.
  const Integer rightColumns = sx + b.Left + mw;
  TNineSlicePainter painter(bitmap, mask, source, (mask.DrawMode & dmStretch) != 0);

  painter.Corner(Bounds(sx, r.Top, b.Left, b.Top), rect.Left, rect.Top, cornersSeeThrough, cornerBackground);
  // The source middle is mh high, while the target run is whatever lies between the fitted
  // borders; Area tiles or stretches to bridge the two. An empty run, as when the borders fill the
  // target, is skipped.
  painter.Area(Bounds(sx, r.Top + b.Top, b.Left, mh),
               Rect(rect.Left, rect.Top + b.Top, rect.Left + b.Left, rect.Bottom - b.Bottom), false, maskOffset);
  painter.Area(Bounds(sx + b.Left, r.Top, mw, b.Top),
               Rect(rect.Left + b.Left, rect.Top, rect.Right - b.Right, rect.Top + b.Top), false, maskOffset);
  painter.Corner(Bounds(sx, bottomRows, b.Left, b.Bottom), rect.Left, rect.Bottom - b.Bottom, cornersSeeThrough,
                 cornerBackground);
  painter.Area(Bounds(sx + b.Left, bottomRows, mw, b.Bottom),
               Rect(rect.Left + b.Left, rect.Bottom - b.Bottom, rect.Right - b.Right, rect.Bottom), false, maskOffset);
  painter.Corner(Bounds(rightColumns, bottomRows, b.Right, b.Bottom), rect.Right - b.Right, rect.Bottom - b.Bottom,
                 cornersSeeThrough, cornerBackground);
  painter.Corner(Bounds(rightColumns, r.Top, b.Right, b.Top), rect.Right - b.Right, rect.Top, cornersSeeThrough,
                 cornerBackground);
  painter.Area(Bounds(rightColumns, r.Top + b.Top, b.Right, mh),
               Rect(rect.Right - b.Right, rect.Top + b.Top, rect.Right, rect.Bottom - b.Bottom), false, maskOffset);
  // Without dmPaintCentre the inside of the target keeps its pixels, leaving just a frame.
  if ((mask.DrawMode & dmPaintCentre) != 0)
    painter.Area(Bounds(sx + b.Left, r.Top + b.Top, mw, mh),
                 Rect(rect.Left + b.Left, rect.Top + b.Top, rect.Right - b.Right, rect.Bottom - b.Bottom), true,
                 maskOffset);
}

}  // namespace tervane
