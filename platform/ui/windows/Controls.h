#pragma once
// Controls: TControl (position, visibility, colour, font, text, mouse, the WindowProc hook),
// TWinControl (a control with a window: handle on demand, children, focus, tab order, keyboard)
// TGraphicControl (painted by its parent, no window) and TCustomControl (a window with a canvas).
//
// WindowProc. Every message to a control goes through its WindowProc, a replaceable TWndMethod:
// window messages arrive there from the static window procedure, and Perform sends through it too.
// It starts as the control's own WndProc; a hook (a skinner) saves it, installs its own, passes on
// what it does not take, and puts the saved one back. WndProc pre-filters, then Dispatch calls the
// handler of the message (each class overrides Dispatch and passes the rest to its base), and what
// no handler takes reaches DefaultHandler, which for a window is the system's procedure.
//
// Notifications (platform/core/Messages.h) are sent through WindowProc:
//   CM_VISIBLECHANGED, CM_ENABLEDCHANGED, CM_COLORCHANGED, CM_FONTCHANGED, CM_TEXTCHANGED to the
//     control whose property changed; CM_PARENTCOLORCHANGED / CM_PARENTFONTCHANGED to its children;
//   CM_SHOWINGCHANGED to a windowed control before its window is shown or hidden;
//   CM_MOUSEENTER / CM_MOUSELEAVE when the mouse enters or leaves a control (graphic ones too);
//   CM_CONTROLLISTCHANGING to a parent before a child is inserted (lParam 1) or removed (lParam 0);
//   CM_CONTROLLISTCHANGE to a parent before a child is inserted (lParam 1) and after it is removed
//     (lParam 0), CM_CONTROLCHANGE after it is inserted and before it is removed;
//   CM_ENTER / CM_EXIT when the focus moves into or out of a control, CM_FOCUSCHANGED to the form;
//   CM_DIALOGKEY, CM_WANTSPECIALKEY, CM_RECREATEWND, CM_RELEASE as their comments say;
//   CM_MENUCHANGED to a form when its main menu changed;
//   CM_FLOAT is never sent: no control is ever docked or floated here (DragKind is kept, not acted on);
//   CN_COMMAND, CN_NOTIFY, CN_CTLCOLOR*, CN_DRAWITEM... reflected by a parent to the child concerned,
//     and CN_KEYDOWN / CN_CHAR sent by the message loop before a key message is dispatched.
//
// Windows. A windowed control creates its window when something needs it (Handle, HandleNeeded,
// showing). DestroyHandle/RecreateWnd keep the state: text, colour, font, bounds and WindowProc
// live in the object, and each control saves what lives only in its window (items, selection)
// in DestroyWnd and puts it back in CreateWnd. Window classes carry the component class name
// (ClassName()), superclassing the system class named in CreateParams when there is one.
//
// Sizes. Constraints bound the width and height SetBounds gives (a form's also bound sizing its
// border with the mouse). Anchors tie a control that is not aligned to its parent's edges: a
// control anchored left and right stretches with its parent's client width, one anchored right only
// keeps its distance to the right edge, one anchored to neither keeps its centre where it was in
// proportion; the same vertically. The distances are taken when the program places the control
// (SetBounds, Parent, Anchors, Loaded) and kept when the parent's client area changes size.
//
// Menus. WM_CONTEXTMENU shows the control's PopupMenu (at the mouse, or at the control's centre for
// the menu key); a control without one passes it on (a window's system procedure hands it to the
// parent). WM_MEASUREITEM and WM_DRAWITEM of menu kind go to the menu item they are about
// (platform/ui/windows/Menus.h).
//
// Ownership. A control deletes the controls it parents when it is deleted (whoever owns them);
// delete a control from outside its own event handlers (forms: Release). Exceptions raised by a
// handler that a window message ran reach Application->HandleException.

#include <vector>

#include "platform/classes/Component.h"
#include "platform/core/Messages.h"
#include "platform/ui/graphics/Graphics.h"
#include "platform/ui/windows/SizeConstraints.h"

