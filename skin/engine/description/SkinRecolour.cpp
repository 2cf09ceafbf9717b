/*
 * Recolours a loaded skin in place: first the master bitmap and the images with bitmaps of their
 * own, then, through ShiftColours, the colours and gradient stops of the section rows, their
 * states and two global colours. Both entry points pass ShiftColours a function that changes one
 * colour. They start from the colours as they stand, so a second call works on the result of the
 * first. The hue shift can spare the title bar icons; the saturation change makes no such
 * exception.
 */
#include "skin/engine/description/SkinRecolour.h"

#include <algorithm>
#include <functional>
#include <unordered_set>
#include <vector>

#include "skin/engine/description/SkinLookups.h"
#include "skin/engine/pixels/HueSaturation.h"
#include "skin/engine/utilities/SkinRects.h"

namespace tervane {

namespace {

using TColourShift = std::function<TColor(TColor)>;

// Shifts a colour that may name a system colour; -1 stays.
void ShiftOptional(TColor& colour, const TColourShift& shift) {
  // Here -1 is a mark and not a colour: passed through the shift, it could come out as a real
  // colour and switch on a contour the skin does not have.
  if (colour == -1) return;
  colour = shift(ColorToRGB(colour));
}

void ShiftAlways(TColor& colour, const TColourShift& shift) { colour = shift(ColorToRGB(colour)); }

// The parts of a normal gradient that count: as many as its text's ";" fields divided by 5.
std::size_t GradientParts(const AnsiString& text, const TsGradArray& stops) {
  // A run of ";" opens no field, so "a;b;;c" has three. Twelve fields make two parts and the last
  // two fields are ignored. The cap keeps ShiftStops inside the array whatever the text says.
  std::size_t fields = 0;
  bool inField = false;
  for (char c : text) {
    if (c == ';') {
      inField = false;
    } else if (!inField) {
      inField = true;
      ++fields;
    }
  }
  return std::min(fields / 5, stops.size());
}

void ShiftStops(TsGradArray& stops, std::size_t count, const TColourShift& shift) {
  for (std::size_t i = 0; i < count; ++i) {
    stops[i].FromColour = shift(stops[i].FromColour);
    stops[i].ToColour = shift(stops[i].ToColour);
  }
}

// A state holds its own copies of the row's colours, so they need a shift of their own. Its
// gradient is left out on purpose: the array is the row's, and ShiftColours reaches it there.
void ShiftState(TsGenState& state, const TColourShift& shift) {
  ShiftAlways(state.Color, shift);
  ShiftAlways(state.GCol, shift);
  ShiftOptional(state.FontColor, shift);
  ShiftOptional(state.TCLeft, shift);
  ShiftOptional(state.TCTop, shift);
  ShiftOptional(state.TCRight, shift);
  ShiftOptional(state.TCBottom, shift);
}

void ShiftColours(TacSkinTables& tables, const TColourShift& shift) {
  // Rows that inherit one gradient text share its stop array: it is shifted once.
  std::unordered_set<const TsGradArray*> shifted;
  // The array's address marks it as done. Without this, ten rows sharing one array would shift its
  // stops ten times over.
  const auto shiftOnce = [&](TsGradArray& stops, std::size_t count) {
    if (shifted.insert(&stops).second) ShiftStops(stops, count, shift);
  };
  for (TsGeneralData& row : tables.SectionTable()) {
    ShiftAlways(row.Color, shift);
    ShiftAlways(row.HotColor, shift);
    ShiftAlways(row.GCol, shift);
    ShiftAlways(row.HGCol, shift);
    for (TColor* colour : {&row.FontColor, &row.TCLeft, &row.TCTop, &row.TCRight, &row.TCBottom, &row.HotFontColor,
                           &row.HotTCLeft, &row.HotTCTop, &row.HotTCRight, &row.HotTCBottom})
      ShiftOptional(*colour, shift);
    shiftOnce(*row.GradientArray, GradientParts(row.GradientData, *row.GradientArray));
    shiftOnce(*row.HotGradientArray, row.HotGradientArray->size());
    for (TsGenState& state : row.StateProps) ShiftState(state, shift);
  }
  ShiftAlways(tables.LoadedSkin().Shadow1Color, shift);
  ShiftAlways(tables.LoadedSkin().BorderColor, shift);
}

// A copy of a rectangle of the master bitmap, to be put back after the shift.
struct TKeptPiece {
  Integer Index;
  TRect Rect;
  std::vector<Byte> Pixels;
};

// A skin file may give an icon a reversed rectangle or one past the master's edge: the piece is
// then what of it lies inside the master, and empty rather than of negative size.
TRect ClipToBitmap(const TRect& rect, const TDib& bitmap) {
  // Left and top come first because they are the lower bounds for right and bottom, and std::clamp
  // needs its bounds in order. In a master 100 wide, 90 to 120 becomes 90 to 100, and a reversed
  // 60 to 40 becomes 60 to 60, which copies nothing.
  const Integer left = std::clamp(rect.Left, 0, bitmap.Width());
  const Integer top = std::clamp(rect.Top, 0, bitmap.Height());
  return {left, top, std::clamp(rect.Right, left, bitmap.Width()), std::clamp(rect.Bottom, top, bitmap.Height())};
}

// The clipped rectangle is stored with the bytes, so PutPiece writes back just the pixels read
// here. Four bytes a pixel are assumed, hence the caller's test for pf32bit.
TKeptPiece KeepPiece(const TDib& master, Integer index, const TRect& rect) {
  TKeptPiece piece{index, ClipToBitmap(rect, master), {}};
  for (Integer y = piece.Rect.Top; y < piece.Rect.Bottom; ++y) {
    const Byte* row = master.ScanLine(y) + static_cast<std::size_t>(piece.Rect.Left) * 4;
    piece.Pixels.insert(piece.Pixels.end(), row, row + static_cast<std::size_t>(piece.Rect.Width()) * 4);
  }
  return piece;
}

void PutPiece(TDib& master, const TKeptPiece& piece) {
  // The kept rows follow each other without padding, so the offset advances by the piece's width
  // and not by the bitmap's.
  const std::size_t rowBytes = static_cast<std::size_t>(RectWidth(piece.Rect, true)) * 4;
  std::size_t offset = 0;
  for (Integer y = piece.Rect.Top; y < piece.Rect.Bottom; ++y, offset += rowBytes)
    std::copy_n(piece.Pixels.data() + offset, rowBytes, master.ScanLine(y) + static_cast<std::size_t>(piece.Rect.Left) * 4);
}

}  // namespace

// Icons are spared in two ways. One cut from the master is copied before the shift and put back
// after it, since the shift changes the master in place; one with its own bitmap has its index
// noted and is passed over in the image loop.
void ApplyHueOffset(TacSkinTables& tables, Integer hueOffset) {
  if (hueOffset == 0) return;
  const Integer keepHue = tables.LoadedSkin().BIKeepHue;
  TDib& master = tables.MasterBitmap();
  std::vector<TKeptPiece> kept;
  std::vector<Integer> keptIndexes;
  if (keepHue != 0) {
    std::vector<AnsiString> icons{"BICONCLOSE", "SICONCLOSE"};
    // A value of 1 spares every icon listed here, any other value but 0 just the two close icons.
    if (keepHue == 1)
      icons.insert(icons.end(), {"BICONMAX", "BICONMIN", "BICONNORM", "BICONHELP", "SICONMAX", "SICONMIN", "SICONNORM"});
    for (const AnsiString& key : icons) {
      const Integer index = ImageIndexOf(&tables, "GLOBALINFO", key);
      if (ImageIndexValid(&tables, index) && !tables.ImageTable()[static_cast<std::size_t>(index)].Image) {
        if (master.PixelFormat() == pf32bit)
          kept.push_back(KeepPiece(master, index, tables.ImageTable()[static_cast<std::size_t>(index)].SourceRect));
      } else {
        // An index below 0 may be noted here as well; it does no harm, as the loop below counts
        // from 0 and never meets it.
        keptIndexes.push_back(index);
      }
      const Integer glow = ImageIndexOf(&tables, "GLOBALINFO", key + "GLOW0");
      if (ImageIndexValid(&tables, glow) && tables.ImageTable()[static_cast<std::size_t>(glow)].Image)
        keptIndexes.push_back(glow);
    }
  }
  ShiftBitmapHue(&master, hueOffset);
  for (const TKeptPiece& piece : kept)
    if (ImageIndexValid(&tables, piece.Index)) PutPiece(master, piece);
  TsMaskArray& images = tables.ImageTable();
  for (std::size_t i = 0; i < images.size(); ++i) {
    const bool keep = keepHue != 0 &&
                      std::find(keptIndexes.begin(), keptIndexes.end(), static_cast<Integer>(i)) != keptIndexes.end();
    // An image without a bitmap of its own is a part of the master and has changed with it.
    if (!keep && images[i].Image) ShiftBitmapHue(images[i].Image.get(), hueOffset);
  }
  ShiftColours(tables, [hueOffset](TColor colour) { return ShiftColourHue(hueOffset, colour); });
}

void ApplySaturation(TacSkinTables& tables, Integer saturation) {
  if (saturation == 0) return;
  // The remainder keeps its sign and stays within -100 to 100: 150 gives 49, -30 stays -30, and
  // 101 gives 0, which leaves the skin unchanged.
  const Integer amount = saturation % 101;
  if (amount == 0) return;
  ChangeBitmapSaturation(&tables.MasterBitmap(), amount);
  for (TsMaskData& image : tables.ImageTable())
    if (image.Image) ChangeBitmapSaturation(image.Image.get(), amount);
  ShiftColours(tables, [amount](TColor colour) {
    return static_cast<TColor>(ChangeColourSaturation(amount, static_cast<LongWord>(colour)));
  });
}

}  // namespace tervane
