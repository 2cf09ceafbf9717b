#pragma once
// TacTreeViewWnd: skins a tree view (Windows). On top of the edit handler (frame, skinned scroll
// bars, painted again after the tree paints or expands: the tree's own scroll updates draw the
// system's bar over them) it gives the tree the skin section's background (TVM_SETBKCOLOR; the hot
// colour while the control is highlighted and the section has a hot state) and font colour, and
// paints the background itself when the tree erases it. In dialog mode the background is clWindow whatever
// the skin says. When the skin goes the tree gets clWindow and its own text colour back.
//
// The font colour goes to the owner control's font and, since the platform has no tree-view
// control that would pass it on, to the window as its text colour (TVM_SETTEXTCOLOR). A section
// index that is not valid in the manager's table leaves the colours alone.

#include "skin/controls/edits/EditHandlers.h"

namespace tervane {

class TacTreeViewWnd : public TacEditWnd {
 public:
  using TacEditWnd::TacEditWnd;

  void RestoreStdParams() override;
  void SetSkinParams() override;

 protected:
  ~TacTreeViewWnd() override = default;
  void WndProc(TMessage& message) override;

 private:
  void EraseBackground(TMessage& message);
  // The section of the skin data in its manager's table, null for an invalid index.
  const TsGeneralData* SkinSection() const;
};

}  // namespace tervane
