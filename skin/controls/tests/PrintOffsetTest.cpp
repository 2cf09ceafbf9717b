// Printing a skinned window into a device context whose origin was moved (as the form's pictures
// for animations and skin changes print every child at its place) under Wine: for each handler
// kind, the picture printed at an offset is the picture printed at the origin, pixel for pixel,
// moved by that offset. A handler that sets the origin instead of moving it puts its part of the
// picture (a list view's header, a grid's client) at the wrong place. The status bar's panels are
// added while its window exists, as on a form already shown.

#include <gtest/gtest.h>

#include <commctrl.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/controls/ComboBox.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/controls/StatusBar.h"
#include "platform/ui/controls/TabControl.h"
#include "platform/ui/controls/ToolBar.h"
#include "platform/ui/graphics/GdiHandles.h"
#include "skin/controls/bars/StatusBarHandler.h"
#include "skin/controls/bars/ToolBarHandler.h"
#include "skin/controls/edits/ComboBoxHandler.h"
#include "skin/controls/lists/GridHandlers.h"
#include "skin/controls/lists/ListViewHandler.h"
#include "skin/controls/tabs/TabHandlers.h"
#include "skin/controls/tests/SkinnedFormFixture.h"

namespace tervane::test {
namespace print_offset_test {

constexpr std::uint32_t kUnprinted = 0x00FF00FF;
constexpr TPoint kOffset{37, 23};

// What a window prints into a 32-bit picture whose origin is moved by `offset`; the part at the
// offset, as large as the window.
std::vector<std::uint32_t> PrintAt(HWND window, TPoint offset, TSize& size) {
  RECT bounds{};
  ::GetWindowRect(window, &bounds);
  size = {bounds.right - bounds.left, bounds.bottom - bounds.top};
  TBitmap picture(size.cx + offset.X, size.cy + offset.Y, pf32bit);
  TDib& pixels = picture.Dib();
  for (Integer y = 0; y < pixels.Height(); ++y)
    for (Integer x = 0; x < pixels.Width(); ++x) std::memcpy(pixels.ScanLine(y) + x * 4, &kUnprinted, 4);
  const HDC dc = picture.Canvas()->Handle();
  {
    const TSavedDC saved(dc);
    MoveWindowOrg(dc, offset.X, offset.Y);
    ::SendMessageA(window, WM_PRINT, reinterpret_cast<WPARAM>(dc),
                   PRF_CLIENT | PRF_NONCLIENT | PRF_ERASEBKGND | PRF_CHILDREN);
  }
  ::GdiFlush();
  std::vector<std::uint32_t> part;
  for (Integer y = 0; y < size.cy; ++y)
    for (Integer x = 0; x < size.cx; ++x) {
      std::uint32_t value = 0;
      std::memcpy(&value, pixels.ScanLine(offset.Y + y) + (offset.X + x) * 4, 4);
      part.push_back(value & 0x00FFFFFF);
    }
  return part;
}

struct TPrintCase {
  const char* name;
  // Makes the window and its handler; answers the window.
  std::function<HWND()> make;
};

class PrintOffsetTest : public SkinnedFormFixture {
 protected:
  void SetUp() override {
    SkinnedFormFixture::SetUp();
    form_->SetBounds(40, 40, 460, 320);
    INITCOMMONCONTROLSEX init{sizeof init, ICC_WIN95_CLASSES | ICC_TAB_CLASSES | ICC_BAR_CLASSES};
    ::InitCommonControlsEx(&init);
    ShowForm();
  }
  void TearDown() override {
    handlers_.clear();
    data_.clear();
    SkinnedFormFixture::TearDown();
  }
  // A control of the form, hooked with skin data of its own.
  template <class Handler>
  HWND HookControl(TWinControl* control, TRect bounds, const AnsiString& section = "") {
    control->SetParent(form_);
    control->SetBounds(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
    auto data = std::make_unique<TsCommonData>(control, true);
    data->OwnerControl = control;
    handlers_.push_back(TacHandlerPtr<TacMainWnd>(
        TacMainWnd::Create<Handler>(control->Handle(), data.get(), nullptr, section, true).release()));
    data_.push_back(std::move(data));
    return control->Handle();
  }
  // A window no control owns, hooked as a dialog's child is.
  template <class Handler>
  HWND HookWindow(const char* windowClass, DWORD style, TRect bounds, const AnsiString& section) {
    HWND window = ::CreateWindowExA(WS_EX_CLIENTEDGE, windowClass, "", WS_CHILD | WS_VISIBLE | style, bounds.Left,
                                    bounds.Top, bounds.Width(), bounds.Height(), form_->Handle(), nullptr,
                                    ::GetModuleHandleA(nullptr), nullptr);
    EXPECT_NE(window, nullptr);
    handlers_.push_back(TacHandlerPtr<TacMainWnd>(
        TacMainWnd::Create<Handler>(window, nullptr, manager_.get(), section, true).release()));
    return window;
  }

  std::vector<std::unique_ptr<TsCommonData>> data_;
  std::vector<TacHandlerPtr<TacMainWnd>> handlers_;
};

TEST_F(PrintOffsetTest, EveryHandlerPrintsAtAMovedOriginWhatItPrintsAtTheOrigin) {
  const TRect place{20, 20, 300, 200};
  const TPrintCase cases[] = {
      {"list view",
       [&] {
         HWND list = HookWindow<TacListViewWnd>(WC_LISTVIEWA, LVS_REPORT, place, "EDIT");
         for (int column = 0; column < 3; ++column) {
           LVCOLUMNA info{};
           info.mask = LVCF_TEXT | LVCF_WIDTH;
           info.cx = 80;
           info.pszText = const_cast<char*>("Column");
           ::SendMessageA(list, LVM_INSERTCOLUMNA, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&info));
         }
         for (int row = 0; row < 20; ++row) {
           std::string text = "row " + std::to_string(row);
           LVITEMA item{};
           item.mask = LVIF_TEXT;
           item.iItem = row;
           item.pszText = text.data();
           ::SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
         }
         return list;
       }},
      {"grid",
       [&] {
         HWND grid = HookWindow<TacGridWnd>("LISTBOX", WS_VSCROLL | LBS_NOINTEGRALHEIGHT, place, "EDIT");
         for (int row = 0; row < 30; ++row)
           ::SendMessageA(grid, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(("cell " + std::to_string(row)).c_str()));
         return grid;
       }},
      {"tab control",
       [&] {
         auto* tabs = new TTabControl(form_);
         HWND window = HookControl<TacTabControlWnd>(tabs, place);
         for (const char* caption : {"First", "Second", "Third"}) tabs->Tabs()->Add(caption);
         return window;
       }},
      {"tool bar",
       [&] {
         auto* bar = new TToolBar(form_);
         bar->SetAlign(alNone);
         HWND window = HookControl<TacToolBarVCLWnd>(bar, {20, 20, 300, 60});
         for (int i = 0; i < 3; ++i) {
           auto* button = new TToolButton(form_);
           button->SetParent(bar);
         }
         return window;
       }},
      {"status bar",
       [&] {
         auto* bar = new TStatusBar(form_);
         bar->SetAlign(alNone);
         bar->SetSizeGrip(false);
         bar->SetParent(form_);
         bar->SetBounds(20, 20, 280, 24);
         for (const char* text : {"Ready", "Second", "End"}) {
           TStatusPanel* panel = bar->Panels()->Add();
           panel->SetText(text);
           panel->SetWidth(90);
         }
         return HookControl<TacStatusBarWnd>(bar, {20, 20, 300, 44});
       }},
      {"edit",
       [&] {
         auto* edit = new TEdit(form_);
         HWND window = HookControl<TacEditWnd>(edit, {20, 20, 200, 44}, "EDIT");
         edit->SetText("Printed text");
         return window;
       }},
      {"combo box",
       [&] {
         auto* combo = new TComboBox(form_);
         combo->SetStyle(csDropDownList);
         HWND window = HookControl<TacComboBoxWnd>(combo, {20, 20, 200, 44}, "COMBOBOX");
         combo->Items()->Add("Chosen");
         combo->SetItemIndex(0);
         return window;
       }},
  };
  for (const TPrintCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::printf("print case: %s\n", c.name);
    std::fflush(stdout);
    int step = 0;
    HWND window = nullptr;
    TSize size, moved;
    std::vector<std::uint32_t> atOrigin, atOffset;
    try {
      window = c.make();
      step = 1;
      ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW);
      EXPECT_TRUE(PumpUntilIdle()) << "the repaint";
      step = 2;
      atOrigin = PrintAt(window, {0, 0}, size);
      step = 3;
      atOffset = PrintAt(window, kOffset, moved);
    } catch (const std::exception& error) {
      ADD_FAILURE() << "step " << step << ": " << error.what();
      continue;
    }
    ASSERT_EQ(atOrigin.size(), atOffset.size());
    int unprinted = 0, differing = 0, firstX = -1, firstY = -1;
    for (std::size_t i = 0; i < atOrigin.size(); ++i) {
      if (atOrigin[i] == kUnprinted) ++unprinted;
      if (atOrigin[i] != atOffset[i]) {
        if (differing++ == 0) firstX = static_cast<int>(i % static_cast<std::size_t>(size.cx)),
                              firstY = static_cast<int>(i / static_cast<std::size_t>(size.cx));
      }
    }
    EXPECT_LT(unprinted, static_cast<int>(atOrigin.size()) / 10);
    EXPECT_EQ(differing, 0) << "first at " << firstX << ", " << firstY;
    // Each case alone on the form: its handler goes, its window is hidden.
    handlers_.clear();
    data_.clear();
    ::ShowWindow(window, SW_HIDE);
  }
}

}  // namespace print_offset_test
}  // namespace tervane::test
