#pragma once
// TsSkinProvider, the form skinner: the component that skins one form. Placed on a form (or made
// at run time for a form without one), it takes over the form's WindowProc before any window
// exists, lists the form among the skinned forms, and keeps the skin data, title objects, system
// menu and region of the form; freed, it gives the procedure back and takes the form off the
// list. A second skinner made at run time for a form that has one stays inert: it hooks and
// paints nothing, and freeing it leaves the first one in place.
//
// The procedure it installs (FormWindowProc) answers the skin commands and, once the form's skin
// data is skinned, paints the frame, title and title buttons from the whole-window cache
// (PaintNonClientCache) and the client background from the same cache; whatever it does not
// consume it passes on to the form's own procedure, exactly once. Before the skin is applied, and
// after it is removed, the form takes the unskinned road: the messages pass on untouched. What
// other code makes (the extended-borders window, the control adapter, the MDI hook, the form's
// scroll bars, the menu hooks, the show and hide animations) is reached through
// FormSkinnerSlots(); without them the skinner does without.
//
// Lifetime: the form owns its skinner. A skinner freed while its form lives restores the form's
// procedure (or, when another party hooked the form after it, leaves a forwarder behind); a form
// destroyed first tells the skinner before its own parts go, and the skinner then touches nothing
// of it. A skinner freed while its window procedure runs (the program's code a message ran freed
// the form, or the skinner alone) lets go of the form and ends its links at once (Form() is null
// from then on, every road back returns at FormAlive, a watch on it reports it gone), and is
// deleted when the outermost call of its procedure returns.

#include <memory>
#include <optional>
#include <vector>

#include "platform/classes/Component.h"
#include "platform/core/DeferredDeletion.h"
#include "platform/core/Delegate.h"
#include "platform/core/Messages.h"
#include "platform/ui/graphics/Bitmaps.h"
#include "platform/ui/windows/Forms.h"
#include "skin/engine/commondata/CommonData.h"
#include "skin/engine/output/SkinnedText.h"
#include "skin/windows/frame/FrameMetrics.h"
#include "skin/windows/frame/TitleButtonImages.h"
#include "skin/windows/frame/WindowRegion.h"
#include "skin/windows/painting/NonClientPainter.h"
#include "skin/windows/provider/FormSkinnerSlots.h"
#include "skin/windows/sysmenu/SystemMenu.h"
#include "skin/windows/titles/TitleObjects.h"

namespace tervane {

class TacWindowProcHook;

enum TsGripMode { gmNone, gmRightBottom };
enum TsResizeMode { rmStandard, rmBorder };
enum TacAnimEvent { aeShowing, aeHiding, aeSkinChanging };
// What became of a frame paint: done, left for a later one, or the system's to draw.
enum class TacFramePaint { Painted, Skipped, SystemDraws };
using TacAfterAnimation = TDelegate<void(TacAnimEvent animType)>;
using TacNCHitTest = TDelegate<void(TMessage& message)>;
using TAddItemEvent = TDelegate<void(TComponent* item, bool& canBeAdded, AnsiString& skinSection)>;

// The control kind of a form's skin data.
inline constexpr Integer kFormControlKind = 224;

// Bits of `FormFlags`.
enum : Cardinal {
  ffBorderResizing = 0x1,   // the extended-borders window follows a resize
  ffNoCaptionCover = 0x80,  // blend on moving runs
  ffMinimizing = 0x100,     // the minimize animation runs
  ffHideSnapshot = 0x200,   // the hide animation has taken its picture
  ffRestoring = 0x400,      // the restore animation runs
  ffSkinChanging = 0x1000,
  ffStretchedVertically = 0x2000,    // a double click on the border stretched the form to the work area's height
  ffStretchedHorizontally = 0x4000,  // ... to its width
  ffInNcActivate = 0x8000,
  ffRedrawFrozen = 0x10000,
  ffUpdatingScroll = 0x20000,
};

class TsSkinProvider : public TComponent, public TacSysMenuHost, public TacTitleHost {
  TERVANE_CLASS(TsSkinProvider, TComponent)

 public:
  // Raises EAbort for an owner that is not a form, and for a second skinner on a designed form.
  explicit TsSkinProvider(TComponent* owner);
  // `CreateForForm`: the run-time skinner for a form without one (its first non-client message
  // prepares it).
  static TsSkinProvider* CreateForForm(TCustomForm* form);
  ~TsSkinProvider() override;
  // Ends construction: prepares the non-client parts when a manager's skin is active.
  void AfterConstruction();
  // Freed during one of its dispatches: lets go of the form now and stays until the outermost
  // dispatch returns.
  void BeforeDestruction() override;
  bool DeletionDeferred() override { return lifetime_.Defer(); }

