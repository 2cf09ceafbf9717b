/*
 * Works out the pixel sizes and positions of a skinned form's frame: borders, caption, shadow,
 * menu lines, title buttons, icon and size grip. The free functions answer from a skin's tables or
 * from system metrics passed in, and the TacFrameMetrics methods combine them with the window
 * facts they were given. Most sums take one of two paths: with a border form, sizes come from the
 * skin plus its shadow; without one, they come from the difference between the window and client
 * sizes. Results are computed at each call, so they are as current as the facts supplied. A
 * missing skin or image yields zero or a fallback size.
 */
#include "skin/windows/frame/FrameMetrics.h"

#include <algorithm>

#include "skin/engine/description/SkinLookups.h"

namespace tervane {

namespace {

const TsSkinData* SkinOf(const TacSkinTables* tables) { return tables ? &tables->LoadedSkin() : nullptr; }

const TsMaskData* ImageAt(const TacSkinTables* tables, Integer index) {
  // This check is the one guard before the table is indexed. The pointer returned leads into the
  // table itself, so it should not be kept across a change of skin.
  if (!ImageIndexValid(tables, index)) return nullptr;
  return &tables->ImageTable()[static_cast<std::size_t>(index)];
}

// A state or image count of an image from outside: below 1 it divides nothing.
Integer Divisor(Integer count) { return std::max<Integer>(count, 1); }

}  // namespace

Integer BorderFormTitleHeight(const TacBorderFormSkin* borderForm) {
  const TsSkinData* skin = borderForm ? SkinOf(borderForm->Manager) : nullptr;
  return skin ? skin->TitleHeight : 0;
}

Integer BorderFormBorderWidth(const TacBorderFormSkin* borderForm) {
  const TsSkinData* skin = borderForm ? SkinOf(borderForm->Manager) : nullptr;
  return skin ? skin->BorderWidth : 0;
}

// A skin border width of 0 counts as not set and falls through to the system's widths, so asking
// for the extended width can still return the system one. A thick frame wins over a plain border
// when the style has both.
Integer FormFrameWidth(const TacFrameStyle& style, const TacBorderFormSkin* borderForm, bool useExtended,
                       const TacSystemFrameMetrics& metrics) {
  if (useExtended) {
    const Integer width = BorderFormBorderWidth(borderForm);
    if (width != 0) return width;
  }
  if (style.ThickFrame) return metrics.FrameWidth;
  if (style.Border) return metrics.DialogFrameWidth;
  return 0;
}

// With a border form the window itself has no frame left, hence 0. The unnamed flag has no
// influence on the result.
Integer OwnFrameWidth(const TacFrameStyle& style, const TacBorderFormSkin* borderForm, bool,
                      const TacSystemFrameMetrics& metrics) {
  return borderForm ? 0 : FormFrameWidth(style, nullptr, false, metrics);
}

Integer FormCaptionHeight(bool toolWindow, bool iconic, const TacSystemFrameMetrics& cached) {
  return toolWindow && !iconic ? cached.SmallCaptionHeight : cached.CaptionHeight;
}

// Captions of 9 to 16 give 8 and larger ones 16. Heights below -100 miss both ranges and also give
// 16.
Integer IconSizeForCaption(Integer captionHeight) {
  if (captionHeight >= -100 && captionHeight <= 8) return 1;
  if (captionHeight >= 9 && captionHeight <= 16) return 8;
  return 16;
}

// A negative index, meaning no image, counts as single-state, whereas a non-negative index that
// finds no image does not.
bool MaskIsSingleState(Integer index, const TacSkinTables* tables) {
  if (index < 0) return true;
  const TsMaskData* mask = ImageAt(tables, index);
  return mask && mask->FrameCount == 1;
}

// An image with its own bitmap holds its states side by side: 63 pixels with 3 states give 21.
// Without a bitmap the mask's frame width is used.
Integer ButtonImageWidth(const TacSkinTables* tables, Integer imageIndex) {
  const TsMaskData* mask = ImageAt(tables, imageIndex);
  if (!mask) return kDefaultTitleButtonSize;
  if (!mask->Image) return MaskFrameWidth(*mask);
  return mask->Image->Width() / Divisor(mask->FrameCount);
}

Integer CloseButtonHeight(const TacSkinTables* tables, Integer imageIndex) {
  const TsMaskData* mask = ImageAt(tables, imageIndex);
  return mask ? MaskFrameHeight(*mask) : kDefaultTitleButtonSize;
}

// The glyph gets 2 pixels of room and the wider of glyph and image frame wins: a glyph of 16 asks
// for 18, so a frame of 21 gives 21. A glyph width of 0 or less asks for nothing.
Integer UserButtonWidth(Integer glyphWidth, const TacSkinTables* tables, Integer userImageIndex) {
  const TsMaskData* mask = ImageAt(tables, userImageIndex);
  const Integer frame = mask ? mask->SourceRect.Width() / Divisor(mask->FrameCount) : kDefaultTitleButtonSize;
  return std::max(glyphWidth > 0 ? glyphWidth + 2 : 0, frame);
}

// An image with its own bitmap is cut into three columns here and two rows in MDIButtonHeight,
// whatever its counts say: 48 by 32 gives 16 by 16. Images without one use their frame count and
// mask layout.
Integer MDIButtonWidth(const TacSkinTables* tables, Integer imageIndex) {
  const TsMaskData* mask = ImageAt(tables, imageIndex);
  if (!mask) return 16;
  if (mask->Image) return mask->Image->Width() / 3;
  return mask->SourceRect.Width() / Divisor(mask->FrameCount);
}

Integer MDIButtonHeight(const TacSkinTables* tables, Integer imageIndex) {
  const TsMaskData* mask = ImageAt(tables, imageIndex);
  if (!mask) return 16;
  if (mask->Image) return mask->Image->Height() / 2;
  return mask->SourceRect.Height() / Divisor(mask->MaskLayout + 1);
}

// ---- TacFrameMetrics ----------------------------------------------------------------------------------

const TsSkinData* TacFrameMetrics::Skin() const { return SkinOf(facts_.Manager); }

Integer TacFrameMetrics::CentreOffset() const {
  const TsSkinData* skin = Skin();
  const TacBorderFormSkin* borderForm = BorderForm();
  if (!skin || !borderForm) return 0;
  if (borderForm->CentreOffsetInDrawModeOneOnly && skin->BorderMode != 1) return 0;
  return skin->CenterOffset;
}

// An iconic form has a caption height even without a frame or caption style. With a skin title of
// 24 and a system caption of 23 the extended height is 24, but 27 once the system caption is
// flagged as taller. A skin title of 0 falls back to the system's.
Integer TacFrameMetrics::CaptionHeight(bool extended) const {
  const TacFrameStyle& style = facts_.Style;
  if (!((facts_.HasFrame && style.Caption) || style.Iconic)) return 0;
  const Integer skinned = extended ? BorderFormTitleHeight(BorderForm()) : 0;
  const Integer system =
      facts_.ToolWindow && !style.Iconic ? facts_.System.SmallCaptionHeight : facts_.System.CaptionHeight;
  if (facts_.SystemCaptionTaller) return std::max(skinned, system + 4);
  return skinned != 0 ? skinned : system;
}

Integer TacFrameMetrics::SkinFrameWidth(bool useExtended) const {
  return FormFrameWidth(facts_.Style, BorderForm(), useExtended, facts_.System) + facts_.FormBorderWidth;
}

// Differs from SkinFrameWidth under a border form, where just the form's own border width remains.
Integer TacFrameMetrics::WindowFrameWidth(bool useExtended) const {
  return OwnFrameWidth(facts_.Style, BorderForm(), useExtended, facts_.System) + facts_.FormBorderWidth;
}

// Empty margins without a border form or manager let callers add them unconditionally.
TRect TacFrameMetrics::ShadowMargins() const {
  if (!facts_.BorderForm || !facts_.Manager) return {};
  return facts_.Manager->Shadows().ShadowMargins;
}

Integer TacFrameMetrics::BorderFormTopShadow() const {
  if (!facts_.BorderForm) return 0;
  return CaptionHeight(true) - CaptionHeight(false) - FormFrameWidth(facts_.Style, BorderForm(), false, facts_.System);
}

// How far the skin's border reaches beyond the system frame on one side: 12 against 8 gives 4, and
// NonClientWidth adds it twice. A skin border narrower than the system's gives a negative value,
// which is not clamped.
Integer TacFrameMetrics::BorderFormSideShadow() const {
  if (!facts_.BorderForm) return 0;
  return FormFrameWidth(facts_.Style, BorderForm(), true, facts_.System) -
         FormFrameWidth(facts_.Style, BorderForm(), false, facts_.System);
}

Integer TacFrameMetrics::LeftFrameWidth() const {
  if (facts_.BorderForm) return SkinFrameWidth(true) + ShadowMargins().Left;
  // The scroll bar is taken off before halving, since it sits on one side: window 816, client 783
  // and bar 17 leave 16, so 8 for each side.
  return (facts_.Window.cx - facts_.Client.cx - facts_.VScrollWidth) / 2;
}

Integer TacFrameMetrics::TopFrameHeight(Integer menuLineCount) const {
  if (facts_.BorderForm) {
    const Integer menuLine = MenuLineHeight();
    // Each menu line is one pixel short of the system's menu height, and one pixel is added back
    // for the whole bar. With a caption of 30 and a menu height of 20, one line gives 50 and two
    // give 69, before border and shadow.
    return CaptionHeight(true) + menuLineCount * menuLine + facts_.FormBorderWidth + ShadowMargins().Top +
           (menuLine != 0 ? 1 : 0);
  }
  return facts_.Window.cy - facts_.Client.cy - (facts_.Style.Border ? SkinFrameWidth(true) : 0) -
         facts_.HScrollHeight;
}

Integer TacFrameMetrics::NonClientWidth() const {
  const TRect shadow = ShadowMargins();
  if (facts_.Style.Iconic && !facts_.MainForm) return facts_.Window.cx + shadow.Left + shadow.Right;
  return facts_.Window.cx + shadow.Left + shadow.Right + (facts_.BorderForm ? 2 * BorderFormSideShadow() : 0);
}

Integer TacFrameMetrics::MenuLineHeight() const { return facts_.HasOwnMenuBar ? facts_.System.MenuHeight - 1 : 0; }

Integer TacFrameMetrics::MenuClientTop(Integer formTop) const {
  return formTop + facts_.Window.cy - facts_.Client.cy - WindowFrameWidth(false) -
         (facts_.HScrollHeight > 0 ? facts_.System.HScrollHeight : 0) - 2 * facts_.FormBorderWidth;
}

Integer TacFrameMetrics::TopStripHeight() const {
  Integer height;
  if (facts_.BorderForm) {
    height = OwnFrameWidth(facts_.Style, BorderForm(), false, facts_.System) + CaptionHeight(true);
  } else if (CaptionHeight(true) != 0) {
    // Taking one frame width off the height difference removes the bottom frame and leaves what
    // lies above the client area.
    height = facts_.Window.cy - facts_.Client.cy - WindowFrameWidth(true);
  } else {
    height = facts_.Window.cy - facts_.Client.cy - (facts_.Style.Border ? WindowFrameWidth(true) : 0);
  }
  height = std::max<Integer>(height, 0);
  if (facts_.Style.Iconic) height += OwnFrameWidth(facts_.Style, BorderForm(), false, facts_.System);
  return height - facts_.HScrollHeight;
}

// Positive values make a maximized form start higher, negative ones lower. A caption may exceed
// the form's by 4 pixels before it counts: 30 against 23 takes off 3. In border mode 1 a title of
// 34 with a maximized title of 28 and a BITop of 2 first adds 8, leaving 5.
Integer TacFrameMetrics::TitleHeightAdjustment() const {
  Integer extra = 0;
  const TsSkinData* skin = Skin();
  if (skin && skin->BorderMode == 1)
    extra = std::max<Integer>(0, skin->TitleHeight - skin->MaxTitleHeight) + skin->BITop;
  const Integer caption = CaptionHeight(true);
  return extra - (caption > facts_.FormCaptionHeight + 4 ? caption - facts_.FormCaptionHeight - 4 : 0);
}

TacMaxInfo TacFrameMetrics::MaxInfo(const TRect& workArea) const {
  const Integer frame = FormFrameWidth(facts_.Style, nullptr, false, facts_.System);
  TacMaxInfo info;
  info.SystemCaptionTaller = facts_.SystemCaptionTaller;
  Integer titleAdjustment = 0;
  if (facts_.BorderForm && facts_.Style.Caption) {
    const TsSkinData* skin = Skin();
    const Integer maxTitle = skin ? (skin->MaxTitleHeight != 0 ? skin->MaxTitleHeight : skin->TitleHeight) : 0;
    info.SystemCaptionTaller = facts_.Style.Zoomed && maxTitle < facts_.FormCaptionHeight + 4;
    // The adjustment reads the caption height, which depends on the taller-caption flag, so it is
    // computed on a copy of the facts carrying the new flag. Using this object's own would mix the
    // old state into the new position.
    TacFormFrameFacts updated = facts_;
    updated.SystemCaptionTaller = info.SystemCaptionTaller;
    titleAdjustment = TacFrameMetrics(updated).TitleHeightAdjustment();
  }
  // The frame is pushed outside the work area on each side: a frame of 8 on 1920 by 1040 gives -8,
  // -8 and 1936 by 1056. The title adjustment moves the top and changes the height by the same
  // amount, so the bottom edge stays put.
  info.Position = {-frame, -frame - titleAdjustment};
  info.Size = {workArea.Width() + 2 * frame, workArea.Height() + 2 * frame + titleAdjustment};
  return info;
}

TRect TacFrameMetrics::IconRect(Integer iconWidth, Integer iconHeight, bool maximized) const {
  const TsSkinData* skin = Skin();
  const TRect shadow = ShadowMargins();
  TRect rect;
  rect.Left = FormFrameWidth(facts_.Style, BorderForm(), true, facts_.System) + (skin ? skin->BILeft : 0) + shadow.Left;
  rect.Right = rect.Left + iconWidth;
  rect.Top = FormFrameWidth(facts_.Style, BorderForm(), false, facts_.System) / 2 + shadow.Top;
  // Centres the icon between half the frame width and the caption's bottom. With a border form,
  // shadow 10, frame 8, caption 30 and icon 16, the top starts at 14 and gains (40 - 14 - 16) / 2
  // = 5, so the icon spans 19 to 35.
  rect.Top += (OwnFrameWidth(facts_.Style, BorderForm(), false, facts_.System) + CaptionHeight(true) + shadow.Top -
               rect.Top - iconHeight) /
              2;
  rect.Bottom = rect.Top + iconHeight;
  if (facts_.BorderForm && skin) {
    rect.Offset(0, CentreOffset());
    if (maximized && skin->TitleHeight != skin->MaxTitleHeight)
      rect.Offset(0, (skin->TitleHeight - skin->MaxTitleHeight) / 2 - 2);
  }
  return rect;
}

// Measured back from the bottom right corner of the cached picture, inside shadow and frame with
// one pixel to spare: width 200, grip 16, frame 8 and shadow 10 give 165.
TPoint TacFrameMetrics::GripPosition(TSize cacheSize, TSize gripSize) const {
  const Integer frame = FormFrameWidth(facts_.Style, BorderForm(), true, facts_.System);
  const TRect shadow = ShadowMargins();
  return {cacheSize.cx - gripSize.cx - frame - shadow.Right - 1, cacheSize.cy - gripSize.cy - frame - shadow.Bottom - 1};
}

// The flag in the result tells whether the count was measured or assumed. With a menu height of 20
// a line is 18, so a first item ending 20 pixels above the client top gives 20 / 18 + 1 = 2 lines.
TacMenuLineCount CountMenuLines(const TacMenuLineQuery& query) {
  if (!query.HasMainMenu || query.Minimized) return {0, false};
  if (!query.FirstItemBottom) return {1, false};
  // SM_CYMENU - 2 is one wrapped line; a system answering 2 or less gives nothing to measure by.
  const Integer lineHeight = query.MenuHeight - 2;
  if (lineHeight <= 0) return {1, false};
  Integer lines = 1;
  if (*query.FirstItemBottom < query.ClientTop) lines = (query.ClientTop - *query.FirstItemBottom) / lineHeight + 1;
  return {lines, true};
}

// The close button takes no spacing, the others do, and user buttons are set off by 8 more pixels
// as a group. Margin 6, spacing 2 and close, max and min of 20 each give 70; one user button of 20
// makes it 100.
Integer TitleButtonsWidth(const TacTitleButtonsQuery& query) {
  const Integer spacing = query.SingleOrSizeable ? query.Spacing : 0;
  Integer width = query.RightMargin;
  // Every button the layout places, with or without close (a help button without a system menu).
  if (query.VisibleClose) width += query.CloseWidth;
  if (query.VisibleMax) width += query.MaxWidth + spacing;
  if (query.VisibleMin) width += query.MinWidth + spacing;
  if (query.Help) width += query.HelpWidth + spacing;
  if (!query.UserButtonWidths.empty()) {
    width += 8;
    for (const Integer button : query.UserButtonWidths) width += button + spacing;
  }
  return width;
}

}  // namespace tervane