namespace tervane {

class EInvalidOperation : public Exception {
  TERVANE_EXCEPTION(EInvalidOperation, Exception)
 public:
  using Exception::Exception;
};

class TWinControl;
class TCustomForm;
class TControlCanvas;
class TPopupMenu;

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };
enum TAlignment { taLeftJustify, taRightJustify, taCenter };
enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
// A control's border: bsNone or bsSingle.
using TBorderStyle = TFormBorderStyle;
enum TAnchorKind { akLeft, akTop, akRight, akBottom };
using TAnchors = TFlags<TAnchorKind>;
// Whether dragging the control drags it or docks it. Nothing here drags or docks controls: the kind
// is kept for code that asks for it.
enum TDragKind { dkDrag, dkDock };
enum TBiDiMode { bdLeftToRight, bdRightToLeft, bdRightToLeftNoAlign, bdRightToLeftReadingOnly };

enum TControlStyleFlag {
  csAcceptsControls,
  csCaptureMouse,
  csClickEvents,
  csFramed,
  csSetCaption,
  csOpaque,
  csDoubleClicks,
  csFixedWidth,
  csFixedHeight,
  csNoStdEvents,
  csReplicatable,
  csParentBackground
};
using TControlStyle = TFlags<TControlStyleFlag>;

enum TControlStateFlag {
  csLButtonDown,
  csClicked,
  csReadingState,
  csAlignmentNeeded,
  csFocusing,
  csCreating,
  csPaintCopy,
  csCustomPaint,
  csDestroyingHandle,
  csRecreating,
  csAligning
};
using TControlState = TFlags<TControlStateFlag>;

enum TMouseButton { mbLeft, mbRight, mbMiddle };
enum TShiftStateFlag { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
using TShiftState = TFlags<TShiftStateFlag>;

using TMouseEvent = TDelegate<void(TObject* sender, TMouseButton button, TShiftState shift, Integer x, Integer y)>;
using TMouseMoveEvent = TDelegate<void(TObject* sender, TShiftState shift, Integer x, Integer y)>;
using TKeyEvent = TDelegate<void(TObject* sender, Word& key, TShiftState shift)>;
using TKeyPressEvent = TDelegate<void(TObject* sender, char& key)>;

// The shift state of key and mouse message parameters and of the keyboard now.
TShiftState KeyDataToShiftState(NativeInt keyData);
TShiftState KeyboardStateToShiftState();

class TControl : public TComponent {
  TERVANE_CLASS(TControl, TComponent)

 public:
  explicit TControl(TComponent* owner);
  ~TControl() override;

  TWinControl* Parent() const { return parent_; }
  virtual void SetParent(TWinControl* parent);

  Integer Left() const { return left_; }
  Integer Top() const { return top_; }
  Integer Width() const { return width_; }
  Integer Height() const { return height_; }
  void SetLeft(Integer value) { SetBounds(value, top_, width_, height_); }
  void SetTop(Integer value) { SetBounds(left_, value, width_, height_); }
  void SetWidth(Integer value) { SetBounds(left_, top_, value, height_); }
  void SetHeight(Integer value) { SetBounds(left_, top_, width_, value); }
  virtual void SetBounds(Integer left, Integer top, Integer width, Integer height);
  TRect BoundsRect() const { return Bounds(left_, top_, width_, height_); }
  void SetBoundsRect(const TRect& rect) { SetBounds(rect.Left, rect.Top, rect.Width(), rect.Height()); }

  virtual TRect ClientRect();
  Integer ClientWidth() { return ClientRect().Width(); }
  Integer ClientHeight() { return ClientRect().Height(); }
  void SetClientWidth(Integer value) { SetClientSize(value, ClientHeight()); }
  void SetClientHeight(Integer value) { SetClientSize(ClientWidth(), value); }
  // The screen position of the client area's top-left corner.
  virtual TPoint ClientOrigin();
  TPoint ClientToScreen(TPoint point);
  TPoint ScreenToClient(TPoint point);

