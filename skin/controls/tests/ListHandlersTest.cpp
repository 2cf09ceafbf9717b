// The list view, tree view and grid handlers under Wine with the flat skin, made by the control
// adapter for controls whose classes its lists name: the list view's header items in their normal,
// hot and pressed looks reached by real input, the list and the tree in the skin's colours with
// skinned bars and their own colours back when the handler lets go; a header made anew hooked in
// its turn; a fake grid class given its colours through its published properties by name while a
// grid class that publishes none keeps its own; the fixed cells of a grid with "OptionsEh" on both
// sides of the system version, through the system-look seam. Saves screenshots to artifacts/.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "platform/classes/PublishedProperties.h"
#include "platform/core/Win32Extras.h"
#include "platform/ui/windows/Controls.h"
#include "skin/controls/lists/GridHandlers.h"
#include "skin/controls/lists/ListHandlerKinds.h"
#include "skin/controls/lists/ListViewHandler.h"
#include "skin/controls/lists/SystemLook.h"
#include "skin/controls/lists/TreeViewHandler.h"
#include "skin/controls/tests/AdaptedFormFixture.h"
#include "skin/controls/tests/SkinnedParentFixture.h"
#include "skin/engine/commands/SkinCommands.h"
#include "skin/engine/description/SkinLookups.h"
#include "skin/engine/library/ThirdPartyKinds.h"
#include "skin/engine/messaging/SkinMessaging.h"
#include "skin/windows/adapter/ControlAdapter.h"
#include "skin/windows/provider/SkinProvider.h"

namespace tervane::test {
namespace list_handlers_test {

// Places in the flat skin generator's table.
constexpr int kGlobal = 0, kButton = 4, kEdit = 6, kScrollBtnTop = 18, kScrollBtnBottom = 19;

constexpr int kRows = 60;

void InitCommonControlsOnce() {
  static const bool done = [] {
    INITCOMMONCONTROLSEX init{sizeof init, ICC_LISTVIEW_CLASSES | ICC_TREEVIEW_CLASSES};
    return ::InitCommonControlsEx(&init) != FALSE;
  }();
  (void)done;
}

// A list view in report view, as a control library would wrap the system's.
class TTestListView : public TWinControl {
  TERVANE_CLASS(TTestListView, TWinControl)
 public:
  using TWinControl::TWinControl;

 protected:
  void CreateParams(TCreateParams& params) override {
    InitCommonControlsOnce();
    TWinControl::CreateParams(params);
    params.SystemClass = WC_LISTVIEWA;
    params.Style |= LVS_REPORT | WS_BORDER;
  }
};

class TTestTreeView : public TWinControl {
  TERVANE_CLASS(TTestTreeView, TWinControl)
 public:
  using TWinControl::TWinControl;

 protected:
  void CreateParams(TCreateParams& params) override {
    InitCommonControlsOnce();
    TWinControl::CreateParams(params);
    params.SystemClass = WC_TREEVIEWA;
    params.Style |= TVS_HASLINES | TVS_HASBUTTONS | WS_BORDER;
  }
};

// A grid of another library: it paints its fixed row in "FixedColor" and the rest in its Color,
// with vertical scrolling, and counts the erase requests that reach it.
class TBareGrid : public TCustomControl {
  TERVANE_CLASS(TBareGrid, TCustomControl)
 public:
  explicit TBareGrid(TComponent* owner) : TCustomControl(owner) {}

  TColor fixedColor = clBtnFace;
  TColor gridLineColor = clSilver;
  TFont titleFont;
  int erases = 0;

 protected:
  void CreateParams(TCreateParams& params) override {
    TCustomControl::CreateParams(params);
    params.Style |= WS_VSCROLL | WS_BORDER;
  }
  void CreateWnd() override {
    TCustomControl::CreateWnd();
    SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 0, 0};
    ::SetScrollInfo(Handle(), SB_VERT, &info, FALSE);
  }
  void WndProc(TMessage& message) override {
    if (message.Msg == WM_ERASEBKGND) ++erases;
    TCustomControl::WndProc(message);
  }
  void Paint() override {
    TCanvas& canvas = *Canvas();
    RECT client{};
    ::GetClientRect(Handle(), &client);
    canvas.Brush()->SetColor(Color());
    canvas.FillRect({0, 0, client.right, client.bottom});
    canvas.Brush()->SetColor(fixedColor);
    canvas.FillRect({0, 0, client.right, 20});
    canvas.Brush()->SetColor(gridLineColor);
    canvas.FillRect({0, 40, client.right, 41});
  }
};

// The same grid publishing the grid properties.
class TTestGrid : public TBareGrid {
  TERVANE_CLASS(TTestGrid, TBareGrid)
 public:
  using TBareGrid::TBareGrid;
};

// A data-bound grid: notes each vertical request with the window's scroll position at that moment.
class TTestDataGrid : public TTestGrid {
  TERVANE_CLASS(TTestDataGrid, TTestGrid)
 public:
  using TTestGrid::TTestGrid;
  struct TRequest {
    int Code, Position, WindowPosition;
  };
  std::vector<TRequest> requests;

