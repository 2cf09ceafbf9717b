#include "skin/windows/titlebar/NonClientHitTest.h"

namespace tervane {

namespace {

bool IsSystemButton(Integer code) {
  return code == Integer{kCloseCode} || code == kMaximizeCode || code == kMinimizeCode || code == kHelpCode;
}

bool IsUserButton(Integer code) { return code >= kUserButtonCode && code <= kLastUserButtonCode; }

// The answer of the n-th system button from the right (0: none).
Integer SystemButtonAnswer(Integer position, const TacSysMenuAnswers& answers, bool iconic, bool help) {
  switch (position) {
    case 1:
      return answers.VisibleClose ? Integer{kCloseCode} : 0;
    case 2:
      if (answers.VisibleMax)
        return answers.EnabledMax || (answers.EnabledRestore && !iconic) ? Integer{kMaximizeCode} : kHitCaption;
      if (answers.VisibleMin || iconic) return answers.EnabledMin ? Integer{kMinimizeCode} : kHitCaption;
      return help ? Integer{kHelpCode} : 0;
    case 3:
      if (answers.VisibleMin || iconic) return iconic || answers.EnabledMin ? Integer{kMinimizeCode} : kHitCaption;
      return help ? Integer{kHelpCode} : 0;
    case 4:
      return help && answers.VisibleMax ? Integer{kHelpCode} : 0;
    default:
      return 0;
  }
}

Integer Corner(Integer vertical, Integer withTop, Integer withBottom, Integer alone) {
  if (vertical == kHitTop) return withTop;
  if (vertical == kHitBottom) return withBottom;
  return alone;
}

}  // namespace

Integer TitleButtonHitCode(const TacTitleButtonLayout& layout, const TacSysMenuAnswers& answers, bool iconic,
                           bool help, TPoint point) {
  // Answers go by place: close is the first even when it was not placed (its skin has no picture
  // for it), so the button next to it still answers as the second.
  Integer position = answers.VisibleClose && !layout.Find(kCloseCode) ? 1 : 0;
  for (const TacPlacedButton& button : layout.Buttons) {
    if (IsSystemButton(button.Code)) {
      ++position;
      if (!button.Rect.Contains(point)) continue;
      // A help button answers help wherever it stands: without a system menu it is the first
      // button, the place the close button's answer takes otherwise.
      if (button.Code == kHelpCode && help) return kHelpCode;
      return SystemButtonAnswer(position, answers, iconic, help);
    } else if (IsUserButton(button.Code) && button.Rect.Contains(point)) {
      // The code of the button hit, not of its place among the visible ones: a hidden button
      // before it would otherwise make a click name its neighbour.
      return button.Enabled ? button.Code : 0;
    }
  }
  return 0;
}

Integer FormHitTest(const TacFrameMetrics& metrics, const TacTitleButtonLayout& layout, const TacFormHitFacts& facts,
                    TPoint point) {
  const TacFormFrameFacts& form = metrics.Facts();
  const TacBorderFormSkin* borderForm = metrics.BorderForm();
  if (!borderForm) {
    const Integer button = TitleButtonHitCode(layout, facts.Answers, form.Style.Iconic, facts.Help, point);
    if (button != 0) return button;
  }

  const Integer ownFrame = OwnFrameWidth(form.Style, borderForm, false, form.System);
  if (!facts.Maximized && form.Style.ThickFrame && !borderForm) {
    const Integer frame = FormFrameWidth(form.Style, borderForm, true, form.System);
    Integer code = 0;
    if (point.Y < ownFrame) code = kHitTop;
    if (point.Y > form.Window.cy - frame) code = kHitBottom;
    if (point.X < frame)
      code = Corner(code, kHitTopLeft, kHitBottomLeft, kHitLeft);
    else if (point.X > form.Window.cx - frame)
      code = Corner(code, kHitTopRight, kHitBottomRight, kHitRight);
    if (code != 0) return code;
  }

  const Integer captionBottom = form.FormCaptionHeight + ownFrame;
  // The caption band ends at the system caption's bottom; the menu line, when there is one,
  // starts below it (so a form without a menu never answers menu on its caption's last row).
  if (point.Y >= 0 && point.Y <= captionBottom) return facts.IconRect.Contains(point) ? kHitSysMenu : kHitCaption;

  if (point.Y <= captionBottom + facts.MenuLineCount * metrics.MenuLineHeight()) {
    const TRect shadow = metrics.ShadowMargins();
    const TPoint shifted{point.X + shadow.Left + metrics.BorderFormSideShadow(),
                         point.Y + shadow.Top + metrics.BorderFormTopShadow()};
    for (const Integer code : {Integer{kChildCloseCode}, Integer{kChildMaximizeCode}, Integer{kChildMinimizeCode}})
      if (const TacPlacedButton* button = layout.Find(code); button && button->Rect.Contains(shifted)) return code;
    return kHitMenu;
  }

  // The corner between two scroll bars sizes the form as the grip does.
  if ((facts.GripShown || facts.ScrollCorner.Contains(point)) && facts.GripImage) {
    TPoint grip = facts.GripPosition;
    if (borderForm) {
      const TRect shadow = metrics.ShadowMargins();
      grip.X -= metrics.BorderFormSideShadow() + shadow.Left;
      grip.Y -= metrics.BorderFormTopShadow() + shadow.Top;
    }
    if (point.Y > grip.Y && point.X > grip.X) return kHitBottomRight;
  }
  return kHitClient;
}

bool IsTitleButtonHitCode(Integer code) {
  return code == kMinimizeCode || code == kMaximizeCode || code == kCloseCode || code == kHelpCode ||
         (code >= kChildCloseCode && code <= kChildMinimizeCode) ||
         (code >= kUserButtonCode && code <= kLastUserButtonCode);
}

}  // namespace tervane
