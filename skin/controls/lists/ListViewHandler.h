#pragma once
// TacListViewWnd: skins a list view (Windows). On top of the edit handler (frame, skinned scroll
// bars, the owner control's colours) it gives the list the skin's background and text colours
// through the list-view messages, scrolls the list itself while a skinned thumb is dragged (by
// whole items in report view vertically and list view horizontally), and paints the column header
// of report view: the header window ("SysHeader32") is subclassed and every item painted from the
// section "COLHEADER" (or "BUTTON" when the skin has none) in its normal, hot or pressed look, with
// its caption, sort arrow (the scroll buttons' glyphs) and header image; the area right of the last
// item is painted as an item without text. In the other views the header is left to itself.
//
// The header stays hooked from creation (or its later creation, seen through WM_PARENTNOTIFY)
// until it is destroyed, the skin is removed or the handler lets go. A header the list view makes
// anew replaces the one before it and is hooked in its turn.
//
// The view style and the header's images come from the window (LVM_GETVIEW, the header's image
// list): the platform has no list-view control of its own to ask.

#include <memory>

#include "platform/ui/windows/WindowSubclass.h"
#include "skin/controls/edits/EditHandlers.h"
#include "skin/controls/lists/ListViewLayout.h"

namespace tervane {

class TacListViewWnd : public TacEditWnd {
 public:
  TacListViewWnd(HWND window, TsCommonData* skinData, TacSkinTables* manager);

  // ---- fields ----
  Integer PressedSection = -1;  // the header item pressed with the left button, -1 none
  Integer HotSection = -1;      // the header item under the mouse, -1 none
  // The hooked header window, null when none.
  HWND HeaderWindow() const;

  // `ViewStyle`: the view the list shows.
  TacViewStyle ViewStyle() const;
  // `HeaderSectionRect`: the header item rectangle at a display position (empty outside the items).
  TRect HeaderSectionRect(Integer position) const;
  // `HeaderSectionAt`: the display position under a screen point packed as an lParam, -2 none.
  Integer HeaderSectionAt(LPARAM screenPoint) const;
  // `PaintHeader`: the whole header into dc (null: the header's own DC); report view only.
  void PaintHeader(HDC dc);
  // `PaintHeaderSection`: one item (rect in header coordinates; item -2 the empty area).
  void PaintHeaderSection(const TRect& rect, Integer item, HDC dc);

  void SaveStdParams() override;
  void RestoreStdParams() override;
  void SetSkinParams() override;

 protected:
  ~TacListViewWnd() override;
  void Created(const AnsiString& section) override;
  void WndProc(TMessage& message) override;

 private:
  void HeaderWndProc(TMessage& message);
  void HandleHeaderMessage(TMessage& message);
  void HeaderDefault(TMessage& message);
  void HookHeader(HWND header);
  void UnhookHeader();
  void ThumbScroll(TMessage& message);
  void AfterSteps(const TMessage& message);
  Integer HeaderItemCount() const;
  // The client area of a print into dc, the header painted there.
  void PrintHeader(HDC dc);

  std::unique_ptr<TWindowSubclass> header_;
};

}  // namespace tervane