 protected:
  void WndProc(TMessage& message) override {
    if (message.Msg == WM_VSCROLL)
      requests.push_back({message.WParamLo(), static_cast<int>(message.LParam ? message.LParam : message.WParamHi()),
                          ::GetScrollPos(Handle(), SB_VERT)});
    TTestGrid::WndProc(message);
  }
};

enum TTestGridOption { dghFixed3D, dghFooter3D };
using TTestGridOptions = TFlags<TTestGridOption>;

// A grid with the fixed-cells option set.
class TTestGridEh : public TTestGrid {
  TERVANE_CLASS(TTestGridEh, TTestGrid)
 public:
  using TTestGrid::TTestGrid;
  TTestGridOptions options{dghFixed3D, dghFooter3D};
};

void PublishGrids() {
  static const bool done = [] {
    TPublished<TTestGrid>()
        .Ordinal("FixedColor", [](TTestGrid& g) { return g.fixedColor; },
                 [](TTestGrid& g, TColor c) { g.fixedColor = c; })
        .Ordinal("GridLineColor", [](TTestGrid& g) { return g.gridLineColor; },
                 [](TTestGrid& g, TColor c) { g.gridLineColor = c; })
        .Object("ControlLook", [](TTestGrid&) -> TObject* { return nullptr; })
        .Object("TitleFont", [](TTestGrid& g) { return &g.titleFont; });
    TPublished<TTestDataGrid>().Object("DataSource", [](TTestDataGrid&) -> TObject* { return nullptr; });
    TPublished<TTestGridEh>().Set(
        "OptionsEh", {"dghFixed3D", "dghFooter3D"}, [](TTestGridEh& g) { return g.options; },
        [](TTestGridEh& g, TTestGridOptions o) { g.options = o; });
    return true;
  }();
  (void)done;
}

COLORREF Rgb(TColor colour) { return static_cast<COLORREF>(ColorToRGB(colour)); }

// The box around the pixels of `area` that are not `face`, empty when none.
TRect InkIn(const TPixels& pixels, const TRect& area, COLORREF face) {
  TRect box{area.Right, area.Bottom, area.Left, area.Top};
  for (Integer y = area.Top; y < area.Bottom; ++y)
    for (Integer x = area.Left; x < area.Right; ++x) {
      if (Close(pixels.At(x, y), face, 8)) continue;
      box.Left = std::min(box.Left, x), box.Top = std::min(box.Top, y);
      box.Right = std::max(box.Right, x + 1), box.Bottom = std::max(box.Bottom, y + 1);
    }
  return box.Right > box.Left ? box : TRect{};
}

// A drag by real input in steps, each taken before the next is made.
void DragInSteps(TPoint from, TPoint to) {
  MoveTo(from);
  LeftButtonAt(true);
  constexpr int kSteps = 4;
  for (int step = 1; step <= kSteps; ++step)
    MoveTo({from.X + (to.X - from.X) * step / kSteps, from.Y + (to.Y - from.Y) * step / kSteps});
  LeftButtonAt(false);
  ASSERT_TRUE(PumpUntilIdle());
}

// The middle of the vertical skinned thumb, in screen coordinates.
TPoint ThumbMiddle(TacScrollWnd& handler) {
  const TRect bar = handler.GetVScrollRect();
  handler.VertBar->ReadScrollInfo(handler.Handle());
  const TacThumbGeometry thumb = ThumbGeometry(handler.VertBar->Range(), bar.Top, bar.Height(),
                                               GetScrollMetric(*handler.VertBar, 0, false), handler.VertBar->MinThumbLength);
  return {(bar.Left + bar.Right) / 2, thumb.Position + thumb.Length / 2};
}

class ListHandlersTest : public AdaptedFormFixture {
 protected:
  void SetUp() override {
    AdaptedFormFixture::SetUp();
    form_->SetBounds(40, 40, 560, 360);
    PublishGrids();
    RegisterListHandlerKinds();
    for (Integer kind = 0; kind < ThirdPartyKindCount; ++kind) manager_->ThirdParty().SetItem(kind, " ");
    manager_->ThirdParty().SetItem(tpListView, "TTestListView");
    manager_->ThirdParty().SetItem(tpTreeView, "TTestTreeView");
    manager_->ThirdParty().SetItem(tpGrid, "TTestGrid\r\nTBareGrid\r\nTTestDataGrid");
    manager_->ThirdParty().SetItem(tpGridEh, "TTestGridEh");
    manager_->InitThirdPartyLists(false);
  }
  void TearDown() override {
    ::ReleaseCapture();
    LeftButtonAt(false);
    adapter_.reset();
    SetSystemLook(nullptr);
    AdaptedFormFixture::TearDown();
  }

