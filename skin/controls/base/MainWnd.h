#pragma once
// TacMainWnd: the base of every window handler (Windows). A handler takes over the messages of one
// window, keeps that window's skin data and some cached geometry, and gives the window its own
// routine back when it is released or when the window is destroyed.
//
// Creation, in order (`Create`): the system's visual style is switched off on the window (not for
// popup-menu windows nor the section "DIALOG"), the skin data is taken or made (then owned), the
// section set when the skin data has none, the control's own look saved, the caption read, and the
// window hooked: the property "ACSBSC" names the handler before its routine replaces the window's
// (a control's WindowProc when a control owns the window, the form's for a form skinner's form,
// otherwise the window procedure); a control becomes opaque while hooked.
//
// Messages (`WndProc`): the destruction (the window's own routine first, then the handler lets
// go), the caption, the context menu, hover tracking, printing, and the skin commands every skinned
// window answers; everything else goes on to the window's own routine (`CallSavedProc`).
// Descendants handle their own messages and hand the rest to this routine.
//
// Release: handlers are held in TacHandlerPtr and freed through it. A release always lets go of
// the window (the routine put back when ours is on top, otherwise a forwarder left until the window
// goes; the property removed; the control's style, own look and visual style given back) and frees
// the object when no dispatch of it runs, else when its outermost dispatch returns.

#include <memory>
#include <string_view>

#include "platform/core/Messages.h"
#include "platform/core/Win32.h"
#include "skin/controls/hooking/HandlerLifetime.h"
#include "skin/engine/commondata/CommonData.h"
#include "skin/windows/adapter/HandlerKinds.h"

namespace tervane {

// The unit flag `DialogModeDefault`: handlers made while it is set start in dialog mode.
bool DialogModeDefault();
void SetDialogModeDefault(bool value);

class TacMainWnd : public TacHandlerCore, public TacAdaptedHandler {
 public:
  // Makes and hooks a handler of the class (`Create`): window, skin data (null: the handler makes
  // its own), manager, section (used only when the skin data has none yet), repaint flag.
  template <class Handler>
  static TacHandlerPtr<Handler> Create(HWND window, TsCommonData* skinData, TacSkinTables* manager,
                                       const AnsiString& section, bool repaint = false) {
    TacHandlerPtr<Handler> handler(new Handler(window, skinData, manager));
    handler->Initialize(section, repaint);
    return handler;
  }

  // ---- fields ----
  bool DialogMode = false;
  AnsiString WindowText;
  TRect WindowRect;
  TSize WindowSize;
  TPoint ParentOffset;
  TRect ParentWindowRect;
  HWND ParentHwnd = nullptr;
  TControlStyle SavedControlStyle;
  HWND Handle() const { return handle_; }
  TacSkinTables* SkinManager = nullptr;
  TsCommonData* SkinData() const { return skinData_; }
  // The adapter's view of the same data (a dialog's panel handler learns its control through it).
  TsCommonData* AdaptedSkinData() const override { return SkinData(); }
  bool OwnsSkinData() const { return ownedData_ != nullptr; }
  bool ScrollMessageBusy = false;
  bool SkinParamsApplied = false;
  TColor SavedColor = 0;
  TColor SavedFontColor = 0;

  // ---- virtual operations ----
  virtual void SaveStdParams() {}
  virtual void RestoreStdParams() {}
  virtual void SetSkinParams() { SkinParamsApplied = true; }

  // `UnhookHandlerWindow` without freeing: gives the window its routine back (or, under a later
  // party, stays in the chain with Unhooked false), removes the property, gives the control its
  // look back and, when the window is visible, redraws its frame (`RedrawWindowFrame`).
  bool UnhookWindow(bool frameChange);

  // `CallSavedProc`: the message to the window's own routine; its result in the message.
  void CallSavedProc(TMessage& message) { CallPrevious(message); }

  // `GetWndGeometry` into the handler's geometry fields.
  void ReadGeometry();

  // The adapter's view.
  bool AdaptedUnhooked() const override { return Unhooked(); }
  void ReleaseAdapted() override { Release(); }

  // Gives the window the visual style this handler switched off, if it did and the window is still
  // there: for a window whose owner unhooks it without the release that would give it back.
  void GiveVisualStyleBack();

  // Use Create: the object is complete only after Initialize.
  TacMainWnd(HWND window, TsCommonData* skinData, TacSkinTables* manager);

