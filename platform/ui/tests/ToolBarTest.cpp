// The tool bar under Wine: its buttons are the system's, placed and drawn by it (images from the
// image list, captions), clicked by real input (a click runs the button's OnClick, a check button
// stays down); the custom-draw events fire for the bar and each button and what a button handler
// paints instead of the system shows on screen; a drop-down button's arrow shows its menu, whose
// chosen item runs, and the bar hears that the drop-down closed.

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>

#include "platform/classes/PublishedProperties.h"
#include "platform/core/Win32Extras.h"
#include "platform/ui/controls/ToolBar.h"
#include "platform/ui/graphics/ImageList.h"
#include "platform/ui/tests/SystemInput.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "platform/ui/windows/Forms.h"
#include "platform/ui/windows/Menus.h"

namespace tervane::test {
namespace {

constexpr COLORREF kPainted = RGB(255, 0, 255);
constexpr COLORREF kImageColors[] = {RGB(200, 0, 0), RGB(0, 160, 0), RGB(0, 0, 200)};

// Records the custom-draw calls; paints the button named `paintedButton` itself.
class TDrawRecorder : public TObject {
 public:
  void Bar(TToolBar*, const TRect&, TCustomDrawStage stage, bool&) { ++barStages[stage]; }
  void Button(TToolBar*, TToolButton* button, TCustomDrawState state, TCustomDrawStage stage,
              TTBCustomDrawFlags& flags, bool& defaultDraw) {
    if (stage != cdPrePaint) return;
    buttons.insert(button);
    lastStates[button] = state;
    flags.Include(tbNoEdges);
    if (button == paintedButton) {
      button->ToolBar()->Canvas()->Brush()->SetColor(static_cast<TColor>(kPainted));
      button->ToolBar()->Canvas()->FillRect(button->BoundsRect());
      defaultDraw = false;
    }
  }
  void Clicked(TObject* sender) { clicked.push_back(sender); }

  int barStages[4] = {};
  std::set<TToolButton*> buttons;
  std::map<TToolButton*, TCustomDrawState> lastStates;
  TToolButton* paintedButton = nullptr;
  std::vector<TObject*> clicked;
};

// Watches the bar's messages as a skinning hook would: the drop-down notice with the button's
// system data, and the notice that the drop-down closed.
class TBarSpy : public TObject {
 public:
  explicit TBarSpy(TToolBar& bar) : bar_(bar), saved_(bar.WindowProc()) {
    bar.SetWindowProc(TWndMethod(this, &TBarSpy::WndProc));
  }
  ~TBarSpy() override { bar_.SetWindowProc(saved_); }
  void WndProc(TMessage& message) {
    if (message.Msg == CN_NOTIFY && reinterpret_cast<NMHDR*>(message.LParam)->code == TBN_DROPDOWN) {
      TBBUTTON button{};
      const auto index = reinterpret_cast<NMTOOLBARA*>(message.LParam)->iItem;
      if (::SendMessageA(bar_.Handle(), TB_GETBUTTON, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&button)))
        dropDownButton = reinterpret_cast<TToolButton*>(button.dwData);
    }
    if (message.Msg == CN_DROPDOWNCLOSED) ++dropDownsClosed;
    if (message.Msg == WM_MOUSEMOVE) ++mouseMoves;
    if (message.Msg == CM_MOUSELEAVE) ++mouseLeaves;
    saved_(message);
  }
  TToolButton* dropDownButton = nullptr;
  int dropDownsClosed = 0;
  int mouseMoves = 0;
  int mouseLeaves = 0;

