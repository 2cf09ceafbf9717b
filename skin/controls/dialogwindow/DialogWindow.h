#pragma once
// TacDialogWnd: the handler of a standard dialog window ("#32770": message boxes, the system's
// dialogs, dialogs of other code in the program) that the dialog provider attaches (Windows). It
// subclasses the dialog like every handler and keeps a 32-bit cache of the whole window as skinned:
// the frame from "DIALOG", the title band from "DIALOGTITLE" (else "FORMTITLE"), the title icon and
// caption text, and the title buttons from "GLOBALINFO"'s images. The frame strips go from the
// cache to the window on a non-client paint, the client part on background erasing; the frame and
// buttons are painted by the form skinner's own painter over the dialog's frame metrics, so a
// dialog's title is laid out and hit exactly as a form's.
//
// Its window loses WS_SYSMENU (kept in the saved style), so the system draws no buttons of its own;
// the handler's title buttons turn hot under the pointer, pressed on a press, and act (SC_CLOSE,
// SC_MINIMIZE, SC_MAXIMIZE or SC_RESTORE, SC_CONTEXTHELP) on a release over the pressed button.
// A click on the title icon or a right click on the caption opens its own system menu
// (TacSystemMenu). With glowing allowed, a button's new look fades in on an overlay over it (the
// form skinner's title button fades, a hot close, maximize or minimize showing the skin's glow
// image) and fades out again; otherwise the button changes in the cache at once.
//
// With the manager's ExtendedBorders the dialog has an extended-borders window (`ExtBorder`, the
// form skinner's TacBorderForm): the cache grows by the skin's shadow and takes the skin's border
// width and title height, the border window shows it around the dialog and hands the title's
// clicks to the handler, and the dialog's own region keeps only its client area.

#include <memory>
#include <vector>

#include "platform/ui/graphics/GdiHandles.h"
#include "skin/controls/dialogwindow/DialogAnimations.h"
#include "skin/controls/dialogwindow/DialogBorders.h"
#include "skin/controls/dialogwindow/DialogFrameRules.h"
#include "skin/controls/dialogwindow/DialogSystemMenu.h"
#include "skin/controls/scrolling/ScrollWnd.h"
#include "skin/windows/borders/BorderGeometry.h"
#include "skin/windows/composition/CoverForms.h"
#include "skin/windows/dialogs/DialogHandlerSlots.h"
#include "skin/windows/painting/NonClientPainter.h"
#include "skin/windows/titlebar/TitleButtonLayout.h"
#include "skin/windows/titles/TitleButtonState.h"

namespace tervane {

class TacProvider;

// `DialogFlags`, which are the owner flags the dialog's border window reads: set while the border
// window is updated on a resize with no scroll bar shown (the border window's kBorderResizing: the
// hole kept to what its picture shows, the window stacked as it is); set while blend on moving
// runs (kBlendOnMoving).
inline constexpr Cardinal kDialogBorderUpdating = kBorderResizing;
inline constexpr Cardinal kDialogBlendMoving = kBlendOnMoving;

class TacDialogWnd final : public TacScrollWnd, public TacDialogHandler, private TacDialogMenuHost {
 public:
  TacDialogWnd(HWND window, TsCommonData* skinData, TacSkinTables* manager);

  // ---- fields ----
  Integer ActiveButtonCode = 0;
  bool DrawnActive = true;
  bool SuppressPaint = false;
  Integer CaptionSectionIdx = -1;
  bool ChildrenScanned = false;
  bool RegionDirty = true;
  TacDialogFrameKind FrameKind = dfSingle;
  Cardinal SavedStyle = 0;
  Cardinal SavedExStyle = 0;
  // State -1 hidden, 0 normal, 1 hot, 2 pressed; Rect in cache coordinates (the window's without
  // extended borders, the border window's with them).
  TacTitleButtonState MinButton, MaxButton, CloseButton, HelpButton;
  HICON CaptionIcon = nullptr;  // the dialog's, not owned
  Integer TitleSectionIdx = -1;
  AnsiString TitleSectionName;
  TacProvider* OwnerProvider = nullptr;
  std::unique_ptr<TacSystemMenu> DialogMenu;
  TacOwnedForm HideCover;  // laid over the dialog while it closes with the hide animation
  Cardinal DialogFlags = 0;
  TacDialogMoveTimerPtr AnimationTimer;  // of blend on moving, while it runs
  std::unique_ptr<TacDialogBorderForm> ExtBorder;  // with extended borders only
  TRect PrevClientRect;                            // the client rectangle at the last WM_SIZE

  // ---- the dialog handler as the provider knows it ----
  void SetProvider(TacProvider* provider) override { OwnerProvider = provider; }
  void Prepare() override { InitializeDialog(); }
  bool HasPaintedCache() const override;
  void ResumePainting() override { SuppressPaint = false; }
  bool AdaptedUnhooked() const override { return Unhooked(); }
  void ReleaseAdapted() override { Release(); }

  // ---- set-up ----
  // `Initialize` (run by the provider once the children have their handlers): the styles saved,
  // the frame kind set, the icon and button images loaded, the caption font read, WS_SYSMENU taken
  // off the window.
  void InitializeDialog();
  void LoadButtonImages();
  void LoadTitleIcon();
  // Makes or frees `ExtBorder` (none while the manager is being designed); a new one is shown at
  // once when the dialog is visible.
  void SetExtendedBorders(bool value);
  // The extended-borders window, null without one or while it is hidden.
  HWND BorderWindow() const;
  // Frees the fades of the four title buttons and their glow halos.
  void StopButtonAnimations();