 protected:
  ~TacMainWnd() override;

  // The rest of `Create`, run once the object is complete (so descendants' operations are theirs).
  void Initialize(const AnsiString& section, bool repaint);
  // After the base creation; descendants set their default section here.
  virtual void Created(const AnsiString& /*section*/) {}
  // The section step of the creation, before the window is hooked: the given section when the
  // skin data has none yet (the edit-like handlers always set theirs).
  virtual void PrepareSection(const AnsiString& section);
  // Popup-menu windows keep their visual style.
  virtual bool IsMenuWindow() const { return false; }
  // A descendant's own reasons to leave the window's visual style on at creation (the repaint flag
  // is the creator's).
  virtual bool KeepsVisualStyle(bool /*repaint*/) const { return false; }
  // The hooking step of the creation: `HookWindow` here; scrolling handlers prepare their bars
  // around it (the repaint flag is theirs).
  virtual void HookHandler(bool /*repaint*/) { HookWindow(); }
  // `HookWindow`: the property, then the routine (the control's, the form's or the window's).
  void HookWindow();
  // WM_CONTEXTMENU: the owner control's popup menu is handed to the menu skinner.
  void HookContextPopup();

  void WndProc(TMessage& message) override;
  void BeforeRelease() override;

  // Skin command handling of the base routine; false when the command is not stopped here (the
  // caller passes it on).
  bool HandleBaseCommand(TMessage& message);
  // The manager of the skin data, null without skin data; and whether its skin is active.
  TacSkinTables* DataManager() const;
  bool SkinIsActive() const;
  // The form skinner that owns the skin data, or null.
  TComponent* OwnerProvider() const;

 private:
  void SwitchThemeOff(const AnsiString& section, bool repaint);
  void CommonHandling(TMessage& message);

  HWND handle_;
  bool themeSwitchedOff_ = false;
  TsCommonData* skinData_ = nullptr;
  std::unique_ptr<TsCommonData> ownedData_;
};

// `GetWindowHandler`: the living handler the window's property names, or null.
TacMainWnd* GetWindowHandler(HWND window);

// `UnhookHandlerWindow`: unhooks the handler in `handler` (nothing for null) and, with `free`,
// frees it; the variable is then null.
template <class Handler>
void UnhookHandlerWindow(bool free, bool frameChange, TacHandlerPtr<Handler>& handler) {
  if (!handler) return;
  if (!handler->Unhooked()) handler->UnhookWindow(frameChange);
  if (free) handler.reset();
}

// `RedrawWindowFrame`: with frameChange SWP_FRAMECHANGED, else WM_NCPAINT (wParam 1) sent.
void RedrawWindowFrame(HWND window, bool frameChange);

// `GetWndGeometry`: the window's rectangle, its parent, the parent's rectangle, the window's size
// (negative taken as 0) and its top-left in the parent's client coordinates (screen coordinates
// without a parent, the parent rectangle then left as it was).
void GetWndGeometry(HWND window, HWND& parent, TRect& windowRect, TPoint& parentOffset, TSize& size,
                    TRect& parentRect);

// `BroadcastSkinMessage`: to the children of the owner control, or, without one, of the window.
void BroadcastSkinMessage(TControl* ownerControl, HWND window, TMessage& message);

// `NotifyTopLevelOfChange`: scAttachControl (lParam 0) to the window's top-level ancestor.
void NotifyTopLevelOfChange(HWND window);

// `SetOrdPropertyIfPublished`: sets the property when the control (not null) publishes it.
void SetOrdPropertyIfPublished(TControl* control, std::string_view name, Integer value);
// `GetPublishedColour`: the colour property in RGB, 0 when the control is null or lacks it.
TColor GetPublishedColour(TControl* control, std::string_view name);

// The control adapter's factory for a windowed handler (RegisterHandlerKind): the control's window
// hooked with the adapter item's skin data; a control without a window gets none.
template <class Handler>
TacAdaptedHandlerPtr MakeAdaptedHandler(TControl& control, TsCommonData& skinData, TacSkinTables* manager,
                                        const AnsiString& section) {
  auto* windowed = dynamic_cast<TWinControl*>(&control);
  if (!windowed || !windowed->HandleAllocated()) return nullptr;
  return TacAdaptedHandlerPtr(TacMainWnd::Create<Handler>(windowed->Handle(), &skinData, manager, section, true).release());
}

}  // namespace tervane