  // ---- published ----
  TacAddedTitle* AddedTitle() const { return addedTitle_.get(); }
  bool AllowAnimation = true;
  bool AllowExtBorders() const { return allowExtBorders_; }
  void SetAllowExtBorders(bool value);
  bool AllowBlendOnMoving = true;
  TAlignment CaptionAlignment() const { return captionAlignment_; }
  void SetCaptionAlignment(TAlignment value);
  bool DrawNonClientArea() const { return drawNonClientArea_; }
  void SetDrawNonClientArea(bool value);
  TsCommonData* SkinData() const { return skinData_.get(); }
  TsGripMode GripMode = gmNone;
  bool MakeSkinMenu = false;
  const AnsiString& MenuLineSkin() const { return menuLineSkin_; }
  void SetMenuLineSkin(const AnsiString& value);
  TsResizeMode ResizeMode = rmStandard;
  bool ScreenSnap = false;
  Integer SnapBuffer = 10;
  bool ShowAppIcon() const { return showAppIcon_; }
  void SetShowAppIcon(bool value);
  TsTitleButtons* TitleButtons() const { return titleButtons_.get(); }
  void SetTitleButtons(const TsTitleButtons* buttons) { titleButtons_->Assign(buttons); }
  TsTitleIcon* TitleIcon() const { return titleIcon_.get(); }
  const AnsiString& TitleSkin() const { return titleSkin_; }
  void SetTitleSkin(const AnsiString& value);
  bool UseGlobalColor() const { return useGlobalColor_; }
  void SetUseGlobalColor(bool value);
  TacAfterAnimation OnAfterAnimation;
  TacNCHitTest OnExtHitTest;
  TAddItemEvent OnSkinItem;

  // ---- state ----
  TCustomForm* Form() const { return form_; }
  // The skinner's lifetime: code outside it that runs the program's code through it (a picture of
  // the form) holds a call of its own meanwhile (TDeferredDeletion::TCallScope), so that a free
  // there only lets go of the form, and asks Pending() before it touches the skinner again.
  TDeferredDeletion& Lifetime() { return lifetime_; }
  bool Inert() const { return inert_; }
  bool RuntimeInitPending() const { return runtimeInitPending_; }
  bool CompositionAtCreate() const { return compositionAtCreate_; }
  // The procedure installed on the form (empty for an inert skinner).
  TWndMethod InstalledWindowProc() const;
  // The form's procedure before the skinner replaced it.
  TWndMethod SavedWindowProc() const;
  TsSystemMenu* SkinnedSysMenu() const { return skinnedSysMenu_; }
  TacBorderFormSlot* ExtBorderForm() const { return extBorderForm_.get(); }
  TacControlAdapterSlot* ControlAdapter() const { return controlAdapter_.get(); }
  // The MDI hook of an MDI parent's client window (`MDISupport`), null while there is none.
  TacMDIHookSlot* MDISupport() const { return mdiSupport_.get(); }
  // A copy of the painted menu line background (`MenuLineBitmap`).
  TBitmap* MenuLineBitmap() const { return menuLineBitmap_.get(); }
  bool SysMenuStyleRemoved() const override { return sysMenuStyleRemoved_; }
  TCustomForm* SysMenuForm() const override { return form_; }
  void SetSysMenuNoNextAnimation(bool on) override { NoNextAnimation = on; }
  Cardinal FormFlags = 0;
  Integer RedrawLockCount = 0;
  bool ShowAnimationRunning = false;
  bool ShowAnimating = false;
  bool NoNextAnimation = false;
  bool InMDIMenu = false;
  bool DrawnActive = false;
  bool FirstPaintDone = false;  // the cache or the frame was painted once (no region opt-out asked after)
  Integer LastShowKind = 0;
  bool SystemCaptionTaller = false;
  bool MenuLineDirty = true;
  bool RegionDirty = true;
  // The window's shape, its caption and the caption's part of the shape are to be made anew for a
  // skin: set when the non-client parts are prepared for one.
  bool RegionChanged = true;
  bool CaptionChanged = true;
  bool CaptionRegionChanged = true;
  std::unique_ptr<TacFormAnimationSlot> AnimationTimer;
  // The form's place before a double click on the border stretched it: its left and right edges
  // before a horizontal stretch, its top and bottom edges before a vertical one.
  TRect StretchRestoreBounds;
  // The blurred glows of the caption text, active and inactive: kept between paints for the same
  // text and font, dropped on a resize and a new caption.
  std::unique_ptr<TacGlowMaskCache> ActiveGlow, InactiveGlow;

