#pragma once
// TacGridWnd and TacGridEhWnd: skin grid controls of other libraries, which are reached only
// through their published properties by name (Windows). On top of the edit handler (frame, skinned
// scroll bars) a grid gets the skin's fixed, title, line, gradient, selection, footer and indicator
// colours into the properties it publishes (GridColours.h) and its own back when the skin goes; a
// grid that publishes none of them keeps its colours. The grid never erases its background while
// hooked; a data-bound grid (with "DataSource") sees its vertical position follow a dragged skinned
// thumb and gets a last SB_THUMBPOSITION at SB_ENDSCROLL (not a "TwwDBGrid", which does that
// itself).
//
// TacGridEhWnd also switches the three-dimensional fixed cells ("dghFixed3D" in "OptionsEh") off
// while skinned, and back as they were, on systems before Windows 6 with visual styles on: the
// system's look comes from SystemLook() (SystemLook.h), which tests replace.

#include "skin/controls/edits/EditHandlers.h"
#include "skin/controls/lists/GridColours.h"

namespace tervane {

class TacGridWnd : public TacEditWnd {
 public:
  using TacEditWnd::TacEditWnd;

  // The colours as they were before skinning (read at creation).
  const TacGridSavedColours& SavedColours() const { return saved_; }

  void SaveStdParams() override;
  void RestoreStdParams() override;
  void SetSkinParams() override;

 protected:
  ~TacGridWnd() override = default;
  // A grid keeps its visual style: only its frame and bars are the skin's.
  bool KeepsVisualStyle(bool /*repaint*/) const override { return true; }
  void WndProc(TMessage& message) override;

  // The owner control as an object of another library, null without one; while it is not being
  // destroyed for the restore.
  TObject* Grid() const;
  TObject* LivingGrid() const;

 private:
  void DataBoundScroll(const TMessage& message);
  void PrintClient(const TMessage& message);

  TacGridSavedColours saved_;
};

class TacGridEhWnd : public TacGridWnd {
 public:
  using TacGridWnd::TacGridWnd;

  bool SavedFixed3D = false;

  void SaveStdParams() override;
  void RestoreStdParams() override;
  void SetSkinParams() override;

 protected:
  ~TacGridEhWnd() override = default;
};

}  // namespace tervane