  TAlign Align() const { return align_; }
  void SetAlign(TAlign align);
  TAnchors Anchors() const { return anchors_; }
  void SetAnchors(TAnchors anchors);
  TSizeConstraints* Constraints() { return &constraints_; }
  TDragKind DragKind() const { return dragKind_; }
  void SetDragKind(TDragKind kind) { dragKind_ = kind; }

  bool Visible() const { return visible_; }
  void SetVisible(bool value);
  void Show();
  void Hide() { SetVisible(false); }

  bool Enabled() const { return enabled_; }
  virtual void SetEnabled(bool value);

  TColor Color() const { return color_; }
  void SetColor(TColor color);
  bool ParentColor() const { return parentColor_; }
  void SetParentColor(bool value);

  // The control's font; changing it clears ParentFont.
  TFont* Font() { return &font_; }
  void SetFont(const TFont& font) { font_.Assign(&font); }
  bool ParentFont() const { return parentFont_; }
  void SetParentFont(bool value);

  AnsiString Text() { return GetText(); }
  void SetText(const AnsiString& text);
  AnsiString Caption() { return GetText(); }
  void SetCaption(const AnsiString& text) { SetText(text); }

  const AnsiString& Hint() const { return hint_; }
  void SetHint(const AnsiString& hint) { hint_ = hint; }
  bool ShowHint() const { return showHint_; }
  void SetShowHint(bool value) { showHint_ = value; }

  TBiDiMode BiDiMode() const { return biDiMode_; }
  void SetBiDiMode(TBiDiMode mode);
  bool UseRightToLeftReading() const { return biDiMode_ != bdLeftToRight; }
  bool UseRightToLeftAlignment() const { return biDiMode_ == bdRightToLeft; }

  // The menu shown on WM_CONTEXTMENU (a right click, or the menu key) over the control.
  TPopupMenu* PopupMenu() const { return popupMenu_; }
  void SetPopupMenu(TPopupMenu* menu);

  TControlStyle ControlStyle() const { return controlStyle_; }
  void SetControlStyle(TControlStyle style) { controlStyle_ = style; }
  TControlState ControlState() const { return controlState_; }
  void SetControlState(TControlState state) { controlState_ = state; }

  // The message hook. Setting an empty delegate restores the control's own WndProc.
  TWndMethod WindowProc() const { return windowProc_; }
  void SetWindowProc(TWndMethod method);
  // Sends a message through WindowProc and answers its result.
  NativeInt Perform(Cardinal msg, NativeUInt wParam = 0, NativeInt lParam = 0);

  virtual void Invalidate();
  virtual void Update();
  virtual void Repaint();
  void Refresh() { Repaint(); }
  virtual void BringToFront();
  void SendToBack();

  bool MouseCapture() const;
  void SetMouseCapture(bool value);
  bool MouseInControl() const;

  virtual void Click();

  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TMouseEvent OnMouseDown;
  TMouseEvent OnMouseUp;
  TMouseMoveEvent OnMouseMove;
  TNotifyEvent OnMouseEnter;
  TNotifyEvent OnMouseLeave;
  TNotifyEvent OnResize;

 protected:
  friend class TWinControl;

  virtual void WndProc(TMessage& message);
  virtual void Dispatch(TMessage& message);
  virtual void DefaultHandler(TMessage& message);

  void Loaded() override;
  void Notification(TComponent* component, TOperation operation) override;

