/*
 * Paints gradients made of stops, optionally mixed with a tiled texture, and reads such stops from
 * text. Both painters first cut the rectangle to the bitmap, since the pixel writers check no
 * range, and take the mode from the first stop alone. For the vertical and horizontal modes a walk
 * divides the cut area among the stops, and a TColourRun yields one pixel for each row or column
 * of a stop. Horizontal painting in 32 bits writes the top rows only and copies them down. The
 * triangle mode uses just the stops' from colours.
 */
#include "skin/engine/pixels/Gradients.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "platform/graphics/TriangleGradient.h"
#include "platform/text/NumberText.h"
#include "skin/engine/pixels/Bitmap32.h"
#include "skin/engine/pixels/FastPixels.h"
#include "skin/engine/pixels/Numerics.h"
#include "skin/engine/utilities/SkinRects.h"

namespace tervane {

namespace {

// Pixels from one colour to another: the channels are kept as floating-point numbers from the
// first colour on, each pixel adds (to − from) / (count − 1) and is written rounded; the last
// pixel of the run is the to colour exactly.
class TColourRun {
 public:
  TColourRun(TColor from, TColor to, Integer count) : to_(to), remaining_(count) {
    const std::array<Integer, 3> a{RedOf(from), GreenOf(from), BlueOf(from)};
    const std::array<Integer, 3> b{RedOf(to), GreenOf(to), BlueOf(to)};
    for (std::size_t i = 0; i < 3; ++i) {
      value_[i] = a[i];
      // A run of one pixel has no distance to divide by, so its step is 0. From 0 to 100 over 5
      // pixels the step is 25.
      step_[i] = count > 1 ? (b[i] - a[i]) / static_cast<double>(count - 1) : 0.0;
    }
  }

  TPixel32 Next() {
    // The last pixel takes the to colour itself rather than the sum of the steps, so
    // floating-point error cannot show at the end. A run of one pixel therefore gives the to
    // colour, and further calls keep returning it.
    if (--remaining_ <= 0) return OpaquePixel(to_);
    const TPixel32 pixel =
        OpaquePixel(RGBColor(ClampByte(Round(value_[0])), ClampByte(Round(value_[1])), ClampByte(Round(value_[2]))));
    for (std::size_t i = 0; i < 3; ++i) value_[i] += step_[i];
    return pixel;
  }