  template <class Handler>
  static Handler* HandlerOf(TWinControl* control) {
    return dynamic_cast<Handler*>(GetWindowHandler(control->Handle()));
  }
  TPixels Shot(const std::string& name, HWND window) {
    EXPECT_TRUE(PumpUntilIdle());
    SaveScreenshot("lists-" + name);
    return CaptureWindow(window);
  }

  // A report list of three columns and kRows rows.
  TTestListView* AddList() {
    TTestListView* list = Add<TTestListView>({10, 10, 330, 210});
    const char* captions[] = {"Name", "Size", "Kind"};
    for (int column = 0; column < 3; ++column) {
      LVCOLUMNA info{};
      info.mask = LVCF_TEXT | LVCF_WIDTH;
      info.cx = 90;
      info.pszText = const_cast<char*>(captions[column]);
      ::SendMessageA(list->Handle(), LVM_INSERTCOLUMNA, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&info));
    }
    for (int row = 0; row < kRows; ++row) {
      std::string text = "row " + std::to_string(row);
      LVITEMA item{};
      item.mask = LVIF_TEXT;
      item.iItem = row;
      item.pszText = text.data();
      ::SendMessageA(list->Handle(), LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
    }
    return list;
  }
  static HWND HeaderOf(TWinControl* list) { return ::FindWindowExA(list->Handle(), nullptr, "SysHeader32", nullptr); }
  static TRect ItemRect(HWND header, int item) {
    RECT r{};
    ::SendMessageA(header, HDM_GETITEMRECT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&r));
    return {r.left, r.top, r.right, r.bottom};
  }
  static TPoint ScreenOf(HWND window, TPoint local) {
    POINT p{local.X, local.Y};
    ::ClientToScreen(window, &p);
    return {p.x, p.y};
  }
  // The face of a header item: a pixel near its right end, away from the caption and the corners.
  static COLORREF Face(const TPixels& header, const TRect& item) { return header.At(item.Right - 5, item.Height() / 2); }
};

TEST_F(ListHandlersTest, HeaderItemsShowNormalHotAndPressedLooksByRealInput) {
  TTestListView* list = AddList();
  Adapt();
  auto* handler = HandlerOf<TacListViewWnd>(list);
  ASSERT_NE(handler, nullptr);
  HWND header = HeaderOf(list);
  ASSERT_EQ(handler->HeaderWindow(), header);
  ASSERT_EQ(handler->ViewStyle(), vsReport);
  const COLORREF normal = FlatSection(kButton), hot = FlatSection(kButton, true);
  const TRect first = ItemRect(header, 0), second = ItemRect(header, 1);

  const TPixels idle = Shot("header-normal", header);
  EXPECT_EQ(Face(idle, first), normal);
  EXPECT_EQ(Face(idle, second), normal);
  EXPECT_EQ(idle.At(idle.Width - 5, idle.Height / 2), normal);  // the empty area right of the items
  EXPECT_FALSE(InkIn(idle, {first.Left + 3, first.Top + 3, first.Right - 3, first.Bottom - 3}, normal).IsEmpty());

  MoveTo(ScreenOf(header, {(second.Left + second.Right) / 2, second.Height() / 2}));
  ASSERT_TRUE(PumpUntil([&] { return handler->HotSection == 1; }));
  const TPixels over = Shot("header-hot", header);
  EXPECT_EQ(Face(over, second), hot);
  EXPECT_EQ(Face(over, first), normal);
  EXPECT_EQ(over.At(over.Width - 5, over.Height / 2), normal);  // never hot

  LeftButtonAt(true);
  ASSERT_EQ(handler->PressedSection, 1);
  const TPixels pressed = Shot("header-pressed", header);
  EXPECT_EQ(Face(pressed, second), hot);  // two states in the skin: pressed shows the last
  EXPECT_EQ(Face(pressed, first), normal);
  const TRect inner{second.Left + 3, second.Top + 3, second.Right - 8, second.Bottom - 3};
  const TRect down = InkIn(pressed, inner, hot), up = InkIn(over, inner, hot);
  ASSERT_FALSE(up.IsEmpty());
  EXPECT_EQ(down.Left, up.Left + 1);
  EXPECT_EQ(down.Top, up.Top + 1);

  LeftButtonAt(false);
  EXPECT_EQ(handler->PressedSection, -1);
  // Into the list: no item stays hot.
  MoveTo(ScreenOf(list->Handle(), {150, 120}));
  ASSERT_TRUE(PumpUntil([&] { return handler->HotSection == -1; }));
  EXPECT_EQ(Face(Shot("header-left", header), second), normal);

  // A press on the divider between two items presses none of them.
  MoveTo(ScreenOf(header, {first.Right, first.Height() / 2}));
  LeftButtonAt(true);
  EXPECT_EQ(handler->PressedSection, -1);
  LeftButtonAt(false);
}

