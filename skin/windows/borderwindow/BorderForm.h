#pragma once
// `TacBorderForm`: the extended-borders window of a skinned window. A borderless, layered,
// never-activated tool window owned by the skinned window lies exactly around it and shows the
// owner's whole-window cache (frame, title, shadow) with per-pixel alpha; the owner's own region
// keeps only its client part and menu line, which show through the hole in the border window.
// The border window takes the mouse on the frame and title and hands hit codes and clicks to
// the owner; in the shadow, a mouse move punches a one-pixel hole under the pointer so that the
// next message reaches the window below. A press on the caption may start the owner's blend on
// moving: the border window then shows the whole owner, frame and client, and is what the system's
// move loop drags.
//
// The owner is the form skinner or a skinned dialog; what the border window asks of it goes
// through `TacBorderOwner`. The border window never paints: its picture is the owner's cache.

#include <functional>
#include <memory>
#include <vector>

#include "platform/core/DeferredDeletion.h"
#include "platform/core/Win32.h"
#include "platform/graphics/Dib.h"
#include "platform/ui/windows/Forms.h"
#include "skin/windows/borders/BorderGeometry.h"
#include "skin/windows/composition/CoverForms.h"

namespace tervane {

// The title buttons of the owner, for the hit test.
struct TacOwnerButtons {
  const TacTitleButtonLayout* Layout = nullptr;
  TacSysMenuAnswers Answers;
  bool Help = false;
};

// How the border window snaps while its owner blends on moving: `ScreenSnap`, `SnapBuffer` and the
// skin's ALIGNOFFSET.
struct TacBorderSnap {
  bool On = false;
  Integer Distance = 0;
  Integer AlignOffset = 0;
};

// Blur behind the border window: on when the effects allow it and the skin asks for it
// (GLOBALINFO "AEROBLUR"); its corners cut by the skin's FORMOFFSET.
struct TacBorderBlur {
  bool On = false;
  Integer CornerSize = 0;
};

// What the border window asks of its owner (the forwarding methods).
class TacBorderOwner {
 public:
  virtual ~TacBorderOwner() = default;
  // The skinned window; null while it has none.
  virtual HWND OwnerWindow() const = 0;
  // The owner's transient states (kBlendOnMoving and the others of BorderGeometry.h).
  virtual Cardinal OwnerFlags() const = 0;
  // The geometry facts for the cache as it is now.
  virtual TacBorderFacts BorderFacts() const = 0;
  virtual TacClientHoleFacts ClientHoleFacts() const = 0;
  virtual TacOwnerButtons OwnerButtons() const = 0;
  // The cache, repainted first when the owner flagged it; null without one.
  virtual TDib* RepaintOwnerCache() = 0;
  // The owner flagged its cache for repainting: the repainted picture is to be pushed.
  virtual bool OwnerCacheFlagged() const { return false; }
  // While the owner blends on moving, minimises or changes its skin, the border window shows the
  // whole owner, frame and client: the cache made into that picture (repainted first when
  // flagged); the cache itself by default.
  virtual TDib* OwnerWindowPicture() { return RepaintOwnerCache(); }
  // A skin is being loaded with its change animation: the owner is pictured whole as well.
  virtual bool OwnerSkinLoading() const { return false; }
  // The owner's lifetime, when the program's code its picture runs may free it: the update holds
  // a call of it meanwhile and goes no further once the owner is finished. Null for an owner
  // whose picture runs none.
  virtual TDeferredDeletion* OwnerLifetime() { return nullptr; }
  virtual void SetOwnerHotButton(Integer hitCode) = 0;
  virtual void StopOwnerAnimations() = 0;
  // A modal owner never gets the click-through hole.
  virtual bool OwnerModal() const = 0;
  // `OnExtHitTest`: the program's own hit code for a screen point; 0 leaves it to the border window.
  virtual Integer ExtHitTest(TPoint /*screen*/) { return 0; }
  // A stay-on-top form keeps its border window next to it in the top-most band; the application's
  // main form, active with composition, has it top-most.
  virtual bool OwnerStayOnTop() const { return false; }
  // A top-most owner is raised to the top of the top-most band, its border window with it, only
  // while it is the active window (a dialog's rule); false: whenever its border window is updated.
  virtual bool OwnerRaisedOnlyWhileActive() const { return false; }
  // The border window, once this owner no longer needs it, is kept for the next owner that asks for
  // one (SpareBorderWindow.h), and this owner takes the one kept.
  virtual bool OwnerSharesBorderWindow() const { return false; }
  // The alpha a push asked for `requested` goes with: a form with AlphaBlend keeps its own value.
  virtual Byte OwnerPushAlpha(Byte requested) const { return requested; }
  virtual bool OwnerMainForm() const { return false; }
  virtual TacBorderSnap OwnerSnap() const { return {}; }
  virtual TacBorderBlur OwnerBlur() const { return {}; }
  // A press on the caption: the owner's blend on moving when its rules let it run (the whole drag,
  // returning once it ended); false leaves the press to the owner.
  virtual bool OwnerBlendOnMoving() { return false; }
  // A double click on the border window, with its hit code: the caption maximises or restores, the
  // icon closes, a sizing edge stretches the owner across its work area or back.
  virtual void OwnerDoubleClick(Integer /*hitCode*/, TPoint /*screen*/) {}
  // The hole while a resize is followed, for the pending window size (empty: none pending).
  virtual TacClientHoleFacts ResizingHoleFacts(TSize /*pending*/) const { return ClientHoleFacts(); }
  // The owner was found hidden outside any animation and its border window freed: the cache is
  // flagged, so that the next showing pushes a fresh picture.
  virtual void FlagOwnerCache() {}
  // The owner's skin is there to be shown (its skin data and manager exist, the manager is active)
  // while the application lives: only then does the shadow let the mouse through.
  virtual bool OwnerSkinLive() const { return true; }
  // The owner's look is not to be shown now (it is printed, an animation shows it, it is being
  // updated or destroyed...): an update leaves the border window as it is.
  virtual bool OwnerHoldsBorderWindow() const { return false; }
};

// Where the blur behind a border window goes (a test looks at what UpdateBorderWindow asked for):
// `enable` with the region (null for none) or disabled.
using TacBorderBlurObserver = std::function<void(HWND window, bool enable, HRGN region)>;
void SetBorderBlurObserver(TacBorderBlurObserver observer);

// The windows of every extended-borders object alive now (the list the skin engine keeps of them),
// in the order they were made; one without its window yet is left out.
std::vector<HWND> BorderWindows();

// What UpdateBorderWindow hands to UpdateLayeredWindow, shown to an observer first (Xvfb shows no
// alpha, so tests check it in process).
struct TacBorderPush {
  HWND Window = nullptr;
  const TDib* Bitmap = nullptr;
  Byte Alpha = 255;
  TPoint Position;
  TSize Size;
};
using TacBorderPushObserver = std::function<void(const TacBorderPush& push)>;
void SetBorderPushObserver(TacBorderPushObserver observer);

class TacBorderForm {
 public:
  // The border window is created by the first update that shows it.
  explicit TacBorderForm(TacBorderOwner& owner);
  ~TacBorderForm();
  TacBorderForm(const TacBorderForm&) = delete;
  TacBorderForm& operator=(const TacBorderForm&) = delete;

