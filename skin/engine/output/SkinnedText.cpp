/*
 * Draws captions in the colours of a skin section, by two routes. The Write functions draw
 * straight onto a canvas; DrawTextMasked and DrawGlowingText first draw black text on a white
 * picture, then compose it in the wanted colour into a 32-bit bitmap's pixels. A section index and
 * the hot flag choose the state block that supplies the colours, and contour copies go down before
 * the text itself. The blurred mask of a glow is kept in a TacGlowMaskCache, so drawing the same
 * text again in the same font and size skips the blur.
 */
#include "skin/engine/output/SkinnedText.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/ui/graphics/GdiHandles.h"
#include "skin/engine/description/DefaultManager.h"
#include "skin/engine/description/SkinLookups.h"
#include "skin/engine/effects/TextEffects.h"
#include "skin/engine/filters/GaussBlur.h"
#include "skin/engine/pixels/HueSaturation.h"
#include "skin/engine/pixels/PixelColours.h"

namespace tervane {
namespace {

// One copy of the text shifted by a pixel. Colour names the state field that colours it when
// contours are drawn; Flag is the bit that adds the copy to a glow mask, where the field's colour
// plays no part.
struct TContour {
  TColor TsGenState::*Colour;
  Integer Dx, Dy;
  Byte Flag;
};
// Left, up, right, down: the order the copies are drawn in.
constexpr std::array<TContour, 4> kContours{{
    {&TsGenState::TCLeft, -1, 0, gcLeft},
    {&TsGenState::TCTop, 0, -1, gcTop},
    {&TsGenState::TCRight, 1, 0, gcRight},
    {&TsGenState::TCBottom, 0, 1, gcBottom},
}};

TRect Moved(const TRect& rect, Integer dx, Integer dy) {
  return Rect(rect.Left + dx, rect.Top + dy, rect.Right + dx, rect.Bottom + dy);
}

// Draws from a copy of the rectangle, because DrawText takes one it may rewrite. The canvas font
// keeps the colour afterwards.
void DrawIn(TCanvas& canvas, const AnsiString& text, TColor colour, const TRect& rect, UINT format) {
  canvas.Font()->SetColor(colour);
  TRect r = rect;
  canvas.DrawText(text, r, format);
}

// The contours that are not -1, then the text, each colour through `shift`.
void DrawContouredText(TCanvas& canvas, const AnsiString& text, const TsGenState& block, const TRect& rect,
                       UINT format, const std::function<TColor(TColor)>& shift) {
  // The -1 test is made on the stored value, before `shift` could treat the marker as a real
  // colour. The text comes last so that it covers the contours where they overlap.
  for (const TContour& contour : kContours) {
    const TColor colour = block.*contour.Colour;
    if (colour != -1) DrawIn(canvas, text, shift(colour), Moved(rect, contour.Dx, contour.Dy), format);
  }
  DrawIn(canvas, text, shift(block.FontColor), rect, format);
}

TColor Unchanged(TColor colour) { return colour; }

// The DC's clipping and background mode, put back at the end (the canvas keeps its own objects
// selected, so the whole DC state is not saved).
class TClipAndMode {
 public:
  TClipAndMode(HDC dc, const TRect& clip) : dc_(dc), region_(::CreateRectRgn(0, 0, 0, 0)) {
    // GetClipRgn copies into an existing region, hence the empty one made above, and answers 1
    // only when the DC has a clip. It has to run before the clip is narrowed.
    hadClip_ = ::GetClipRgn(dc_, region_.Get()) == 1;
    mode_ = ::GetBkMode(dc_);
    ::IntersectClipRect(dc_, clip.Left, clip.Top, clip.Right, clip.Bottom);
  }
  // A DC that had no clip gets a null region, which removes clipping altogether; selecting the
  // empty region instead would hide all later drawing.
  ~TClipAndMode() {
    ::SelectClipRgn(dc_, hadClip_ ? region_.Get() : nullptr);
    ::SetBkMode(dc_, mode_);
  }
  TClipAndMode(const TClipAndMode&) = delete;
  TClipAndMode& operator=(const TClipAndMode&) = delete;