  virtual AnsiString GetText();
  virtual void SetTextValue(const AnsiString& text);
  virtual void SetClientSize(Integer width, Integer height);
  virtual void VisibleChanging() {}
  virtual void Resize();
  virtual void MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y);
  virtual void MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y);
  virtual void MouseMove(TShiftState shift, Integer x, Integer y);
  virtual void DblClick();
  virtual void FontChanged();
  // Called after the bounds changed; realigns the parent when the control is aligned.
  void RequestAlign();
  void InvalidateControl(bool isVisible, bool isOpaque);
  // Sets the fields of the bounds without moving any window.
  void UpdateBoundsFields(Integer left, Integer top, Integer width, Integer height);
  // Keeps a size inside Constraints.
  void ConstrainSize(Integer& width, Integer& height) const { constraints_.Apply(width, height); }
  // Takes the anchored distances from the present bounds and the parent's client size.
  void UpdateAnchorRules();
  // Moves an anchored control for a parent client area of `parentWidth` x `parentHeight`.
  void ApplyAnchors(Integer parentWidth, Integer parentHeight);

  AnsiString text_;  // the text of a control without a window

 private:
  void FontObjectChanged(TObject* sender);
  void ConstraintsChanged(TObject* sender);
  void HandleMouseButton(TMessage& message, TMouseButton button, bool down, bool doubleClick);
  void WMContextMenu(TMessage& message);

  TWinControl* parent_ = nullptr;
  Integer left_ = 0;
  Integer top_ = 0;
  Integer width_ = 0;
  Integer height_ = 0;
  TAlign align_ = alNone;
  TAnchors anchors_{akLeft, akTop};
  TPoint anchorRules_;         // per axis: the left/top, the width/height or the centre kept
  TPoint originalParentSize_;  // the parent's client size the rules were taken at (0: none)
  bool anchorMove_ = false;    // the bounds change under way comes from the anchors
  TSizeConstraints constraints_;
  TDragKind dragKind_ = dkDrag;
  bool visible_ = true;
  bool enabled_ = true;
  TColor color_ = clWindow;
  bool parentColor_ = false;
  TFont font_;
  bool parentFont_ = true;
  bool fontFromParent_ = false;  // the font change under way comes from the parent
  AnsiString hint_;
  bool showHint_ = false;
  TPopupMenu* popupMenu_ = nullptr;
  TBiDiMode biDiMode_ = bdLeftToRight;
  TControlStyle controlStyle_{csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
  TControlState controlState_;
  TWndMethod windowProc_;
};

// The form a control lies on (the control itself for a form), or null.
TCustomForm* GetParentForm(TControl* control);

// The control the mouse is over, as tracked for CM_MOUSEENTER and CM_MOUSELEAVE. SetMouseControl
// sends CM_MOUSELEAVE to the previous one and CM_MOUSEENTER to `control` (null: none of ours).
TControl* MouseControl();
void SetMouseControl(TControl* control);
// Asks the system for a WM_MOUSELEAVE when the mouse leaves `window`.
void TrackMouseLeave(HWND window);
// True when the cursor is over `window` or one of its child windows.
bool CursorOverWindow(HWND window);

struct TCreateParams {
  AnsiString Caption;
  DWORD Style = 0;
  DWORD ExStyle = 0;
  Integer X = 0;
  Integer Y = 0;
  Integer Width = 0;
  Integer Height = 0;
  HWND WndParent = nullptr;
  void* Param = nullptr;
  AnsiString WinClassName;            // the class to register: the component's class name
  const char* SystemClass = nullptr;  // the system class it superclasses, if any
  UINT ClassStyle = CS_DBLCLKS;       // class styles of a class of our own
};

class TWinControl : public TControl {
  TERVANE_CLASS(TWinControl, TControl)

 public:
  explicit TWinControl(TComponent* owner);
  ~TWinControl() override;

  // The window, created when first needed (the parent's with it).
  HWND Handle();
  bool HandleAllocated() const { return handle_ != nullptr; }
  void HandleNeeded();
  // A window of another kind to put this control in when it has no Parent.
  HWND ParentWindow() const { return parentWindow_; }
  void SetParentWindow(HWND window);
  // Destroys the window and makes a new one, keeping the control's state.
  void RecreateWnd();

  // The object of one of the library's windows, or null.
  static TWinControl* FindControl(HWND window);
  // The static window procedure of every control window ("is the procedure still ours").
  static WNDPROC StandardWindowProcedure();

  bool Showing() const { return showing_; }