  // Repositions the border window around the owner and, when the picture changed (`repaint`) or
  // the size did, pushes the owner's cache with `alpha`. A hidden owner gets no border window.
  void UpdateBorderWindow(bool repaint, Byte alpha);

  // The border window's handle; null when it was freed (the owner hidden).
  HWND BorderWindowHandle() const;
  // `MakeRegion` with no pending size: the region the border window keeps (the caller owns it);
  // null for none.
  HRGN MakeRegion() const { return MakeRegion({}); }
  // `MakeRegion` for a pending owner size (`NewWidth`, `NewHeight`) during a resize.
  HRGN MakeRegion(TSize pending) const;
  // Gives the border window the region of a pending owner size, with the owner's kBorderResizing
  // on: the owner about to shrink shows no stale picture in the hole.
  void ApplyResizingRegion(TSize pending);
  // `BuildBlurRegion`: the blur-behind region for the cache (the caller owns it); null without a
  // border window.
  HRGN BuildBlurRegion(const TDib& cache, Integer cornerSize) const;
  // `HitTest` for a screen point.
  Integer HitTest(TPoint screenPoint) const;
  // While locked the border window is neither moved nor repainted (an animation shows frames on
  // it).
  bool UpdateLocked() const { return updateLocked_; }
  void SetUpdateLocked(bool value) { updateLocked_ = value; }
  bool RegionPunched() const { return regionPunched_; }
  // Closes a click-through hole: the region the border window keeps, given back.
  void RestorePunchedRegion();
  // `CreateBorderWindow` (hidden) unless it exists, and `FreeBorderWindow`, which destroys it.
  void CreateBorderWindow();
  void FreeBorderWindow();
  // The border window let go because the owner no longer needs one (hidden, going, or without
  // extended borders): kept as the spare when the owner shares border windows, else freed.
  void ReleaseBorderWindow();
  // Where the border window goes on the screen around the owner as it is now (its cache's size);
  // empty without an owner window or a cache.
  TRect PlaceAroundOwner() const;
  // The other way round: where the owner window's top-left goes for the border window's place (the
  // border window was dragged on its own); the owner's place now without a border window.
  TPoint OwnerPlace() const;
  // Gives the border window the region it keeps (the frame less the client hole), unless it has
  // that region already; `redraw` off leaves what the change uncovers undrawn.
  void ApplyRegion(bool redraw = true);
  // Hands the border window over (made and placed around the owner when missing) with its own
  // window procedure, no owner window and no region, for an animation to show a picture on; the
  // next update makes a new one.
  TacOwnedForm DetachBorderWindow();

 private:
  void WindowProc(TMessage& message);
  // `MouseInShadow` for a point in border-window coordinates; closes a punched hole first.
  bool MouseInShadow(TPoint point);
  void PunchHole(TPoint point);
  // Sets the cursor for the frame's part under it (true); stores that part's hit code in the
  // message's hit-test field either way.
  bool UpdateCursor(TMessage& message);
  TPoint BorderPoint(TPoint screenPoint) const;
  // The picture to push for `cache` at `size`: the cache itself, or while the region has a hole
  // over the owner's client part, a copy that is transparent there (in a buffer the thread's border
  // windows share, good until the next push).
  const TDib& PictureWithHole(const TDib& cache, TSize size, Cardinal flags);
  void UpdateBlur(const TDib& cache);
  void SnapWhileBlending(WINDOWPOS& position);
  void KeepNextToStayOnTopOwner();
  // The spare border window made this owner's, as a new one is made: owned by it, at its place.
  bool TakeSpare();
  // The border window, if any, with its own procedure back and no longer this owner's.
  TacOwnedForm UnhookBorderWindow();
  void SetRegion(HRGN region, bool redraw = true);

  TacBorderOwner& owner_;
  TacOwnedForm window_;  // freed by FreeBorderWindow
  TWndMethod previousProc_;
  bool updateLocked_ = false;
  bool inMouseHandler_ = false;
  bool regionPunched_ = false;
  bool placing_ = false;  // the border window is being put next to its stay-on-top owner
  bool pictureMissing_ = false;  // made at its place, it has had no picture pushed yet
};

}  // namespace tervane