  // The seven title button records: minimize, maximize, close, help and the buttons of a
  // maximized MDI child (minimize, maximize, close).
  TacTitleButtonState ButtonMin, ButtonMax, ButtonClose, ButtonHelp, ChildMin, ChildMax, ChildClose;
  Integer ActiveButtonCode = 0;
  Integer UserButtonImage = -1;
  // `TitleMousePressed`: the left button went down on one of this form's title buttons and has
  // not come up over the form yet.
  bool TitleMousePressed = false;
  // The button the left button went down on (its command fires only when it comes up over it).
  Integer TitlePressedCode = 0;

  // ---- title buttons and the non-client mouse (SkinProviderMouse.cpp) ----
  // The record of a hit code (system, MDI child and visible user buttons), null for other codes.
  TacTitleButtonState* ButtonByCode(Integer code);
  // The user title button of a hit code (1000 + its index), null for other codes.
  TsTitleButton* UserButtonByCode(Integer code) const;
  // `SetHotButton`: the active button goes normal and `code`'s hot (not while the mouse is
  // pressed); repainted with `repaint`.
  void SetHotButton(Integer code, bool repaint);
  // `SetPressedButton`: `code`'s button pressed (a maximize only when the form may be maximized or
  // restored) and the mouse taken as pressed.
  void SetPressedButton(Integer code);
  // `RepaintTitleButton`: the button in its state into the cache and onto the window (or the
  // extended-borders window).
  void RepaintTitleButton(Integer code);
  // `ShowTitleButtonHint`: the button's hint (none for an empty one) in a top-most hint window at
  // the cursor, kept inside the work area of the form's monitor; `HideTitleButtonHint` frees it.
  void ShowTitleButtonHint(TsTitleButton& button);
  void HideTitleButtonHint(TsTitleButton& button);
  // The glow window of a title button repainted directly: a hot minimize, maximize or close button
  // gets the skin's halo (when its size is above 0 and glowing is allowed for the form), any other
  // state releases it.
  void UpdateButtonGlow(TacTitleButtonState& button, Integer code, bool glowingAllowed);
  void ReleaseButtonGlow(TacTitleButtonState& button);
  // `HitTest`: the hit code of a screen point.
  Integer HitTest(TPoint screen);
  // The square between the form's two skinned scroll bars when both are shown (window
  // coordinates), else empty: it sizes the form as the grip does.
  TRect ScrollBarCorner();
  // `RepaintMenuItem`: an item of the form's menu bar (compared with the bar's items, so a gone
  // item is never touched) drawn normal into the cache at its place (`rect`, window coordinates)
  // and copied from there onto the window. Nothing while no menu line is shown.
  void RepaintMenuItem(const TMenuItem* item, const TRect& rect);
  // A double click on the extended-borders window with its hit code: an outline drag ends; the
  // caption maximises or restores (as the form's own caption does), the icon closes the form; on a
  // sizeable form the left or right edge stretches it across the work area's width (less the side
  // shadows) and the top or bottom edge across its height, and a second double click on that
  // direction gives its own place back (FormFlags 0x4000 and 0x2000 while stretched).
  void BorderDoubleClick(Integer code, TPoint screen);
  // The client rectangle the form had before its last size change.
  const TRect& PreviousClientRect() const { return previousClientRect_; }
  // `ShowSystemMenu`: the system menu at a screen point, its items enabled by the form's state.
  // With skinned popups the skinned one (TsSystemMenu, rebuilt from the window's menu, painted by
  // the menu skinner); otherwise the window's own, the chosen command posted to the form.
  void ShowSystemMenu(Integer x, Integer y);

  // ---- MDI (SkinProviderMDI.cpp) ----
  // `SetMDIFormHook`: on, an MDI parent's skinner becomes `MDIParentProvider` and hooks its client
  // window (a hook whose client no longer answers as skinned is made anew); off, the hook goes.
  void SetMDIFormHook(bool enable);
  // `ChildButtonsInMenuLine`: an MDI parent with a main menu whose active child (skinned by
  // `ActiveMDIChildProvider`) is maximized with a system menu shows that child's buttons.
  bool ChildButtonsInMenuLine();
  // The cached menu line count forgotten (`MenuLines` := -1), and `MainMenuRefreshed` cleared.
  void ForgetMenuLines() { menuLines_ = -1; }
  void ForgetMainMenuRefresh() { mainMenuRefreshed_ = false; }
  // `CaptionColor`: the FORM section's colour (hot while drawn active, when it has two states),
  // or the form's own Color when unskinned or coloured by the program.
  TColor CaptionColor();

