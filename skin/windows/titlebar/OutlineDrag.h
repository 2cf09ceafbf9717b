#pragma once
// Moving and sizing a skinned form by an outline (`ResizeMode` rmBorder) and snapping it to the
// edges of its monitor's work area (`ScreenSnap`), as pure functions of rectangles and points.
// All rectangles are in screen coordinates.

#include "platform/core/Geometry.h"
#include "platform/core/Types.h"

namespace tervane {

// `SnapCoordinate`: p moves to `edge` − `extra` when p + `extra` lies closer to `edge` than
// `distance` (so a distance of 0 never snaps).
Integer SnapCoordinate(Integer p, Integer edge, Integer distance, Integer extra);

// What the snap of a form's new place reads: the work area, the form's size, the extended-borders
// window's side and top shadows (0 without one), the snapping distance (`SnapBuffer`).
struct TacSnapFacts {
  TRect WorkArea;
  TSize Size;
  Integer SideShadow = 0;
  Integer TopShadow = 0;
  Integer Distance = 10;
};

// The form's new top-left snapped to the right and bottom edges, then to the left and top edges,
// each time with the extended-borders window's shadow lying against the edge (the form inside it);
// the left and top edges win where both are near.
TPoint SnapToWorkArea(TPoint place, const TacSnapFacts& facts);

// A double click on a sizing edge of the extended-borders window (left or right, `horizontal`; top or
// bottom otherwise) stretches the form across its work area, or with the stretch on (`stretched`)
// gives back what `saved` holds; the other direction keeps the form's `bounds`. Side shadow S:
// left + S and width − 2 S; top shadow T: top + T and height − T − S.
TRect StretchedBounds(const TRect& bounds, bool horizontal, bool stretched, const TRect& saved, const TRect& workArea,
                      Integer sideShadow, Integer topShadow);

// The edges a size drag started on a sizing border moves: 10 left, 11 right, 12 top, 13 top-left,
// 14 top-right, 15 bottom, 16 bottom-left, 17 bottom-right; a move (2) moves all four.
struct TacDragEdges {
  bool Left = false, Top = false, Right = false, Bottom = false;
  friend bool operator==(const TacDragEdges&, const TacDragEdges&) = default;
};
TacDragEdges DragEdgesOf(Integer hitCode);

// The outline of a size drag: the form's `bounds` with the edges of `hitCode` moved by the mouse's
// `delta` from where the drag started; a moved edge is pulled back to keep `minimum` from the
// opposite one, so the outline never turns inside out.
TRect SizedOutline(const TRect& bounds, Integer hitCode, TPoint delta, TSize minimum);

// The outline of a move: `bounds` shifted by `delta`.
TRect MovedOutline(const TRect& bounds, TPoint delta);

}  // namespace tervane
