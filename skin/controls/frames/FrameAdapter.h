#pragma once
// TsFrameAdapter: skins the frame it is placed on (Windows). It gives the frame skin data (section
// "GROUPBOX" unless another is named) and takes over the frame's WindowProc: the frame paints its
// background from the skin, passes skin commands on to its controls, and keeps a skinned scroll
// handler while its scroll bars show. A form's control adapter makes one for every frame it meets
// (RegisterFrameAdapter); one can be placed on a frame directly. Freeing it gives the frame its
// own procedure back; freed with the frame by the program's code that a message of the frame ran,
// it does so at once, and its memory goes when that message returns (TDeferredDeletion).

#include <memory>

#include "platform/classes/Component.h"
#include "platform/core/DeferredDeletion.h"
#include "platform/core/Win32.h"
#include "skin/controls/scrolling/ScrollWnd.h"
#include "skin/engine/commondata/CommonData.h"

namespace tervane {

class TCustomFrame;
class TacWindowProcHook;

// The control kind of a frame's skin data.
inline constexpr Integer kFrameControlKind = 226;

class TsFrameAdapter : public TComponent {
  TERVANE_CLASS(TsFrameAdapter, TComponent)

 public:
  // Raises Exception "TsFrameAdapter adapter must be placed on the handled frame" for an owner
  // that is not a frame; nothing is hooked then.
  explicit TsFrameAdapter(TComponent* owner);
  ~TsFrameAdapter() override;
  void AfterConstruction();

  TsCommonData* SkinData() const { return skinData_.get(); }
  TCustomFrame* Frame() const { return frame_; }
  TacScrollWnd* ScrollHandler() const { return scrollHandler_.get(); }

  // The frame's replacement WindowProc.
  void WndProc(TMessage& message);
  // `PaintWindow`: the WM_PAINT road (dc may be null).
  void PaintWindow(HDC dc);
  // `PaintFrame`: the frame's background and its graphic controls into dc.
  void PaintFrame(HDC dc);
  // `PrepareCache`: the section's item for state 0 over the parent's background, frame-sized.
  void PrepareCache();

 protected:
  void Loaded() override;
  void BeforeDestruction() override;
  bool DeletionDeferred() override { return lifetime_.Defer(); }

 private:
  // Gives the frame its procedure back and drops the scroll handler; nothing once done.
  void LetGoOfFrame();
  void CallSaved(TMessage& message);
  void PassToControls(TMessage& message);
  bool SkinCommandAnsweredFirst(TMessage& message);
  void SkinnedSkinCommand(TMessage& message);
  void SkinnedMessage(TMessage& message);
  void HookPopupMenus();
  void UpdateScrollHandler();
  void FreeScrollHandler();
  bool Plain() const;
  void RedrawWhole();

  TCustomFrame* frame_ = nullptr;
  std::unique_ptr<TsCommonData> skinData_;
  TacWindowProcHook* hook_ = nullptr;    // lets itself go (Release)
  TacHandlerPtr<TacScrollWnd> scrollHandler_;
  // The program's code a message of the frame runs may free the frame, and this adapter with it:
  // the adapter then lets go of the frame at once and is deleted when that message returns.
  TDeferredDeletion lifetime_{this};
};

// Gives the form's control adapter a frame adapter for every frame it meets (one per frame).
void RegisterFrameAdapter();

}  // namespace tervane
