// The tab control, page control and page handlers under Wine, with skins/test-flat: the page
// frame's section by the tabs' side ("CHECKBOX" without tabs), the active tab in the tab
// section's last state and the others in its first, button tabs from "BUTTON"; a tab chosen by a
// real click; several rows all painted; a page showing the page control's look under it, pages
// hooked once, new pages hooked at the next selection, destroyed pages purged from the page list;
// a dialog's tab control hooking its child windows only with a manager; the spin handler made
// through its slot for the tab row's arrows; and the adapter reaching the four handlers by kind.
// Saves screenshots to artifacts/.

#include <gtest/gtest.h>

#include <commctrl.h>

#include <string>
#include <vector>

#include "platform/ui/controls/Panel.h"
#include "platform/ui/controls/StatusBar.h"
#include "platform/ui/controls/TabControl.h"
#include "platform/ui/controls/ToolBar.h"
#include "platform/ui/tests/SystemInput.h"
#include "skin/controls/bars/StatusBarHandler.h"
#include "skin/controls/bars/ToolBarHandler.h"
#include "skin/controls/tabs/TabHandlers.h"
#include "skin/controls/tests/SkinnedFormFixture.h"
#include "skin/engine/library/ThirdPartyKinds.h"
#include "skin/engine/messaging/SkinMessaging.h"
#include "skin/windows/adapter/ControlAdapter.h"
#include "skin/windows/provider/SkinProvider.h"
#include "skin/windows/tests/FlatSkinColours.h"

namespace tervane::test {
namespace tab_handler_test {

// Places in the flat skin's table.
constexpr int kGlobal = 0, kButton = 4, kCheckBox = 10, kTabTop = 13, kPageControl = 17, kPageControlBottom = 44;

COLORREF Colour(int section, bool hot = false) {
  const flat_skin::Rgb rgb = flat_skin::SectionColour(section, hot);
  return RGB(rgb.R, rgb.G, rgb.B);
}

// A point inside a tab's item, clear of its caption (near its top-left corner, past the mask's
// staircase corner).
TPoint TabPoint(const TRect& item) { return {item.Left + 4, item.Top + 4}; }

// The spin handler the tests register in the up-down handler's place.
class TFakeSpinWnd : public TacMainWnd {
 public:
  using TacMainWnd::TacMainWnd;
  static inline int made = 0;

 protected:
  ~TFakeSpinWnd() override = default;
};

TacHandlerPtr<TacMainWnd> MakeFakeSpin(HWND upDown, TacSkinTables* manager, const AnsiString& section) {
  ++TFakeSpinWnd::made;
  return TacHandlerPtr<TacMainWnd>(TacMainWnd::Create<TFakeSpinWnd>(upDown, nullptr, manager, section, true).release());
}

class TabHandlerTest : public SkinnedFormFixture {
 protected:
  void SetUp() override {
    SkinnedFormFixture::SetUp();
    form_->SetBounds(60, 60, 420, 300);
  }
  void TearDown() override {
    handlers_.clear();
    data_.clear();
    ReleasePageHandlers();
    SetSpinHandlerFactory(nullptr);
    SkinnedFormFixture::TearDown();
  }

