/*
 * Turns frame metrics and button facts into a list of rectangles with hit codes. A placer holds a
 * running x that starts at the title's right end and moves left with each button, so the order of
 * the calls decides the order on screen. The buttons of a maximized child are computed apart from
 * that x, from the menu line's geometry. Skin measures fall back to zero when there are no skin
 * tables, and the vertical position comes from one shared function.
 */
#include "skin/windows/titlebar/TitleButtonLayout.h"

#include "skin/engine/description/SkinLookups.h"

namespace tervane {

namespace {

// The facts of the form the placement reads, gathered once.
class TacButtonPlacer {
 public:
  // Keeps references to both arguments, so they must outlive the placer.
  TacButtonPlacer(const TacFrameMetrics& metrics, const TacTitleButtonFacts& facts)
      : metrics_(metrics), facts_(facts), tables_(metrics.Facts().Manager) {
    const TacFormFrameFacts& form = metrics.Facts();
    const TsSkinData* skin = tables_ ? &tables_->LoadedSkin() : nullptr;
    const Integer rightMargin = skin ? skin->BIRight : 0;
    // Without a skin, or with another border style, the buttons touch each other.
    spacing_ = facts.SingleOrSizeable && skin ? skin->BISpace : 0;
    // The close image's height serves for every button this placer lays out, user buttons
    // included, so the row has one height whatever the single images measure.
    closeHeight_ = CloseButtonHeight(tables_, facts.Images.Close.Index);
    // The right edge of the first button: a window 400 wide with margin 5, shadow 8 and frame 4
    // starts at 383.
    x_ = metrics.NonClientWidth() - rightMargin - metrics.ShadowMargins().Right -
         FormFrameWidth(form.Style, metrics.BorderForm(), true, form.System);
  }

  // Places a button of `width` with its right edge at the current x, and moves x past it.
  void Place(Integer code, Integer width, const TacButtonImage& image, bool enabled, TacButtonPicture picture,
             TacTitleButtonLayout& layout) {
    const Integer top = TitleButtonTop(metrics_, closeHeight_, image.BigIcon, facts_.Maximized, facts_.Composition);
    layout.Buttons.push_back({code, {x_ - width, top, x_, top + closeHeight_}, enabled, image.Index, picture});
    // With x at 383, width 30 and spacing 2, the button covers 353 to 383 and the next one ends at
    // 351.
    x_ = x_ - width - spacing_;
  }

  void PlaceSystem(Integer code, const TacButtonImage& image, bool enabled, TacButtonPicture picture,
                   TacTitleButtonLayout& layout) {
    Place(code, ButtonImageWidth(tables_, image.Index), image, enabled, picture, layout);
  }

  // Comes on top of the spacing that Place already left after the last system button.
  void SkipUserGap() { x_ -= 8; }
  const TacSkinTables* Tables() const { return tables_; }

