// Sizes and places: Constraints bound SetBounds and the user's sizing of a form's border, anchored
// controls follow their parent's client area, and a form's BorderWidth narrows its client area.
// The border is dragged with real mouse input while the main thread runs the system's size loop.

#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>

#include "platform/ui/controls/Panel.h"
#include "platform/ui/tests/SystemInput.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "platform/ui/windows/Forms.h"

namespace tervane::test {
namespace {

TEST(SizeConstraintsTest, LimitsNeverContradictAndClampBothWays) {
  TSizeConstraints limits;
  TEventCounter changes;
  limits.OnChange = TNotifyEvent(&changes, &TEventCounter::Count);
  limits.SetMaxWidth(300);
  limits.SetMinWidth(400);  // above the maximum: the maximum follows
  EXPECT_EQ(limits.MaxWidth(), 400);
  limits.SetMinHeight(200);
  limits.SetMaxHeight(100);  // below the minimum: the minimum follows
  EXPECT_EQ(limits.MinHeight(), 100);
  limits.SetMinHeight(-5);
  EXPECT_EQ(limits.MinHeight(), 0);
  EXPECT_EQ(changes.count, 5);

  struct TCase {
    Integer width, height, expectedWidth, expectedHeight;
  };
  limits.SetMinWidth(100);
  limits.SetMaxWidth(300);
  limits.SetMinHeight(0);  // no limit below
  limits.SetMaxHeight(50);
  for (const TCase& c : {TCase{50, 10, 100, 10}, TCase{500, 80, 300, 50}, TCase{200, 0, 200, 0}}) {
    Integer width = c.width, height = c.height;
    limits.Apply(width, height);
    EXPECT_EQ(width, c.expectedWidth) << c.width;
    EXPECT_EQ(height, c.expectedHeight) << c.height;
  }
}

class SizingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ParkCursor();
    form_ = NewForm<TForm>(nullptr);
    form_->SetBounds(100, 100, 300, 220);
  }
  void TearDown() override {
    FreeComponent(form_);
    ParkCursor();
  }
  void ShowForm() {
    form_->Show();
    ASSERT_TRUE(PumpUntil([&] { return form_->Active(); }));
  }
  TPanel* AddPanel(TRect bounds, TAnchors anchors) {
    auto* panel = new TPanel(form_);
    panel->SetBoundsRect(bounds);
    panel->SetParent(form_);
    panel->SetAnchors(anchors);
    return panel;
  }
  // Drags from a screen point by (dx, dy) with real input, the main thread pumping meanwhile
  // (the press enters the system's size loop, which runs inside the dispatch).
  void DragBy(TPoint from, Integer dx, Integer dy) {
    std::atomic<bool> done{false};
    {
      TWatcher watcher([&] {
        Drag(from, {from.X + dx, from.Y + dy});
        done = true;
      });
      ASSERT_TRUE(PumpUntil([&] { return done.load(); }));
    }
    ASSERT_TRUE(PumpUntilIdle());
  }
  void SetClientSize(Integer width, Integer height) {
    form_->SetClientWidth(width);
    form_->SetClientHeight(height);
  }
  LRESULT HitTest(TPoint screen) {
    return ::SendMessageA(form_->Handle(), WM_NCHITTEST, 0, MAKELPARAM(screen.X, screen.Y));
  }

  TForm* form_ = nullptr;
};