 private:
  TToolBar& bar_;
  TWndMethod saved_;
};

class ToolBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ParkCursor();
    form_ = NewForm<TForm>(nullptr);
    form_->SetBounds(100, 100, 460, 240);
    images_ = new TImageList(form_);
    for (COLORREF color : kImageColors) {
      TBitmap image(16, 16, pf24bit);
      image.Canvas()->Brush()->SetColor(static_cast<TColor>(color));
      image.Canvas()->FillRect(Rect(0, 0, 16, 16));
      images_->Add(&image, nullptr);
    }
    bar_ = new TToolBar(form_);
    bar_->SetHeight(48);
    bar_->SetButtonHeight(40);
    bar_->SetButtonWidth(50);
    bar_->SetShowCaptions(true);
    bar_->SetImages(images_);
    bar_->SetParent(form_);
    menu_ = new TPopupMenu(form_);
    for (const char* caption : {"Alpha", "Beta"}) {
      auto* item = new TMenuItem(form_);
      item->SetCaption(caption);
      item->OnClick = TNotifyEvent(&recorder_, &TDrawRecorder::Clicked);
      menu_->Items()->Add(item);
    }
    struct ButtonPlan {
      const char* caption;
      TToolButtonStyle style;
      Integer image;
    };
    for (const ButtonPlan& plan : {ButtonPlan{"Red", tbsButton, 0}, ButtonPlan{"Check", tbsCheck, 1},
                                   ButtonPlan{"", tbsSeparator, -1}, ButtonPlan{"Drop", tbsDropDown, 2}}) {
      auto* button = new TToolButton(form_);
      button->SetCaption(plan.caption);
      button->SetStyle(plan.style);
      button->SetImageIndex(plan.image);
      button->OnClick = TNotifyEvent(&recorder_, &TDrawRecorder::Clicked);
      button->SetParent(bar_);
      buttons_.push_back(button);
    }
    buttons_[3]->SetDropdownMenu(menu_);
    bar_->OnAdvancedCustomDraw = TTBAdvancedCustomDrawEvent(&recorder_, &TDrawRecorder::Bar);
    bar_->OnAdvancedCustomDrawButton = TTBAdvancedCustomDrawBtnEvent(&recorder_, &TDrawRecorder::Button);
    form_->Show();
    ASSERT_TRUE(PumpUntil([&] { return form_->Active() && recorder_.barStages[cdPrePaint] > 0; }));
  }
  void TearDown() override {
    FreeComponent(form_);
    ParkCursor();
  }
  TRect ItemRect(Integer index) {
    RECT rect{};
    ::SendMessageA(bar_->Handle(), TB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&rect));
    return FromRECT(rect);
  }
  TPoint ScreenOfItem(Integer index, TPoint offset) {
    const TRect rect = ItemRect(index);
    return bar_->ClientToScreen({rect.Left + offset.X, rect.Top + offset.Y});
  }
  // The bar as the screen shows it, in client coordinates.
  COLORREF PixelAt(TPoint client) {
    const TPixels pixels = CaptureWindow(bar_->Handle());
    const TPoint origin = bar_->ClientOrigin();
    RECT bounds{};
    ::GetWindowRect(bar_->Handle(), &bounds);
    return pixels.At(client.X + origin.X - bounds.left, client.Y + origin.Y - bounds.top);
  }

  TForm* form_ = nullptr;
  TImageList* images_ = nullptr;
  TToolBar* bar_ = nullptr;
  TPopupMenu* menu_ = nullptr;
  std::vector<TToolButton*> buttons_;
  TDrawRecorder recorder_;
};

