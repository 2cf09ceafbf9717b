// The control tree utilities under Wine: owner forms, whether a control can paint, text flags,
// aligned sizes, outermost windows; and graphic children painted into a bitmap over the
// container's background (no buffer work without graphic children, an empty clip only marks the
// container partly hidden, a child that left the key colour in its corner is not copied, and an
// answer of an unknown kind gives the container's own colour).

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/ui/controls/Panel.h"
#include "platform/ui/graphics/Bitmaps.h"
#include "platform/ui/graphics/GdiHandles.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "platform/ui/windows/Forms.h"
#include "skin/engine/commands/BackgroundQuery.h"
#include "skin/engine/controltree/ControlTree.h"
#include "skin/engine/controltree/GraphicChildren.h"
#include "skin/engine/messaging/SkinMessaging.h"

namespace tervane::test {
namespace {

constexpr TColor White = 0xFFFFFF, Green = 0x00C000, Blue = 0xC00000, Yellow = 0x00FFFF, Key = 0xFF00FF;

// A container that answers the background question with a kind and colour of the test's choice
// and notes the skin commands it gets.
class TAnsweringBox : public TCustomControl {
 public:
  explicit TAnsweringBox(TComponent* owner) : TCustomControl(owner) {
    SetControlStyle(ControlStyle() | TControlStyle(csAcceptsControls));
  }
  Byte answerKind = bqColour;
  TColor answerColour = Green;
  std::vector<Word> commands;

 protected:
  void WndProc(TMessage& message) override {
    if (!IsSkinCommand(message)) return TCustomControl::WndProc(message);
    const Word command = SkinCommandOf(message);
    commands.push_back(command);
    if (command == scQueryBackground && SkinCommandIsTrusted(message)) {
      auto* query = reinterpret_cast<TsBackgroundQuery*>(message.LParam);
      query->Kind = answerKind;
      query->Color = answerColour;
      message.Result = 1;
    }
  }
};

// A graphic control that fills a square of its own colour inside, or its whole area with `fill`.
class TSquare : public TGraphicControl {
 public:
  TSquare(TComponent* owner, TColor colour, bool whole) : TGraphicControl(owner), colour_(colour), whole_(whole) {}
  int paints = 0;

 protected:
  void Paint() override {
    ++paints;
    Canvas()->Brush()->SetColor(colour_);
    Canvas()->FillRect(whole_ ? Rect(0, 0, Width(), Height()) : Rect(4, 4, Width() - 4, Height() - 4));
  }

 private:
  TColor colour_;
  bool whole_;
};

class ControlTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form_ = NewForm<TForm>(nullptr);
    form_->SetBounds(60, 60, 320, 240);
    box_ = new TAnsweringBox(form_);
    box_->SetBounds(10, 10, 200, 150);
    box_->SetColor(Yellow);
    box_->SetParent(form_);
    form_->HandleNeeded();
    box_->HandleNeeded();
  }
  void TearDown() override { FreeComponent(form_); }

  TSquare* AddSquare(TColor colour, bool whole, TRect bounds) {
    auto* square = new TSquare(form_, colour, whole);
    square->SetBoundsRect(bounds);
    square->SetParent(box_);
    return square;
  }

  // Paints the box's graphic children into a white 32-bit picture at offset (5, 5).
  std::unique_ptr<TBitmap> PaintChildren(bool emptyClip = false) {
    auto picture = std::make_unique<TBitmap>(240, 180, pf32bit);
    picture->Canvas()->Brush()->SetColor(White);
    picture->Canvas()->FillRect(Rect(0, 0, 240, 180));
    HDC dc = picture->Canvas()->Handle();
    if (emptyClip) ::IntersectClipRect(dc, 0, 0, 0, 0);
    PaintChildrenForAnimation(dc, box_, TPoint{5, 5}, true);
    if (emptyClip) ::SelectClipRgn(dc, nullptr);
    ::GdiFlush();
    return picture;
  }

  TForm* form_ = nullptr;
  TAnsweringBox* box_ = nullptr;
};

TColor PixelAt(TBitmap& picture, Integer x, Integer y) { return picture.Canvas()->Pixel(x, y); }

