#pragma once
// The geometry of a skinned window's frame as pure functions of plain facts: the system's frame
// and caption metrics, the window's styles and sizes, and the skin's values. The form skinner
// reads the facts from its window and asks these; nothing here touches a window, so every formula
// is tested natively.
//
// A border form is the extended-borders window: with one, the form window keeps its system frame
// and caption (its region hides them) and the border form draws a wider frame and a taller title
// around the client area, with the skin's shadow outside.

#include <optional>
#include <vector>

#include "platform/core/Geometry.h"
#include "platform/core/Types.h"
#include "skin/engine/description/SkinTables.h"

namespace tervane {

// The system metrics the formulas read.
struct TacSystemFrameMetrics {
  Integer FrameWidth = 0;          // SM_CXFRAME
  Integer DialogFrameWidth = 0;    // SM_CXDLGFRAME
  Integer CaptionHeight = 0;       // SM_CYCAPTION
  Integer SmallCaptionHeight = 0;  // SM_CYSMCAPTION
  Integer MenuHeight = 0;          // SM_CYMENU
  Integer HScrollHeight = 0;       // SM_CYHSCROLL
};

// A window's frame styles and show state.
struct TacFrameStyle {
  bool ThickFrame = false;  // WS_THICKFRAME
  bool Border = false;      // WS_BORDER
  bool Caption = false;     // both bits of WS_CAPTION
  bool Child = false;       // WS_CHILD
  bool Iconic = false;
  bool Zoomed = false;
};

// A border form as the formulas see it: the manager of its skin data (null: it has none). A null
// pointer to this record means "no border form".
struct TacBorderFormSkin {
  const TacSkinTables* Manager = nullptr;
  // A skinned dialog moves its title's parts by the skin's centre offset only in the skin's
  // extended draw mode 1; a form's move by it in either mode.
  bool CentreOffsetInDrawModeOneOnly = false;
};

// ---- the free functions ---------------------------------------------------------------------------

// The skin's TITLEHEIGHT and BORDERWIDTH; 0 without a border form or when its skin data has no
// manager (both, so that no caller dereferences a missing manager).
Integer BorderFormTitleHeight(const TacBorderFormSkin* borderForm);
Integer BorderFormBorderWidth(const TacBorderFormSkin* borderForm);
// `FormFrameWidth`: with useExtended, the skin's BORDERWIDTH when not 0; else SM_CXFRAME with a
// thick frame, SM_CXDLGFRAME with WS_BORDER, else 0.
Integer FormFrameWidth(const TacFrameStyle& style, const TacBorderFormSkin* borderForm, bool useExtended,
                       const TacSystemFrameMetrics& metrics);
// `OwnFrameWidth`: 0 with a border form (the form window shows no frame of its own), else the
// system frame.
Integer OwnFrameWidth(const TacFrameStyle& style, const TacBorderFormSkin* borderForm, bool useExtended,
                      const TacSystemFrameMetrics& metrics);
// `FormCaptionHeight`: the small caption for a tool window that is not iconic, else the caption
// (the values the caller cached on first use).
Integer FormCaptionHeight(bool toolWindow, bool iconic, const TacSystemFrameMetrics& cached);
// `IconSizeForCaption`: -100 .. 8 gives 1, 9 .. 16 gives 8, anything else 16.
Integer IconSizeForCaption(Integer captionHeight);
// `MaskIsSingleState`: an index below 0, or an image with exactly one state.
bool MaskIsSingleState(Integer index, const TacSkinTables* tables);

// The fallback size of a title button whose image is missing.
inline constexpr Integer kDefaultTitleButtonSize = 21;

// `ButtonImageWidth`: one state's width of the image; 21 for an invalid index. An image with a
// bitmap of its own divides it by its state count (a count below 1 counts as 1).
Integer ButtonImageWidth(const TacSkinTables* tables, Integer imageIndex);
// `CloseButtonHeight`: one state's height of the image, 21 for an invalid index.
Integer CloseButtonHeight(const TacSkinTables* tables, Integer imageIndex);
// `UserButtonWidth`: the larger of the glyph's width + 2 (0 without a glyph) and one frame of the
// user button image (21 without it; its frame count below 1 counts as 1).
Integer UserButtonWidth(Integer glyphWidth, const TacSkinTables* tables, Integer userImageIndex);
// `MDIButtonWidth`, `MDIButtonHeight`: from the child-close image, 16 without it. An image with a
// bitmap of its own: a third of its width, half its height; else one frame of its rectangle
// (counts below 1 count as 1).
Integer MDIButtonWidth(const TacSkinTables* tables, Integer imageIndex);
Integer MDIButtonHeight(const TacSkinTables* tables, Integer imageIndex);

// ---- a form's frame ---------------------------------------------------------------------------------

// What the form skinner knows about its form at one moment.
struct TacFormFrameFacts {
  TacFrameStyle Style;
  TacSystemFrameMetrics System;   // read now
  Integer FormCaptionHeight = 0;  // FormCaptionHeight of the form (cached system values)
  bool HasFrame = false;          // a border style other than none, WS_CHILD, or an MDI child
  bool ToolWindow = false;        // bsToolWindow or bsSizeToolWin
  bool MDIChild = false;
  bool MainForm = false;          // the application's main form
  Integer FormBorderWidth = 0;    // the form's BorderWidth
  TSize Window;                   // the window rectangle's size (the form's Width and Height)
  TSize Client;                   // the client rectangle's size
  Integer VScrollWidth = 0;       // width of the form's skinned vertical scroll bar while shown
  Integer HScrollHeight = 0;      // height of its horizontal one while shown
  bool HasOwnMenuBar = false;
  bool SystemCaptionTaller = false;
  // The skin of the form (its skin data's manager; null: none) and, with extended borders, the
  // border form.
  const TacSkinTables* Manager = nullptr;
  std::optional<TacBorderFormSkin> BorderForm;
};

// The WM_GETMINMAXINFO answer of a form with extended borders or a skinned frame.
struct TacMaxInfo {
  TPoint Position;
  TSize Size;
  bool SystemCaptionTaller = false;
};

class TacFrameMetrics {
 public:
  explicit TacFrameMetrics(const TacFormFrameFacts& facts) : facts_(facts) {}