  template <class Control>
  Control* AddTabs(TTabPosition side, std::vector<const char*> captions, TRect bounds = {20, 20, 300, 200}) {
    auto* control = new Control(form_);
    control->SetParent(form_);
    control->SetBounds(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
    control->SetTabPosition(side);
    if constexpr (std::is_same_v<Control, TTabControl>) {
      for (const char* caption : captions) control->Tabs()->Add(caption);
    } else {
      for (const char* caption : captions) {
        auto* page = new TTabSheet(form_);
        page->SetPageControl(control);
        page->SetCaption(caption);
      }
    }
    return control;
  }
  template <class Handler>
  Handler* Hook(TWinControl* control, const AnsiString& section = "") {
    auto data = std::make_unique<TsCommonData>(control, true);
    data->OwnerControl = control;
    TacHandlerPtr<Handler> handler = TacMainWnd::Create<Handler>(control->Handle(), data.get(), nullptr, section);
    Handler* raw = handler.get();
    data_.push_back(std::move(data));
    handlers_.push_back(TacHandlerPtr<TacMainWnd>(handler.release()));
    return raw;
  }
  TPixels Shot(TWinControl* control, const std::string& name) {
    ::RedrawWindow(control->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    EXPECT_TRUE(PumpUntilIdle());
    SaveScreenshot("tabs-" + name);
    return CaptureWindow(control->Handle());
  }
  static TRect Item(TCustomTabControl* control, Integer index) {
    RECT rect{};
    ::SendMessageA(control->Handle(), TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&rect));
    return {rect.left, rect.top, rect.right, rect.bottom};
  }

  std::vector<std::unique_ptr<TsCommonData>> data_;
  std::vector<TacHandlerPtr<TacMainWnd>> handlers_;
};

TEST_F(TabHandlerTest, ActiveTabAndPageFramePaintFromTheSkinAndFollowAClick) {
  auto* tabs = AddTabs<TTabControl>(tpTop, {"One", "Two", "Three"});
  ShowForm();
  auto* handler = Hook<TacTabControlWnd>(tabs);
  EXPECT_EQ(handler->SkinData()->SkinSection, "PAGECONTROL");
  ASSERT_EQ(handler->TabCount(), 3);

  TPixels pixels = Shot(tabs, "top-first");
  const TRect first = Item(tabs, 0), second = Item(tabs, 1);
  const TPoint page{tabs->Width() / 2, tabs->Height() - 20};
  EXPECT_EQ(pixels.At(page.X, page.Y), Colour(kPageControl));
  EXPECT_EQ(pixels.At(TabPoint(first).X, TabPoint(first).Y), Colour(kTabTop, true));   // active: the last state
  EXPECT_EQ(pixels.At(TabPoint(second).X, TabPoint(second).Y), Colour(kTabTop));       // normal
  // Beside the tabs lies what is behind the control (the form answers the skin's global colour).
  EXPECT_EQ(pixels.At(tabs->Width() - 5, 3), Colour(kGlobal));

  ClickAt(tabs->ClientToScreen({(second.Left + second.Right) / 2, (second.Top + second.Bottom) / 2}));
  ASSERT_TRUE(PumpUntil([&] { return tabs->TabIndex() == 1; }));
  ParkCursor();
  pixels = Shot(tabs, "top-second-clicked");
  EXPECT_EQ(pixels.At(TabPoint(first).X, TabPoint(first).Y), Colour(kTabTop));
  EXPECT_EQ(pixels.At(TabPoint(second).X, TabPoint(second).Y), Colour(kTabTop, true));
  EXPECT_EQ(pixels.At(page.X, page.Y), Colour(kPageControl));

  // A selection made by the program shows without any other repaint.
  tabs->SetTabIndex(2);
  ASSERT_TRUE(PumpUntilIdle());
  pixels = CaptureWindow(tabs->Handle());
  const TRect third = Item(tabs, 2);
  EXPECT_EQ(pixels.At(TabPoint(third).X, TabPoint(third).Y), Colour(kTabTop, true));
  EXPECT_EQ(pixels.At(TabPoint(second).X, TabPoint(second).Y), Colour(kTabTop));
}

TEST_F(TabHandlerTest, EachSideTakesItsOwnPageAndTabSections) {
  struct Case {
    TTabPosition side;
    int page, tab;
    const char* name;
  };
  const Case cases[] = {
      {tpTop, kPageControl, kTabTop, "top"},
      {tpBottom, kPageControlBottom, kTabTop + 1, "bottom"},
      {tpLeft, kPageControlBottom + 1, kTabTop + 2, "left"},
      {tpRight, kPageControlBottom + 2, kTabTop + 3, "right"},
  };
  ShowForm();
  for (const Case& c : cases) {
    auto* tabs = AddTabs<TTabControl>(c.side, {"Alpha", "Beta"});
    tabs->SetTabIndex(1);
    ASSERT_TRUE(PumpUntilIdle());
    auto* handler = Hook<TacTabControlWnd>(tabs);
    EXPECT_EQ(static_cast<int>(handler->TabPosition()), static_cast<int>(c.side)) << c.name;
    const TPixels pixels = Shot(tabs, std::string("side-") + c.name);
    TRect page;
    handler->PageRect(page);
    EXPECT_EQ(pixels.At((page.Left + page.Right) / 2, (page.Top + page.Bottom) / 2), Colour(c.page)) << c.name;
    const TRect active = Item(tabs, 1), other = Item(tabs, 0);
    EXPECT_EQ(pixels.At((active.Left + active.Right) / 2, active.Top + 4), Colour(c.tab, true)) << c.name;
    const TPoint at = c.side == tpRight ? TPoint{other.Left + 3, other.Top + 6} : TPoint{other.Left + 5, other.Top + 5};
    EXPECT_EQ(pixels.At(at.X, at.Y), Colour(c.tab)) << c.name;
    FreeComponent(tabs);
  }
}

TEST_F(TabHandlerTest, NoTabsButtonsAndOwnSectionsChangeTheLook) {
  ShowForm();
  // Without tabs the see-through "CHECKBOX" section shows what lies behind.
  auto* empty = AddTabs<TTabControl>(tpBottom, {}, {20, 20, 180, 120});
  Hook<TacTabControlWnd>(empty);
  TPixels pixels = Shot(empty, "no-tabs");
  EXPECT_EQ(pixels.At(80, 50), Colour(kGlobal));
  EXPECT_EQ(pixels.At(5, 5), Colour(kGlobal));

  // Button tabs keep their item rectangles and take "BUTTON".
  auto* buttons = AddTabs<TTabControl>(tpTop, {"One", "Two"}, {200, 20, 390, 120});
  buttons->SetStyle(tsButtons);
  auto* handler = Hook<TacTabControlWnd>(buttons);
  EXPECT_EQ(handler->TabRect(1, false), Item(buttons, 1));
  pixels = Shot(buttons, "buttons");
  EXPECT_EQ(pixels.At(TabPoint(Item(buttons, 1)).X, TabPoint(Item(buttons, 1)).Y), Colour(kButton));
  EXPECT_EQ(pixels.At(TabPoint(Item(buttons, 0)).X, TabPoint(Item(buttons, 0)).Y), Colour(kButton, true));

  // A section of its own paints the frame whatever the side.
  auto* own = AddTabs<TTabControl>(tpBottom, {"One"}, {20, 140, 180, 260});
  auto* ownHandler = Hook<TacTabControlWnd>(own, "PANEL");
  pixels = Shot(own, "own-section");
  TRect page;
  ownHandler->PageRect(page);
  EXPECT_EQ(pixels.At((page.Left + page.Right) / 2, (page.Top + page.Bottom) / 2), Colour(9));
}

TEST_F(TabHandlerTest, SeveralRowsAreAllPainted) {
  auto* tabs = AddTabs<TTabControl>(tpTop, {"First tab", "Second tab", "Third tab", "Fourth tab", "Fifth tab", "Sixth"},
                                    {20, 20, 220, 220});
  tabs->SetMultiLine(true);
  ShowForm();
  auto* handler = Hook<TacTabControlWnd>(tabs);
  ASSERT_GE(::SendMessageA(tabs->Handle(), TCM_GETROWCOUNT, 0, 0), 2);
  const TPixels pixels = Shot(tabs, "rows");
  const Integer active = tabs->TabIndex();
  for (Integer i = 0; i < handler->TabCount(); ++i) {
    const TRect item = Item(tabs, i);
    // The middle of the item's top edge band: inside every tab's own item, whatever row overlaps.
    EXPECT_EQ(pixels.At(item.Left + 5, item.Top + 3), Colour(kTabTop, i == active)) << i;
  }
}

TEST_F(TabHandlerTest, TheTabRowsArrowsGetASpinHandlerThroughTheSlot) {
  SetSpinHandlerFactory(&MakeFakeSpin);
  TFakeSpinWnd::made = 0;
  auto* tabs = AddTabs<TTabControl>(tpTop, {"A long first tab", "A long second tab", "A long third tab", "Fourth"},
                                    {20, 20, 200, 120});
  auto* few = AddTabs<TTabControl>(tpTop, {"One"}, {220, 20, 380, 120});
  ShowForm();
  auto* handler = Hook<TacTabControlWnd>(tabs);
  auto* fewHandler = Hook<TacTabControlWnd>(few);
  Shot(tabs, "arrows");
  HWND upDown = ::FindWindowExA(tabs->Handle(), nullptr, UPDOWN_CLASSA, nullptr);
  ASSERT_NE(upDown, nullptr);
  ASSERT_NE(handler->SpinHandler(), nullptr);
  EXPECT_EQ(handler->SpinHandler()->Handle(), upDown);
  EXPECT_EQ(handler->SpinHandler()->SkinData()->SkinSection, "UPDOWNBTN");
  EXPECT_GT(TFakeSpinWnd::made, 0);
  EXPECT_EQ(fewHandler->SpinHandler(), nullptr);
}

TEST_F(TabHandlerTest, PagesShowThePageControlsLookAndFollowTheChosenTab) {
  auto* pages = AddTabs<TPageControl>(tpTop, {"General", "Details"});
  ShowForm();
  auto* handler = Hook<TacPageControlWnd>(pages);
  TTabSheet* first = pages->Pages(0);
  TTabSheet* second = pages->Pages(1);
  // A page that was never shown has no window yet: it is hooked when its window comes.
  ASSERT_FALSE(second->HandleAllocated());
  ASSERT_EQ(PageHandlerCount(), 1);
  ASSERT_NE(PageHandlerOf(first->Handle()), nullptr);
  EXPECT_EQ(PageHandlerOf(first->Handle())->PageSheet, first);
  EXPECT_EQ(PageHandlerOf(first->Handle())->SkinData()->SkinSection, "CHECKBOX");

  TPixels pixels = Shot(pages, "page-first");
  const TPoint middle{pages->Width() / 2, pages->Height() / 2 + 10};
  EXPECT_EQ(pixels.At(middle.X, middle.Y), Colour(kPageControl));  // the page shows the frame's look

  const TRect tab = Item(pages, 1);
  ClickAt(pages->ClientToScreen({(tab.Left + tab.Right) / 2, (tab.Top + tab.Bottom) / 2}));
  ASSERT_TRUE(PumpUntil([&] { return pages->ActivePage() == second && second->Showing(); }));
  ParkCursor();
  ASSERT_NE(PageHandlerOf(second->Handle()), nullptr);
  EXPECT_EQ(PageHandlerCount(), 2);
  pixels = Shot(pages, "page-second-clicked");
  EXPECT_EQ(pixels.At(middle.X, middle.Y), Colour(kPageControl));
  EXPECT_EQ(pixels.At(TabPoint(tab).X, TabPoint(tab).Y), Colour(kTabTop, true));

  // Hooking again makes no second handler; a new page is hooked at the next selection.
  handler->HookPages();
  EXPECT_EQ(PageHandlerCount(), 2);
  auto* third = new TTabSheet(form_);
  third->SetPageControl(pages);
  third->SetCaption("More");
  third->HandleNeeded();
  pages->SetActivePage(third);
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_NE(PageHandlerOf(third->Handle()), nullptr);
  EXPECT_EQ(PageHandlerCount(), 3);

  // A destroyed page's handler leaves the list.
  FreeComponent(third);
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_EQ(PageHandlerCount(), 2);
}

TEST_F(TabHandlerTest, ADialogsTabControlHooksItsChildWindowsOnlyWithAManager) {
  auto* tabs = AddTabs<TTabControl>(tpTop, {"One"});
  auto* inner = new TPanel(form_);
  inner->SetParent(tabs);
  inner->SetBounds(10, 40, 100, 60);
  auto* bare = AddTabs<TTabControl>(tpTop, {"Two"}, {20, 220, 200, 290});
  auto* bareChild = new TPanel(form_);
  bareChild->SetParent(bare);
  bareChild->SetBounds(10, 30, 60, 30);
  ShowForm();

  // Not a page control: its child windows are found by enumeration.
  Hook<TacPageControlWnd>(tabs);
  ASSERT_NE(PageHandlerOf(inner->Handle()), nullptr);
  EXPECT_EQ(PageHandlerOf(inner->Handle())->PageSheet, nullptr);
  // A tab control that names no manager gives its children nothing.
  HookDialogPage(bareChild->Handle(), bare->Handle());
  EXPECT_EQ(PageHandlerOf(bareChild->Handle()), nullptr);
  // A window that is not the tab control's child is skipped.
  HookDialogPage(bareChild->Handle(), tabs->Handle());
  EXPECT_EQ(PageHandlerOf(bareChild->Handle()), nullptr);
}

TEST_F(TabHandlerTest, TheAdapterMakesTheFourHandlersByKind) {
  RegisterTabHandlerKinds();
  RegisterBarHandlerKinds();
  for (Integer kind = 0; kind < ThirdPartyKindCount; ++kind) manager_->ThirdParty().SetItem(kind, " ");
  manager_->ThirdParty().SetItem(tpPageControl, "TPageControl");
  manager_->ThirdParty().SetItem(tpTabControl, "TTabControl");
  manager_->ThirdParty().SetItem(tpToolBar, "TToolBar");
  manager_->ThirdParty().SetItem(tpStatusBar, "TStatusBar");
  manager_->InitThirdPartyLists(false);
  auto* pages = AddTabs<TPageControl>(tpTop, {"One"}, {10, 40, 200, 160});
  auto* tabs = AddTabs<TTabControl>(tpTop, {"Two"}, {210, 40, 400, 160});
  auto* toolBar = new TToolBar(form_);
  toolBar->SetParent(form_);
  auto* statusBar = new TStatusBar(form_);
  statusBar->SetParent(form_);
  TsSkinProvider* provider = NewSkinProvider(form_);
  ShowForm();
  {
    TacCtrlAdapter adapter(*provider);
    adapter.AdaptChildren();
    EXPECT_NE(dynamic_cast<TacPageControlWnd*>(GetWindowHandler(pages->Handle())), nullptr);
    auto* tabHandler = GetWindowHandler(tabs->Handle());
    EXPECT_NE(dynamic_cast<TacTabControlWnd*>(tabHandler), nullptr);
    EXPECT_EQ(dynamic_cast<TacPageControlWnd*>(tabHandler), nullptr);
    auto* toolHandler = dynamic_cast<TacToolBarVCLWnd*>(GetWindowHandler(toolBar->Handle()));
    ASSERT_NE(toolHandler, nullptr);
    EXPECT_EQ(toolHandler->ToolBar, toolBar);
    EXPECT_EQ(toolHandler->SkinData()->SkinSection, "TOOLBAR");
    auto* statusHandler = dynamic_cast<TacStatusBarWnd*>(GetWindowHandler(statusBar->Handle()));
    ASSERT_NE(statusHandler, nullptr);
    EXPECT_EQ(statusHandler->StatusBar, statusBar);
    EXPECT_EQ(statusHandler->SkinData()->SkinSection, "STATUSBAR");
    EXPECT_TRUE(toolBar->OnAdvancedCustomDraw.Assigned());
  }
  // Freed with the adapter, the tool bar handler takes its events with it.
  EXPECT_FALSE(toolBar->OnAdvancedCustomDraw.Assigned());
  EXPECT_FALSE(toolBar->OnAdvancedCustomDrawButton.Assigned());
  EXPECT_EQ(GetWindowHandler(pages->Handle()), nullptr);
  for (Integer kind : {tpPageControl, tpTabControl, tpToolBar, tpStatusBar}) RegisterHandlerKind(kind, nullptr);
}

}  // namespace tab_handler_test
}  // namespace tervane::test
