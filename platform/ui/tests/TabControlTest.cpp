// Page and tab controls over the system's tab control: clicks on tabs (real input) switch pages and
// report the index, a refusing OnChanging keeps the tab, removing the active page hands its place to
// the next one, and the properties the skin reads are there by name.

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/classes/PublishedProperties.h"
#include "platform/ui/windows/Forms.h"
#include "platform/ui/controls/TabControl.h"
#include "platform/ui/tests/SystemInput.h"
#include "platform/core/Win32Extras.h"
#include "platform/ui/tests/UiTestSupport.h"

namespace tervane::test {
namespace {

TPoint CenterOf(const TRect& rect) { return {(rect.Left + rect.Right) / 2, (rect.Top + rect.Bottom) / 2}; }

class TRefuser : public TObject {
 public:
  void Refuse(TObject*, bool& allowChange) {
    ++asked;
    allowChange = false;
  }
  int asked = 0;
};

class PageControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ParkCursor();
    form_ = NewForm<TForm>(nullptr);
    form_->SetBounds(100, 100, 420, 320);
    pages_ = new TPageControl(form_);
    pages_->SetBounds(10, 10, 380, 240);
    pages_->SetParent(form_);
    const char* captions[] = {"First", "Second", "Third"};
    const COLORREF colors[] = {Red, Green, Blue};
    for (int i = 0; i < 3; ++i) {
      sheets_[i] = new TTabSheet(form_);
      sheets_[i]->SetCaption(captions[i]);
      sheets_[i]->SetColor(static_cast<TColor>(colors[i]));
      sheets_[i]->SetPageControl(pages_);
    }
    pages_->OnChange = TNotifyEvent(&changes_, &TEventCounter::Count);
    form_->Show();
    ASSERT_TRUE(PumpUntil([&] { return form_->Active(); }));
  }
  void TearDown() override {
    FreeComponent(form_);
    ParkCursor();
  }
  // The colour in the middle of the page area, as the screen shows it.
  COLORREF PageColor() {
    form_->Repaint();
    EXPECT_TRUE(PumpUntilIdle());
    const TPixels pixels = CaptureWindow(pages_->Handle());
    const TRect client = pages_->ClientRect();
    return pixels.At(client.Width() / 2, client.Height() * 2 / 3);
  }
  void ClickTab(Integer index) { ClickAt(ScreenPointOf(pages_, CenterOf(pages_->TabRect(index)))); }

  TForm* form_ = nullptr;
  TPageControl* pages_ = nullptr;
  TTabSheet* sheets_[3] = {};
  TEventCounter changes_;
};

TEST_F(PageControlTest, ClickingATabShowsItsPageAndFiresOnChange) {
  EXPECT_EQ(ClassNameOf(pages_->Handle()), "TPageControl");
  EXPECT_EQ(ClassNameOf(sheets_[0]->Handle()), "TTabSheet");
  ASSERT_EQ(pages_->PageCount(), 3);
  EXPECT_EQ(pages_->TabCount(), 3);
  EXPECT_EQ(pages_->ActivePage(), sheets_[0]);
  EXPECT_TRUE(sheets_[0]->Visible());
  EXPECT_FALSE(sheets_[1]->Visible());
  EXPECT_TRUE(Near(PageColor(), Red));
  // The page fills the display area below the tabs.
  EXPECT_GE(sheets_[0]->Top(), pages_->TabRect(0).Bottom);

  ClickTab(1);
  ASSERT_TRUE(PumpUntil([&] { return changes_.count == 1; }));
  EXPECT_EQ(pages_->ActivePage(), sheets_[1]);
  EXPECT_EQ(pages_->ActivePageIndex(), 1);
  EXPECT_EQ(pages_->TabIndex(), 1);
  EXPECT_FALSE(sheets_[0]->Visible());
  EXPECT_TRUE(sheets_[1]->Visible());
  EXPECT_TRUE(Near(PageColor(), Green));
  SaveScreenshot("pagecontrol-second-page");

  // Choosing a page from code moves the tab and fires nothing.
  pages_->SetActivePage(sheets_[2]);
  EXPECT_EQ(pages_->TabIndex(), 2);
  EXPECT_TRUE(Near(PageColor(), Blue));
  EXPECT_EQ(changes_.count, 1);
}

TEST_F(PageControlTest, ARefusingOnChangingKeepsThePage) {
  TRefuser refuser;
  pages_->OnChanging = TTabChangingEvent(&refuser, &TRefuser::Refuse);
  ClickTab(2);
  ASSERT_TRUE(PumpUntil([&] { return refuser.asked == 1; }));
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_EQ(pages_->ActivePage(), sheets_[0]);
  EXPECT_EQ(pages_->TabIndex(), 0);
  EXPECT_EQ(changes_.count, 0);
  EXPECT_TRUE(Near(PageColor(), Red));
}

