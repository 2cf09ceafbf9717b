#pragma once
// The background question of the skin command message (scQueryBackground): an element asks its
// parent what lies behind it, and the parent answers with its cache bitmap and the asker's offset
// in it, or with a colour, or (paint-through) paints itself into the asker's device context.

#include "platform/core/Geometry.h"
#include "platform/graphics/Colors.h"
#include "platform/graphics/Dib.h"
#include "skin/engine/pixels/BackgroundInfo.h"

namespace tervane {

enum : Byte {
  bqNoAnswer = 0,
  bqColour = 1,
  bqBitmap = 2,
};

// lParam of scQueryBackground, filled by the answering window.
struct TsBackgroundQuery {
  TDib* Bmp = nullptr;   // the answerer's bitmap (bqBitmap)
  TColor Color = 0;      // the answer colour (bqColour); may be a system colour value
  Integer X = 0;         // with bqBitmap: the answerer's client origin inside Bmp
  Integer Y = 0;
  TRect R;               // the asker's area, used when the answerer paints itself into DC
  Byte Kind = bqNoAnswer;
  // Set by the asker: the answerer paints into DC rather than handing out its bitmap.
  Byte PaintThrough = 0;
  void* DC = nullptr;    // the device context (HDC) of a paint-through; never owned
};

// Ready background information over a bitmap: Color KeyColour (no colour).
TsBackgroundInfo MakeBackgroundInfo(TDib* bitmap, Integer x, Integer y);

// A bitmap answer gives MakeBackgroundInfo(Bmp, X, Y); any other an information that is not
// ready, with X and Y of the query and the answer colour in RGB.
TsBackgroundInfo BackgroundQueryToInfo(const TsBackgroundQuery& query);

// The colour of an element whose section colour is `colour` with TRANSPARENCY `transparency`
// (0..100, clamped) over a parent of colour `parent`: the transparency is the parent's share, per
// channel round(T / 100 × parent + (1 − T / 100) × colour), so 0 gives the section colour and 100
// the parent's. Every painter and every colour answer uses this one rule, so a painted background
// and a queried colour of one element never differ. Both colours are RGB; the result's high byte
// is 0.
TColor ColourOverParent(TColor colour, TColor parent, Integer transparency);

}  // namespace tervane