 private:
  const TacFrameMetrics& metrics_;
  const TacTitleButtonFacts& facts_;
  const TacSkinTables* tables_;
  Integer spacing_ = 0;
  Integer closeHeight_ = 0;
  Integer x_ = 0;
};

void PlaceChildButtons(const TacFrameMetrics& metrics, const TacTitleButtonFacts& facts, TacTitleButtonLayout& layout) {
  const TacChildButtonsFacts& child = facts.ChildButtons;
  const TacFormFrameFacts& form = metrics.Facts();
  const TacSkinTables* tables = form.Manager;
  const TRect shadow = metrics.ShadowMargins();
  const Integer closeImage = facts.Images.ChildClose.Index;
  const Integer width = MDIButtonWidth(tables, closeImage);
  const Integer height = MDIButtonHeight(tables, closeImage);
  const Integer y = OwnFrameWidth(form.Style, metrics.BorderForm(), true, form.System) + metrics.CaptionHeight(true) +
                    shadow.Top + (child.MenuLineHeight - height) / 2 + (child.MenuLineCount - 1) * child.MenuLineHeight;
  const Integer right =
      metrics.NonClientWidth() - FormFrameWidth(form.Style, metrics.BorderForm(), true, form.System) - shadow.Right;
  auto place = [&](Integer code, Integer slot, Integer image, bool enabled, TacButtonPicture picture) {
    // Slot 1 is the rightmost, and each slot adds one pixel of gap. With right at 300 and width
    // 20, slot 1 covers 279 to 299, slot 2 covers 258 to 278 and slot 3 covers 237 to 257.
    const Integer left = right - slot * width - slot;
    layout.Buttons.push_back({code, {left, y, left + width, y + height}, enabled, image, picture});
  };
  place(kChildMinimizeCode, 3, facts.Images.ChildMinimize.Index, child.MinimizeAllowed, TacButtonPicture::Own);
  // Whatever it shows, the button gives the child back its normal size: restore must be allowed.
  place(kChildMaximizeCode, 2, facts.Images.ChildMaximize.Index, child.RestoreAllowed,
        child.ChildMaximized ? TacButtonPicture::Restore : TacButtonPicture::Own);
  place(kChildCloseCode, 1, closeImage, true, TacButtonPicture::Own);
}

}  // namespace

// The pointer leads into Buttons, so adding a button or destroying the layout makes it invalid.
const TacPlacedButton* TacTitleButtonLayout::Find(Integer code) const {
  for (const TacPlacedButton& button : Buttons)
    if (button.Code == code) return &button;
  return nullptr;
}

Integer TitleButtonTop(const TacFrameMetrics& metrics, Integer buttonHeight, bool big, bool maximized,
                       bool composition) {
  const TacFormFrameFacts& form = metrics.Facts();
  const TsSkinData* skin = form.Manager ? &form.Manager->LoadedSkin() : nullptr;
  const bool borderForm = metrics.BorderForm() != nullptr;
  const Integer shadowTop = metrics.ShadowMargins().Top;
  const Integer centreOffset = metrics.CentreOffset();
  // Handles the centred case. Past this branch skin cannot be null, and the returns below rely on
  // that when they read BITop.
  if (!big || !skin || skin->ButtonIconVAlign != 1) {
    // Half of the height left over in frame and caption: frame 4, caption 26 and button 20 give 5,
    // to which the top shadow is added.
    Integer top = (OwnFrameWidth(form.Style, metrics.BorderForm(), true, form.System) + metrics.CaptionHeight(true) -
                   buttonHeight) / 2 + shadowTop;
    if (borderForm) top += centreOffset;
    if (form.SystemCaptionTaller) {
      if (borderForm) top -= 2;
      if (borderForm && skin && skin->TitleHeight != skin->MaxTitleHeight)
        top += (skin->TitleHeight - skin->MaxTitleHeight - centreOffset) / 2 - 2;
    }
    if (borderForm && maximized) top += FormFrameWidth(form.Style, metrics.BorderForm(), false, form.System) / 2;
    if (big && buttonHeight < 16) top += 2;
    return top;
  }
  // Big buttons aligned to the top of the title by the skin (BIVALIGN 1).
  if (borderForm && form.SystemCaptionTaller)
    return shadowTop + skin->BITop + metrics.TitleHeightAdjustment() - (composition ? 0 : 1);
  if (borderForm) return shadowTop + skin->BITop;
  // Without a border form the skin's BITop and the shadow play no part.
  return form.SystemCaptionTaller ? 3 : 0;
}

TacTitleButtonLayout LayoutTitleButtons(const TacFrameMetrics& metrics, const TacTitleButtonFacts& facts) {
  TacTitleButtonLayout layout;
  // Leaves before the child buttons as well, so a frameless form gets an empty list.
  if (!metrics.Facts().HasFrame) return layout;
  TacButtonPlacer placer(metrics, facts);
  const TacSysMenuAnswers& answers = facts.Answers;
  const TacTitleButtonImages& images = facts.Images;

  // A close button the skin has no picture for is not placed: nothing would show where a click
  // closes the form. The next button takes its place at the right.
  if (answers.VisibleClose && ImageIndexValid(placer.Tables(), images.Close.Index))
    placer.PlaceSystem(kCloseCode, images.Close, true, TacButtonPicture::Own, layout);
  // On an iconic form the minimize button offers the way back (a click on it restores) and the
  // maximize button shows the skin's common maximize picture; chosen here, so that a whole paint
  // and a repaint of the button alone show the same.
  const bool iconic = metrics.Facts().Style.Iconic;
  // A button that is visible but not allowed is still placed, with Enabled false, so it keeps its
  // room and the buttons after it do not shift.
  if (answers.VisibleMax) {
    if (facts.Maximized)
      placer.PlaceSystem(kMaximizeCode, images.Maximize, answers.EnabledRestore, TacButtonPicture::Restore, layout);
    else
      placer.PlaceSystem(kMaximizeCode, images.Maximize, answers.EnabledMax,
                         iconic ? TacButtonPicture::Maximize : TacButtonPicture::Own, layout);
  }
  // The iconic child case is tested first because its button restores, so it must follow
  // EnabledRestore and not EnabledMin.
  if (answers.VisibleMin) {
    if (facts.IconicMDIChild)
      placer.PlaceSystem(kMinimizeCode, images.Minimize, answers.EnabledRestore, TacButtonPicture::Restore, layout);
    else
      placer.PlaceSystem(kMinimizeCode, images.Minimize, answers.EnabledMin,
                         iconic ? TacButtonPicture::Restore : TacButtonPicture::Own, layout);
  }
  if (facts.Help) placer.PlaceSystem(kHelpCode, images.Help, true, TacButtonPicture::Own, layout);

  // The test looks at the collection and not at visibility. A gap before hidden buttons has no
  // effect, since the child buttons placed later do not use x.
  if (!facts.UserButtons.empty()) placer.SkipUserGap();
  const Integer userImage = images.UserButton;
  // The code follows the collection index and not the place on screen: with button 0 hidden,
  // button 1 still answers 1001.
  for (std::size_t index = 0; index < facts.UserButtons.size(); ++index) {
    const TacUserTitleButton& button = facts.UserButtons[index];
    if (!button.Visible) continue;
    // At -1 the button keeps its rectangle and its hit code but carries no skin image.
    const Integer image = button.UseSkinData && ImageIndexValid(placer.Tables(), userImage) ? userImage : -1;
    // The false marks the image as not from the big set, so user buttons take the centred top even
    // where the skin aligns big system buttons to the title's top.
    placer.Place(kUserButtonCode + static_cast<Integer>(index), UserButtonWidth(button.GlyphWidth, placer.Tables(), userImage),
                 {image, false}, button.Enabled, TacButtonPicture::Own, layout);
  }

  // Comes last because the layout promises the child buttons after all others.
  if (facts.ChildButtons.Shown) PlaceChildButtons(metrics, facts, layout);
  return layout;
}

}  // namespace tervane