// The box of the pixels of `area` that differ between two pictures of one window; empty when none.
TRect ChangedIn(const TPixels& before, const TPixels& after, const TRect& area) {
  TRect box{area.Right, area.Bottom, area.Left, area.Top};
  for (Integer y = area.Top; y < area.Bottom; ++y)
    for (Integer x = area.Left; x < area.Right; ++x) {
      if (before.At(x, y) == after.At(x, y)) continue;
      box.Left = std::min(box.Left, x), box.Top = std::min(box.Top, y);
      box.Right = std::max(box.Right, x + 1), box.Bottom = std::max(box.Bottom, y + 1);
    }
  return box.Right > box.Left ? box : TRect{};
}

TEST_F(ListHandlersTest, SortedColumnsShowTheScrollButtonsArrowsUpAndDown) {
  TTestListView* list = AddList();
  Adapt();
  auto* handler = HandlerOf<TacListViewWnd>(list);
  ASSERT_NE(handler, nullptr);
  HWND header = HeaderOf(list);
  ParkCursor();
  // The flat skin has no arrow glyphs: two of its images (of sections the header does not use)
  // stand for the scroll buttons' ones.
  int named = 0;
  for (TsMaskData& image : manager_->ImageTable()) {
    if (named == 2 || image.FrameCount <= 0 || image.SourceRect.IsEmpty() || image.SectionName == "BUTTON" ||
        image.SectionName == "COLHEADER")
      continue;
    image.SectionName = named++ == 0 ? "SCROLLBTNTOP" : "SCROLLBTNBOTTOM";
    image.KeyName = "GLYPHMASK";
  }
  ASSERT_EQ(named, 2);
  // The lookups' index of names was made from the tables as loaded: renamed in place, it is made
  // again.
  manager_->Tables().NameIndex.reset();
  auto sortColumn = [&](int item, int flag) {
    HDITEMA info{};
    info.mask = HDI_FORMAT;
    ::SendMessageA(header, HDM_GETITEMA, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&info));
    info.fmt = (info.fmt & ~(HDF_SORTUP | HDF_SORTDOWN)) | flag;
    ::SendMessageA(header, HDM_SETITEMA, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&info));
    ::RedrawWindow(header, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  };
  const TRect first = ItemRect(header, 0), second = ItemRect(header, 1);
  const TPixels unsorted = Shot("header-unsorted", header);
  sortColumn(1, HDF_SORTUP);
  const TPixels up = Shot("header-sort-up", header);
  sortColumn(1, HDF_SORTDOWN);
  const TPixels down = Shot("header-sort-down", header);

  // The arrow shows in the sorted item only, inside it and clear of its caption at the left.
  const TRect upArrow = ChangedIn(unsorted, up, second);
  ASSERT_FALSE(upArrow.IsEmpty());
  EXPECT_TRUE(ChangedIn(unsorted, up, first).IsEmpty());
  EXPECT_GE(upArrow.Left, second.Left + (second.Width()) / 3);
  EXPECT_LE(upArrow.Right, second.Right);
  // Down is another glyph at the same place.
  const TRect downArrow = ChangedIn(up, down, second);
  ASSERT_FALSE(downArrow.IsEmpty());
  EXPECT_LE(std::abs(downArrow.Left - upArrow.Left), 2);
}