  // ---- preparation steps ----
  void InitNonClient();
  void RuntimeInit();
  void UpdateSysMenuStyle(bool enable);
  void UpdateBorderForm(bool wanted);
  void HookMenus(bool skinned);
  // The form's main menu alone handed to the menu skinner, owner-drawn or given back to the system.
  void HookMainMenu(bool ownerDrawn);
  bool RefreshMainMenu();
  virtual void CreateAdapter();
  void ReleaseAdapter();
  void SendToAdapter(TMessage& message);
  void LoadButtonImages();
  void StopButtonAnimations();
  // Does nothing: the skin engine calls it on the first skinner of a form not being destroyed.
  void IgnoreMessage() {}

  // ---- frame metrics ----
  // What the frame formulas need, read from the window now (the system's metrics as last read).
  TacFormFrameFacts FrameFacts();
  // The system's frame metrics, read once and again after the system tells of a change: asking
  // costs the display server a round each (the frame facts are asked for tens of times a show).
  const TacSystemFrameMetrics& SystemFrameMetrics();
  TacFrameMetrics FrameMetrics() { return TacFrameMetrics(FrameFacts()); }
  Integer CaptionHeight(bool extended) { return FrameMetrics().CaptionHeight(extended); }
  Integer LeftFrameWidth() { return FrameMetrics().LeftFrameWidth(); }
  Integer TopFrameHeight() { return FrameMetrics().TopFrameHeight(MenuLineCount()); }
  Integer NonClientWidth() { return FrameMetrics().NonClientWidth(); }
  TRect ShadowMargins() { return FrameMetrics().ShadowMargins(); }
  Integer MenuLineCount();
  bool HasFrame() const;
  bool HasOwnMenuBar() const;
  bool HasSingleOrSizeableBorder() const;
  bool GripVisible() const;
  // The skin's grip image's frame size (empty without one).
  TSize GripImageSize() const;
  // `SystemCaptionTaller`, computed anew: with a border form a maximized window's system caption
  // is taller than the skin's (maximized) title.
  void UpdateSystemCaptionTaller();
  // The title icon: shown for a single or sizeable border with ShowAppIcon and a system menu; its
  // size from TitleIcon, else from the caption height (0 when not shown).
  bool IconVisible() const;
  Integer IconWidth();
  Integer IconHeight();
  TRect IconRect();
  // The system title buttons counted by the system menu's answers (none without a visible close).
  Integer SystemButtonCount();
  Integer TitleButtonsWidth();
  // The cache is missing or not of the window's size.
  bool CacheSizeChanged();
  // The window's top-left on the screen (an MDI child's from its client origin less its frame and
  // caption), and a screen point in window coordinates.
  TPoint WindowOrigin();
  TPoint ScreenToWindow(Integer x, Integer y);
  bool MenuLineVisible();
  // The form can be sized as it stands: its system menu offers Size (a sizing border) and its
  // window is neither maximized nor minimized.
  bool SizeableNow();
  // `AdjustMaxInfo`: the WM_GETMINMAXINFO handler; passes the message on in every case.
  void AdjustMaxInfo(TMessage& message);
  // `TitleSectionName`, `TitleSectionIndex`.
  AnsiString TitleSectionName() const { return titleSkin_.empty() ? AnsiString("FORMTITLE") : titleSkin_; }
  Integer TitleSectionIndex();

  // ---- window region ----
  void BuildRegionList();
  const std::vector<TRect>& RegionRects() const { return regionRects_; }
  // A new region of the form less the region list, at (x, y); the caller owns it.
  HRGN MakeRegion(Integer x, Integer y);
  void ApplyRegion(bool redraw);
  bool RegionBusy() const { return regionBusy_; }
  // The window's size differs from the one its region was made for.
  bool RegionSizeChanged() const;