  // Children: graphic controls first, then windowed ones, each in z-order from the bottom.
  Integer ControlCount() const;
  TControl* Controls(Integer index) const;
  // A child's place among the children of its kind (windowed, or graphic), -1 for another's.
  // Later places lie above earlier ones; SetChildOrder moves a child to `order` (limited to the
  // list), its window following in z-order.
  Integer ChildOrder(const TControl* child) const;
  void SetChildOrder(TControl* child, Integer order);
  void InsertControl(TControl* control);
  void RemoveControl(TControl* control);
  bool ContainsControl(TControl* control) const;
  // The visible child at a client point (graphic ones only, unless allowWinControls).
  TControl* ControlAtPos(TPoint point, bool allowDisabled, bool allowWinControls = false);
  // Sends the message through every child's WindowProc until one answers non-zero.
  void Broadcast(TMessage& message);
  void NotifyControls(Cardinal msg);

  void SetBounds(Integer left, Integer top, Integer width, Integer height) override;
  TRect ClientRect() override;
  TPoint ClientOrigin() override;
  void Realign();
  void DisableAlign() { ++alignLevel_; }
  void EnableAlign();

  virtual bool CanFocus();
  virtual bool Focused();
  virtual void SetFocus();
  Integer TabOrder() const;
  void SetTabOrder(Integer value);
  bool TabStop() const { return tabStop_; }
  void SetTabStop(bool value);
  // Every windowed control inside, depth first, each level in tab order.
  void GetTabOrderList(std::vector<TWinControl*>& list);
  TWinControl* FindNextControl(TWinControl* current, bool goForward, bool checkTabStop, bool checkParent);
  void SelectNext(TWinControl* current, bool goForward, bool checkTabStop);

  TBrush* Brush() { return &brush_; }
  bool DoubleBuffered() const { return doubleBuffered_; }
  void SetDoubleBuffered(bool value) { doubleBuffered_ = value; }

  void Invalidate() override;
  void Update() override;
  void Repaint() override;
  void SetEnabled(bool value) override;

  // Paints the control and its visible windowed children into `dc` with the window's top-left
  // corner at (x, y), as they show on screen: a client edge or a thin border as the system draws
  // them; the client area, painted into a bitmap of its own (WM_ERASEBKGND with wParam = lParam =
  // that bitmap's DC, the sign of painting into a DC of one's own, then WM_PAINT with it, while
  // ControlState holds csPaintCopy) and copied to where the window shows it; then every visible
  // windowed child in its place, from the bottom of the z-order up, clipped to the client area.
  // Other non-client parts (a form's caption and frame) are left as they were in `dc`.
  void PaintTo(HDC dc, Integer x, Integer y);

  TKeyEvent OnKeyDown;
  TKeyEvent OnKeyUp;
  TKeyPressEvent OnKeyPress;
  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;

 protected:
  friend class TControl;
  friend class TCustomForm;

  virtual void CreateParams(TCreateParams& params);
  // The steps of making and destroying the window. CreateWnd registers the class, creates the
  // window and applies the state; DestroyWnd saves the state and destroys it.
  virtual void CreateWnd();
  virtual void CreateWindowHandle(const TCreateParams& params);
  virtual void DestroyWnd();
  virtual void DestroyWindowHandle();
  void CreateHandle();
  void DestroyHandle();
  void UpdateControlState();
  void UpdateShowing();

  void WndProc(TMessage& message) override;
  void Dispatch(TMessage& message) override;
  void DefaultHandler(TMessage& message) override;

  AnsiString GetText() override;
  void SetTextValue(const AnsiString& text) override;
  void SetClientSize(Integer width, Integer height) override;
  void Loaded() override;
  void FontChanged() override;

  virtual void AlignControls(TControl* control, TRect& rect);
  virtual void AdjustClientRect(TRect& rect);
  // A child that is not aligned moved, resized, showed or hid.
  virtual void ControlBoundsChanged(TControl*) {}
  // Paints the window's own part into `dc` (the system's painting by default).
  virtual void PaintWindow(HDC dc);
  // Paints the graphic children into `dc` through their WindowProc (WM_PAINT, wParam = dc).
  void PaintControls(HDC dc, TControl* first);
  void PaintHandler(TMessage& message);