TEST_F(ListHandlersTest, APointRightOfTheItemsNamesNoHeaderItem) {
  TTestListView* list = AddList();
  Adapt();
  auto* handler = HandlerOf<TacListViewWnd>(list);
  ASSERT_NE(handler, nullptr);
  HWND header = HeaderOf(list);
  const TPoint rest = ScreenOf(header, {ItemRect(header, 2).Right + 10, 5});
  EXPECT_EQ(handler->HeaderSectionAt(MAKELPARAM(rest.X, rest.Y)), -2);
  handler->HotSection = 0;
  ::SendMessageA(header, WM_NCHITTEST, 0, MAKELPARAM(rest.X, rest.Y));
  EXPECT_EQ(handler->HotSection, -1);
  EXPECT_TRUE(handler->HeaderSectionRect(3).IsEmpty());
  EXPECT_TRUE(handler->HeaderSectionRect(-1).IsEmpty());
}

TEST_F(ListHandlersTest, TheListTakesTheSkinsColoursAndBarsAndGetsItsOwnBack) {
  TTestListView* list = AddList();
  HWND window = list->Handle();
  const auto ownBackground = static_cast<COLORREF>(::SendMessageA(window, LVM_GETBKCOLOR, 0, 0));
  const auto ownText = static_cast<COLORREF>(::SendMessageA(window, LVM_GETTEXTCOLOR, 0, 0));
  Adapt();
  auto* handler = HandlerOf<TacListViewWnd>(list);
  ASSERT_NE(handler, nullptr);
  EXPECT_EQ(static_cast<COLORREF>(::SendMessageA(window, LVM_GETBKCOLOR, 0, 0)), FlatSection(kEdit));
  EXPECT_EQ(static_cast<COLORREF>(::SendMessageA(window, LVM_GETTEXTCOLOR, 0, 0)), FlatSection(kEdit, true));

  const TPixels pixels = Shot("list", window);
  const TRect bar = handler->GetVScrollRect();
  ASSERT_FALSE(bar.IsEmpty());
  RECT bounds{};
  ::GetWindowRect(window, &bounds);
  const Integer x = (bar.Left + bar.Right) / 2 - bounds.left;
  EXPECT_EQ(pixels.At(x, bar.Top - bounds.top + 3), FlatSection(kScrollBtnTop));
  EXPECT_EQ(pixels.At(x, bar.Bottom - bounds.top - 3), FlatSection(kScrollBtnBottom));
  // A cell of the list, right of the last row's text.
  EXPECT_EQ(pixels.At(bar.Left - bounds.left - 20, pixels.Height - 20), FlatSection(kEdit));

  HWND header = HeaderOf(list);
  adapter_.reset();
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_EQ(static_cast<COLORREF>(::SendMessageA(window, LVM_GETBKCOLOR, 0, 0)), ownBackground);
  EXPECT_EQ(static_cast<COLORREF>(::SendMessageA(window, LVM_GETTEXTCOLOR, 0, 0)), ownText);
  EXPECT_FALSE(TWindowSubclass::IsSubclassProcedure(reinterpret_cast<WNDPROC>(::GetWindowLongPtrA(header, GWLP_WNDPROC))));
}

TEST_F(ListHandlersTest, ADraggedThumbScrollsTheReportByWholeItems) {
  TTestListView* list = AddList();
  Adapt();
  auto* handler = HandlerOf<TacListViewWnd>(list);
  ASSERT_NE(handler, nullptr);
  HWND window = list->Handle();
  EXPECT_EQ(SendSkinCommand(window, scScrollBegin, 0), 1);
  const TPoint grab = ThumbMiddle(*handler);
  DragInSteps(grab, {grab.X, grab.Y + 60});
  SaveScreenshot("lists-list-dragged");
  const auto top = static_cast<int>(::SendMessageA(window, LVM_GETTOPINDEX, 0, 0));
  EXPECT_GT(top, 0);
  EXPECT_EQ(top, ::GetScrollPos(window, SB_VERT));  // whole items: the list's row is the bar's position
  EXPECT_EQ(top, ScrollTrackState().LastThumbPosition);
}

