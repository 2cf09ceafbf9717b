#pragma once
// TacVirtualTreeViewWnd: skins the other library's virtual tree, an owner-drawn tree the system
// reaches only through its published properties by name (Windows; the properties and the header
// paint record are in VirtualTreeLook.h). On top of the edit handler (skinned scroll bars, the
// owner control's colours) it gives the tree's item texts the section's font colour, and, with an
// information column, the column's and header's colours with the tree's own themed look off;
// it takes over the header's painting through the tree's two header events, installed only where
// the application left them unassigned; and it paints the frame (strips as wide as the window's
// left border) and the scroll bars itself whenever the tree draws its non-client area or is
// printed, the tree then drawing its header through its own WM_PRINT. When the skin goes the tree
// gets its look back and loses the events the handler installed (the application's stay).
//
// A section index that is not valid in the manager's table leaves the colours alone.

#include "skin/controls/edits/EditHandlers.h"
#include "skin/controls/lists/VirtualTreeLook.h"

namespace tervane {

class TacVirtualTreeViewWnd : public TacEditWnd {
 public:
  using TacEditWnd::TacEditWnd;

  // The tree's look before skinning (read at creation), and the events the handler installed.
  const TacVirtualTreeSavedLook& SavedLook() const { return saved_; }
  const TacInstalledHeaderEvents& InstalledEvents() const { return installed_; }

  void SaveStdParams() override;
  void RestoreStdParams() override;
  void SetSkinParams() override;

  // The tree's "OnAdvancedHeaderDraw": paints the elements of one header item (or of the area
  // right of the last column) from "COLHEADER" ("BUTTON" when the skin has none) on the record's
  // canvas.
  void PaintHeaderElement(TObject* sender, const void* record, Integer elements);
  // The tree's "OnHeaderDrawQueryElements": the handler paints every element.
  void QueryHeaderElements(TObject* sender, const void* record, Integer& elements);

 protected:
  ~TacVirtualTreeViewWnd() override = default;
  void WndProc(TMessage& message) override;

 private:
  TObject* Tree() const;
  void PaintNonClient(TMessage& message);
  void Print(TMessage& message);
  // A dragged skinned thumb: the window's position is the track position before the tree sees it.
  void FollowThumb(const TMessage& message);
  // The frame strips of the left border's width from the cache.
  void CopyBorderStrips(HDC dc);
  void RebuildCacheIfChanged(bool flat);
  void PaintCaption(TBitmap& work, TObject* column, const TRect& rect, Integer section, Integer state, LongWord flags);
  void PaintSortArrow(TBitmap& work, const TacHeaderPaintInfo& info, Integer state);

  TacVirtualTreeSavedLook saved_;
  TacInstalledHeaderEvents installed_;
};

}  // namespace tervane