 private:
  TColor to_;
  Integer remaining_;
  std::array<double, 3> value_{};
  std::array<double, 3> step_{};
};

// The rectangle cut to the bitmap.
TRect PaintArea(const TDib& bitmap, const TRect& rect) {
  if (rect.IsEmpty()) return {};
  TRect area = rect;
  area.Right = std::min(area.Right, bitmap.Width());
  area.Bottom = std::min(area.Bottom, bitmap.Height());
  area.Left = std::max(area.Left, 0);
  area.Top = std::max(area.Top, 0);
  // A rectangle wholly outside the bitmap comes out here with its edges crossed, which the callers
  // catch with IsEmpty.
  return area;
}

// A stop's percent; stops made in code rather than parsed may hold any number.
Integer ShareOf(const GradientStop& stop) { return std::clamp(stop.Percent, 0, 100); }

// Hands each vertical stop that covers rows to paint(start row, end row, stop), both rows
// included. Each stop starts on the row where the one before ended; the last ends on the area's
// last row. A stop on a single row paints nothing, and the last one then ends the walk.
template <class PaintRows>
void WalkVerticalStops(const TRect& area, Integer bitmapHeight, const TsGradArray& stops, PaintRows paint) {
  const Integer lastRow = std::min(area.Bottom, bitmapHeight) - 1;
  // Shares are taken from the cut area, so the part of a rectangle outside the bitmap does not
  // count towards them.
  const Integer height = area.Height();
  Integer start = area.Top;
  for (std::size_t i = 0; i < stops.size(); ++i) {
    const bool last = i + 1 == stops.size();
    // The last stop's percent is ignored, as it takes all that remains. In an area of rows 0 to
    // 99, a first stop of 30 per cent covers rows 0 to 30 and a second, last one rows 30 to 99.
    // The shared row is painted twice and keeps the later stop's colour. Once the shares reach the
    // last row, later stops have nothing left to paint.
    Integer end = last
                      ? lastRow
                      : static_cast<Integer>(std::min<Int64>(start + Int64{height} * ShareOf(stops[i]) / 100, lastRow));
    if (end - start > 0) {
      if (last || end > bitmapHeight - 1) end = std::min(area.Bottom - 1, bitmapHeight - 1);
      if (end == start) return;
      paint(start, end, stops[i]);
    }
    start = end;
  }
}

// The same for horizontal stops, over columns; the share of a stop is rounded to a column.
template <class PaintColumns>
void WalkHorizontalStops(const TRect& area, Integer bitmapWidth, const TsGradArray& stops, PaintColumns paint) {
  const Integer lastColumn = std::min(area.Right, bitmapWidth) - 1;
  const double hundredth = area.Width() / 100.0;
  Integer start = area.Left;
  for (std::size_t i = 0; i < stops.size(); ++i) {
    const bool last = i + 1 == stops.size();
    // Rounding differs from the vertical walk, which cuts the fraction off: 45 per cent of 64 is
    // 28.8, so this stop ends 29 columns on, where a vertical one ends 28 rows on.
    const Integer end =
        last ? lastColumn
             : static_cast<Integer>(std::min<Int64>(Round(ShareOf(stops[i]) * hundredth + start), lastColumn));
    if (end - start > 0) paint(start, end, stops[i]);
    start = end;
  }
}

Byte* PixelAt(TDib& bitmap, Integer x, Integer y, Integer bytesPerPixel) {
  return bitmap.ScanLine(y) + bytesPerPixel * static_cast<NativeInt>(x);
}

// For 24-bit rows. StorePixel would write a fourth byte, which there belongs to the next pixel.
void StoreRgb(Byte* at, TPixel32 pixel) {
  at[0] = static_cast<Byte>(pixel);
  at[1] = static_cast<Byte>(pixel >> 8);
  at[2] = static_cast<Byte>(pixel >> 16);
}

void PaintVertical(TDib& bitmap, const TRect& area, const TsGradArray& stops) {
  WalkVerticalStops(area, bitmap.Height(), stops, [&](Integer start, Integer end, const GradientStop& stop) {
    // Both end rows belong to the run, hence the + 1; without it the to colour would come one row
    // early.
    TColourRun run(stop.FromColour, stop.ToColour, end - start + 1);
    for (Integer y = start; y <= end; ++y) FillPixelRun(PixelAt(bitmap, area.Left, y, 4), area.Width(), run.Next());
  });
}

// The gradient of a horizontal stop walk written into one row.
void PaintHorizontalRow(TDib& bitmap, const TRect& area, const TsGradArray& stops, Integer y) {
  const Integer bytesPerPixel = bitmap.BitsPerPixel() / 8;
  WalkHorizontalStops(area, bitmap.Width(), stops, [&](Integer start, Integer end, const GradientStop& stop) {
    TColourRun run(stop.FromColour, stop.ToColour, end - start + 1);
    for (Integer x = start; x <= end; ++x) {
      Byte* at = PixelAt(bitmap, x, y, bytesPerPixel);
      if (bytesPerPixel == 4)
        StorePixel(at, run.Next());
      else
        StoreRgb(at, run.Next());
    }
  });
}

// Rows below `first` take the content of the `count` rows from `first` on, over and over.
void RepeatRowsDown(TDib& bitmap, const TRect& area, Integer first, Integer count) {
  // Four bytes per pixel, so this serves 32-bit bitmaps only. The count must be at least 1,
  // because it is a divisor below. With first = 10 and count = 4, row 14 copies row 10 and row 17
  // copies row 13; the row copied from is always an earlier, finished one.
  const auto bytes = static_cast<std::size_t>(area.Width()) * 4;
  for (Integer y = first + count; y < area.Bottom; ++y)
    std::memcpy(PixelAt(bitmap, area.Left, y, 4), PixelAt(bitmap, area.Left, first + (y - first) % count, 4), bytes);
}

void PaintHorizontal(TDib& bitmap, const TRect& area, const TsGradArray& stops) {
  if (bitmap.PixelFormat() == pf32bit) {
    PaintHorizontalRow(bitmap, area, stops, area.Top);
    RepeatRowsDown(bitmap, area, area.Top, 1);
  } else if (bitmap.PixelFormat() == pf24bit) {
    // Each 24-bit row is computed anew, since RepeatRowsDown copies four bytes per pixel.
    for (Integer y = area.Top; y < area.Bottom; ++y) PaintHorizontalRow(bitmap, area, stops, y);
  }
  // Other formats stay unpainted: the row writer knows 3- and 4-byte pixels only, and the skin's
  // bitmaps are never of another format.
}

void PaintTriangles(TDib& bitmap, const TRect& area, const TsGradArray& stops) {
  const Integer left = area.Left;
  const Integer top = area.Top;
  const Integer right = area.Right;
  const Integer bottom = area.Bottom;
  std::array<TGradientVertex, 5> vertices{};
  // The order is top left, centre, top right, bottom right, bottom left; stops are assigned to the
  // corners in this order.
  const std::array<TPoint, 5> corners{Point(left, top), Point(left + area.Width() / 2, top + area.Height() / 2),
                                      Point(right, top), Point(right, bottom), Point(left, bottom)};
  TColor colour = stops[0].FromColour;
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    // When the stops run out, the last colour carries on: with two stops the top left corner gets
    // the first and all other points the second. Stops after the fifth are not used.
    if (i < stops.size()) colour = stops[i].FromColour;
    // Vertex channels are 16 bits wide with the colour in the high byte, so 128 becomes 0x8000.
    vertices[i] = {corners[i].X,
                   corners[i].Y,
                   static_cast<Word>(RedOf(colour) << 8),
                   static_cast<Word>(GreenOf(colour) << 8),
                   static_cast<Word>(BlueOf(colour) << 8),
                   0xFF00};
  }
  // Four triangles that share the centre, vertex 1: top, right, left and bottom.
  const std::array<TGradientTriangle, 4> triangles{{{0, 1, 2}, {1, 2, 3}, {0, 1, 4}, {4, 1, 3}}};
  FillTriangleGradient(bitmap, vertices.data(), vertices.size(), triangles.data(), triangles.size());
}

// Mixes gradient pixels with a texture tiled from the bitmap's origin.
class TTextureMix {
 public:
  // Keeps a reference to the texture, which must outlive this object. The tile must be at least 1
  // × 1, as Mix divides by its width and height.
  TTextureMix(const TDib& texture, const TRect& tile, Integer weight)
      : texture_(texture), tile_(tile), weight_(std::clamp(weight, 0, 255)) {}

