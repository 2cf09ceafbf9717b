#pragma once
// TsSkinManager (Windows): the skin manager component a form holds. Everything that runs without
// windows (tables, settings, the load road, stored skins, options, the default rule) is
// TacSkinManagerCore's; this class adds the menu options, the load error and version notice boxes,
// whether layered windows exist, the main-window hook of the first manager, the editor's
// WM_COPYDATA record, and which control is under the mouse.
//
// Skin commands carry "the manager" in lParam as its tables' address (ManagerParam); a receiver
// compares that with its skin data's manager (a TacSkinTables*), and ManagerOf turns it back.
//
// The default manager owns the thread CBT hook (CBTHook.h) while its skin is applied.
//
// Slots filled by later code, every caller checks: the menu skinner (SkinableMenus, made by the
// factory registered with SetMenuSkinnerFactory; null until then), and, through the core's change
// slots, applying, removing and refreshing a skin, the skin-change freeze and the main window's
// messages.

#include <memory>

#include "platform/core/Win32.h"
#include "platform/ui/graphics/Bitmaps.h"
#include "platform/ui/windows/Controls.h"
#include "platform/ui/windows/Menus.h"
#include "skin/engine/manager/MenuSupport.h"
#include "skin/engine/manager/SkinManagerCore.h"

namespace tervane {

class TsSkinManager;

// Asked by the menu skinner for the extra line beside a popup menu whose first item is given.
using TacGetExtraLineData = TDelegate<void(TMenuItem* firstItem, AnsiString& skinSection, AnsiString& caption,
                                           TBitmap*& glyph, bool& lineVisible)>;

// Posted by the menu skinner to the application window for a popup window it could not paint
// itself, a menu item in lParam (PaintPostedPopup answers it); kPopupPaintLastMessage names the
// popup window itself (PaintPostedPopupWindow). It posts no second one while either is queued.
inline constexpr UINT kPopupPaintMessage = 0xBCB3;
inline constexpr UINT kPopupPaintLastMessage = 0xBCB4;

// The menu skinner as the manager and the skin data reach it.
class TacMenuSkinnerSlot {
 public:
  virtual ~TacMenuSkinnerSlot() = default;
  // Makes a popup menu owner-drawn by the skin (on) or gives it back (off).
  virtual void HookPopup(TPopupMenu* popup, bool on) = 0;
  // Follows the active state of the manager's loaded skin.
  virtual void UpdateActive() = 0;
  // Forgets the border width computed from the previous skin.
  virtual void ResetSkinBorderWidth() = 0;
  // The answer to kPopupPaintMessage: shapes and paints the open popup window of the item posted,
  // when that item still exists.
  virtual void PaintPostedPopup(NativeInt /*item*/) {}
  // The answer to kPopupPaintLastMessage: the same for a popup window given by its handle.
  virtual void PaintPostedPopupWindow(HWND /*window*/) {}
};
using TacMenuSkinnerFactory = std::unique_ptr<TacMenuSkinnerSlot> (*)(TsSkinManager& manager);
// The factory every manager made afterwards calls for its menu skinner; null: none.
void SetMenuSkinnerFactory(TacMenuSkinnerFactory factory);

// What the manager asks of the skin data a graphic control answers scQueryCommonData with (the
// answer is that object as a TObject*): whether the mouse is above its owner. The per-control
// skin data implements it.
class TacHoverState {
 public:
  virtual bool MouseIsAbove() const = 0;

 protected:
  ~TacHoverState() = default;
};

class TsSkinManager : public TacSkinManagerCore {
  TERVANE_CLASS(TsSkinManager, TacSkinManagerCore)

 public:
  explicit TsSkinManager(TComponent* owner);
  ~TsSkinManager() override;

  // Published.
  TacMenuSupport& MenuSupport() { return menuSupport_; }
  const TacMenuSupport& MenuSupport() const { return menuSupport_; }
  // Takes a copy of the options.
  void SetMenuSupport(const TacMenuSupport& options) { menuSupport_.Assign(&options); }
  TacGetExtraLineData OnGetMenuExtraLineData;

  // The menu skinner, null while no factory makes one.
  TacMenuSkinnerSlot* SkinableMenus() const { return skinableMenus_.get(); }

  // `SetActiveControl`: the window under the mouse changed (recorded first). The previous one gets scHoverEnd and
  // the new one scHoverStart, both with the manager; a recorded graphic control is let go first
  // (when it keeps the hover, nothing changes).
  void SetActiveControl(HWND window);
  // `SetHoverGraphicControl`: the graphic control under the mouse changed. A recorded control the
  // mouse is still above (its skin data says so) keeps the hover against null; the previous
  // control gets scHoverEnd through Perform.
  void SetHoverGraphicControl(TControl* control);
  HWND HoverWindow() const { return hoverWindow_; }
  TControl* HoverGraphicControl() const { return hoverGraphicControl_; }

  // `ApplySkinFromEditor`: a WM_COPYDATA message. An editor record (length, wParam and tag
  // checked) is applied and the result set to 1; anything else leaves the message as it was.
  void ApplySkinFromEditor(TMessage& message);

  // UpdateLayeredWindow was found.
  bool LayeredWindowsAvailable() const override;
  // Only the default manager, not while designed; each at most once (CBTHookInstalled).
  void InstallCBTHook() override;
  void RemoveCBTHook() override;
  // The first manager hooks the application window's messages (unless designed).
  bool MainWindowHooked() const { return mainWindowHooked_; }

 protected:
  void Loaded() override;
  void Notification(TComponent* component, TOperation operation) override;
  void ShowLoadError(const AnsiString& text) override;
  void ShowNotice(const AnsiString& text) override;
  void SkinnedPopupsChanged() override;

 private:
  bool MainWindowHook(TMessage& message);

  TacMenuSupport menuSupport_;
  std::unique_ptr<TacMenuSkinnerSlot> skinableMenus_;
  HWND hoverWindow_ = nullptr;
  TControl* hoverGraphicControl_ = nullptr;  // not owned
  bool mainWindowHooked_ = false;
};

// The default manager, null when there is none (or when it is not a TsSkinManager).
TsSkinManager* DefaultManager();

// The manager a skin command's lParam names, or null.
TsSkinManager* ManagerOf(NativeInt param);

}  // namespace tervane