  // ---- the whole-window cache ----
  // The title buttons where the frame metrics put them now.
  TacTitleButtonLayout TitleButtonLayout(const TacFrameMetrics& metrics);
  // `PaintNonClientCache`: the frame, the title bar and the title buttons in their states painted
  // into the skin data's cache (the window's size; with extended borders grown by the shadows);
  // clears the cache's repaint flag. Nothing without an active skin. However it ends, the skin
  // data's updating state is cleared.
  void PaintNonClientCache();
  // The cache, repainted first when flagged or no longer of the window's size; null without one.
  TBitmap* CurrentCache();
  // The painter of the last cache paint (its saved title strip under the buttons), null before.
  const TacNonClientPainter* NonClientPainter() const { return painter_.get(); }
  // The cache is being painted (RebuildCache under way): nothing may replace it meanwhile.
  bool RebuildingCache() const { return rebuildingCache_; }
  // `PaintTitleIcon`: the title icon into the cache: the TitleIcon glyph, else the form's icon,
  // the application's, its program file's or the system's; the pixels it leaves untouched keep
  // their alpha.
  void PaintTitleIcon();
  // The caption text and the added title into the cache (after the title bar and the icon): the
  // skin's "CAPTION" item under the caption when it has one, the text section's glow behind it.
  void PaintCaptionText(const TacFrameMetrics& metrics);
  // The font the caption is written in: the system's caption font at its caption font height, in
  // the default character set when the skin library's default-charset option is on, else in the
  // form font's.
  void MakeCaptionFont(TFont& font) const;
  // `PaintNonClient`: the frame shown from the cache: on the extended-borders window when there is
  // one, else as the four frame strips on `dc`, a window DC (`CopyFrameToDC`).
  // Painted or not (skipped for now, or the system's to draw: the message goes on to it).
  TacFramePaint PaintNonClient(HDC dc);
  // An MDI child other than the parent's active child while that one is maximized: it does not
  // show, so it paints nothing.
  bool BehindMaximizedChild();
  // The region of a form whose region is due, before its frame is painted (`RegionBusy` off): cut
  // to the skin with a frame, a sizing frame or minimized, else none. False when the frame is not
  // to be painted now (a region whose setting repaints the frame anyway).
  bool SettleRegionBeforeFrame();
  // Without a border form, a sizing frame without a frame style: four strips of `SkinFrameWidth`
  // + 3 around the window.
  void CopyThickFrameToDC(HDC dc);
  // With a border window: the menu band and the BorderWidth strips the form's own window shows.
  void CopyOwnStripsToDC(HDC dc);
  void CopyFrameToDC(HDC dc);
  // `RepaintNonClientNow`: the cache repainted and the frame shown at once.
  void RepaintNonClientNow();
  // `InvalidateNonClient`: the cache flagged and the frame repainted by a WM_NCPAINT.
  void InvalidateNonClient();
  // `PaintClient`: the client background from the cache into `dc` (client coordinates).
  void PaintClient(HDC dc);
  // `PaintClientArea`: the client background and, over it, unless `graphicControls` is off, the
  // form's graphic controls (not for an MDI parent, whose client window covers them); with
  // `repaintControls` the adapted controls are told the form's update finished (scUpdateFinished),
  // so that waiting ones paint.
  void PaintClientArea(HDC dc, bool repaintControls = false, bool graphicControls = true);
  // The roads of a WM_PAINT before its client is painted: false when the update is only to be
  // validated (a show animation running, an animation playing with no DC given, the form being
  // destroyed, an MDI child under a maximized one); the updating state then follows the parent's.
  bool ClientPaintWanted(bool dcGiven);
  // `PaintForm`: the erase of a plain background. The window's own client DC stands in for a DC
  // clipped to nothing under composition, or for the given one while the form prints elsewhere;
  // the client area is painted around the graphic controls, which are then painted over it.
  void PaintForm(HDC dc);
  // `SetLayeredHidden`: with `hidden` and layered windows, makes the window layered at alpha 1
  // (true) unless it is layered already (false); otherwise takes WS_VISIBLE and WS_EX_LAYERED off
  // (false).
  static bool SetLayeredHidden(HWND window, bool hidden);

  // ---- repainting and pictures ----
  void RepaintTitleNow() override;
  bool TitleHostLoading() const override;
  // `MakeFormBitmap`: the whole form in a new 32-bit bitmap (null without a cache bitmap); with
  // freeCache the cache bitmap is freed afterwards. The print runs the program's paint code: null
  // too when it freed the form or this skinner, which is then deleted on the way out unless one of
  // its dispatches is under way, so a caller asks whether the skinner lives before it goes on.
  std::unique_ptr<TBitmap> MakeFormBitmap(bool freeCache);
  void UpdateFormScroll();
  // `PaintGrip`: the skin's size grip at its place in the cache, drawn into `dc` (cache
  // coordinates) over the form's background and, where the frame is wider than the system's, the
  // frame's own edges.
  void PaintGrip(HDC dc);
  // `ShowCaptionCover`: lays a window that never paints over the skinned caption (or the whole
  // form, or with extended borders the menu line), so that what the system draws underneath stays
  // hidden; `HideCaptionCover` frees it.
  void ShowCaptionCover(bool wholeForm);
  void HideCaptionCover();
  TForm* CaptionCoverForm() const { return captionCover_; }
  // The cover laid over the form when it hid with its hide animation (without an extended-borders
  // window), handed to the animation that fades it out; null when there is none.
  std::unique_ptr<TForm, TacFormDeleter> TakeHideCover() { return std::move(hideCover_); }
  // The whole form as the old skin drew it, taken before a skin change of a form with an
  // extended-borders window (FormFlags 0x1000): its border window shows it until the new look has
  // faded in.
  std::unique_ptr<TBitmap> SkinChangePicture;