TEST_F(SizingTest, DraggingTheBorderStopsAtTheConstraintsAndAnchoredControlsFollow) {
  form_->Constraints()->SetMinWidth(200);
  form_->Constraints()->SetMaxWidth(420);
  form_->Constraints()->SetMaxHeight(300);
  ShowForm();
  TPanel* corner = AddPanel(Bounds(form_->ClientWidth() - 60, form_->ClientHeight() - 40, 50, 30), {akRight, akBottom});
  const Integer rightGap = form_->ClientWidth() - corner->Left();
  const Integer bottomGap = form_->ClientHeight() - corner->Top();

  RECT window{};
  ::GetWindowRect(form_->Handle(), &window);
  const TPoint rightEdge{window.right - 2, (window.top + window.bottom) / 2};
  ASSERT_EQ(HitTest(rightEdge), HTRIGHT) << "the drag must start on the sizing border";
  MINMAXINFO info{};
  ::SendMessageA(form_->Handle(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(info.ptMinTrackSize.x, 200);
  EXPECT_EQ(info.ptMaxTrackSize.x, 420);
  EXPECT_EQ(info.ptMaxTrackSize.y, 300);
  // Wine's size loop keeps the pointer one pixel inside its range on the growing side, so a drag
  // there ends one pixel short of the largest size (the system's own limit is exact, above).
  DragBy(rightEdge, 250, 0);
  EXPECT_GE(form_->Width(), 419) << "widening goes on up to MaxWidth";
  EXPECT_LE(form_->Width(), 420) << "widening stops at MaxWidth";
  EXPECT_EQ(form_->ClientWidth() - corner->Left(), rightGap) << "the right-anchored panel keeps its distance";

  ::GetWindowRect(form_->Handle(), &window);
  const TPoint grown{window.right - 2, (window.top + window.bottom) / 2};
  DragBy(grown, -350, 0);
  EXPECT_EQ(form_->Width(), 200) << "narrowing stops at MinWidth";
  EXPECT_EQ(form_->ClientWidth() - corner->Left(), rightGap);

  ::GetWindowRect(form_->Handle(), &window);
  const TPoint bottomRight{window.right - 2, window.bottom - 2};
  ASSERT_EQ(HitTest(bottomRight), HTBOTTOMRIGHT);
  DragBy(bottomRight, 100, 200);
  EXPECT_GE(form_->Height(), 299);
  EXPECT_LE(form_->Height(), 300) << "growing stops at MaxHeight";
  EXPECT_EQ(form_->Width(), 300);
  EXPECT_EQ(form_->ClientHeight() - corner->Top(), bottomGap) << "the bottom-anchored panel keeps its distance";
  RECT shown{};
  ::GetWindowRect(form_->Handle(), &shown);
  EXPECT_EQ(shown.right - shown.left, form_->Width()) << "the fields hold what the window shows";
}

TEST_F(SizingTest, SetBoundsKeepsToTheConstraintsWithOrWithoutAWindow) {
  form_->Constraints()->SetMaxWidth(350);
  form_->Constraints()->SetMinHeight(150);
  form_->SetBounds(100, 100, 600, 50);
  EXPECT_EQ(form_->Width(), 350);
  EXPECT_EQ(form_->Height(), 150);
  ShowForm();
  form_->SetBounds(120, 110, 1000, 20);
  RECT window{};
  ::GetWindowRect(form_->Handle(), &window);
  EXPECT_EQ(window.right - window.left, 350);
  EXPECT_EQ(window.bottom - window.top, 150);
  EXPECT_EQ(window.left, 120) << "the position is not limited";
  // Tightened limits apply to the present size at once.
  form_->Constraints()->SetMaxHeight(120);
  ::GetWindowRect(form_->Handle(), &window);
  EXPECT_EQ(window.bottom - window.top, 120);
  EXPECT_EQ(form_->Constraints()->MinHeight(), 120);
  // A child control too.
  TPanel* panel = AddPanel(Bounds(10, 10, 100, 100), {akLeft, akTop});
  panel->Constraints()->SetMaxWidth(40);
  EXPECT_EQ(panel->Width(), 40);
  panel->SetWidth(5);
  panel->Constraints()->SetMinWidth(30);
  EXPECT_EQ(panel->Width(), 30);
}

TEST_F(SizingTest, AnchoredControlsFollowTheParentsClientArea) {
  SetClientSize(300, 200);
  struct TCase {
    const char* name;
    TRect bounds;
    TAnchors anchors;
    TRect expected;  // after the client area grows to 400 x 260
  };
  const TCase cases[] = {
      {"left top (the default) stays", Bounds(10, 10, 50, 30), {akLeft, akTop}, Bounds(10, 10, 50, 30)},
      {"right bottom keeps its distances", Bounds(240, 160, 50, 30), {akRight, akBottom}, Bounds(340, 220, 50, 30)},
      {"left right stretches", Bounds(10, 50, 280, 20), {akLeft, akRight, akTop}, Bounds(10, 50, 380, 20)},
      {"top bottom stretches", Bounds(10, 80, 20, 100), {akLeft, akTop, akBottom}, Bounds(10, 80, 20, 160)},
      // Centre 150 of 300 becomes 200 of 400; centre 100 of 200 becomes 130 of 260.
      {"none keeps its centre in proportion", Bounds(125, 85, 50, 30), {}, Bounds(175, 115, 50, 30)},
  };
  std::vector<TPanel*> panels;
  for (const TCase& c : cases) panels.push_back(AddPanel(c.bounds, c.anchors));
  ShowForm();
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(panels[i]->BoundsRect(), cases[i].bounds) << cases[i].name << ": showing the form moves nothing";

  SetClientSize(400, 260);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(panels[i]->BoundsRect(), cases[i].expected) << cases[i].name;
    EXPECT_EQ(RectInWindow(form_->Handle(), panels[i]->Handle()).Width(), cases[i].expected.Width()) << cases[i].name;
  }
  // Back to the first size: every control is where it started.
  SetClientSize(300, 200);
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(panels[i]->BoundsRect(), cases[i].bounds) << cases[i].name;

  // A control the program moves takes its distances from where it was put.
  panels[1]->SetLeft(200);
  SetClientSize(350, 200);
  EXPECT_EQ(panels[1]->Left(), 250);
}

TEST_F(SizingTest, AnchorsGivenWhileLoadingTakeTheirDistancesWhenLoaded) {
  SetClientSize(300, 200);
  TPanel* panel = nullptr;
  {
    // As a form built in code sets its components' stored properties: anchors before bounds and
    // parent, all under the loading state.
    TComponentLoader loader;
    panel = loader.Add(new TPanel(form_));
    panel->SetAnchors({akTop, akRight});
    panel->SetBounds(240, 10, 50, 30);
    panel->SetParent(form_);
    loader.Finish();
  }
  ShowForm();
  EXPECT_EQ(panel->Left(), 240);
  SetClientSize(360, 200);
  EXPECT_EQ(panel->Left(), 300);
}

TEST_F(SizingTest, BorderWidthNarrowsTheClientAreaWithABandOfTheFormsColour) {
  form_->SetColor(RGBColor(200, 40, 40));
  form_->SetBorderWidth(8);
  SetClientSize(200, 120);
  ShowForm();
  EXPECT_EQ(form_->ClientWidth(), 200) << "a client size asked for before the window holds";
  EXPECT_EQ(form_->ClientHeight(), 120);
  const Integer width = form_->Width();
  form_->SetBorderWidth(0);
  EXPECT_EQ(form_->ClientWidth(), 216);
  EXPECT_EQ(form_->Width(), width) << "the window keeps its size";
  form_->SetBorderWidth(8);
  EXPECT_EQ(form_->ClientWidth(), 200);
  ASSERT_TRUE(PumpUntilIdle());

  RECT window{};
  ::GetWindowRect(form_->Handle(), &window);
  POINT origin{0, 0};
  ::ClientToScreen(form_->Handle(), &origin);
  const TPixels pixels = CaptureWindow(form_->Handle());
  const Integer clientLeft = origin.x - window.left;
  const Integer clientTop = origin.y - window.top;
  for (Integer inset : {1, 4, 8}) {
    EXPECT_EQ(pixels.At(clientLeft - inset, clientTop + 50), RGB(200, 40, 40)) << "left band, " << inset;
    EXPECT_EQ(pixels.At(clientLeft + 50, clientTop - inset), RGB(200, 40, 40)) << "top band, " << inset;
    EXPECT_EQ(pixels.At(clientLeft + 200 + inset - 1, clientTop + 50), RGB(200, 40, 40)) << "right band, " << inset;
  }
}

}  // namespace
}  // namespace tervane::test