TEST_F(ListHandlersTest, AThumbPositionWhoseDistancePasses32BitsScrollsOnDown) {
  TTestListView* list = AddList();
  Adapt();
  ASSERT_NE(HandlerOf<TacListViewWnd>(list), nullptr);
  HWND window = list->Handle();
  ::SendMessageA(window, LVM_ENSUREVISIBLE, kRows / 2, FALSE);
  const auto middle = static_cast<int>(::SendMessageA(window, LVM_GETTOPINDEX, 0, 0));
  ASSERT_GT(middle, 0);
  RECT item{};
  item.left = LVIR_BOUNDS;
  ASSERT_TRUE(::SendMessageA(window, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item)));
  const int height = item.bottom - item.top;
  ASSERT_GT(height, 1);
  // Whoever sends the request chooses the position: this one's distance in pixels is just past
  // 2^31, which wrapped round to a large step back up.
  const Integer beyond = std::numeric_limits<Integer>::max() / height + 1 + ScrollTrackState().LastThumbPosition;
  ::SendMessageA(window, WM_VSCROLL, SB_THUMBTRACK, static_cast<LPARAM>(beyond));
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_GT(static_cast<int>(::SendMessageA(window, LVM_GETTOPINDEX, 0, 0)), middle);
}

TEST_F(ListHandlersTest, ADataBoundGridsPositionFollowsTheDraggedThumb) {
  auto* grid = Add<TTestDataGrid>({10, 200, 260, 340});
  Adapt();
  auto* handler = HandlerOf<TacGridWnd>(grid);
  ASSERT_NE(handler, nullptr);
  const TPoint grab = ThumbMiddle(*handler);
  DragInSteps(grab, {grab.X, grab.Y + 40});
  const auto& requests = grid->requests;
  int tracks = 0;
  for (const auto& r : requests)
    if (r.Code == SB_THUMBTRACK) {
      ++tracks;
      EXPECT_EQ(r.WindowPosition, r.Position);
    }
  EXPECT_GE(tracks, 1);
  ASSERT_GE(requests.size(), 3u);
  // The skinned bar's own SB_THUMBPOSITION, the handler's last one, then SB_ENDSCROLL.
  const auto& last = requests[requests.size() - 2];
  EXPECT_EQ(last.Code, SB_THUMBPOSITION);
  EXPECT_GT(last.Position, 0);
  EXPECT_EQ(requests.back().Code, SB_ENDSCROLL);
}

TEST_F(ListHandlersTest, AHeaderMadeAnewIsHookedInItsTurn) {
  TTestListView* list = AddList();
  Adapt();
  auto* handler = HandlerOf<TacListViewWnd>(list);
  ASSERT_NE(handler, nullptr);
  HWND old = handler->HeaderWindow();
  ASSERT_NE(old, nullptr);
  HWND fresh = ::CreateWindowExA(0, "SysHeader32", "", WS_CHILD, 0, 0, 100, 20, list->Handle(), nullptr,
                                 ::GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(handler->HeaderWindow(), fresh);
  EXPECT_TRUE(TWindowSubclass::IsSubclassProcedure(reinterpret_cast<WNDPROC>(::GetWindowLongPtrA(fresh, GWLP_WNDPROC))));
  EXPECT_FALSE(TWindowSubclass::IsSubclassProcedure(reinterpret_cast<WNDPROC>(::GetWindowLongPtrA(old, GWLP_WNDPROC))));
  ::DestroyWindow(fresh);
  EXPECT_EQ(handler->HeaderWindow(), nullptr);  // its destruction lets it go
  ASSERT_TRUE(PumpUntilIdle());
  ::SendMessageA(list->Handle(), WM_NCHITTEST, 0, 0);  // nothing to paint, nothing fails
}

TEST_F(ListHandlersTest, ATreeTakesTheSkinsColoursAndBarsAndGetsClWindowBack) {
  TTestTreeView* tree = Add<TTestTreeView>({350, 10, 540, 210});
  HWND window = tree->Handle();
  HTREEITEM parent = TVI_ROOT;
  for (int row = 0; row < kRows; ++row) {
    std::string text = "node " + std::to_string(row);
    TVINSERTSTRUCTA insert{};
    insert.hParent = row % 10 == 0 ? TVI_ROOT : parent;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT;
    insert.item.pszText = text.data();
    auto item = reinterpret_cast<HTREEITEM>(::SendMessageA(window, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert)));
    if (row % 10 == 0) parent = item;
  }
  for (HTREEITEM item = TreeView_GetRoot(window); item; item = TreeView_GetNextSibling(window, item))
    TreeView_Expand(window, item, TVE_EXPAND);
  Adapt();
  auto* handler = HandlerOf<TacTreeViewWnd>(tree);
  ASSERT_NE(handler, nullptr);
  EXPECT_EQ(static_cast<COLORREF>(::SendMessageA(window, TVM_GETBKCOLOR, 0, 0)), FlatSection(kEdit));
  EXPECT_EQ(static_cast<COLORREF>(::SendMessageA(window, TVM_GETTEXTCOLOR, 0, 0)), FlatSection(kEdit, true));

  const TPixels pixels = Shot("tree", window);
  const TRect bar = handler->GetVScrollRect();
  ASSERT_FALSE(bar.IsEmpty());
  RECT bounds{};
  ::GetWindowRect(window, &bounds);
  const Integer x = (bar.Left + bar.Right) / 2 - bounds.left;
  EXPECT_EQ(pixels.At(x, bar.Top - bounds.top + 3), FlatSection(kScrollBtnTop));
  EXPECT_EQ(pixels.At(bar.Left - bounds.left - 5, pixels.Height / 2), FlatSection(kEdit));

  adapter_.reset();
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_EQ(static_cast<COLORREF>(::SendMessageA(window, TVM_GETBKCOLOR, 0, 0)), Rgb(clWindow));
  EXPECT_EQ(static_cast<COLORREF>(::SendMessageA(window, TVM_GETTEXTCOLOR, 0, 0)), static_cast<COLORREF>(-1));  // the system's
}