 protected:
  void Loaded() override;
  void Notification(TComponent* component, TOperation operation) override;

 private:
  // The window procedure (SkinProviderMessages.cpp): the skin commands of every form first, the
  // unskinned road, then the skinned form's skin commands and window messages.
  void FormWindowProc(TMessage& message);
  bool FirstSkinCommandPass(TMessage& message);
  void UnskinnedMessage(TMessage& message);
  void SkinnedSkinCommand(TMessage& message);
  void SkinnedMessage(TMessage& message);
  void PassOn(TMessage& message);
  void SkinRemoved(TMessage& message);
  void SkinAppliedUnskinned();
  void AnswerBackgroundQuery(TMessage& message);
  // The form's windowed controls into a print DC whose origin is the client's.
  void PrintChildWindows(HDC dc);
  // False when the form or this skinner went in the wait.
  bool HideAnimationAfterHide();
  // The skinned road's hide animation: the picture taken while the window is still shown (on
  // WM_WINDOWPOSCHANGING), the fade-out started once it is hidden (on WM_WINDOWPOSCHANGED).
  bool HideAnimationWanted(const WINDOWPOS& position);
  void TakeHidePicture();
  void StartHideAnimation(TMessage& message);
  void ApplyGlobalColour();
  // Painting and showing messages.
  void OnSize(TMessage& message);
  // WM_SIZE: what the old and new client sizes leave to repaint (the grip, the right corner
  // images), and the frame, region and border window of a shown form whose size changed.
  void InvalidateSizeDependentParts(HWND window, const TRect& last, TSize client);
  void ResizedAndShowing(HWND window);
  // scBackgroundMoved to the children when the client's size changed along the FORM's gradient.
  void TellGradientMoved(const TRect& last, TSize client);
  void OnPaint(TMessage& message);
  void OnEraseBackground(TMessage& message);
  void OnShowWindow(TMessage& message);
  void OnNcPaint(TMessage& message);
  void OnNcActivate(TMessage& message);
  void OnShowingChanged(TMessage& message);
  void OnPrint(TMessage& message);
  void OnSetText(TMessage& message);
  // WM_MEASUREITEM: an MDI parent takes the MDI parent's place again; an item of the menu bar goes
  // to the menu skinner before the system measures it.
  void OnMeasureItem(TMessage& message);
  // WM_INITMENUPOPUP of a window menu (`BuildWindowMenu`'s first step): Size greyed where it
  // cannot be used.
  void GreySizeUnlessSizeable(HMENU menu);
  void OnActivate(TMessage& message);
  void OnClose(TMessage& message);
  // MDI messages (SkinProviderMDI.cpp).
  void OnMDIChildCreate(TMessage& message);
  // An MDI child about to get its window (shown for the first time) notes whether the parent's
  // active child is maximized, before the system restores that one to make the new window.
  void NoteParentBeforeCreation();
  // This child opens maximized (`OpenChildMaximized` for it): its frame is not painted until its
  // first client paint, which maximizes it (`MaximizeOpenedChild`).
  bool OpensMaximized() const;
  // The form whose MDI client holds this child's window; null for any other form.
  TCustomForm* MDIParentForm();
  // WM_ERASEBKGND of an MDI child lying whole inside its parent's client: the cache is cut to the
  // title strip and flagged.
  void ShortenChildCacheInsideParent();
  void MaximizeOpenedChild();
  void OnChildActivate(TMessage& message);
  void OnMDIActivateOrDestroy(TMessage& message);
  void OnMDIChildSysCommand(TMessage& message, UINT command);
  void OnMDIParentSysCommand(TMessage& message, UINT command);
  void OnChildButtonUp(Integer code, bool pressed);
  void MDIChildGoing();
  void OnChildDestroyed();
  // `MDIParentProvider` while neither it nor its form is being destroyed, else null.
  static TsSkinProvider* LiveMDIParent();
  // The skinner of this MDI parent's active child (`ActiveMDIChildProvider` when it is that
  // child's), null without one.
  TsSkinProvider* ActiveChildSkinner();
  // Takes a skinner that goes out of the MDI module state (its hook goes with it).
  void ForgetMDIState();
  // An MDI parent whose client window is hooked becomes `MDIParentProvider` again (another MDI
  // parent may have taken the place meanwhile).
  void ReclaimMDIParent();
  // Non-client mouse, system commands, moving and sizing (SkinProviderMouse.cpp).
  void OnNcHitTest(TMessage& message);
  void OnNcMouseMove(TMessage& message);
  void OnNcLButtonDown(TMessage& message);
  void OnNcLButtonUp(TMessage& message);
  void OnNcLButtonDblClk(TMessage& message);
  void OnNcRButtonUp(TMessage& message);
  void OnMouseMove(TMessage& message);
  void OnSysCommand(TMessage& message);
  // What follows every plain SC_MINIMIZE, whatever kind of form took it.
  void AfterMinimizeCommand(const TMessage& message);
  // The two halves of what follows a minimise: the show animation's flag ended when the minimise
  // animation plays, and the border window freed.
  void EndShowAnimatingForMinimize();
  void FreeBorderWindowWhileMinimized();
  void OnWindowPosChanging(TMessage& message);
  void OnWindowPosChanged(TMessage& message);
  // `FollowShrinkWithBorder`: WM_WINDOWPOSCHANGING's road for a form with a border window that the
  // system is about to make smaller.
  void FollowShrinkWithBorder(const WINDOWPOS& position);
  void OnMouseLeft(TMessage& message);
  void TrackNonClientLeave();
  Integer BorderHitCode(const TMessage& message, Integer code);
  // The outline drag of `ResizeMode` rmBorder (one at a time: the mouse is captured meanwhile).
  void BeginBorderDrag(TPoint screen);
  void DrawDragFrame();
  void FollowBorderDrag(TPoint screen);
  void EndBorderDrag(TPoint screen);
  void CancelBorderDrag();
  bool OutlineDragWanted() const;
  // The system menu below the title icon (`keyMenu` for SC_KEYMENU).
  void ShowSystemMenuBelowIcon(bool keyMenu);
  void ShowSkinnedSystemMenu(TsSkinManager& manager, Integer x, Integer y);
  // Sends WM_SYSCOMMAND with the system's own minimise animation switched off around it.
  void SysCommandQuietly(TMessage& message);
  TacNonClientLook NonClientLook();
  // The form's OnPaint handler run with the form's canvas drawing on `dc`, its origin moved to the
  // client area's top-left (`clientOrigin`, in `dc`'s coordinates); nothing without a handler.
  void PaintFormOnDC(HDC dc, TPoint clientOrigin);
  // `PaintNonClientCache` but for telling the controls of the form's first cache: true when it
  // made and painted that first cache. A rebuild asked for inside one is put off until it is done
  // (see the definition).
  bool RebuildCache();
  // One painting of the cache, as RebuildCache answers.
  bool PaintCache();
  // After a rebuild that put one off: the frame and the border window painted from the cache.
  void ShowFinishedCache();
  // The title icon and the captions over the painted title bar (SkinProviderTitle.cpp).
  void PaintTitleObjects(const TacFrameMetrics& metrics);
  // The "CAPTION" item under the caption's own extent (grown by 4 and 2), over a copy of the title.
  void PaintCaptionItem(Integer captionSection, TCanvas& canvas, const AnsiString& caption, const TRect& textRect,
                        UINT flags);
  // The text section's glow behind the caption (its hot size and colour while drawn active), kept
  // within the title (above `titleBottom`).
  void PaintCaptionGlow(Integer textSection, const AnsiString& caption, const TRect& textRect, UINT flags,
                        Integer titleBottom);
  // The paint state of a section: the drawn-active state, at most its last one.
  Integer SectionPaintState(Integer sectionIndex) const;
  bool Designing() const { return ComponentState().Contains(csDesigning); }
  bool Loading() const { return ComponentState().Contains(csLoading); }
  TacSkinTables* Manager() const;
  bool FormAlive() const;
  bool FormShowing() const;
  HWND FormHandle() const;
  void FlagRepaint();
  void CoverWindowProc(TMessage& message);
  void CoverPaint(TObject*) {}

