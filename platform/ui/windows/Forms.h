#pragma once
// Forms and the screen.
//
// A form is built in code: its constructor creates its components (under a TComponentLoader, in
// their stored order) and wires its events; AfterConstruction then runs OnCreate. NewForm<T> and
// Application->CreateForm<T> do both steps. The window is made on demand like any control's, and
// the form's WindowProc can be taken over before it exists.
//
// Showing: Show (or Visible) creates the window, sends CM_SHOWINGCHANGED, whose handler runs
// OnShow, places the form (Position), and only then shows the window; activation runs OnActivate
// and focuses ActiveControl (the first control in tab order when none is set).
// Closing: Close asks OnCloseQuery, then OnClose with a close action (caHide by default): caHide
// hides, caFree releases (the form is deleted from the message loop), caMinimize minimises,
// caNone keeps it. Closing the main form terminates the application.
// Destruction: BeforeDestruction (Release, the owner's DestroyComponents, FreeComponent) runs
// OnDestroy and destroys the windows while the form is whole. From then on (csDestroying) no
// focus or activation events run: windows dying move the focus about, and with a plain `delete`
// the derived form whose methods the handlers are is already gone when the base destroys them.
//
// Sizing: the form's Constraints are the system's tracking sizes (WM_GETMINMAXINFO), so dragging
// its border stops at them, and SetBounds keeps to them. BorderWidth is a non-client band inside
// the frame, painted in the form's Color.
//
// MDI: an MDI parent (fsMDIForm) makes the system's MDI client window (ClientHandle, see
// MDIClient.h) when its window is made, places it in the client area its aligned controls leave
// free, and hands the messages it does not handle to DefFrameProcA. An MDI child (fsMDIChild) is
// made inside the client of the application's main form when that is an MDI parent, else of the
// first MDI parent on the screen; it hands its messages to DefMDIChildProcA and is destroyed through
// the client (WM_MDIDESTROY), which activates the next child. Closing a child frees it by default
// (caFree). The parent's Menu shows the active child's Menu merged by group index (TMainMenu::Merge);
// the system lists the visible children at the end of the parent's WindowMenu. MDIChildren are in
// the order they were created; the active child is the one the client names, when visible.
//
// Focus: the form tracks its focused control; CM_EXIT goes to the controls the focus leaves and
// CM_ENTER to those it enters, outer to inner, and an exception from OnExit or OnEnter is shown
// by the application while the focus still moves.

#include <memory>
#include <vector>

#include "platform/ui/graphics/Bitmaps.h"
#include "platform/ui/windows/Controls.h"
#include "platform/ui/windows/ScrollingWinControl.h"
#include "platform/ui/windows/MDIClient.h"

namespace tervane {

enum TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
enum TBorderIcon { biSystemMenu, biMinimize, biMaximize, biHelp };
using TBorderIcons = TFlags<TBorderIcon>;
enum TPosition {
  poDesigned,
  poDefault,
  poDefaultPosOnly,
  poDefaultSizeOnly,
  poScreenCenter,
  poDesktopCenter,
  poMainFormCenter,
  poOwnerFormCenter
};
enum TWindowState { wsNormal, wsMinimized, wsMaximized };
enum TCloseAction { caNone, caHide, caFree, caMinimize };
enum TFormStateFlag { fsCreating, fsVisible, fsShowing, fsModal, fsActivated };
using TFormState = TFlags<TFormStateFlag>;

using TModalResult = Integer;
constexpr TModalResult mrNone = 0;
constexpr TModalResult mrOk = 1;
constexpr TModalResult mrCancel = 2;
constexpr TModalResult mrAbort = 3;
constexpr TModalResult mrRetry = 4;
constexpr TModalResult mrIgnore = 5;
constexpr TModalResult mrYes = 6;
constexpr TModalResult mrNo = 7;
constexpr TModalResult mrAll = 8;
constexpr TModalResult mrNoToAll = 9;
constexpr TModalResult mrYesToAll = 10;
constexpr TModalResult mrClose = 11;

using TCloseEvent = TDelegate<void(TObject* sender, TCloseAction& action)>;
using TCloseQueryEvent = TDelegate<void(TObject* sender, bool& canClose)>;

class TMainMenu;
class TMenuItem;
class TForm;

class TCustomForm : public TScrollingWinControl {
  TERVANE_CLASS(TCustomForm, TScrollingWinControl)

 public:
  explicit TCustomForm(TComponent* owner);
  ~TCustomForm() override;

  // Ends construction: runs OnCreate (an exception there is shown, and the form lives on).
  virtual void AfterConstruction();
  // Runs OnDestroy once, while the form is whole.
  void BeforeDestruction() override;

  TFormBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TFormBorderStyle style);
  TBorderIcons BorderIcons() const { return borderIcons_; }
  void SetBorderIcons(TBorderIcons icons);
  // A band of the form's Color this wide inside the frame, around the client area (which shrinks).
  Integer BorderWidth() const { return borderWidth_; }
  void SetBorderWidth(Integer width);
  TFormStyle FormStyle() const { return formStyle_; }
  void SetFormStyle(TFormStyle style);
  TPosition Position() const { return position_; }
  void SetPosition(TPosition position) { position_ = position; }
  TWindowState WindowState() const { return windowState_; }
  void SetWindowState(TWindowState state);
  bool KeyPreview() const { return keyPreview_; }
  void SetKeyPreview(bool value) { keyPreview_ = value; }
  bool Scaled() const { return scaled_; }
  void SetScaled(bool value) { scaled_ = value; }
  bool AlphaBlend() const { return alphaBlend_; }
  void SetAlphaBlend(bool value);
  Byte AlphaBlendValue() const { return alphaBlendValue_; }
  void SetAlphaBlendValue(Byte value);
  TIcon* Icon() { return &icon_; }
  // The menu bar: its commands (WM_COMMAND) run its items' Click, its owner-drawn items are
  // measured and drawn through the form's messages, and CM_MENUCHANGED redraws it.
  TMainMenu* Menu() const { return menu_; }
  void SetMenu(TMainMenu* menu);
  // The item under which an MDI parent lists its child windows.
  TMenuItem* WindowMenu() const { return windowMenu_; }
  void SetWindowMenu(TMenuItem* item);

  // MDI (see the header comment). ClientHandle is null unless the form is an MDI parent with a window.
  HWND ClientHandle() const { return mdiClient_ ? mdiClient_->Handle() : nullptr; }
  Integer MDIChildCount() const { return static_cast<Integer>(MDIChildList().size()); }
  TForm* MDIChildren(Integer index) const;
  TForm* ActiveMDIChild() const;
  void Tile();
  void Cascade();
  void ArrangeIcons();
  // An MDI child becomes the active child; any other form comes to the top of the z-order.
  void BringToFront() override;

  TWinControl* ActiveControl() const { return activeControl_; }
  // Focuses `control` now when the form is active, or when it next becomes active.
  void SetActiveControl(TWinControl* control);
  bool Active() const { return active_; }
  TFormState FormState() const { return formState_; }

  TModalResult ModalResult() const { return modalResult_; }
  void SetModalResult(TModalResult result) { modalResult_ = result; }

  void Show();
  void Hide() { SetVisible(false); }
  // Shows the form modally and answers its ModalResult. The other windows of the thread are
  // disabled meanwhile.
  TModalResult ShowModal();
  void Close();
  bool CloseQuery();
  // Deletes the form once the messages now queued have been handled.
  void Release();

  // Left and Top are screen coordinates; Width and Height the whole window's.
  void SetBounds(Integer left, Integer top, Integer width, Integer height) override;
  TRect ClientRect() override;

  bool CanFocus() override;
  void SetFocus() override;
  // Focus handling (see the header comment).
  void FocusControl(TWinControl* control);
  // Runs the focus change to `control` (CM_EXIT and CM_ENTER handlers). Answers false when the
  // window's WM_SETFOCUS must not reach the system: a handler moved the focus on meanwhile, so
  // the window no longer has it (a control that took it would show a caret and keep keys it
  // never gets), or the form handed it to its active control.
  bool SetFocusedControl(TWinControl* control);
  void DefocusControl(TWinControl* control, bool removing);
  // Catches up with the system when the focus reached `control` without a WM_SETFOCUS the form
  // saw (Wine moves the focus so while windows fight over activation): runs the focus change now.
  void SyncFocusedControl(TWinControl* control);

  TNotifyEvent OnCreate;
  TNotifyEvent OnShow;
  TNotifyEvent OnHide;
  TNotifyEvent OnActivate;
  TNotifyEvent OnDeactivate;
  TNotifyEvent OnDestroy;
  TNotifyEvent OnPaint;
  TCloseEvent OnClose;
  TCloseQueryEvent OnCloseQuery;

 protected:
  friend class TWinControl;
  friend class TApplication;

  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  void DestroyWnd() override;
  void DestroyWindowHandle() override;
  void Dispatch(TMessage& message) override;
  void DefaultHandler(TMessage& message) override;
  void AlignControls(TControl* control, TRect& rect) override;
  void Notification(TComponent* component, TOperation operation) override;
  void Paint() override;
  void SetClientSize(Integer width, Integer height) override;

  virtual void DoCreate();
  virtual void DoShow();
  virtual void DoHide();
  virtual void DoClose(TCloseAction& action);
  virtual void DoDestroy();
  virtual void Activate();
  virtual void Deactivate();

 private:
  void CMShowingChanged(TMessage& message);
  void CMDialogKey(TMessage& message);
  void WMActivate(TMessage& message);
  void WMGetMinMaxInfo(TMessage& message);
  void WMNCCalcSize(TMessage& message);
  void WMNCPaint(TMessage& message);
  void SetActive(bool value);
  void SetWindowFocus();
  void PlaceOnScreen();
  void ApplyLayered();
  void CloseModal();
  // The window styles of the border, icons and form style (no handles needed).
  void FrameStyles(DWORD& style, DWORD& exStyle) const;
  void CallFocusHandler(TWinControl* control, Cardinal msg);
  // The window size minus the client size for the form's styles.
  TSize FrameSize() const;
  // The MDI parent a new MDI child goes into (see the header comment).
  static TCustomForm* FindMDIParent();
  // The MDI parent whose client holds this child's window, or null.
  TCustomForm* MDIParentOf() const;
  std::vector<TForm*> MDIChildList() const;
  // The active child changed, came or went: merge its menu and write the window list again.
  void MDIChildrenChanged();