TEST_F(ToolBarTest, ButtonsAreTheSystemsAndTheirClicksReachThem) {
  EXPECT_EQ(ClassNameOf(bar_->Handle()), "TToolBar");
  EXPECT_EQ(bar_->Top(), 0);
  EXPECT_EQ(bar_->Width(), form_->ClientWidth());
  ASSERT_EQ(bar_->ButtonCount(), 4);
  ASSERT_EQ(::SendMessageA(bar_->Handle(), TB_BUTTONCOUNT, 0, 0), 4);
  // The top edge (inner and outer) takes two pixels of the bar.
  EXPECT_EQ(bar_->ClientHeight(), bar_->Height() - 2);
  for (Integer i = 0; i < 4; ++i) {
    EXPECT_EQ(buttons_[static_cast<std::size_t>(i)]->Index(), i);
    EXPECT_EQ(bar_->Buttons(i)->BoundsRect(), ItemRect(i)) << i;
    TBBUTTON item{};
    ::SendMessageA(bar_->Handle(), TB_GETBUTTON, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
    EXPECT_EQ(reinterpret_cast<TToolButton*>(item.dwData), buttons_[static_cast<std::size_t>(i)]);
  }
  // The first button shows its image above its caption.
  bool imageShown = false;
  const TRect first = ItemRect(0);
  for (Integer y = first.Top; y < first.Bottom && !imageShown; ++y)
    imageShown = Near(PixelAt({(first.Left + first.Right) / 2, y}), kImageColors[0]);
  EXPECT_TRUE(imageShown);
  SaveScreenshot("toolbar-buttons");

  ClickAt(ScreenCenterOf(buttons_[0]));
  ASSERT_TRUE(PumpUntil([&] { return recorder_.clicked.size() == 1; }));
  EXPECT_EQ(recorder_.clicked[0], buttons_[0]);

  ClickAt(ScreenCenterOf(buttons_[1]));
  ASSERT_TRUE(PumpUntil([&] { return recorder_.clicked.size() == 2; }));
  EXPECT_TRUE(buttons_[1]->Down());
  EXPECT_TRUE(::SendMessageA(bar_->Handle(), TB_ISBUTTONCHECKED, 1, 0));
  buttons_[1]->SetDown(false);
  EXPECT_FALSE(::SendMessageA(bar_->Handle(), TB_ISBUTTONCHECKED, 1, 0));

  // A disabled button takes no click; a hidden one gives its place to the next.
  buttons_[0]->SetEnabled(false);
  ClickAt(ScreenCenterOf(buttons_[0]));  // returns with the click handled and the thread at rest
  EXPECT_EQ(recorder_.clicked.size(), 2u);
  const Integer checkLeft = buttons_[1]->Left();
  buttons_[0]->SetVisible(false);
  EXPECT_LT(buttons_[1]->Left(), checkLeft);
  EXPECT_EQ(bar_->Buttons(1)->BoundsRect(), ItemRect(1));
}

TEST_F(ToolBarTest, CustomDrawEventsFireAndAButtonPaintedByItsHandlerShows) {
  recorder_.paintedButton = buttons_[0];
  recorder_.buttons.clear();
  bar_->Invalidate();
  // Every button but the separator, which the system draws as a gap.
  ASSERT_TRUE(PumpUntil([&] { return recorder_.buttons.size() == 3; }));
  EXPECT_EQ(recorder_.buttons, (std::set<TToolButton*>{buttons_[0], buttons_[1], buttons_[3]}));
  EXPECT_GT(recorder_.barStages[cdPostPaint], 0);
  ASSERT_TRUE(PumpUntilIdle());
  const TRect painted = ItemRect(0);
  EXPECT_TRUE(Near(PixelAt({painted.Left + 3, painted.Top + 3}), kPainted));
  EXPECT_TRUE(Near(PixelAt({(painted.Left + painted.Right) / 2, (painted.Top + painted.Bottom) / 2}), kPainted));
  // The other buttons are the system's (their images show).
  const TRect other = ItemRect(3);
  EXPECT_FALSE(Near(PixelAt({other.Left + 3, other.Top + 3}), kPainted));
  SaveScreenshot("toolbar-custom-drawn");

  // The draw state is the system's: the checked button comes with cdsChecked.
  buttons_[1]->SetDown(true);
  ASSERT_TRUE(PumpUntil([&] { return recorder_.lastStates[buttons_[1]].Contains(cdsChecked); }));
  EXPECT_TRUE(IsEventAssigned(*bar_, "OnAdvancedCustomDraw"));
  EXPECT_TRUE(IsEventAssigned(*bar_, "OnAdvancedCustomDrawButton"));
  EXPECT_EQ(GetObjectProp(*bar_, "Images"), images_);
  EXPECT_EQ(GetOrdProp(*bar_, "ShowCaptions"), 1);
  EXPECT_EQ(GetOrdProp(*buttons_[3], "Style"), tbsDropDown);
  EXPECT_EQ(GetObjectProp(*buttons_[3], "DropdownMenu"), menu_);
}

TEST_F(ToolBarTest, ADropDownArrowShowsTheMenuWhoseChoiceRuns) {
  TBarSpy spy(*bar_);
  const TRect drop = ItemRect(3);
  // The arrow is the right part of a drop-down button.
  const TPoint arrow = ScreenOfItem(3, {drop.Width() - 5, drop.Height() / 2});
  bool opened = false;
  {
    TWatcher watcher([&] {
      HWND list = nullptr;
      opened = WaitUntil([&] {
        list = ::FindWindowA("#32768", nullptr);
        return list && ::IsWindowVisible(list);
      });
      RECT item{};
      if (opened && ::GetMenuItemRect(list, menu_->Handle(), 1, &item)) {
        ClickAt({(item.left + item.right) / 2, (item.top + item.bottom) / 2});
      } else {
        PressKey(VK_ESCAPE);
      }
    });
    ClickAt(arrow);
    ASSERT_TRUE(PumpUntil([&] { return spy.dropDownsClosed == 1; }));
  }
  EXPECT_TRUE(opened);
  EXPECT_EQ(spy.dropDownButton, buttons_[3]);
  ASSERT_EQ(recorder_.clicked.size(), 1u) << "the menu item, not the button";
  EXPECT_EQ(recorder_.clicked[0], menu_->Items()->Items(1));
  EXPECT_EQ(menu_->PopupComponent(), buttons_[3]);
  // The menu going first leaves the button without one.
  FreeComponent(menu_);
  EXPECT_EQ(buttons_[3]->DropdownMenu(), nullptr);
}

TEST_F(ToolBarTest, TheMouseOverAButtonIsTheBarsAndAFlatBarShowsTheButtonHot) {
  // A flat bar's window is made again, with its buttons.
  bar_->SetFlat(true);
  ASSERT_EQ(::SendMessageA(bar_->Handle(), TB_BUTTONCOUNT, 0, 0), 4);
  EXPECT_TRUE(::GetWindowLongPtrA(bar_->Handle(), GWL_STYLE) & TBSTYLE_FLAT);
  ASSERT_TRUE(PumpUntilIdle());
  TBarSpy spy(*bar_);
  MoveTo(ScreenCenterOf(buttons_[3]));
  ASSERT_TRUE(PumpUntil([&] { return spy.mouseMoves > 0; }));
  EXPECT_EQ(MouseControl(), bar_);
  EXPECT_EQ(::SendMessageA(bar_->Handle(), TB_GETHOTITEM, 0, 0), 3);
  ASSERT_TRUE(PumpUntil([&] { return recorder_.lastStates[buttons_[3]].Contains(cdsHot); }));
  MoveTo(form_->ClientToScreen({form_->ClientWidth() / 2, form_->ClientHeight() - 10}));
  ASSERT_TRUE(PumpUntil([&] { return spy.mouseLeaves > 0; }));
  EXPECT_NE(MouseControl(), bar_);
}

}  // namespace
}  // namespace tervane::test
