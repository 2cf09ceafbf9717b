#include "skin/windows/painting/NonClientPainter.h"

#include <algorithm>
#include <cstring>

#include "skin/engine/copies/GlyphDrawing.h"
#include "skin/engine/copies/KeyCopies.h"
#include "skin/engine/description/SkinLookups.h"
#include "skin/engine/masks/BitmapNineSlice.h"
#include "skin/engine/masks/MaskImages.h"
#include "skin/engine/masks/MaskNineSlice.h"
#include "skin/engine/masks/MaskRegions.h"
#include "skin/engine/pixels/Bitmap32.h"

namespace tervane {

namespace {

// Copies sourceRect of one 32-bit bitmap to `to` in another, clipped to both.
void CopyPixels32(TDib& target, TPoint to, const TDib& source, TRect sourceRect) {
  if (!Is32Bit(target) || !Is32Bit(source)) return;
  sourceRect = Intersection(sourceRect, {0, 0, source.Width(), source.Height()});
  const TRect targetRect = Bounds(to.X, to.Y, sourceRect.Width(), sourceRect.Height());
  const TRect clipped = Intersection(targetRect, {0, 0, target.Width(), target.Height()});
  if (clipped.IsEmpty()) return;
  const Integer dx = clipped.Left - targetRect.Left;
  const Integer dy = clipped.Top - targetRect.Top;
  for (Integer row = 0; row < clipped.Height(); ++row) {
    const Byte* from = source.ScanLine(sourceRect.Top + dy + row) + 4 * (sourceRect.Left + dx);
    std::memcpy(target.ScanLine(clipped.Top + row) + 4 * clipped.Left, from, 4 * static_cast<std::size_t>(clipped.Width()));
  }
}

const TsMaskData* ImageOf(const TacSkinTables& tables, Integer index) {
  return ImageIndexValid(&tables, index) ? &tables.ImageTable()[static_cast<std::size_t>(index)] : nullptr;
}

}  // namespace

TacNonClientPainter::TacNonClientPainter(const TacFrameMetrics& metrics, TacSkinTables& manager,
                                         const TacTitleButtonLayout& layout, const TacNonClientLook& look)
    : metrics_(metrics), manager_(manager), layout_(layout), look_(look) {}

Integer TacNonClientPainter::PaintState(Integer sectionIndex) const {
  if (!SectionIndexValid(&manager_, sectionIndex)) return 0;
  const Integer states = manager_.SectionTable()[static_cast<std::size_t>(sectionIndex)].States;
  return std::max<Integer>(0, std::min<Integer>(look_.DrawnActive ? 1 : 0, states - 1));
}

TSize TacNonClientPainter::CacheSize() const {
  const TacFormFrameFacts& form = metrics_.Facts();
  const Integer ownFrame = OwnFrameWidth(form.Style, metrics_.BorderForm(), false, form.System);
  if (look_.IconicOther) return {metrics_.NonClientWidth(), ownFrame + metrics_.CaptionHeight(true) + 2};
  Integer height = form.Window.cy;
  if (metrics_.BorderForm()) {
    const TRect shadow = metrics_.ShadowMargins();
    height += metrics_.BorderFormSideShadow() + metrics_.BorderFormTopShadow() + shadow.Top + shadow.Bottom +
              (look_.HasMenuLine ? 1 : 0);
  }
  return {metrics_.NonClientWidth(), height};
}

void TacNonClientPainter::Paint(TDib& cache, const TacButtonStateMap& states) {
  if (!SectionIndexValid(&manager_, look_.Form.SectionIndex)) return;
  const TSize size = CacheSize();
  if (size.cx <= 0 || size.cy <= 0) return;
  if (cache.Width() != size.cx || cache.Height() != size.cy || cache.PixelFormat() != pf32bit)
    cache = TDib(size.cx, size.cy, pf32bit);

  const TacFormFrameFacts& form = metrics_.Facts();
  const TRect shadow = metrics_.ShadowMargins();
  const TRect inner{shadow.Left, shadow.Top, size.cx - shadow.Right, size.cy - shadow.Bottom};
  const bool extended = ExtendedDrawMode();
  const TsBackgroundInfo nothingBehind;
  const Integer formState = PaintState(look_.Form.SectionIndex);
  if (look_.PlainBackground) {
    // The whole frame in the caption colour (what the client area shows too); in draw mode 1 the
    // shadow template gives the border instead of the mask.
    FillBitmapRect32(cache, inner, look_.CaptionColour);
    if (!extended) {
      if (const TsMaskData* mask = ImageOf(manager_, look_.Form.BorderMaskIndex)) {
        TsBackgroundInfo background;
        background.Bmp = &cache;
        background.Ready = true;
        PaintMaskNineSlice(cache, inner, false, formState, *mask, background);
      }
    }
  } else if ((form.HasFrame || look_.HasParent) && !extended) {
    const bool parent = look_.HasParent;
    PaintSkinItem(look_.Form, parent ? look_.ParentBackground : nothingBehind, parent, &manager_, cache,
                  parent ? look_.Position : TPoint{0, 0}, inner, formState);
  } else {
    // Without a frame, and in draw mode 1 (whose border is the shadow template's), the section's
    // background alone.
    TsItemLook background = look_.Form;
    background.BorderMaskIndex = -1;
    PaintSkinItem(background, nothingBehind, false, &manager_, cache, {0, 0}, inner, formState);
  }

  const Integer ownFrame = OwnFrameWidth(form.Style, metrics_.BorderForm(), false, form.System);
  const Integer titleBottom = ownFrame + metrics_.CaptionHeight(true) + shadow.Top;
  if (!extended) PaintTitleBar(cache, inner, titleBottom);
  if (metrics_.BorderForm()) {
    PaintShadow(cache);
    if (extended) PaintTitleBar(cache, inner, titleBottom);
  }
  if (beforeButtons_) beforeButtons_(cache);
  if (metrics_.CaptionHeight(true) > 0 && look_.DrawNonClientArea) {
    SaveButtonsBackground(cache);
    PaintButtons(cache, states);
  }
}

void TacNonClientPainter::PaintTitleBar(TDib& cache, const TRect& rect, Integer titleBottom) {
  if (metrics_.CaptionHeight(true) <= 0 || !look_.DrawNonClientArea) return;
  TsBackgroundInfo background;
  background.Bmp = &cache;
  background.Ready = true;
  // In draw mode 1 the shadow template is the title's background.
  if (!ExtendedDrawMode() && SectionIndexValid(&manager_, look_.TitleSection)) {
    const TRect title = look_.IconicOther ? rect : TRect{rect.Left, rect.Top, rect.Right, titleBottom};
    PaintSkinItemByIndex(look_.TitleSection, look_.TitleSectionName, background, -1, -1, &manager_, cache, {0, 0},
                         title, PaintState(look_.TitleSection));
  }
  // The title icon is the title objects' (they draw it over this band).

  // The skin's title-bar picture under the system buttons.
  const bool anySystemButton = std::any_of(layout_.Buttons.begin(), layout_.Buttons.end(), [](const TacPlacedButton& b) {
    return b.Code == kCloseCode || b.Code == kMaximizeCode || b.Code == kMinimizeCode || b.Code == kHelpCode;
  });
  if (!anySystemButton) return;
  const Integer titleBar = InheritedImageIndexOf(&manager_, look_.Form.SectionIndex, look_.Form.SectionName, "TITLEBAR");
  if (const TsMaskData* image = ImageOf(manager_, titleBar)) {
    const TacFormFrameFacts& form = metrics_.Facts();
    // From the leftmost button of the title: a maximized MDI child's buttons, placed after them,
    // lie in the menu line.
    Integer buttonsLeft = metrics_.NonClientWidth();
    for (const TacPlacedButton& button : layout_.Buttons)
      if (button.Code != kChildCloseCode && button.Code != kChildMaximizeCode && button.Code != kChildMinimizeCode)
        buttonsLeft = std::min(buttonsLeft, button.Rect.Left);
    const Integer buttonsWidth = metrics_.NonClientWidth() - buttonsLeft;
    // Not `TitleButtonsWidth`, which leaves out the frame and shadow at the right: it would miss the leftmost button.
    const Integer left = metrics_.NonClientWidth() - (buttonsWidth + 2 * MaskFrameWidth(*image));
    const Integer bottom = OwnFrameWidth(form.Style, metrics_.BorderForm(), false, form.System) + metrics_.CaptionHeight(true);
    PaintMaskNineSlice(cache, {left, 0, cache.Width(), bottom}, false, PaintState(look_.Form.SectionIndex), *image,
                       background);
  }
}

bool TacNonClientPainter::ExtendedDrawMode() const {
  return metrics_.BorderForm() && manager_.LoadedSkin().BorderMode == 1;
}

void TacNonClientPainter::PaintExtendedFrame(TDib& cache, const TDib& shadowTemplate) const {
  // The template's borders are those of the skin's EXBORDER image; painted as far as the form's
  // frame and title reach (the shadow margins and the frame at the sides and bottom, the shadow
  // and the caption at the top). Its edges are stretched when bit 0 of the image's draw mode is
  // on, else tiled; its centre is the form's.
  const TsMaskData* exBorder = ImageOf(manager_, manager_.CommonIndexes().ExtBorderImage);
  const TRect shadow = metrics_.ShadowMargins();
  const TRect widths = exBorder ? TRect{exBorder->BorderLeft, exBorder->BorderTop, exBorder->BorderRight,
                                        exBorder->BorderBottom}
                                : shadow;
  const Integer edges = exBorder && (exBorder->DrawMode & 1) != 0 ? nsStretch : nsTile;
  const Integer frame = metrics_.SkinFrameWidth(true);
  const TRect limits{frame + shadow.Left, shadow.Top + metrics_.CaptionHeight(true), frame + shadow.Right,
                     frame + shadow.Bottom};
  PaintBitmapNineSlice(cache, shadowTemplate, {0, 0, cache.Width(), cache.Height()}, false, nsTile,
                       {edges, edges, edges, edges}, limits, widths,
                       {0, 0, shadowTemplate.Width(), shadowTemplate.Height()});
}

void TacNonClientPainter::PaintShadow(TDib& cache) const {
  const TacShadowTemplates& shadows = manager_.Shadows();
  const TDib* shadowTemplate =
      look_.DrawnActive ? shadows.ActiveShadowTemplate.get() : shadows.InactiveShadowTemplate.get();
  if (!shadowTemplate || shadowTemplate->Empty()) return;
  if (ExtendedDrawMode()) {
    PaintExtendedFrame(cache, *shadowTemplate);
    return;
  }
  const TRect margins = shadows.ShadowMargins;
  const Integer offset = manager_.LoadedSkin().FormOffset;
  const TRect widths{margins.Left + offset, margins.Top + offset, margins.Right + offset, margins.Bottom + offset};
  // The frame the template draws around the form: as wide as the shadow margins, its edges
  // stretched, its centre left to the form.
  PaintBitmapNineSlice(cache, *shadowTemplate, {0, 0, cache.Width(), cache.Height()}, false, nsStretch,
                       {nsStretch, nsStretch, nsStretch, nsStretch}, margins, widths,
                       {0, 0, shadowTemplate->Width(), shadowTemplate->Height()});
  ShadowIntoCutCorners(cache, *shadowTemplate);
}

void TacNonClientPainter::ShadowIntoCutCorners(TDib& cache, const TDib& shadowTemplate) const {
  // Where the FORM section cuts its corners (key pixels of its corner images, else of its border
  // mask) the form was painted over nothing, and its background or title fills the cut: the
  // template's own pixels go there, so that the shadow follows the cut. A cache pixel near a
  // corner of the form has its template pixel at the same distance from that corner.
  const TRect shadow = metrics_.ShadowMargins();
  const Integer width = cache.Width(), height = cache.Height();
  const Integer templateWidth = shadowTemplate.Width(), templateHeight = shadowTemplate.Height();
  const TsMaskArray& images = manager_.ImageTable();
  auto copy = [&](Integer image, Integer hitCode, TSize size) {
    const bool right = hitCode == htTopRightCorner || hitCode == htBottomRightCorner;
    const bool lower = hitCode == htBottomLeftCorner || hitCode == htBottomRightCorner;
    const Integer x = right ? width - shadow.Right - size.cx : shadow.Left;
    const Integer y = lower ? height - shadow.Bottom - size.cy : shadow.Top;
    const Integer sourceX = right ? templateWidth - shadow.Right - size.cx : shadow.Left;
    const Integer sourceY = lower ? templateHeight - shadow.Bottom - size.cy : shadow.Top;
    CopyByMaskKeyColour(cache, shadowTemplate, Bounds(x, y, size.cx, size.cy), hitCode, images, image,
                        Bounds(sourceX, sourceY, size.cx, size.cy));
  };
  const TsGeneralData& section = manager_.SectionTable()[static_cast<std::size_t>(look_.Form.SectionIndex)];
  const TsMaskData* topLeft = ImageOf(manager_, section.TopLeftImageIndex);
  const TsMaskData* topRight = ImageOf(manager_, section.TopRightImageIndex);
  if (topLeft && topRight) {
    copy(section.TopLeftImageIndex, htTopLeftCorner, {MaskFrameWidth(*topLeft), MaskFrameHeight(*topLeft)});
    copy(section.TopRightImageIndex, htTopRightCorner, {MaskFrameWidth(*topRight), MaskFrameHeight(*topRight)});
    return;
  }
  const TsMaskData* mask = ImageOf(manager_, look_.Form.BorderMaskIndex);
  if (!mask) return;
  // A cut lies in the outermost pixels: no more than 8 of them are looked at each way.
  static constexpr Integer kMostCut = 8;
  auto cut = [](SmallInt border) { return std::clamp<Integer>(border, 0, kMostCut); };
  const Integer index = look_.Form.BorderMaskIndex;
  copy(index, htTopLeftCorner, {cut(mask->BorderLeft), cut(mask->BorderTop)});
  copy(index, htTopRightCorner, {cut(mask->BorderRight), cut(mask->BorderTop)});
  copy(index, htBottomLeftCorner, {cut(mask->BorderLeft), cut(mask->BorderBottom)});
  copy(index, htBottomRightCorner, {cut(mask->BorderRight), cut(mask->BorderBottom)});
}

void TacNonClientPainter::PaintButtons(TDib& cache, const TacButtonStateMap& states) const {
  for (const TacPlacedButton& button : layout_.Buttons) {
    const auto found = states.find(button.Code);
    DrawButton(cache, button, found == states.end() ? kButtonNormal : found->second);
  }
}

Integer ShownButtonImage(const TacSkinTables& manager, const AnsiString& formSection, const TacPlacedButton& button) {
  if (button.Picture == TacButtonPicture::Own) return button.Image;
  const bool child = button.Code == kChildMaximizeCode;
  const bool maximize = button.Picture == TacButtonPicture::Maximize;
  const char* key = maximize ? "BICONMAX" : "BICONNORM";
  const Integer global = SectionIndexOf(&manager, kGlobalInfoSection);
  Integer swapped = InheritedImageIndexOf(&manager, global, kGlobalInfoSection, child ? "SICONNORM" : key);
  if (!ImageIndexValid(&manager, swapped)) swapped = ImageIndexOf(&manager, formSection, key);
  return ImageIndexValid(&manager, swapped) ? swapped : button.Image;
}

void TacNonClientPainter::DrawButton(TDib& cache, const TacPlacedButton& button, Integer state) const {
  // A disabled button answers no hover or press: it keeps its normal picture, dimmed.
  if (!button.Enabled) state = kButtonNormal;
  const Integer image = ShownButtonImage(manager_, look_.Form.SectionName, button);
  const TsMaskData* mask = ImageOf(manager_, image);
  if (!mask) {
    DrawUserGlyph(cache, button, state);
    return;
  }
  const bool dimmed = !button.Enabled || (state == kButtonNormal && !look_.DrawnActive);
  TsBackgroundInfo background;
  background.Bmp = &cache;
  background.X = button.Rect.Left;
  background.Y = button.Rect.Top;
  background.Ready = true;
  DrawMaskImage(cache, button.Rect.TopLeft(), state, background, *mask, dimmed ? mbDimmed : mbNormal);
  DrawUserGlyph(cache, button, state);
}

void TacNonClientPainter::DrawUserGlyph(TDib& cache, const TacPlacedButton& button, Integer state) const {
  const auto found = userGlyphs_.find(button.Code);
  if (found == userGlyphs_.end() || found->second.Empty()) return;
  const TDib& glyph = found->second;
  const Integer pressed = state == kButtonPressed ? 1 : 0;
  const TPoint at{button.Rect.Left + (button.Rect.Width() - glyph.Width()) / 2 + pressed,
                  button.Rect.Top + (button.Rect.Height() - glyph.Height()) / 2 + pressed};
  if (glyph.PixelFormat() == pf32bit) {
    DrawAlphaGlyph(glyph, cache, at);
    return;
  }
  // Other glyphs come as 24-bit; the bottom-left pixel's colour is the transparent one.
  if (glyph.PixelFormat() != pf24bit) return;
  const Byte* corner = glyph.ScanLine(glyph.Height() - 1);
  CopyNonKeyPixels(cache, glyph, at.X, static_cast<TColor>(corner[2] | (corner[1] << 8) | (corner[0] << 16)), at.Y);
}

TRect TacNonClientPainter::ButtonsBackupRect() const {
  // From 10 pixels left of the leftmost button to the right end (the last column excepted), as high
  // as the title with its frame, the menu lines (a maximized child's buttons stand in the menu
  // line, the last one when it wraps) and the top shadow.
  const TacFormFrameFacts& form = metrics_.Facts();
  const Integer frame = FormFrameWidth(form.Style, metrics_.BorderForm(), true, form.System);
  const Integer ownFrame = OwnFrameWidth(form.Style, metrics_.BorderForm(), false, form.System);
  Integer left = metrics_.NonClientWidth();
  for (const TacPlacedButton& button : layout_.Buttons) left = std::min(left, button.Rect.Left);
  const Integer width = metrics_.NonClientWidth() - left + 10;
  const Integer height =
      ownFrame + metrics_.CaptionHeight(true) + frame + metrics_.MenuLineHeight() * std::max<Integer>(look_.MenuLineCount, 1) +
      metrics_.ShadowMargins().Top;
  return Bounds(metrics_.NonClientWidth() - width - 1, 0, width, height);
}

void TacNonClientPainter::SaveButtonsBackground(const TDib& cache) {
  const TRect rect = ButtonsBackupRect();
  if (rect.IsEmpty()) return;
  buttonsBackup_ = std::make_unique<TDib>(rect.Width(), rect.Height(), pf32bit);
  CopyPixels32(*buttonsBackup_, {0, 0}, cache, rect);
}

bool TacNonClientPainter::RepaintButton(TDib& cache, Integer code, Integer state, Integer iconRight) const {
  const TacPlacedButton* button = layout_.Find(code);
  const bool glyph = userGlyphs_.count(code) != 0;
  if (!button || !buttonsBackup_ || (button->Image < 0 && !glyph) || iconRight >= button->Rect.Left) return false;
  const TRect backup = ButtonsBackupRect();
  const TRect under = Intersection(button->Rect, backup);
  if (under.IsEmpty()) return false;
  CopyPixels32(cache, under.TopLeft(), *buttonsBackup_,
               Bounds(under.Left - backup.Left, under.Top - backup.Top, under.Width(), under.Height()));
  // The picture is the layout's, as in a whole paint.
  DrawButton(cache, *button, state);
  return true;
}

TacFrameStrips FrameStrips(const TacFrameMetrics& metrics, bool hasMenuLine, Integer menuLineCount) {
  const TacFormFrameFacts& form = metrics.Facts();
  const Integer width = form.Window.cx;
  const Integer height = form.Window.cy;
  const Integer top = form.Style.Caption ? metrics.TopStripHeight() : metrics.WindowFrameWidth(false);
  const Integer side = metrics.SkinFrameWidth(true);
  const Integer bottom = metrics.WindowFrameWidth(true);
  const Integer ownFrame = OwnFrameWidth(form.Style, metrics.BorderForm(), false, form.System);
  const Integer leftSource = (form.Style.Iconic ? 1 : 0) + ownFrame + metrics.CaptionHeight(true) +
                             (hasMenuLine ? menuLineCount * metrics.MenuLineHeight() + 1 : 0) + form.FormBorderWidth;
  TacFrameStrips strips;
  strips.Top = {{0, 0, width, top}, {0, 0}};
  strips.Left = {{0, top, side, height}, {0, leftSource}};
  strips.Bottom = {{side, height - bottom, width - side, height}, {side, height - bottom}};
  strips.Right = {{width - side, top, width, height}, {width - side, leftSource}};
  return strips;
}

}  // namespace tervane