  const TacFormFrameFacts& Facts() const { return facts_; }
  const TacBorderFormSkin* BorderForm() const { return facts_.BorderForm ? &*facts_.BorderForm : nullptr; }

  // `CaptionHeight`: 0 unless (a frame and a caption) or iconic; R = the skin's title height with
  // `extended` and a border form; M = the system caption now; SystemCaptionTaller: max(R, M + 4);
  // else R when not 0, else M.
  Integer CaptionHeight(bool extended) const;
  // FormFrameWidth / OwnFrameWidth of the form plus its BorderWidth.
  Integer SkinFrameWidth(bool useExtended) const;
  Integer WindowFrameWidth(bool useExtended) const;
  // The manager's shadow margins (sizes) with a border form, else empty.
  TRect ShadowMargins() const;
  // How far the form window's top and left edges lie inside the frame the border form draws; 0
  // without one. The side offset is negative when BORDERWIDTH is below the system frame.
  Integer BorderFormTopShadow() const;
  Integer BorderFormSideShadow() const;

  Integer LeftFrameWidth() const;
  Integer TopFrameHeight(Integer menuLineCount) const;
  Integer NonClientWidth() const;
  // SM_CYMENU - 1 with the form's own menu bar, else 0.
  Integer MenuLineHeight() const;
  // The client top in screen coordinates, for counting menu lines (formTop: the form's Top).
  Integer MenuClientTop(Integer formTop) const;
  Integer TopStripHeight() const;
  Integer TitleHeightAdjustment() const;
  // How far the title's icon, caption and centred buttons move down: the skin's CENTEROFFSET with a
  // border form (see TacBorderFormSkin), else 0.
  Integer CentreOffset() const;
  // The maximized place and size over `workArea`, for a form with a frame and DrawNonClientArea
  // that is neither an MDI child nor parented (the caller checks those).
  TacMaxInfo MaxInfo(const TRect& workArea) const;
  // The title icon's rectangle in cache coordinates.
  TRect IconRect(Integer iconWidth, Integer iconHeight, bool maximized) const;
  // The size grip's place in the cache for a grip frame of `gripSize`.
  TPoint GripPosition(TSize cacheSize, TSize gripSize) const;

 private:
  const TsSkinData* Skin() const;

  TacFormFrameFacts facts_;
};

// `MenuLineCount` of a form: the lines its menu bar wraps into.
struct TacMenuLineQuery {
  bool HasMainMenu = false;
  bool Minimized = false;                   // wsMinimized
  std::optional<Integer> FirstItemBottom;   // GetMenuItemRect of item 0 (screen), when it succeeded
  Integer ClientTop = 0;                    // TacFrameMetrics::MenuClientTop
  Integer MenuHeight = 0;                   // SM_CYMENU
};
struct TacMenuLineCount {
  Integer Lines = 0;
  bool Cacheable = false;
};
// 0 without a menu or minimized, 1 when the item rectangle is unknown (neither cached); else 1 plus
// the whole lines of SM_CYMENU - 2 between the first item's bottom and the client top (cached). A
// menu height of 2 or less measures no lines: 1, not cached.
TacMenuLineCount CountMenuLines(const TacMenuLineQuery& query);

// `TitleButtonsWidth`: the room the title buttons take from the right.
struct TacTitleButtonsQuery {
  Integer RightMargin = 0;  // BIRIGHT
  Integer Spacing = 0;      // BISPACE, used only with a single or sizeable border
  bool SingleOrSizeable = false;
  bool VisibleClose = false;
  bool VisibleMax = false;
  bool VisibleMin = false;
  bool Help = false;  // biHelp
  Integer CloseWidth = 0, MaxWidth = 0, MinWidth = 0, HelpWidth = 0;  // ButtonImageWidth of each
  std::vector<Integer> UserButtonWidths;                             // UserButtonWidth of each
};
Integer TitleButtonsWidth(const TacTitleButtonsQuery& query);

}  // namespace tervane
