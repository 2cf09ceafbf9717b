#pragma once
// The image values of a skin description: what a key's value says about an image, before any
// bitmap is read. The first character decides the form:
//   "!"  an image file of its own: "!NAME.PNG!count!mask type!kind!left!top!right!bottom!draw mode"
//   "@"  a plain image cut from the master bitmap, in fixed columns (rectangle, count, mask type)
//   "^"  a border mask cut from the master bitmap (rectangle, borders, count, mask type, draw
//        mode, common border width)
//   "~"  a texture cut from the master bitmap (rectangle, draw mode, mask type)
//   any other value holding "#" (not "#" alone): a border mask in the legacy notation
//        "NAME (left,top,right,bottom) (count,mask type[,border width[,draw mode]])"
//   any other value whose upper case holds ".BMP": a bitmap file, three states over two bands
// Everything else names no image. Fixed columns are converted strictly (EConvertError); a
// division the value makes by zero (a count of 0, a mask type of -1) raises EDivByZero. Both abort
// the load.

#include "platform/core/Types.h"
#include "skin/engine/description/SkinRecords.h"

namespace tervane {

enum class TacImageForm { None, File, MasterImage, MasterMask, MasterTexture, LegacyMask, BitmapFile };

struct TacImageValue {
  TacImageForm Form = TacImageForm::None;
  AnsiString FileName;   // File: as written; BitmapFile: upper case
  Integer WordCount = 0; // File: the number of "!" words
  TsMaskData Fields;     // the fields the value gives (no bitmap, no names)
};

// Reads a value; `version` is the skin's (the "^" draw-mode rule of skins before 7.4).
TacImageValue ParseImageValue(const AnsiString& value, double version);

// Fills the fields of a File or BitmapFile value that depend on its bitmap's size.
void CompleteFileImage(const TacImageValue& value, Integer width, Integer height, TsMaskData& mask);

// Borders of a 9-slice mask from its rectangle: left = right = width div (count × 3), top = bottom =
// height div ((mask type + 1) × 3). EDivByZero for a count of 0 or a mask type of -1.
void SplitBordersEvenly(TsMaskData& mask, Integer width, Integer height);

}  // namespace tervane