  std::unique_ptr<TMDIClient> mdiClient_;
  TFormBorderStyle borderStyle_ = bsSizeable;
  TBorderIcons borderIcons_{biSystemMenu, biMinimize, biMaximize};
  Integer borderWidth_ = 0;
  TFormStyle formStyle_ = fsNormal;
  TPosition position_ = poDesigned;
  TWindowState windowState_ = wsNormal;
  bool keyPreview_ = false;
  bool scaled_ = true;
  bool alphaBlend_ = false;
  Byte alphaBlendValue_ = 255;
  TIcon icon_;
  TMainMenu* menu_ = nullptr;
  TMenuItem* windowMenu_ = nullptr;
  TWinControl* activeControl_ = nullptr;
  TWinControl* focusedControl_ = nullptr;
  // Counts the focus changes begun, so that one can tell that a handler started another.
  unsigned focusChanges_ = 0;
  bool active_ = false;
  TFormState formState_;
  TModalResult modalResult_ = mrNone;
  Integer clientWidth_ = -1;  // a client size asked for before the window exists
  Integer clientHeight_ = -1;
  bool destroyCalled_ = false;
};

class TForm : public TCustomForm {
  TERVANE_CLASS(TForm, TCustomForm)

 public:
  using TCustomForm::TCustomForm;
};

// Constructs a form and runs its AfterConstruction. With an owner the owner deletes it; without
// one the caller does (FreeComponent).
template <class T, class... Args>
T* NewForm(TComponent* owner, Args&&... args) {
  T* form = new T(owner, std::forward<Args>(args)...);
  form->AfterConstruction();
  return form;
}

class TMonitor : public TObject {
  TERVANE_CLASS(TMonitor, TObject)

 public:
  TMonitor(HMONITOR handle, Integer number) : handle_(handle), number_(number) {}

  HMONITOR Handle() const { return handle_; }
  Integer MonitorNum() const { return number_; }
  bool Primary() const;
  TRect BoundsRect() const;
  TRect WorkareaRect() const;
  Integer Left() const { return BoundsRect().Left; }
  Integer Top() const { return BoundsRect().Top; }
  Integer Width() const { return BoundsRect().Width(); }
  Integer Height() const { return BoundsRect().Height(); }

 private:
  HMONITOR handle_;
  Integer number_;
};

enum TMonitorDefaultTo { mdNearest, mdNull, mdPrimary };

class TScreen : public TComponent {
  TERVANE_CLASS(TScreen, TComponent)

 public:
  explicit TScreen(TComponent* owner);
  ~TScreen() override;

  // Every form, in the order created.
  Integer CustomFormCount() const { return static_cast<Integer>(forms_.size()); }
  TCustomForm* CustomForms(Integer index) const;
  Integer FormCount() const;
  TForm* Forms(Integer index) const;
  TCustomForm* ActiveCustomForm() const { return activeForm_; }
  TForm* ActiveForm() const { return dynamic_cast<TForm*>(activeForm_); }
  TWinControl* ActiveControl() const { return activeForm_ ? activeForm_->ActiveControl() : nullptr; }

  // The system's menu, message, icon-title and status fonts (re-read on each call).
  TFont* MenuFont();
  TFont* MessageFont();
  TFont* IconFont();
  TFont* HintFont();

  Integer Width() const;
  Integer Height() const;
  Integer PixelsPerInch() const { return ScreenPixelsPerInch(); }
  TRect DesktopRect() const;
  // The primary monitor's work area.
  TRect WorkAreaRect() const;

  Integer MonitorCount();
  TMonitor* Monitors(Integer index);
  TMonitor* PrimaryMonitor();
  TMonitor* MonitorFromWindow(HWND window, TMonitorDefaultTo defaultTo = mdNearest);
  TMonitor* MonitorFromPoint(TPoint point, TMonitorDefaultTo defaultTo = mdNearest);
  TMonitor* MonitorFromRect(const TRect& rect, TMonitorDefaultTo defaultTo = mdNearest);

 private:
  friend class TCustomForm;
  void AddForm(TCustomForm* form) { forms_.push_back(form); }
  void RemoveForm(TCustomForm* form);
  void SetActiveForm(TCustomForm* form) { activeForm_ = form; }
  TMonitor* FindMonitor(HMONITOR handle);
  void ReadMetricsFonts();

  std::vector<TCustomForm*> forms_;
  TCustomForm* activeForm_ = nullptr;
  std::vector<std::unique_ptr<TMonitor>> monitors_;
  TFont menuFont_;
  TFont messageFont_;
  TFont iconFont_;
  TFont hintFont_;
};

// The screen object of the program, made with the application object.
extern TScreen* Screen;

}  // namespace tervane
