#pragma once
// The non-client hit test of a skinned form without extended borders, as a pure function of the
// title-button layout and the form's frame metrics. Points are in window coordinates (the form
// window's top-left is 0, 0), which are the cache's while the form has no border form.

#include "platform/core/Geometry.h"
#include "platform/core/Types.h"
#include "skin/windows/frame/FrameMetrics.h"
#include "skin/windows/sysmenu/SystemMenuAnswers.h"
#include "skin/windows/titlebar/TitleButtonLayout.h"

namespace tervane {

// The Windows hit codes the skinned frame answers.
inline constexpr Integer kHitNowhere = -1;  // HTTRANSPARENT: a disabled owner, or the border window's shadow
inline constexpr Integer kHitClient = 1;
inline constexpr Integer kHitCaption = 2;
inline constexpr Integer kHitSysMenu = 3;
inline constexpr Integer kHitMenu = 5;
inline constexpr Integer kHitLeft = 10;
inline constexpr Integer kHitRight = 11;
inline constexpr Integer kHitTop = 12;
inline constexpr Integer kHitTopLeft = 13;
inline constexpr Integer kHitTopRight = 14;
inline constexpr Integer kHitBottom = 15;
inline constexpr Integer kHitBottomLeft = 16;
inline constexpr Integer kHitBottomRight = 17;
inline constexpr Integer kHitObject = 19;  // the border window's frame and title: non-client mouse messages

// The title button under the point as a hit code, or 0 when none answers (no button there, or a
// disabled user button). The system buttons count from the right (close, maximize, minimize,
// help, as many as are placed); the n-th answers by the rules of position n, so a maximize the
// form may not use is caption (2) and a click on it starts a move. A user button answers its own
// code when Enabled.
Integer TitleButtonHitCode(const TacTitleButtonLayout& layout, const TacSysMenuAnswers& answers, bool iconic,
                           bool help, TPoint point);

// What the form's hit test reads besides its metrics and layout.
struct TacFormHitFacts {
  TacSysMenuAnswers Answers;
  bool Help = false;          // biHelp
  bool Maximized = false;     // WindowState wsMaximized
  Integer MenuLineCount = 0;  // `MenuLineCount`
  TRect IconRect;             // `IconRect`
  bool GripShown = false;     // `GripVisible`
  TRect ScrollCorner;         // the square between the form's two skinned scroll bars, both shown
  bool GripImage = false;     // the skin has a grip image
  TPoint GripPosition;        // `GripPosition` in the cache
};

// `HitTest` of the form skinner: title buttons (not with a border form, whose window carries
// them), sizing borders, caption and icon, menu line with an MDI child's buttons, size grip,
// client.
Integer FormHitTest(const TacFrameMetrics& metrics, const TacTitleButtonLayout& layout, const TacFormHitFacts& facts,
                    TPoint point);

// `NCMouseMove`: the codes that make a title button hot (system, child and user buttons).
bool IsTitleButtonHitCode(Integer code);

}  // namespace tervane