TEST_F(ControlTreeTest, OwnerFormsAndPaintability) {
  EXPECT_EQ(GetOwnerForm(form_), form_);
  EXPECT_EQ(GetOwnerForm(box_), form_);
  EXPECT_EQ(GetOwnerForm(nullptr), nullptr);
  auto* lone = new TPanel(nullptr);
  EXPECT_EQ(GetOwnerForm(lone), nullptr);
  EXPECT_FALSE(ControlCanPaint(lone));  // no parent
  lone->SetParent(form_);
  EXPECT_FALSE(ControlCanPaint(lone));  // a windowed control without its window yet
  lone->HandleNeeded();
  EXPECT_TRUE(ControlCanPaint(lone));
  FreeComponent(lone);
  EXPECT_FALSE(ControlCanPaint(nullptr));
  EXPECT_TRUE(ControlCanPaint(box_));
}

TEST_F(ControlTreeTest, TextFlagsAlignedSizesAndWindows) {
  EXPECT_EQ(ControlTextFlags(*box_, taCenter), static_cast<UINT>(DT_CENTER | DT_EXPANDTABS | DT_VCENTER));
  EXPECT_EQ(ControlTextFlags(*box_, taRightJustify), static_cast<UINT>(DT_RIGHT | DT_EXPANDTABS | DT_VCENTER));
  box_->SetBiDiMode(bdRightToLeft);
  EXPECT_EQ(ControlTextFlags(*box_, taLeftJustify),
            static_cast<UINT>(DT_RIGHT | DT_EXPANDTABS | DT_VCENTER | DT_RTLREADING));
  box_->SetBiDiMode(bdLeftToRight);

  auto addPanel = [&](TAlign align, Integer size) {
    auto* panel = new TPanel(form_);
    panel->SetBounds(0, 0, size, size);
    panel->SetParent(box_);
    panel->SetAlign(align);
    return panel;
  };
  addPanel(alTop, 20);
  addPanel(alTop, 30);
  addPanel(alLeft, 15)->Hide();  // invisible: not counted
  addPanel(alLeft, 25);
  AddSquare(Blue, true, Rect(0, 0, 10, 10))->SetAlign(alTop);
  struct TCase {
    TAlign align;
    bool graphic;
    Integer sum;
  };
  const TCase cases[] = {
      {alTop, false, 50}, {alTop, true, 60}, {alLeft, false, 25}, {alBottom, true, 0},
      {alClient, true, 0}, {alNone, true, 0},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(SumAlignedControlsSize(*box_, c.align, c.graphic), c.sum) << c.align << " " << c.graphic;

  EXPECT_EQ(TopLevelAncestor(box_->Handle()), form_->Handle());
  EXPECT_EQ(TopLevelAncestor(form_->Handle()), form_->Handle());
  const TRect client = ClientRectInWindow(form_->Handle());
  RECT whole{};
  ::GetWindowRect(form_->Handle(), &whole);
  const TPoint origin = form_->ClientOrigin();
  EXPECT_EQ(client.Left, origin.X - whole.left);
  EXPECT_EQ(client.Top, origin.Y - whole.top);
  EXPECT_GT(client.Top, 0);  // below the caption
  EXPECT_EQ(client.Width(), form_->ClientWidth());
}

TEST_F(ControlTreeTest, MoveAfterInParentPutsTheControlDirectlyAboveTheForm) {
  auto addPanel = [&] {
    auto* panel = new TPanel(form_);
    panel->SetBounds(0, 0, 20, 20);
    panel->SetParent(box_);
    panel->HandleNeeded();
    return panel;
  };
  TPanel* below = addPanel();
  TPanel* embedded = addPanel();
  TPanel* above = addPanel();
  TPanel* cover = addPanel();
  // The window directly above a child: the one before it in the system's z-order.
  const auto windowAbove = [](TWinControl* child) { return ::GetWindow(child->Handle(), GW_HWNDPREV); };

  MoveAfterInParent(cover, embedded);  // from above the form
  EXPECT_EQ(box_->ChildOrder(cover), box_->ChildOrder(embedded) + 1);
  EXPECT_EQ(windowAbove(embedded), cover->Handle());
  EXPECT_EQ(windowAbove(cover), above->Handle());

  box_->SetChildOrder(cover, 0);  // from below it
  EXPECT_EQ(windowAbove(cover), below->Handle());
  MoveAfterInParent(cover, embedded);
  EXPECT_EQ(box_->ChildOrder(cover), box_->ChildOrder(embedded) + 1);
  EXPECT_EQ(windowAbove(embedded), cover->Handle());
  EXPECT_EQ(box_->ChildOrder(below), 0);

  MoveAfterInParent(cover, form_);  // no common parent: nothing
  EXPECT_EQ(box_->ChildOrder(cover), 2);
}

TEST_F(ControlTreeTest, GraphicChildrenArePaintedOverTheBackgroundAtTheOffset) {
  TSquare* painted = AddSquare(Blue, false, Rect(20, 30, 60, 70));
  TSquare* keyed = AddSquare(Key, true, Rect(100, 30, 140, 70));  // leaves the key colour in its corner
  std::unique_ptr<TBitmap> picture = PaintChildren();
  EXPECT_EQ(painted->paints, 1);
  EXPECT_EQ(keyed->paints, 1);
  EXPECT_EQ(PixelAt(*picture, 25 + 20, 35 + 20), Blue);   // the square, moved by the offset
  EXPECT_EQ(PixelAt(*picture, 25 + 1, 35 + 1), Green);    // the background answer behind it
  EXPECT_EQ(PixelAt(*picture, 24, 34), White);            // just outside it
  EXPECT_EQ(PixelAt(*picture, 105 + 20, 35 + 20), White); // the keyed child is not copied
  EXPECT_FALSE(PaintingGraphicChildren());
}

// The second square's background does not cover what the first painted where they overlap: every
// child's background is laid before any child paints.
TEST_F(ControlTreeTest, OverlappingChildrenKeepEachOthersPaint) {
  constexpr TColor Red = 0x0000C0;
  AddSquare(Blue, true, Rect(20, 30, 60, 70));
  AddSquare(Red, false, Rect(40, 30, 80, 70));  // paints from 44 on: 40..43 shows what lies below
  std::unique_ptr<TBitmap> picture = PaintChildren();
  EXPECT_EQ(PixelAt(*picture, 5 + 42, 5 + 50), Blue);
  EXPECT_EQ(PixelAt(*picture, 5 + 50, 5 + 50), Red);
  EXPECT_EQ(PixelAt(*picture, 5 + 78, 5 + 50), Green);
}

TEST_F(ControlTreeTest, NothingIsPaintedWithoutGraphicChildren) {
  auto* windowed = new TPanel(form_);
  windowed->SetBounds(5, 5, 50, 50);
  windowed->SetParent(box_);
  std::unique_ptr<TBitmap> picture = PaintChildren();
  for (Integer y = 0; y < 180; y += 7)
    for (Integer x = 0; x < 240; x += 7) ASSERT_EQ(PixelAt(*picture, x, y), White) << x << "," << y;
}

TEST_F(ControlTreeTest, AnEmptyClipOnlyMarksTheContainerPartlyHidden) {
  TSquare* square = AddSquare(Blue, true, Rect(20, 30, 60, 70));
  box_->commands.clear();
  PaintChildren(true);
  EXPECT_EQ(box_->commands, std::vector<Word>{scFlagPartlyHidden});
  EXPECT_EQ(square->paints, 0);
}

TEST_F(ControlTreeTest, AnAnswerOfUnknownKindGivesTheContainersPlainColour) {
  box_->answerKind = 7;
  box_->answerColour = Green;
  AddSquare(Blue, false, Rect(20, 30, 60, 70));
  std::unique_ptr<TBitmap> picture = PaintChildren();
  EXPECT_EQ(PixelAt(*picture, 25 + 1, 35 + 1), Yellow);
  EXPECT_EQ(PixelAt(*picture, 25 + 20, 35 + 20), Blue);
}

}  // namespace
}  // namespace tervane::test
