/*
 * Turns the text of one image value into the fields of a mask record. ParseImageValue picks the
 * notation and hands the text to one parser, which fills Fields and sets Form; a value that fits
 * no notation comes back with Form None. Values cut from the master bitmap carry their rectangle,
 * so their borders are settled here at once. For an image file the size is unknown until its
 * bitmap is read, so CompleteFileImage has to run afterwards to set the rectangle and any borders
 * still open.
 */
#include "skin/engine/description/SkinImageValues.h"

#include <algorithm>

#include "platform/core/MathErrors.h"
#include "platform/text/Locale.h"
#include "platform/text/NumberText.h"

namespace tervane {

namespace {

// Characters `first`..`first + length - 1` (1-based) converted strictly; a value too short gives
// a shorter or empty text, which does not convert either.
Integer Column(const AnsiString& value, std::size_t first, std::size_t length) {
  // The start is tested first because substr throws an out-of-range error of its own for a start
  // past the end, where callers expect the conversion error.
  const AnsiString text = first - 1 < value.size() ? value.substr(first - 1, length) : AnsiString();
  return StrToInt(text);
}

// Integer division that truncates toward zero and reports a zero divisor as an exception.
Integer Divide(Integer a, Integer b) {
  // C++ leaves division by zero undefined and throws nothing for it, so the test has to come
  // before the operator.
  if (b == 0) throw EDivByZero("Division by zero");
  // INT_MIN div -1 would overflow: the wrapped quotient is what the format's readers give.
  if (b == -1) return static_cast<Integer>(0u - static_cast<LongWord>(a));
  return a / b;
}

// The product is formed in 64 bits, since overflow of a signed Integer would be undefined.
Integer Times(Integer a, Integer b) { return static_cast<Integer>(static_cast<Int64>(a) * b); }

// Four numbers of four characters with one character between them, starting after the form
// character: "^0010,0020,0110,0080" gives 10, 20, 110, 80. The separators are skipped without
// being looked at.
void ReadRectangle(const AnsiString& value, TRect& rect) {
  rect.Left = Column(value, 2, 4);
  rect.Top = Column(value, 7, 4);
  rect.Right = Column(value, 12, 4);
  rect.Bottom = Column(value, 17, 4);
}

// A run of delimiters counts as one, so no empty words come out: "!A.PNG!!3" gives "A.PNG" and
// "3". A value left out therefore moves the later ones forward, and has to be written as 0 to keep
// its place.
std::vector<AnsiString> SplitWords(const AnsiString& text, const char* delimiters) {
  std::vector<AnsiString> words;
  std::size_t start = text.find_first_not_of(delimiters);
  while (start != AnsiString::npos) {
    const std::size_t end = text.find_first_of(delimiters, start);
    words.push_back(text.substr(start, end == AnsiString::npos ? AnsiString::npos : end - start));
    start = end == AnsiString::npos ? end : text.find_first_not_of(delimiters, end);
  }
  return words;
}

constexpr Integer kMaxRectCoordinate = 32767;
constexpr Integer kMaxSmallIntCount = 32767;

// A missing word and a word that is no number both give 0, so the callers need not check the word
// count first.
Integer WordOr0(const std::vector<AnsiString>& words, std::size_t index) {
  return index < words.size() ? StrToIntDef(words[index], 0) : 0;
}

void ParseFile(const AnsiString& value, TacImageValue& result) {
  const auto words = SplitWords(value, "!");
  if (words.empty()) return;
  // The comparison is case-sensitive and leaves Form at None when neither extension is there,
  // which tells the caller that the value names no image.
  if (words[0].find(".BMP") == AnsiString::npos && words[0].find(".PNG") == AnsiString::npos) return;
  result.Form = TacImageForm::File;
  result.FileName = words[0];
  // Kept for CompleteFileImage, which tells from it whether the value gave any borders.
  result.WordCount = static_cast<Integer>(words.size());
  TsMaskData& f = result.Fields;
  f.FrameCount = static_cast<SmallInt>(WordOr0(words, 1));
  f.MaskLayout = static_cast<SmallInt>(WordOr0(words, 2));
  f.ImageKind = static_cast<Byte>(std::clamp(WordOr0(words, 3), 0, 4));
  f.BorderLeft = static_cast<SmallInt>(WordOr0(words, 4));
  f.BorderTop = static_cast<SmallInt>(WordOr0(words, 5));
  f.BorderRight = static_cast<SmallInt>(WordOr0(words, 6));
  f.BorderBottom = static_cast<SmallInt>(WordOr0(words, 7));
  // A draw mode left out means 1, while one that is written but is no number gives 0.
  f.DrawMode = static_cast<SmallInt>(words.size() > 8 ? WordOr0(words, 8) : 1);
}

void ParseMasterImage(const AnsiString& value, TacImageValue& result) {
  TsMaskData& f = result.Fields;
  ReadRectangle(value, f.SourceRect);
  f.FrameCount = static_cast<SmallInt>(Column(value, 22, 1));
  f.MaskLayout = static_cast<SmallInt>(Column(value, 24, 1));
  f.ImageKind = ikPlainImage;
  result.Form = TacImageForm::MasterImage;
}

void ParseMasterMask(const AnsiString& value, double version, TacImageValue& result) {
  TsMaskData& f = result.Fields;
  ReadRectangle(value, f.SourceRect);
  f.BorderLeft = static_cast<SmallInt>(Column(value, 22, 4));
  f.BorderTop = static_cast<SmallInt>(Column(value, 27, 4));
  f.BorderRight = static_cast<SmallInt>(Column(value, 32, 4));
  f.BorderBottom = static_cast<SmallInt>(Column(value, 37, 4));
  f.FrameCount = static_cast<SmallInt>(Column(value, 42, 1));
  f.MaskLayout = static_cast<SmallInt>(Column(value, 44, 1));
  f.DrawMode = static_cast<SmallInt>(Column(value, 46, 1));
  f.BorderWidth = static_cast<SmallInt>(Column(value, 48, 1));
  f.ImageKind = ikBorderMask;
  const Integer width = f.SourceRect.Width();
  const Integer height = f.SourceRect.Height();
  // For these skins bit 0 of the draw mode is not taken from the value but worked out from the
  // centre slice. With a 27 by 18 rectangle, 3 frames and mask type 1, a cell is 9 by 9; borders
  // of 4 leave a centre of 1 by 1, and the bit is set. Any other centre clears it. This must run
  // before the borders are filled in below, as it measures with those the value wrote.
  if (f.MaskLayout > 0 && version < 7.4) {
    const bool single = Divide(width, f.FrameCount) - f.BorderLeft - f.BorderRight == 1 &&
                        Divide(height, f.MaskLayout + 1) - f.BorderTop - f.BorderBottom == 1;
    f.DrawMode = static_cast<SmallInt>(single ? (f.DrawMode | 1) : (f.DrawMode & ~1));
  }
  // Borders that add up to 0 count as not given: the common width takes their place, or thirds of
  // a cell if that is 0 too.
  if (f.BorderLeft + f.BorderTop + f.BorderRight + f.BorderBottom == 0) {
    if (f.BorderWidth != 0) {
      f.BorderLeft = f.BorderTop = f.BorderRight = f.BorderBottom = f.BorderWidth;
    } else {
      SplitBordersEvenly(f, width, height);
    }
  }
  result.Form = TacImageForm::MasterMask;
}

void ParseMasterTexture(const AnsiString& value, TacImageValue& result) {
  TsMaskData& f = result.Fields;
  ReadRectangle(value, f.SourceRect);
  f.DrawMode = static_cast<SmallInt>(Column(value, 22, 2));
  // The mask type is optional: column 25 exists only if the text is longer than 24 characters.
  f.MaskLayout = static_cast<SmallInt>(value.size() > 24 ? Column(value, 25, 1) : 0);
  f.FrameCount = 1;
  f.ImageKind = ikTexture;
  result.Form = TacImageForm::MasterTexture;
}

void ParseLegacyMask(const AnsiString& value, TacImageValue& result) {
  // Blanks and parentheses part the value into name, rectangle and counts: "M (0,0,90,40) (3,1,4)"
  // gives "M", "0,0,90,40" and "3,1,4". The name is not stored.
  const auto words = SplitWords(value, " ()");
  const auto rect = words.size() > 1 ? SplitWords(words[1], ", ") : std::vector<AnsiString>{};
  const auto counts = words.size() > 2 ? SplitWords(words[2], ", ") : std::vector<AnsiString>{};
  TsMaskData& f = result.Fields;
  // The other notations' four-digit columns cannot go past 9999; this one's numbers are as long
  // as written. Each coordinate is held to +-32767, so a hostile rectangle's width and height fit
  // an Integer, and each count to the positive SmallInt range it is stored in, where a bare cast
  // would wrap "40000" to a negative frame count and divide widths by it.
  const auto coordinate = [&](std::size_t i) { return std::clamp(WordOr0(rect, i), -kMaxRectCoordinate, kMaxRectCoordinate); };
  const auto count = [&](std::size_t i, Integer least) {
    return static_cast<SmallInt>(std::clamp(WordOr0(counts, i), least, kMaxSmallIntCount));
  };
  f.SourceRect = {coordinate(0), coordinate(1), coordinate(2), coordinate(3)};
  // At least one frame, and a mask type of at least 0, keep both divisors of SplitBordersEvenly
  // above zero.
  f.FrameCount = count(0, 1);
  f.MaskLayout = count(1, 0);
  // The rectangle and counts take 0 for a word that is no number, while a border width or draw
  // mode that is none fails the load with its message, as a damaged number in the other notations
  // does: those two decide how every state paints, and a guess would paint the skin wrongly.
  f.BorderWidth = static_cast<SmallInt>(counts.size() > 2 ? std::clamp(StrToInt(counts[2]), 0, kMaxSmallIntCount) : 0);
  f.DrawMode = static_cast<SmallInt>(counts.size() > 3 ? StrToInt(counts[3]) : 1);
  f.ImageKind = ikBorderMask;
  if (f.BorderWidth != 0) {
    f.BorderLeft = f.BorderTop = f.BorderRight = f.BorderBottom = f.BorderWidth;
  } else {
    SplitBordersEvenly(f, f.SourceRect.Width(), f.SourceRect.Height());
  }
  result.Form = TacImageForm::LegacyMask;
}

}  // namespace

void SplitBordersEvenly(TsMaskData& mask, Integer width, Integer height) {
  // Each frame is cut into three slices across: 90 wide with 3 frames gives 90 / 9 = 10. The
  // counts must already be in the mask.
  mask.BorderLeft = mask.BorderRight = static_cast<SmallInt>(Divide(width, Times(mask.FrameCount, 3)));
  mask.BorderTop = mask.BorderBottom = static_cast<SmallInt>(Divide(height, Times(mask.MaskLayout + 1, 3)));
}

TacImageValue ParseImageValue(const AnsiString& value, double version) {
  TacImageValue result;
  if (value.empty()) return result;
  switch (value[0]) {
    case '!': ParseFile(value, result); return result;
    case '@': ParseMasterImage(value, result); return result;
    case '^': ParseMasterMask(value, version, result); return result;
    case '~': ParseMasterTexture(value, result); return result;
    default: break;
  }
  // Tested before ".BMP", so a value holding both is read in the legacy notation.
  if (value.find('#') != AnsiString::npos) {
    if (value != "#") ParseLegacyMask(value, result);
    return result;
  }
  const AnsiString upper = AnsiUpperCase(value);
  if (upper.find(".BMP") != AnsiString::npos) {
    result.Form = TacImageForm::BitmapFile;
    result.FileName = upper;
    result.Fields.FrameCount = 3;
    result.Fields.MaskLayout = 1;
    result.Fields.ImageKind = ikBorderMask;
  }
  return result;
}

void CompleteFileImage(const TacImageValue& value, Integer width, Integer height, TsMaskData& mask) {
  mask.SourceRect = {0, 0, width, height};
  if (value.Form == TacImageForm::BitmapFile) {
    // The same thirds with fixed counts: three states of three slices make 9, two bands of three
    // slices make 6. A bitmap of 90 by 36 gets borders of 10 and 6.
    mask.BorderLeft = mask.BorderRight = static_cast<SmallInt>(width / 9);
    mask.BorderTop = mask.BorderBottom = static_cast<SmallInt>(height / 6);
  } else if (value.WordCount <= 4) {
    SplitBordersEvenly(mask, width, height);
  }
}

}  // namespace tervane