TEST_F(ListHandlersTest, InADialogAListAndATreeNoControlOwnsKeepTheWindowColour) {
  ShowForm();
  struct Case {
    const char* className;
    UINT getBackground;
  } cases[] = {{WC_LISTVIEWA, LVM_GETBKCOLOR}, {WC_TREEVIEWA, TVM_GETBKCOLOR}};
  InitCommonControlsOnce();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.className);
    HWND window = ::CreateWindowExA(WS_EX_CLIENTEDGE, c.className, "", WS_CHILD | WS_VISIBLE | LVS_REPORT, 10, 10, 200,
                                    150, form_->Handle(), nullptr, ::GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(window, nullptr);
    SetDialogModeDefault(true);
    TacAdaptedHandlerPtr handler =
        c.getBackground == LVM_GETBKCOLOR
            ? TacAdaptedHandlerPtr(TacMainWnd::Create<TacListViewWnd>(window, nullptr, manager_.get(), "EDIT", true).release())
            : TacAdaptedHandlerPtr(TacMainWnd::Create<TacTreeViewWnd>(window, nullptr, manager_.get(), "EDIT", true).release());
    SetDialogModeDefault(false);
    ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW);
    ASSERT_TRUE(PumpUntilIdle());
    EXPECT_EQ(static_cast<COLORREF>(::SendMessageA(window, c.getBackground, 0, 0)), Rgb(clWindow));
    handler.reset();
    ::DestroyWindow(window);
  }
}

// A party that subclassed the header before the handler: it frees the handler in the middle of a
// header message and notes whether the object still exists at that point.
struct THeaderSpy {
  WNDPROC previous = nullptr;
  TacAdaptedHandlerPtr* handler = nullptr;
  const void* object = nullptr;
  bool aliveInside = false;
  bool fired = false;
};
THeaderSpy* headerSpy = nullptr;
LRESULT CALLBACK HeaderSpyProcedure(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCHITTEST && headerSpy && headerSpy->handler && !headerSpy->fired) {
    headerSpy->fired = true;
    headerSpy->handler->reset();
    headerSpy->aliveInside = TacHandlerCore::IsLiveHandler(headerSpy->object);
  }
  return ::CallWindowProcA(headerSpy->previous, window, msg, wParam, lParam);
}