  // Key handling; true when the handler consumed the key (set it to 0).
  virtual bool DoKeyDown(TMessage& message);
  virtual bool DoKeyUp(TMessage& message);
  virtual bool DoKeyPress(TMessage& message);
  virtual void KeyDown(Word& key, TShiftState shift);
  virtual void KeyUp(Word& key, TShiftState shift);
  virtual void KeyPress(char& key);
  virtual void DoEnter();
  virtual void DoExit();

  // The window's bounds were changed by the system: copy them into the fields.
  void UpdateBounds();
  // The handle the window of `control` goes after in z-order (above it).
  HWND PrecedingWindow(TWinControl* control) const;
  void SetZOrderOf(TControl* control, bool top);

  // The system procedure behind this window (its superclass's, or DefWindowProcA).
  WNDPROC DefWndProc() const { return defWndProc_; }

 private:
  static LRESULT CALLBACK WindowProcedure(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
  void AttachHandle(HWND window);
  void DetachHandle();
  void ReflectToChild(TMessage& message, HWND child);
  void WMPaint(TMessage& message);
  void WMEraseBkgnd(TMessage& message);
  void WMWindowPosChanged(TMessage& message);
  void WMSetFocus(TMessage& message);
  void WMKillFocus(TMessage& message);
  void WMMouse(TMessage& message);
  void CNKeyDown(TMessage& message);
  void CMRecreateWnd(TMessage& message);
  void CMShowingChanged(TMessage& message);
  void CMVisibleChanged(TMessage& message);
  void CMEnabledChanged(TMessage& message);
  void CMColorChanged(TMessage& message);
  void CMDialogKey(TMessage& message);
  bool IsControlMouseMessage(TMessage& message);
  // Puts the children that were given a tab order while loading into that order.
  void FixupTabList();

  HWND handle_ = nullptr;
  HWND parentWindow_ = nullptr;
  WNDPROC defWndProc_ = nullptr;
  bool showing_ = false;
  std::vector<TControl*> graphicControls_;
  std::vector<TWinControl*> winControls_;
  std::vector<TWinControl*> tabList_;
  Integer pendingTabOrder_ = -1;  // a tab order set while loading
  bool tabStop_ = false;
  TBrush brush_;
  bool doubleBuffered_ = false;
  Integer alignLevel_ = 0;
};

// A control painted by its parent: its Canvas draws in the parent's paint DC.
class TGraphicControl : public TControl {
  TERVANE_CLASS(TGraphicControl, TControl)

 public:
  explicit TGraphicControl(TComponent* owner);
  ~TGraphicControl() override;

  TCanvas* Canvas();

 protected:
  virtual void Paint() {}
  void Dispatch(TMessage& message) override;

 private:
  std::unique_ptr<TControlCanvas> canvas_;
};

// A windowed control that paints itself on a canvas (Paint), the parent of panels and forms.
class TCustomControl : public TWinControl {
  TERVANE_CLASS(TCustomControl, TWinControl)

 public:
  explicit TCustomControl(TComponent* owner);
  ~TCustomControl() override;

  TCanvas* Canvas();

 protected:
  virtual void Paint() {}
  void Dispatch(TMessage& message) override;
  void PaintWindow(HDC dc) override;
  void DestroyWnd() override;

 private:
  std::unique_ptr<TControlCanvas> canvas_;
};

// A canvas on a control: outside painting it draws through a DC of the control's window (or of its
// parent's, clipped to the control, for a graphic control).
class TControlCanvas : public TCanvas {
  TERVANE_CLASS(TControlCanvas, TCanvas)

 public:
  explicit TControlCanvas(TControl& control) : control_(control) {}
  ~TControlCanvas() override { FreeHandle(); }

  TControl& Control() const { return control_; }
  // Releases the DC the canvas got for itself.
  void FreeHandle();

 protected:
  void CreateHandle() override;

 private:
  TControl& control_;
  HWND window_ = nullptr;
  HDC dc_ = nullptr;
};

}  // namespace tervane