  TPixel32 Mix(TPixel32 gradient, Integer x, Integer y) const {
    // Tiling counts from the bitmap's origin and not from the painted area, so neighbouring areas
    // continue one pattern. A tile with Top 2 and height 8 supplies its row 2 + 3 = 5 for y = 19.
    // Negative x or y would break the remainder, but the cut area has none.
    const Byte* t =
        texture_.ScanLine(tile_.Top + y % tile_.Height()) + 4 * static_cast<NativeInt>(tile_.Left + x % tile_.Width());
    TPixel32 result = 0xFF000000u;
    for (int i = 0; i < 3; ++i) {
      const Integer g = static_cast<Integer>((gradient >> (8 * i)) & 0xFFu);
      // The weight is the texture's share out of 256: weight 128, texture 200 and gradient 100
      // give (12800 + 25600) / 256 = 150. Weight 0 returns the gradient unchanged.
      result |= static_cast<TPixel32>(ClampByte(FloorShift(weight_ * (t[i] - g) + g * 256, 8))) << (8 * i);
    }
    return result;
  }

 private:
  const TDib& texture_;
  TRect tile_;
  Integer weight_;
};

}  // namespace

void ParseGradientData(const AnsiString& text, TsGradArray& stops) {
  stops.clear();
  std::vector<std::string_view> words;
  std::string_view rest = text;
  while (!rest.empty()) {
    const std::size_t end = std::min(rest.find(';'), rest.size());
    // Empty fields are dropped and do not hold a place, so two separators in a row count as one.
    if (end > 0) words.push_back(rest.substr(0, end));
    // The last word may lack a separator; the limit keeps the removal within the text.
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
  // A stop takes five words, of which the first four are read. An incomplete group at the end is
  // dropped: 11 words make two stops.
  const std::size_t count = words.size() / 5;
  stops.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::string_view* word = &words[5 * i];
    GradientStop stop;
    // A negative colour number becomes 0.
    stop.FromColour = std::max(StrToInt(word[0]), 0);
    stop.ToColour = std::max(StrToInt(word[1]), 0);
    stop.Percent = std::clamp(StrToInt(word[2]), 0, 100);
    stop.Mode = StrToInt(word[3]);
    stops.push_back(stop);
  }
}

