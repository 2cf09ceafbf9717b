// Painting a 400 × 300 element from a nine-slice skin image without a mask or key pixels (four
// corner copies, four edges and the centre stretched by the nearest pixel) with the mask painter,
// beside pixman doing the same nine pieces with pixman_image_composite32 (source operator, nearest
// filter, a scaling transform for the stretched pieces). The sizes keep every scale exact in 16.16
// fixed point and no target centre on a source pixel boundary, so both must give the same pixels.

#include <pixman.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>

#include "bench/BenchTimer.h"
#include "skin/engine/description/SkinTables.h"
#include "skin/engine/masks/MaskNineSlice.h"

using namespace tervane;

namespace {

constexpr int kWidth = 400, kHeight = 300;
constexpr int kBorder = 8;
// Source middle 48 × 71 to a target middle of 384 × 284: scales 1/8 and 1/4.
constexpr int kStateWidth = 2 * kBorder + 48, kStateHeight = 2 * kBorder + 71;
constexpr int kRuns = 200;

struct TPiece {
  int SourceX, SourceY, SourceWidth, SourceHeight, X, Y, Width, Height;
};

std::array<TPiece, 9> Pieces() {
  const int mw = kStateWidth - 2 * kBorder, mh = kStateHeight - 2 * kBorder;
  const int tw = kWidth - 2 * kBorder, th = kHeight - 2 * kBorder;
  const int right = kStateWidth - kBorder, bottom = kStateHeight - kBorder;
  return {{
      {0, 0, kBorder, kBorder, 0, 0, kBorder, kBorder},
      {right, 0, kBorder, kBorder, kWidth - kBorder, 0, kBorder, kBorder},
      {0, bottom, kBorder, kBorder, 0, kHeight - kBorder, kBorder, kBorder},
      {right, bottom, kBorder, kBorder, kWidth - kBorder, kHeight - kBorder, kBorder, kBorder},
      {0, kBorder, kBorder, mh, 0, kBorder, kBorder, th},
      {right, kBorder, kBorder, mh, kWidth - kBorder, kBorder, kBorder, th},
      {kBorder, 0, mw, kBorder, kBorder, 0, tw, kBorder},
      {kBorder, bottom, mw, kBorder, kBorder, kHeight - kBorder, tw, kBorder},
      {kBorder, kBorder, mw, mh, kBorder, kBorder, tw, th},
  }};
}

// pixman's source images, one per piece, over the same pixels: target pixel centre (i + 0.5) reads
// the source at piece origin + (i + 0.5) × source size / target size.
class TPixmanPainter {
 public:
  TPixmanPainter(TDib& image, TDib& target) {
    source_ = pixman_image_create_bits(PIXMAN_a8r8g8b8, image.Width(), image.Height(),
                                       reinterpret_cast<uint32_t*>(image.ScanLine(0)), image.RowBytes());
    target_ = pixman_image_create_bits(PIXMAN_a8r8g8b8, target.Width(), target.Height(),
                                       reinterpret_cast<uint32_t*>(target.ScanLine(0)), target.RowBytes());
    const auto pieces = Pieces();
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      const TPiece& p = pieces[i];
      pixman_image_t* piece = pixman_image_create_bits(PIXMAN_a8r8g8b8, image.Width(), image.Height(),
                                                       reinterpret_cast<uint32_t*>(image.ScanLine(0)), image.RowBytes());
      pixman_transform_t transform;
      pixman_transform_init_identity(&transform);
      transform.matrix[0][0] = pixman_double_to_fixed(double(p.SourceWidth) / p.Width);
      transform.matrix[0][2] = pixman_int_to_fixed(p.SourceX);
      transform.matrix[1][1] = pixman_double_to_fixed(double(p.SourceHeight) / p.Height);
      transform.matrix[1][2] = pixman_int_to_fixed(p.SourceY);
      pixman_image_set_transform(piece, &transform);
      pixman_image_set_filter(piece, PIXMAN_FILTER_NEAREST, nullptr, 0);
      pieces_[i] = piece;
    }
  }
  ~TPixmanPainter() {
    for (pixman_image_t* piece : pieces_) pixman_image_unref(piece);
    pixman_image_unref(source_);
    pixman_image_unref(target_);
  }

  void Paint() {
    const auto pieces = Pieces();
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      const TPiece& p = pieces[i];
      pixman_image_composite32(PIXMAN_OP_SRC, pieces_[i], nullptr, target_, 0, 0, 0, 0, p.X, p.Y, p.Width, p.Height);
    }
  }

 private:
  pixman_image_t* source_ = nullptr;
  pixman_image_t* target_ = nullptr;
  std::array<pixman_image_t*, 9> pieces_{};
};

}  // namespace

int main() {
  TacSkinTableStore tables;
  TsMaskData mask;
  mask.Image = std::make_unique<TDib>(kStateWidth, kStateHeight);
  for (int y = 0; y < kStateHeight; ++y)
    for (int x = 0; x < kStateWidth; ++x) {
      // Opaque and different from pixel to pixel, so no pixel is the key and every misplaced
      // sample shows.
      const uint32_t pixel = 0xFF000000u | uint32_t(x * 3) << 16 | uint32_t(y * 2) << 8 | uint32_t((x * 7 + y) & 0xFF);
      std::memcpy(mask.Image->ScanLine(y) + 4 * x, &pixel, 4);
    }
  mask.SourceRect = Rect(0, 0, kStateWidth, kStateHeight);
  mask.FrameCount = 1;
  mask.MaskLayout = 0;
  mask.BorderLeft = mask.BorderTop = mask.BorderRight = mask.BorderBottom = kBorder;
  mask.DrawMode = dmStretch | dmPaintCentre;
  mask.OwnerManager = &tables;

  TDib ours(kWidth, kHeight), theirs(kWidth, kHeight);
  const TRect rect = Rect(0, 0, kWidth, kHeight);
  const double ourTime = bench::BestCpuSeconds(kRuns, [&] {
    PaintMaskNineSlice(ours, rect, false, 0, mask, TsBackgroundInfo{});
    bench::KeepAlive(ours);
  });
  TPixmanPainter pixman(*mask.Image, theirs);
  const double peerTime = bench::BestCpuSeconds(kRuns, [&] {
    pixman.Paint();
    bench::KeepAlive(theirs);
  });

  int differences = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      if (std::memcmp(ours.ScanLine(y) + 4 * x, theirs.ScanLine(y) + 4 * x, 4) != 0 && differences++ == 0)
        std::printf("first difference at %d, %d\n", x, y);
  std::printf("element %dx%d from a %dx%d nine-slice image (borders %d), CPU time, best of %d runs\n", kWidth,
              kHeight, kStateWidth, kStateHeight, kBorder, kRuns);
  std::printf("PaintMaskNineSlice: %8.1f us\n", ourTime * 1e6);
  std::printf("pixman:             %8.1f us\n", peerTime * 1e6);
  std::printf("same pixels:        %s\n", differences == 0 ? "yes" : "NO");
  std::printf("ratio: %.3f\n", ourTime / peerTime);
  return differences == 0 ? 0 : 1;
}
