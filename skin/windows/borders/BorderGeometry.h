#pragma once
// The geometry of the extended-borders window as pure functions of plain facts: where it lies
// around its form, the region it keeps (the whole window less the hole the form's client area
// shows through, or the inner rectangle of a zoomed form), its shadow, its hit test and the
// cursor of each hit code. Points are in border-window coordinates (its top-left is 0, 0), which
// are the cache's: the border window shows the form's whole-window cache.

#include <vector>

#include "platform/core/Geometry.h"
#include "platform/core/Types.h"
#include "platform/graphics/Dib.h"
#include "skin/windows/frame/FrameMetrics.h"
#include "skin/windows/sysmenu/SystemMenuAnswers.h"
#include "skin/windows/titlebar/NonClientHitTest.h"
#include "skin/windows/titlebar/TitleButtonLayout.h"

namespace tervane {

// The owner's flags the border window reads (the form skinner's transient states).
inline constexpr Cardinal kBorderResizing = 0x1;    // the border window follows a resize of its owner
inline constexpr Cardinal kBlendOnMoving = 0x80;
inline constexpr Cardinal kMinimizing = 0x100;
inline constexpr Cardinal kHideAnimation = 0x200;
inline constexpr Cardinal kSkinChanging = 0x1000;
inline constexpr Cardinal kMenuLinesInTitle = 0x8000;

struct TacBorderFacts {
  TRect Shadow;                  // SM: the skin manager's shadow margins (sizes)
  Integer SystemFrame = 0;       // F: the owner's system frame
  Integer Caption = 0;           // C: the owner's caption without the extended title
  Integer CaptionExtended = 0;   // the owner's caption with it
  Integer MenuHeight = 0;        // the owner's menu line height
  Integer TitleHeight = 0;       // T: the skin's TITLEHEIGHT
  Integer BorderWidth = 0;       // W: the skin's BORDERWIDTH
  Integer SideShadow = 0;        // `BorderFormSideShadow`
  Integer TopShadow = 0;         // `BorderFormTopShadow`
  bool SystemCaptionTaller = false;
  TSize Size;                    // BW, BH: the cache's size, which the border window takes
  bool Zoomed = false;
  bool Iconic = false;
  bool ThickFrame = false;
  bool OwnerDisabled = false;
  Cardinal OwnerFlags = 0;
  TRect IconRect;                // the owner's icon rectangle (cache coordinates)
  bool GripShown = false;        // `GripVisible`
  bool GripImage = false;
  TPoint GripPosition;           // `GripPosition` in the cache
};

// The facts of a form skinner's border window from its frame metrics (a border form present),
// the cache's size and the form's state.
TacBorderFacts BorderFactsOf(const TacFrameMetrics& metrics, TSize cacheSize);

// `FormLeft` and `CaptionTop`: where the form window's left and top edges lie in the border
// window.
Integer BorderFormLeft(const TacBorderFacts& facts);
Integer BorderCaptionTop(const TacBorderFacts& facts);
// X0, Y0: how far the border window's top-left lies left of and above the form window's.
TPoint BorderOffset(const TacBorderFacts& facts);
// The border window's screen rectangle around the form's (`ownerRect`).
TRect BorderWindowRect(const TacBorderFacts& facts, const TRect& ownerRect);

// The part of the border window the form's client area (and menu line) shows through.
struct TacClientHoleFacts {
  Integer Left = 0;            // `LeftFrameWidth`
  Integer Top = 0;             // `TopFrameHeight`
  TSize Client;                // the form's client size
  Integer VScrollWidth = 0;    // its skinned scroll bars while shown
  Integer HScrollHeight = 0;
  Integer MenuLineCount = 0;
  Integer MenuLineHeight = 0;
  // While the border window follows a resize (kBorderResizing), the hole keeps to what the border
  // window's picture shows: the client rectangle of the last size (`LastClient`) while the form
  // grows, the client of the pending size (`NewSize`, the window's; empty when none is pending)
  // while it shrinks, so that neither the old picture nor the system's background shows in a gap.
  bool Showing = false;      // the form is in its first showing (the resize road does not apply)
  TRect LastClient{};        // the client rectangle before this resize
  TSize Window{};            // the form window's size now
  TSize NewSize{};           // the pending window size
  TSize MinSize{};           // the form's Constraints.MinWidth and MinHeight
};
TRect ClientHole(const TacClientHoleFacts& hole, Cardinal ownerFlags);

// `MakeRegion`: none (Empty) or the outer rectangle less the hole (an empty hole: none cut).
struct TacBorderRegion {
  bool Empty = true;
  TRect Outer;
  TRect Hole;
  bool Contains(TPoint point) const {
    return !Empty && Outer.Contains(point) && !Hole.Contains(point);
  }
};
TacBorderRegion BorderRegion(const TacBorderFacts& facts, const TRect& hole);

// `MouseInShadow`'s geometry: the point lies outside the frame the shadow margins leave (a zoomed
// owner has no shadow to click through).
bool InBorderShadow(const TacBorderFacts& facts, TPoint point);

// The border window's own WM_NCHITTEST answer: the object code (19) on the frame and title, so
// that they make non-client mouse messages, and client (1, a borderless window's own answer) in
// the shadow, where client mouse messages punch the click-through hole.
Integer BorderNcHitTest(const TacBorderFacts& facts, TPoint point);

// `HitTest`: the hit code the border window hands to its owner for a point: -1 for a disabled
// owner; title buttons; sizing edges (not zoomed, with a thick frame); caption and icon; menu;
// the size grip; -1 elsewhere.
Integer BorderHitTest(const TacBorderFacts& facts, const TacTitleButtonLayout& layout, const TacSysMenuAnswers& answers,
                      bool help, TPoint point);

// `BuildBlurRegion`'s plan: the blur-behind region is `Outer` (the frame inside the shadow
// margins, grown by one pixel) less the black pixels of the `cornerSize` squares at its four
// corners, read from the cache (32-bit; another format removes nothing).
struct TacBlurPlan {
  TRect Outer;
  std::vector<TPoint> Removed;
};
TacBlurPlan BlurPlan(const TacBorderFacts& facts, const TDib& cache, Integer cornerSize);

// The border window's new top-left snapped to its monitor's work area while the owner blends on
// moving: the frame inside the shadow (`facts.Shadow`, the skin's ALIGNOFFSET `alignOffset`
// outside it) meets the right and bottom edges, then the left and top ones (`SnapCoordinate`).
TPoint SnapBorderWindow(TPoint place, const TacBorderFacts& facts, const TRect& workArea, Integer alignOffset,
                        Integer distance);

// `UpdateCursor`: the cursor of a hit code.
enum class TacBorderCursor { None, Arrow, SizeWE, SizeNS, SizeNWSE, SizeNESW };
TacBorderCursor BorderCursorFor(Integer hitCode);

}  // namespace tervane