  // ---- geometry ----
  TacDialogFacts Facts() const;
  // The frame facts, with the border form while the dialog has extended borders, and the
  // thickness of the skinned scroll bars the window shows beside its client area.
  TacFormFrameFacts FrameFacts() const;
  // The width of the shown vertical bar and the height of the shown horizontal one (0 when hidden).
  TSize ShownBarThickness() const;
  // With `extended` and extended borders, the skin's title height (when it has one).
  Integer CaptionHeight(bool extended = false) const;
  // The system's frame width of the window.
  Integer FormFrameWidth() const;
  // The frame the dialog window draws itself: none with extended borders.
  Integer OwnFrameWidth() const;
  // The frame painted in the cache: the skin's border width with extended borders.
  Integer CacheFrameWidth() const;
  // The skin manager's shadow margins with extended borders, else empty.
  TRect ShadowMargins() const;
  Integer TopFrameHeight() const { return CaptionHeight(true) + OwnFrameWidth(); }
  // Where the client area lies in the cache.
  Integer ClientOffsetX() const;
  Integer ClientOffsetY() const;
  // The height of the window's own menu bar down to its client area; 0 without one.
  Integer MenuBarHeight() const;
  // The title buttons as painted and hit now.
  TacTitleButtonLayout ButtonLayout() const;
  TacSysMenuAnswers TitleAnswers() const;
  Integer ButtonsWidth() const;
  TRect IconRect() const;
  TacTitleButtonState* ButtonOf(Integer code);
  // A screen point in cache coordinates.
  TPoint CachePoint(TPoint screen) const;

  // ---- painting ----
  // `PaintAll`: rebuilds the cache when the skin data's BackgroundChanged is set.
  void PaintAll();
  // The cache, rebuilt first when needed; null without one.
  TBitmap* CurrentCache();
  // The title strip under the buttons as the last paint saved it (null before), and its place.
  const TacNonClientPainter* Painter() const { return painter_.get(); }
  void PaintNonClient();
  void CopyFrameToDC(HDC dc);
  void PaintBackground(HDC dc);
  void CopyCacheToClient(HDC dc);
  void BuildRegionRects();
  HRGN MakeRegion(Integer x, Integer y) const;
  void ApplyRegion(bool redraw);
  // `RepaintAll`: the look flagged as changed and the whole window redrawn.
  void RepaintAll();

  // ---- title buttons ----
  // `HitTest`: the code of the title part under the screen point (0: none of them); a button hit
  // becomes the hot one.
  Integer HitTest(TPoint screen);
  void SetHotButton(Integer code, bool repaint);
  void SetPressedButton(Integer code);
  void RepaintButton(Integer code);
  void ShowSystemMenu(Integer x, Integer y);
  // Raised when a title button is pressed, lowered when one becomes hot.
  static bool DialogTitlePressed();

  // The brush WM_CTLCOLORDLG answers (kept while the handler lives; made again for a new colour).
  HBRUSH DialogBrush();

 protected:
  ~TacDialogWnd() override;
  void Created(const AnsiString& section) override;
  void WndProc(TMessage& message) override;

 private:
  HWND DialogMenuWindow() const override { return Handle(); }
  TacDialogFacts DialogMenuFacts() const override { return Facts(); }

  TacSkinTables* Manager() const;
  bool IsVisible() const;
  TacNonClientLook NonClientLook() const;
  void PaintTitleText(TBitmap& cache);
  void SaveButtonStates(const TacTitleButtonLayout& layout);
  // The border window updated when it exists and the dialog is visible.
  void UpdateBorder(bool repaint);

  void HandleSkinCommand(TMessage& message);
  void HandleMessage(TMessage& message);
  void DefaultHandling(TMessage& message);
  void NCHitTest(TMessage& message);
  void NCLButtonDown(TMessage& message);
  void NCLButtonUp(TMessage& message);
  void NCLButtonDblClk(TMessage& message);
  void HandleSize(TMessage& message);
  // The size a cache painted now would take.
  TSize CurrentCacheSize();
  // The top-right and bottom-right images of the section, at the bottom right of the last client
  // rectangle, invalidated.
  void InvalidateOldCornerImages();
  void HandleNCPaint(TMessage& message);
  void HandleEraseBackground(TMessage& message);
  void HandleShowWindow(TMessage& message);
  void HandleWindowPosChanged(TMessage& message);
  // Cancel or Yes answered with the hide animation on: the dialog rendered into the cache and
  // covered, so that it fades out as it was shown.
  void CoverForHide();

  // The painter of the last cache, which keeps the title strip under the buttons for repainting
  // one of them.
  std::unique_ptr<TacNonClientPainter> painter_;
  std::vector<TRect> regionRects_;
  LOGFONTA captionFont_{};  // `CaptionFont`: the system's caption font
  TOwnedBrush dialogBrush_;
  TColor dialogBrushColour_ = 0;
};

// The factory of the dialog provider's slot: the dialog window's handler with section "DIALOG".
TacDialogHandlerPtr MakeDialogWindowHandler(HWND window, TacSkinTables* manager);

}  // namespace tervane
