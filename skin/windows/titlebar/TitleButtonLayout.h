#pragma once
// Where the title buttons of a skinned form go, as a pure function of plain facts: the system
// buttons (close, maximize or restore, minimize, help) right to left from the title's right end,
// then the user title buttons, and a maximized MDI child's three buttons at the right end of its
// parent's menu line. Painting and hit testing both read the same layout, so a button is hit
// exactly where it is drawn. Coordinates are the cache's (the whole window, shadows included).

#include <vector>

#include "platform/core/Geometry.h"
#include "platform/core/Types.h"
#include "skin/windows/frame/FrameMetrics.h"
#include "skin/windows/frame/TitleButtonImages.h"
#include "skin/windows/sysmenu/SystemMenuAnswers.h"

namespace tervane {

// The first hit code of the user title buttons (button n answers kUserButtonCode + n) and the
// last one the window procedure accepts.
inline constexpr Integer kUserButtonCode = 1000;
inline constexpr Integer kLastUserButtonCode = 1100;

// A user title button as the layout sees it.
struct TacUserTitleButton {
  bool Visible = true;
  bool Enabled = true;
  bool UseSkinData = true;  // drawn with the skin's user-button image when it has one
  Integer GlyphWidth = 0;   // 0 without a glyph
};

// A maximized MDI child's buttons in its parent's menu line (`ChildButtonsInMenuLine`).
struct TacChildButtonsFacts {
  bool Shown = false;
  Integer MenuLineHeight = 0;
  Integer MenuLineCount = 0;
  bool ChildMaximized = false;   // the child maximize button shows the restore image
  bool MinimizeAllowed = false;  // the active child's system menu allows minimize
  bool RestoreAllowed = false;   // ... and restore
};

struct TacTitleButtonFacts {
  TacSysMenuAnswers Answers;       // of the form's system menu object
  bool Help = false;               // biHelp
  bool SingleOrSizeable = false;   // BorderStyle bsSingle or bsSizeable: spacing between buttons
  bool Maximized = false;          // WindowState wsMaximized
  bool IconicMDIChild = false;     // an iconic MDI child that is not the main form
  bool Composition = true;         // desktop composition on
  TacTitleButtonImages Images;
  std::vector<TacUserTitleButton> UserButtons;  // in collection order
  TacChildButtonsFacts ChildButtons;
};

// Which picture a placed button shows.
enum class TacButtonPicture {
  Own,      // the image of its record
  Restore,  // the restore image ("BICONNORM"): a maximized form's maximize, an iconic form's minimize
  Maximize, // the maximize image ("BICONMAX"), on an iconic form's maximize button
};

struct TacPlacedButton {
  Integer Code = 0;   // hit code: 8, 9, 20, 21, 101..103, or 1000 + collection index
  TRect Rect;         // in cache coordinates
  bool Enabled = true;
  Integer Image = -1; // the image index of its record (-1: none, nothing is drawn)
  TacButtonPicture Picture = TacButtonPicture::Own;
  friend bool operator==(const TacPlacedButton&, const TacPlacedButton&) = default;
};

struct TacTitleButtonLayout {
  // Right to left: close, maximize, minimize, help, then the visible user buttons; then the child
  // buttons (minimize, maximize, close) when shown.
  std::vector<TacPlacedButton> Buttons;

  // The button of a hit code, or null.
  const TacPlacedButton* Find(Integer code) const;
};

// `PaintTitleButtons`' placement: nothing for a form without a frame (`HasFrame`).
TacTitleButtonLayout LayoutTitleButtons(const TacFrameMetrics& metrics, const TacTitleButtonFacts& facts);

// The top of the system buttons in the cache (step 7 of the placement) for a button image of
// `buttonHeight` (`CloseButtonHeight`); `big` for the big set.
Integer TitleButtonTop(const TacFrameMetrics& metrics, Integer buttonHeight, bool big, bool maximized,
                       bool composition);

}  // namespace tervane