 private:
  HDC dc_;
  TRegion region_;
  bool hadClip_ = false;
  int mode_ = OPAQUE;
};

// A 32-bit picture of black text on white, the font the target canvas's.
std::unique_ptr<TBitmap> TextPicture(TCanvas& fontSource, Integer width, Integer height) {
  auto picture = std::make_unique<TBitmap>(width, height, pf32bit);
  TCanvas& canvas = *picture->Canvas();
  canvas.Brush()->SetStyle(bsSolid);
  canvas.Brush()->SetColor(clWhite);
  canvas.FillRect(Rect(0, 0, width, height));
  // The font is taken over before its colour is set to black, so that the source font's colour
  // does not end up in the mask.
  canvas.SetFont(*fontSource.Font());
  canvas.Font()->SetColor(clBlack);
  canvas.Brush()->SetStyle(bsClear);
  return picture;
}

// Joins what shapes the glyphs into one key, the four styles as digits: height -11, charset 0 and
// bold alone give "name|-11|0|1000". Colour is left out because the mask is drawn in black
// whatever the final colour.
std::string FontKey(TFont& font) {
  return std::string(font.Name()) + '|' + std::to_string(font.Height()) + '|' +
         std::to_string(static_cast<int>(font.Charset())) + '|' + std::to_string(font.Style().Contains(fsBold)) +
         std::to_string(font.Style().Contains(fsItalic)) + std::to_string(font.Style().Contains(fsUnderline)) +
         std::to_string(font.Style().Contains(fsStrikeOut));
}

// A disabled text takes its section's font colour faded into the section's own colour.
TColor DisabledSectionColour(const TsGeneralData& section) {
  const TsGenState& normal = section.StateProps[StateNormal];
  return static_cast<TColor>(BlendColours(normal.FontColor, normal.Color, 0.4));
}

}  // namespace

// Glow colour is not compared, since it is applied when the mask is composed. Contour flags and
// text format are not compared either, so one cache belongs to one fixed choice of both.
bool TacGlowMaskCache::Holds(const AnsiString& text, const std::string& font, Integer width, Integer height) const {
  return mask_.PixelFormat() == pf8bit && mask_.Width() == width && mask_.Height() == height && text_ == text &&
         font_ == font;
}

// Records what the mask was made from; the caller has already filled Mask() by then.
void TacGlowMaskCache::Keep(const AnsiString& text, std::string font, Integer size) {
  text_ = text;
  font_ = std::move(font);
  size_ = size;
  ++masksMade_;
}

void WriteSectionText(TCanvas& canvas, const char* text, bool enabled, TacSkinTables* manager, bool hot,
                      Integer sectionIndex, UINT format, TRect rect) {
  TacSkinTables* tables = TablesOrDefault(manager);
  if (text == nullptr || tables == nullptr || !SectionIndexValid(tables, sectionIndex)) return;
  const TsGeneralData& section = tables->SectionTable()[static_cast<std::size_t>(sectionIndex)];
  // Contours and text are drawn over one another, so an opaque text background would wipe out the
  // copies drawn before.
  canvas.Brush()->SetStyle(bsClear);
  ::SetBkMode(canvas.Handle(), TRANSPARENT);
  if (enabled) {
    DrawContouredText(canvas, text, section.StateProps[hot ? StateHot : StateNormal], rect, format, Unchanged);
  } else {
    DrawIn(canvas, text, DisabledSectionColour(section), rect, format);
  }
}

void WriteControlText(TCanvas& canvas, const char* text, bool enabled, bool hot, TsCommonData& skinData,
                      UINT format, TRect rect) {
  if (text == nullptr) return;
  TacSkinTables* tables = skinData.GetSkinManager();
  // The test for a non-negative index keeps two unset indexes from matching. The underline stays
  // on the canvas font after the call, as only clipping and background mode are restored.
  if (hot && tables != nullptr && skinData.SectionIndex >= 0 &&
      skinData.SectionIndex == tables->CommonIndexes().WebButtonSection)
    canvas.Font()->SetStyle(canvas.Font()->Style() | TFontStyles(fsUnderline));

  const TClipAndMode restore(canvas.Handle(), rect);
  canvas.Brush()->SetStyle(bsClear);
  const AnsiString caption = text;

  if (!skinData.Skinned() || skinData.CustomFont) {
    if (enabled) {
      TRect r = rect;
      canvas.DrawText(caption, r, format);
    } else {
      // The embossed look of disabled text: a light copy one pixel down and right, then the dark
      // text over it.
      DrawIn(canvas, caption, clBtnHighlight, Moved(rect, 1, 1), format);
      DrawIn(canvas, caption, clBtnShadow, rect, format);
    }
    return;
  }

  const Integer state = hot ? StateHot : StateNormal;
  Integer sectionIndex = skinData.SectionIndex;
  TControl* owner = skinData.OwnerControl;
  const bool borrowsFont = skinData.ControlKind == 32 || skinData.ControlKind == 33 || skinData.ControlKind == 74 ||
                           dynamic_cast<TGraphicControl*>(owner) != nullptr;
  // A state with some transparency shows what lies behind the control, so a control that uses its
  // parent's font takes the text colours of an opaque parent's section. The index is checked
  // before it reads the table, and checked again below because the search may have changed it.
  if (borrowsFont && owner != nullptr && owner->ParentFont() && owner->Parent() != nullptr &&
      SectionIndexValid(tables, sectionIndex) &&
      tables->SectionTable()[static_cast<std::size_t>(sectionIndex)].StateProps[state].Transparency > 0)
    sectionIndex = FindOpaqueParentSection(owner, sectionIndex, tables, state);
  if (!SectionIndexValid(tables, sectionIndex)) {
    TRect r = rect;
    canvas.DrawText(caption, r, format);
    return;
  }
  const TsGeneralData& section = tables->SectionTable()[static_cast<std::size_t>(sectionIndex)];
  const TsGenState& block = section.StateProps[state];
  const Integer hue = skinData.HueOffset;
  const Integer saturation = skinData.Saturation;
  // System colours are resolved to RGB first, since hue and saturation work on colour channels. An
  // offset of 0 skips its step.
  auto shift = [hue, saturation](TColor colour) {
    colour = ColorToRGB(colour);
    if (hue != 0) colour = ShiftColourHue(hue, colour);
    if (saturation != 0) colour = static_cast<TColor>(ChangeColourSaturation(saturation, static_cast<LongWord>(colour)));
    return colour;
  };

  // The glow goes into CacheBitmap, not through `canvas`, and uses the font of that bitmap's own
  // canvas. The local cache lives for this call only, so the mask is built each time.
  if (skinData.CacheBitmap && block.GSize > 0) {
    TacGlowMaskCache fresh;
    DrawGlowingText(*skinData.CacheBitmap, caption, rect, fresh, shift(block.GCol), block.GSize, gcAll, format);
  }
  if (!enabled) {
    // Disabled text starts from the normal state's colour even when hot, and fades towards the
    // skin's global colour, not the section's. It gets no contours.
    const TsGenState& normal = section.StateProps[StateNormal];
    const auto faded = static_cast<TColor>(BlendColours(normal.FontColor, GlobalColor(tables), 0.4));
    DrawIn(canvas, caption, shift(faded), rect, format);
    return;
  }
  // DT_NOCLIP stops DrawText from clipping to each shifted rectangle, but the clip set above still
  // holds: with rect.Left 10, the left contour starts at 9 and its column 9 is cut.
  DrawContouredText(canvas, caption, block, rect, format | DT_NOCLIP, shift);
}

void DrawSectionText(TBitmap& bitmap, const char* text, bool contour, TacSkinTables* manager, bool hot,
                     Integer sectionIndex, UINT format, TRect rect) {
  TacSkinTables* tables = TablesOrDefault(manager);
  if (text == nullptr || tables == nullptr) return;
  if (!SectionIndexValid(tables, sectionIndex)) {
    DrawTextMasked(bitmap, text, bitmap.Canvas()->Font()->Color(), format, rect);
    return;
  }
  const TsGeneralData& section = tables->SectionTable()[static_cast<std::size_t>(sectionIndex)];
  // A section with States 0 uses its normal block even when hot; with States 1 or more, hot takes
  // the hot block.
  const TsGenState& block = section.StateProps[hot && section.States > 0 ? StateHot : StateNormal];
  if (contour) {
    for (const TContour& c : kContours) {
      const TColor colour = block.*c.Colour;
      if (colour != -1) DrawTextMasked(bitmap, text, colour, format, Moved(rect, c.Dx, c.Dy));
    }
  }
  DrawTextMasked(bitmap, text, block.FontColor, format, rect);
}

void DrawDisabledSectionText(TBitmap& bitmap, const char* text, TacSkinTables* manager, Integer sectionIndex,
                             UINT format, TRect rect) {
  TacSkinTables* tables = TablesOrDefault(manager);
  if (text == nullptr || tables == nullptr || !SectionIndexValid(tables, sectionIndex)) return;
  DrawTextMasked(bitmap, text, DisabledSectionColour(tables->SectionTable()[static_cast<std::size_t>(sectionIndex)]),
                 format, rect);
}

void DrawTextMasked(TBitmap& bitmap, const AnsiString& text, TColor colour, UINT format, const TRect& rect) {
  const Integer width = rect.Width();
  const Integer height = rect.Height();
  if (width <= 0 || height <= 0 || bitmap.PixelFormat() != pf32bit) return;
  std::unique_ptr<TBitmap> picture = TextPicture(*bitmap.Canvas(), width, height);
  // The picture has its own origin, so the text is laid out from (0, 0) and only the composing
  // step uses rect's position. What falls outside rect's size is lost at the picture's edge.
  TRect r = Rect(0, 0, width, height);
  // GDI may still hold this drawing in its batch, so it is flushed before the pixels are read
  // directly.
  picture->Canvas()->DrawText(text, r, format);
  ::GdiFlush();
  ComposeTextMask(bitmap.Dib(), picture->Dib(), rect, colour);
}

void DrawGlowingText(TBitmap& bitmap, const AnsiString& text, const TRect& rect, TacGlowMaskCache& cache,
                     TColor colour, Integer size, Byte contourFlags, UINT format) {
  if (bitmap.PixelFormat() != pf32bit) return;
  const TRect area = GlowArea(rect, size);
  const std::string font = FontKey(*bitmap.Canvas()->Font());
  if (!cache.Holds(text, font, area.Width(), area.Height())) {
    // The margin leaves room for the blur to spread. With size 3 it is 7, so a 100 by 20 rect lies
    // at (7, 7, 107, 27) in the picture.
    const Integer m = size + 4;
    std::unique_ptr<TBitmap> picture = TextPicture(*bitmap.Canvas(), area.Width(), area.Height());
    const TRect place = Bounds(m, m, rect.Width(), rect.Height());
    // The chosen contours go into the same mask as the text, which thickens the shape before it is
    // blurred; they have no colour of their own here.
    for (const TContour& contour : kContours) {
      if ((contourFlags & contour.Flag) == 0) continue;
      TRect r = Moved(place, contour.Dx, contour.Dy);
      picture->Canvas()->DrawText(text, r, format);
    }
    TRect r = place;
    picture->Canvas()->DrawText(text, r, format);
    ::GdiFlush();
    TDib& mask = cache.Mask();
    mask = TDib(area.Width(), area.Height(), pf8bit);
    // Each mask byte is the mean of a pixel's three colour bytes, the fourth being skipped: 90,
    // 120 and 150 give 120. White paper stays 255 and solid text 0.
    const TDib& grey = picture->Dib();
    for (Integer y = 0; y < mask.Height(); ++y) {
      const Byte* from = grey.ScanLine(y);
      Byte* to = mask.ScanLine(y);
      for (Integer x = 0; x < mask.Width(); ++x)
        to[x] = static_cast<Byte>((from[4 * x] + from[4 * x + 1] + from[4 * x + 2]) / 3);
    }
    BlurBitmap8(mask, size);
    // The key is stored once the mask is blurred, so a later match finds a finished mask.
    cache.Keep(text, font, size);
  }
  ComposeGlowMask(bitmap.Dib(), cache.Mask(), rect, colour, size);
}

void DrawGlowingTextAbove(TBitmap& bitmap, const AnsiString& text, const TRect& rect, TacGlowMaskCache& cache,
                          TColor colour, Integer size, Byte contourFlags, UINT format, Integer bottom) {
  if (bitmap.PixelFormat() != pf32bit) return;
  ::GdiFlush();
  TDib& pixels = bitmap.Dib();
  // The rows from `bottom` to the end of the glow are saved, and put back after drawing. With
  // height 50, bottom 30 and a glow ending at 36, rows 30 to 35 are kept. Using `first` as the
  // lower limit of `last` makes the count 0, not negative, when the glow ends above `bottom`.
  const Integer first = std::clamp<Integer>(bottom, 0, pixels.Height());
  const Integer last = std::clamp<Integer>(GlowArea(rect, size).Bottom, first, pixels.Height());
  const auto rowBytes = 4 * static_cast<std::size_t>(pixels.Width());
  std::vector<Byte> kept(rowBytes * static_cast<std::size_t>(last - first));
  for (Integer y = first; y < last; ++y)
    std::memcpy(kept.data() + rowBytes * static_cast<std::size_t>(y - first), pixels.ScanLine(y), rowBytes);
  DrawGlowingText(bitmap, text, rect, cache, colour, size, contourFlags, format);
  for (Integer y = first; y < last; ++y)
    std::memcpy(pixels.ScanLine(y), kept.data() + rowBytes * static_cast<std::size_t>(y - first), rowBytes);
}

AnsiString CutTextWithEllipsis(TCanvas& canvas, const AnsiString& text, Integer width) {
  return CutTextWithEllipsis(text, width, [&canvas](const AnsiString& part) { return canvas.TextWidth(part); });
}

// The rectangle comes back as DrawTextA left it, so with DT_CALCRECT the caller receives the
// measured area and nothing is drawn.
void DrawTextOnDC(HDC dc, const AnsiString& text, TRect& rect, UINT format) {
  RECT r{rect.Left, rect.Top, rect.Right, rect.Bottom};
  ::DrawTextA(dc, text.data(), static_cast<int>(text.size()), &r, format);
  rect = Rect(r.left, r.top, r.right, r.bottom);
}

Integer CanvasTextWidth(TCanvas& canvas, const AnsiString& text) { return canvas.TextWidth(text); }

TSize CanvasTextExtent(TCanvas& canvas, const AnsiString& text) { return canvas.TextExtent(text); }

void CanvasTextRect(TCanvas& canvas, const TRect& rect, Integer x, const AnsiString& text, Integer y) {
  canvas.TextRect(rect, x, y, text);
}

// Measures with the font selected in the DC and as a single line: line breaks in the text do not
// add height.
TSize DCTextExtent(HDC dc, const AnsiString& text) {
  SIZE size{};
  ::GetTextExtentPoint32A(dc, text.data(), static_cast<int>(text.size()), &size);
  return {size.cx, size.cy};
}

}  // namespace tervane