TEST_F(ListHandlersTest, AHandlerFreedDuringAHeaderMessageLivesUntilTheMessageReturns) {
  ShowForm();
  InitCommonControlsOnce();
  HWND window = ::CreateWindowExA(WS_EX_CLIENTEDGE, WC_LISTVIEWA, "", WS_CHILD | WS_VISIBLE | LVS_REPORT, 10, 10, 200,
                                  150, form_->Handle(), nullptr, ::GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(window, nullptr);
  LVCOLUMNA column{};
  column.mask = LVCF_TEXT | LVCF_WIDTH;
  column.cx = 90;
  column.pszText = const_cast<char*>("Name");
  ::SendMessageA(window, LVM_INSERTCOLUMNA, 0, reinterpret_cast<LPARAM>(&column));
  HWND header = ::FindWindowExA(window, nullptr, "SysHeader32", nullptr);
  ASSERT_NE(header, nullptr);
  THeaderSpy spy;
  headerSpy = &spy;
  spy.previous = reinterpret_cast<WNDPROC>(
      ::SetWindowLongPtrA(header, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&HeaderSpyProcedure)));
  auto* raw = TacMainWnd::Create<TacListViewWnd>(window, nullptr, manager_.get(), "EDIT", true).release();
  TacAdaptedHandlerPtr handler(raw);
  ASSERT_EQ(raw->HeaderWindow(), header);
  spy.handler = &handler;
  spy.object = static_cast<const TacHandlerCore*>(raw);

  RECT bounds{};
  ::GetWindowRect(header, &bounds);
  ::SendMessageA(header, WM_NCHITTEST, 0, MAKELPARAM(bounds.left + 5, bounds.top + 3));
  EXPECT_TRUE(spy.fired);
  EXPECT_TRUE(spy.aliveInside);
  EXPECT_FALSE(TacHandlerCore::IsLiveHandler(spy.object));
  ::DestroyWindow(window);
  headerSpy = nullptr;
}

TEST_F(ListHandlersTest, AGridGetsItsColoursByNameAndAGridWithoutThemKeepsItsOwn) {
  auto* grid = Add<TTestGrid>({10, 220, 260, 340});
  auto* bare = Add<TBareGrid>({280, 220, 530, 340});
  Adapt();
  ASSERT_NE(HandlerOf<TacGridWnd>(grid), nullptr);
  ASSERT_NE(HandlerOf<TacGridWnd>(bare), nullptr);
  const int erasesBefore = grid->erases + bare->erases;

  EXPECT_EQ(grid->fixedColor, GlobalColor(manager_.get()));
  EXPECT_EQ(grid->titleFont.Color(), GlobalTextColor(manager_.get()));
  EXPECT_NE(grid->gridLineColor, clSilver);
  EXPECT_EQ(bare->fixedColor, clBtnFace);
  EXPECT_EQ(bare->gridLineColor, clSilver);

  const TPixels skinned = Shot("grids", grid->Handle());
  const TPixels plain = CaptureWindow(bare->Handle());
  const Integer mid = skinned.Width / 2;
  EXPECT_EQ(skinned.At(mid, 10), FlatSection(kGlobal));   // the fixed row, frame included above it
  EXPECT_EQ(plain.At(mid, 10), Rgb(clBtnFace));
  // Both get the skinned frame and bar.
  for (TBareGrid* each : {static_cast<TBareGrid*>(grid), bare}) {
    auto* handler = HandlerOf<TacGridWnd>(each);
    const TRect bar = handler->GetVScrollRect();
    RECT bounds{};
    ::GetWindowRect(each->Handle(), &bounds);
    const TPixels pixels = CaptureWindow(each->Handle());
    EXPECT_EQ(pixels.At((bar.Left + bar.Right) / 2 - bounds.left, bar.Top - bounds.top + 3), FlatSection(kScrollBtnTop));
  }
  ::RedrawWindow(grid->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  EXPECT_EQ(grid->erases + bare->erases, erasesBefore);  // no erase reaches a hooked grid

  adapter_.reset();
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_EQ(grid->fixedColor, Rgb(clBtnFace));
  EXPECT_EQ(grid->gridLineColor, Rgb(clSilver));
}

TEST_F(ListHandlersTest, TheFixedCellsLookFollowsTheSystemLook) {
  // Wine reports Windows 10: the real look never touches the fixed cells.
  EXPECT_GE(SystemLook().MajorVersion, 6);
  struct Case {
    const char* name;
    std::optional<TacSystemLook> look;
    bool whileSkinned;
  } cases[] = {
      {"the running system", std::nullopt, true},
      {"before Windows 6 with visual styles", TacSystemLook{5, true}, false},
      {"before Windows 6 without visual styles", TacSystemLook{5, false}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetSystemLook(c.look ? &*c.look : nullptr);
    auto* grid = Add<TTestGridEh>({10, 220, 260, 340});
    Adapt();
    ASSERT_NE(HandlerOf<TacGridEhWnd>(grid), nullptr);
    EXPECT_EQ(grid->options.Contains(dghFixed3D), c.whileSkinned);
    EXPECT_TRUE(grid->options.Contains(dghFooter3D));
    adapter_.reset();
    EXPECT_TRUE(grid->options.Contains(dghFixed3D));  // as it was
    FreeComponent(grid);
  }
}

}  // namespace list_handlers_test
}  // namespace tervane::test
