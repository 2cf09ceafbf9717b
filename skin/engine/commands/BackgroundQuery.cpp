/*
 * Converts the answer to a background query into the record painters use, and mixes an element's
 * colour with its parent's.
 */
#include "skin/engine/commands/BackgroundQuery.h"

#include <algorithm>

namespace tervane {

TsBackgroundInfo MakeBackgroundInfo(TDib* bitmap, Integer x, Integer y) {
  TsBackgroundInfo info;
  info.Bmp = bitmap;
  info.X = x;
  info.Y = y;
  info.Color = KeyColour;
  info.Ready = true;
  return info;
}

TsBackgroundInfo BackgroundQueryToInfo(const TsBackgroundQuery& query) {
  if (query.Kind == bqBitmap) return MakeBackgroundInfo(query.Bmp, query.X, query.Y);
  TsBackgroundInfo info;
  info.X = query.X;
  info.Y = query.Y;
  info.Ready = false;
  // An unanswered query also ends up here, with whatever colour the record held, so callers must
  // check Ready.
  info.Color = ColorToRGB(query.Color);
  return info;
}

TColor ColourOverParent(TColor colour, TColor parent, Integer transparency) {
  const Integer t = std::clamp<Integer>(transparency, 0, 100);
  LongWord result = 0;
  // Visits the three colour bytes at shifts 0, 8 and 16. Transparency 50 with channels 101 and 100
  // gives (5000 + 5050 + 50) / 100 = 101.
  for (int shift = 0; shift <= 16; shift += 8) {
    const Integer c = static_cast<Integer>((static_cast<LongWord>(colour) >> shift) & 0xFF);
    const Integer p = static_cast<Integer>((static_cast<LongWord>(parent) >> shift) & 0xFF);
    // round(t/100 × p + (1 − t/100) × c) in integers: halves round up.
    const Integer mixed = (t * p + (100 - t) * c + 50) / 100;
    result |= static_cast<LongWord>(mixed) << shift;
  }
  return static_cast<TColor>(result);
}

}  // namespace tervane