void PaintGradient(TDib& bitmap, const TRect& rect, const TsGradArray& stops) {
  const TRect area = PaintArea(bitmap, rect);
  if (area.IsEmpty() || stops.empty()) return;
  const Integer mode = stops[0].Mode;
  if (mode == GradientHorizontal) {
    PaintHorizontal(bitmap, area, stops);
    return;
  }
  // Tested only after the horizontal mode, which also accepts 24-bit bitmaps; the modes below
  // write four bytes per pixel.
  if (!Is32Bit(bitmap)) return;
  if (mode == GradientVertical)
    PaintVertical(bitmap, area, stops);
  else if (mode == GradientTriangles)
    PaintTriangles(bitmap, area, stops);
}

void PaintGradientWithTexture(TDib& bitmap, const TRect& rect, const TsGradArray& stops, Integer textureWeight,
                              const TRect& textureRect, const TDib& texture) {
  const TRect area = PaintArea(bitmap, rect);
  if (area.IsEmpty() || stops.empty() || !Is32Bit(bitmap) || !Is32Bit(texture)) return;
  const Integer mode = stops[0].Mode;
  if (mode != GradientVertical && mode != GradientHorizontal) return;
  TRect tile = textureRect.IsEmpty() ? Rect(0, 0, texture.Width(), texture.Height()) : textureRect;
  // A tile reaching left of or above the texture would read outside it.
  tile.Left = std::max(tile.Left, 0);
  tile.Top = std::max(tile.Top, 0);
  Integer tileWidth = RectWidth(tile, true);
  Integer tileHeight = RectHeight(tile, true);
  // The tile is kept short of the texture's last column and row: a width of 16 at Left 0 in a
  // texture 16 wide becomes 15.
  if (tile.Left + tileWidth > texture.Width() - 1) tileWidth = texture.Width() - tile.Left - 1;
  if (tile.Top + tileHeight > texture.Height() - 1) tileHeight = texture.Height() - tile.Top - 1;
  // Negative when the tile starts beyond the texture; nothing is painted then. A size of 0 would
  // make Mix divide by zero, so the plain gradient is painted instead.
  if (tileWidth < 0 || tileHeight < 0) return;
  if (tileWidth == 0 || tileHeight == 0) {
    PaintGradient(bitmap, rect, stops);
    return;
  }
  const TTextureMix mix(texture, Bounds(tile.Left, tile.Top, tileWidth, tileHeight), textureWeight);
  if (mode == GradientVertical) {
    WalkVerticalStops(area, bitmap.Height(), stops, [&](Integer start, Integer end, const GradientStop& stop) {
      TColourRun run(stop.FromColour, stop.ToColour, end - start + 1);
      for (Integer y = start; y <= end; ++y) {
        // One gradient pixel serves the whole row; only the texture varies along x.
        const TPixel32 gradient = run.Next();
        Byte* row = bitmap.ScanLine(y);
        for (Integer x = area.Left; x < area.Right; ++x)
          StorePixel(row + 4 * static_cast<NativeInt>(x), mix.Mix(gradient, x, y));
      }
    });
    return;
  }
  // The top row first holds the plain gradient, as the source for the rows below it.
  PaintHorizontalRow(bitmap, area, stops, area.Top);
  // The pattern repeats after tileHeight rows, so only that many need mixing. With a tile 8 high
  // and an area from row 10, rows 10 to 17 are mixed and row 18 copies row 10, as both leave
  // remainder 2.
  const Integer block = std::min(tileHeight, area.Height());
  const Byte* gradientRow = bitmap.ScanLine(area.Top);
  for (Integer y = area.Top + 1; y < area.Top + block; ++y) {
    Byte* row = bitmap.ScanLine(y);
    for (Integer x = area.Left; x < area.Right; ++x) {
      const NativeInt at = 4 * static_cast<NativeInt>(x);
      StorePixel(row + at, mix.Mix(LoadPixel(gradientRow + at), x, y));
    }
  }
  // The top row is mixed last, in place. Done earlier, the rows below would read pixels that
  // already contain texture and mix it in twice.
  Byte* topRow = bitmap.ScanLine(area.Top);
  for (Integer x = area.Left; x < area.Right; ++x) {
    const NativeInt at = 4 * static_cast<NativeInt>(x);
    StorePixel(topRow + at, mix.Mix(LoadPixel(topRow + at), x, area.Top));
  }
  RepeatRowsDown(bitmap, area, area.Top, block);
}

}  // namespace tervane