  // The teardown that touches the form, its windows and the module state: once, from the
  // destructor or from a free during a dispatch. The form is null afterwards.
  void LetGoOfForm();

  TCustomForm* form_ = nullptr;
  TacWindowProcHook* hook_ = nullptr;  // released, not deleted, by the skinner
  // The dispatches of the window procedure run the program's code: a free during one only lets go
  // of the form, and the outermost one deletes the skinner on the way out.
  TDeferredDeletion lifetime_{this};
  bool letGoOfForm_ = false;
  bool inert_ = false;
  bool runtimeInitPending_ = false;
  bool compositionAtCreate_ = false;
  bool sysMenuStyleRemoved_ = false;
  bool buttonsPending_ = false;
  bool mainMenuRefreshed_ = false;
  bool parentChildWasMaximized_ = false;  // noted by NoteParentBeforeCreation for WM_CREATE
  bool menuWasOwnerDraw_ = false;
  bool regionBusy_ = false;
  bool showing_ = false;                   // the form's window is being shown (CM_SHOWINGCHANGED)
  bool framePaintedWhileShowing_ = false;  // the frame was painted during the show in progress
  bool takingPicture_ = false;             // MakeFormBitmap prints the form
  bool allowExtBorders_ = true;
  bool drawNonClientArea_ = true;
  bool showAppIcon_ = true;
  bool useGlobalColor_ = true;
  TAlignment captionAlignment_ = taLeftJustify;
  AnsiString menuLineSkin_;
  AnsiString titleSkin_;
  Integer menuLines_ = -1;
  Integer titleSectionIdx_ = -1;
  Integer captionSectionIdx_ = -1;
  std::vector<TRect> regionRects_;
  TSize regionRectsSize_;  // the window size the region list was taken for
  std::optional<TacSystemFrameMetrics> systemMetrics_;
  TSize regionSize_;  // the window size the region was made for, empty without a region of ours
  Integer regionMaskIndex_ = -2;   // the border mask the region's cuts were last taken from
  Integer regionTitleIndex_ = -2;  // and the title section
  std::unique_ptr<TsCommonData> skinData_;
  std::unique_ptr<TacAddedTitle> addedTitle_;
  std::unique_ptr<TsTitleIcon> titleIcon_;
  std::unique_ptr<TsTitleButtons> titleButtons_;
  TsSystemMenu* skinnedSysMenu_ = nullptr;  // owned as a component of the skinner
  std::unique_ptr<TacBorderFormSlot> extBorderForm_;
  std::unique_ptr<TacControlAdapterSlot> controlAdapter_;
  std::unique_ptr<TacMDIHookSlot> mdiSupport_;
  std::unique_ptr<TacFormScrollSlot> formScroll_;
  std::unique_ptr<TBitmap> buttonsBackup_;
  std::unique_ptr<TBitmap> menuLineBitmap_;
  std::unique_ptr<TacNonClientPainter> painter_;  // the last paint's, for the saved title strip
  bool rebuildingCache_ = false;                  // RebuildCache under way
  bool rebuildPutOff_ = false;                    // asked for again meanwhile
  TRect previousClientRect_;
  TForm* captionCover_ = nullptr;  // owned by the application, freed by the skinner
  std::unique_ptr<TForm, TacFormDeleter> hideCover_;
  TComponent* captionCoverComponent_ = nullptr;  // the same, compared when it is destroyed
  TComponent* managerComponent_ = nullptr;       // the manager a notification gave the skin data
  TacWindowProcHook* captionCoverHook_ = nullptr;
  // The outline drag: the outline drawn inverted on the desktop's window DC.
  struct TacBorderDrag {
    bool Dragging = false;  // `BorderDragging`
    bool Move = false;      // `BorderDragMove`
    bool Starting = false;  // set by SC_MOVE and SC_SIZE, cleared by the first mouse move
    bool Requested = false; // the left button went down on the frame: SC_MOVE or SC_SIZE starts the outline
    Integer Mode = 0;       // `BorderDragMode`: the sizing border (10 to 17)
    TRect Bounds;           // the form's bounds when the drag began
    TRect Outline;
    TPoint Last, Start;
    TSize Minimum;
    HWND Desktop = nullptr;
    HDC DC = nullptr;
    int SavedDC = 0;
  } borderDrag_;
};

// The module state of MDI forms: the skinner of the MDI parent (`MDIParentProvider`) and that of
// the MDI child last activated or maximized (`ActiveMDIChildProvider`); null while none. A skinner
// that goes takes itself out of both.
TsSkinProvider* MDIParentProvider();
TsSkinProvider* ActiveMDIChildProvider();
void SetActiveMDIChildProvider(TsSkinProvider* provider);
// `OpenChildMaximized`: an MDI child is being made while its parent's active child is maximized;
// it opens maximized like that one (its first paint maximizes it, its frame is not painted before).
bool OpenChildMaximized();

// Makes a skinner on `form` and ends its construction.
TsSkinProvider* NewSkinProvider(TCustomForm* form);

// The alpha a form is drawn with: its AlphaBlendValue when AlphaBlend is on, else opaque.
inline Byte FormAlpha(const TCustomForm& form) { return form.AlphaBlend() ? form.AlphaBlendValue() : 255; }

// The caption heights of the system, read once for the life of the process (FormCaptionHeight).
const TacSystemFrameMetrics& CachedCaptionMetrics();

}  // namespace tervane
