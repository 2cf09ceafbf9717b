/*
 * Colours a tree view from its skin section, by messages when the skin is applied or removed and
 * by filling the background when the window is erased. SetSkinParams and EraseBackground share
 * SkinSection for the lookup and use clWindow instead in dialog mode. For painting, expanding and
 * button release, WndProc lets the base handler act first and then does its own part.
 */
#include "skin/controls/lists/TreeViewHandler.h"

#include "platform/core/Win32Extras.h"
#include "platform/ui/graphics/GdiHandles.h"
#include "skin/controls/base/CachePainting.h"
#include "skin/engine/description/SkinLookups.h"
#include "skin/engine/ui/DcPainting.h"

namespace tervane {

// The manager is asked for only when there is skin data, and the index is checked before the table
// is read, so callers need to test just the returned pointer.
const TsGeneralData* TacTreeViewWnd::SkinSection() const {
  const TsCommonData* data = SkinData();
  const TacSkinTables* manager = data ? DataManager() : nullptr;
  if (!data || !SectionIndexValid(manager, data->SectionIndex)) return nullptr;
  return &manager->SectionTable()[static_cast<std::size_t>(data->SectionIndex)];
}

void TacTreeViewWnd::SetSkinParams() {
  SkinParamsApplied = true;
  if (DialogMode) {
    ::SendMessageA(Handle(), TVM_SETBKCOLOR, 0, static_cast<LPARAM>(ColorToRGB(clWindow)));
    return;
  }
  TsCommonData* data = SkinData();
  const TsGeneralData* section = SkinSection();
  if (!data || !section) return;
  // A section with a single state keeps Color and FontColor even while the control is highlighted.
  const bool hot = section->States > 1 && data->IsHighlighted();
  const TColor colour = hot ? section->HotColor : section->Color;
  if (!data->CustomFont) {
    const TColor font = hot ? section->HotFontColor : section->FontColor;
    if (TControl* owner = data->OwnerControl; owner && owner->Font()->Color() != font) owner->Font()->SetColor(font);
    if (Unhooked()) return;  // a new font may re-create the window and so release the handler
    ::SendMessageA(Handle(), TVM_SETTEXTCOLOR, 0, static_cast<LPARAM>(ColorToRGB(font)));
  }
  // The program chose the background itself: kept whether or not a control owns the window.
  if (data->CustomColor) return;
  if (TControl* owner = data->OwnerControl; owner && owner->Color() == colour) return;
  ::SendMessageA(Handle(), TVM_SETBKCOLOR, 0, static_cast<LPARAM>(ColorToRGB(colour)));
}

void TacTreeViewWnd::RestoreStdParams() {
  TacEditWnd::RestoreStdParams();
  if (!::IsWindowVisible(Handle())) return;
  ::SendMessageA(Handle(), TVM_SETBKCOLOR, 0, static_cast<LPARAM>(ColorToRGB(clWindow)));
  // The value -1 makes the tree use the system's text colour again. A font colour the program
  // chose was not replaced by SetSkinParams, so it is not reset here either.
  if (SkinData() && !SkinData()->CustomFont) ::SendMessageA(Handle(), TVM_SETTEXTCOLOR, 0, static_cast<LPARAM>(-1));
}

void TacTreeViewWnd::WndProc(TMessage& message) {
  if (!SkinData()) return TacEditWnd::WndProc(message);
  switch (message.Msg) {
    case WM_ERASEBKGND:
      EraseBackground(message);
      return;
    case WM_LBUTTONUP:
      // The base handler finishes with the button before the capture goes, and the release needs
      // nothing of this object afterwards.
      TacEditWnd::WndProc(message);
      ::ReleaseCapture();
      return;
    case WM_PAINT:
    case TVM_EXPAND:
      // The tree sets its scroll information as it paints and expands, and the system then draws
      // its own bar over the skinned one.
      TacEditWnd::WndProc(message);
      if (!ScrollMessageBusy) ReloadScrollInfo(true);
      return;
    default:
      TacEditWnd::WndProc(message);
      return;
  }
}

void TacTreeViewWnd::EraseBackground(TMessage& message) {
  TsCommonData& data = *SkinData();
  message.Result = 0;
  if (!DataManager()) return;
  data.Updating = data.IsUpdating();
  // During an update nothing is painted, and the result 0 tells Windows that the background is
  // still to be erased.
  if (data.Updating) return;
  const TsGeneralData* section = SkinSection();
  // Past this line section can be null only in dialog mode, which is why both fills test
  // DialogMode before reading its colour.
  if (!DialogMode && !section) return CallSavedProc(message);
  if (data.BackgroundChanged) PaintWindowBackgroundCache(&data, Handle(), DialogMode);
  ReadGeometry();
  const TRect whole{0, 0, WindowSize.cx, WindowSize.cy};
  if (auto given = reinterpret_cast<HDC>(message.WParam)) {
    FillRectSolid(given, whole, DialogMode ? clWindow : section->Color);
  } else {
    TWindowDC dc(Handle());
    FillRectSolid(dc.Handle(), whole, DialogMode ? clWindow : section->Color);
  }
  message.Result = 0;
}

}  // namespace tervane