TEST_F(PageControlTest, PagesLeavingAndRenamedUpdateTheTabs) {
  pages_->SetActivePage(sheets_[1]);
  delete sheets_[1];
  ASSERT_EQ(pages_->PageCount(), 2);
  EXPECT_EQ(pages_->TabCount(), 2);
  // The page after the removed active one takes its place.
  EXPECT_EQ(pages_->ActivePage(), sheets_[2]);
  EXPECT_EQ(pages_->TabIndex(), 1);
  EXPECT_EQ(sheets_[2]->PageIndex(), 1);
  EXPECT_TRUE(Near(PageColor(), Blue));

  sheets_[2]->SetCaption("Renamed");
  TCITEMA item{};
  char text[32] = {};
  item.mask = TCIF_TEXT;
  item.pszText = text;
  item.cchTextMax = sizeof text;
  ::SendMessageA(pages_->Handle(), TCM_GETITEMA, 1, reinterpret_cast<LPARAM>(&item));
  EXPECT_STREQ(text, "Renamed");

  // Taken out of the control, the last page leaves none active.
  sheets_[0]->SetPageControl(nullptr);
  delete sheets_[2];
  EXPECT_EQ(pages_->PageCount(), 0);
  EXPECT_EQ(pages_->ActivePage(), nullptr);
  EXPECT_EQ(pages_->TabIndex(), -1);
}

TEST_F(PageControlTest, PublishesItsPropertiesByName) {
  EXPECT_EQ(GetOrdProp(*pages_, "ActivePageIndex"), 0);
  SetOrdProp(*pages_, "ActivePageIndex", 2);
  EXPECT_EQ(pages_->ActivePage(), sheets_[2]);
  EXPECT_EQ(GetObjectProp(*pages_, "ActivePage"), sheets_[2]);
  EXPECT_EQ(GetOrdProp(*pages_, "TabIndex"), 2);
  EXPECT_TRUE(IsEventAssigned(*pages_, "OnChange"));
  EXPECT_EQ(GetObjectProp(*sheets_[1], "PageControl"), pages_);
  EXPECT_EQ(GetStrProp(*sheets_[1], "Caption"), "Second");
  EXPECT_EQ(GetOrdProp(*sheets_[1], "PageIndex"), 1);
}

class TabControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ParkCursor();
    form_ = NewForm<TForm>(nullptr);
    form_->SetBounds(100, 100, 420, 220);
    tabs_ = new TTabControl(form_);
    tabs_->SetBounds(10, 10, 380, 150);
    tabs_->SetParent(form_);
    tabs_->Tabs()->Add("One");
    tabs_->Tabs()->Add("Two");
    tabs_->Tabs()->Add("Three");
    tabs_->OnChange = TNotifyEvent(&changes_, &TEventCounter::Count);
    form_->Show();
    ASSERT_TRUE(PumpUntil([&] { return form_->Active(); }));
  }
  void TearDown() override {
    FreeComponent(form_);
    ParkCursor();
  }
  TForm* form_ = nullptr;
  TTabControl* tabs_ = nullptr;
  TEventCounter changes_;
};

TEST_F(TabControlTest, AClickedTabReportsItsIndex) {
  EXPECT_EQ(ClassNameOf(tabs_->Handle()), "TTabControl");
  EXPECT_EQ(tabs_->TabCount(), 3);
  EXPECT_EQ(tabs_->TabIndex(), 0);
  for (Integer i = 0; i < 3; ++i) EXPECT_EQ(tabs_->IndexOfTabAt(CenterOf(tabs_->TabRect(i)).X, CenterOf(tabs_->TabRect(i)).Y), i);
  EXPECT_EQ(tabs_->IndexOfTabAt(5, 140), -1);

  ClickAt(ScreenPointOf(tabs_, CenterOf(tabs_->TabRect(2))));
  ASSERT_TRUE(PumpUntil([&] { return changes_.count == 1; }));
  EXPECT_EQ(tabs_->TabIndex(), 2);

  // Editing the list keeps the chosen tab; losing it moves the choice to the new last tab.
  tabs_->Tabs()->Add("Four");
  EXPECT_EQ(tabs_->TabCount(), 4);
  EXPECT_EQ(tabs_->TabIndex(), 2);
  tabs_->Tabs()->Delete(3);
  tabs_->Tabs()->Delete(2);
  EXPECT_EQ(tabs_->TabIndex(), 1);
  // A tab position other than the top recreates the window with the tabs and the choice.
  tabs_->SetTabPosition(tpBottom);
  EXPECT_EQ(tabs_->TabCount(), 2);
  EXPECT_EQ(tabs_->TabIndex(), 1);
  EXPECT_GT(tabs_->TabRect(0).Top, tabs_->Height() / 2);
  EXPECT_EQ(changes_.count, 1);
}

}  // namespace
}  // namespace tervane::test
