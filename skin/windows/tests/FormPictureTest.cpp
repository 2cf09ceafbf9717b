// The picture of a form: skinned children print themselves between the two print-target commands
// at their place, plain ones are painted by the platform, and a hidden control shows what its
// parent answers to the background question.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/ui/controls/Panel.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "platform/ui/windows/Forms.h"
#include "skin/engine/commands/SkinCommands.h"
#include "skin/engine/controltree/ControlTree.h"
#include "skin/windows/composition/FormPicture.h"

namespace tervane::test {
namespace {

std::uint32_t PixelAt(TBitmap& bitmap, Integer x, Integer y) {
  std::uint32_t pixel = 0;
  std::memcpy(&pixel, static_cast<const Byte*>(bitmap.ScanLine(y)) + 4 * x, sizeof pixel);
  return pixel & 0xFFFFFF;
}

// A panel that says it is skinned and prints itself in one colour into the print target it was
// given, noting the commands it receives.
class TPrintingPanel : public TPanel {
 public:
  TPrintingPanel(TComponent* owner, std::vector<std::string>* log) : TPanel(owner), log_(log) {}

 protected:
  void WndProc(TMessage& message) override {
    if (IsSkinCommand(message)) {
      const Word command = SkinCommandOf(message);
      if (command == scQueryHandled) {
        message.Result = 1;
        return;
      }
      if (command == scSetPrintTarget) {
        target_ = reinterpret_cast<HDC>(message.LParam);
        log_->push_back(target_ ? "target" : "no target");
        message.Result = 1;
        return;
      }
    }
    if (message.Msg == WM_PRINT) {
      const HDC dc = reinterpret_cast<HDC>(message.WParam);
      log_->push_back(dc == target_ ? "print into target" : "print elsewhere");
      HBRUSH brush = CreateSolidBrush(RGB(200, 0, 200));
      RECT rect{0, 0, Width(), Height()};
      FillRect(dc, &rect, brush);
      DeleteObject(brush);
      return;
    }
    TPanel::WndProc(message);
  }

 private:
  std::vector<std::string>* log_;
  HDC target_ = nullptr;
};

TEST(FormPicture, SkinnedChildrenPrintThemselvesAtTheirPlace) {
  ParkCursor();
  std::vector<std::string> log;
  TForm* form = NewForm<TForm>(nullptr);
  form->SetBounds(140, 110, 260, 180);
  form->SetColor(0x00FF00);
  auto* plain = new TPanel(form);
  plain->SetBounds(10, 10, 40, 30);
  plain->SetBevelOuter(bvNone);
  plain->SetColor(0x0000FF);
  plain->SetParent(form);
  auto* printing = new TPrintingPanel(form, &log);
  printing->SetBounds(100, 50, 50, 40);
  printing->SetParent(form);
  form->Show();
  ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(form->Handle()) != FALSE; }));
  ASSERT_TRUE(PumpUntilIdle());

  TBitmap picture(form->Width(), form->Height(), pf32bit);
  PaintFormToBitmap(picture, form, 0, 0, nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"target", "print into target", "no target"}));

  const TRect client = ClientRectInWindow(form->Handle());
  EXPECT_EQ(PixelAt(picture, client.Left + 2, client.Top + 2), 0x00FF00u) << "the form";
  EXPECT_EQ(PixelAt(picture, client.Left + 20, client.Top + 20), 0xFF0000u) << "the plain panel (red)";
  EXPECT_EQ(PixelAt(picture, client.Left + 120, client.Top + 70), 0xC800C8u) << "the printed panel";
  EXPECT_EQ(PixelAt(picture, client.Left + 99, client.Top + 70), 0x00FF00u) << "just left of it";

  // Hidden: what the parent answers (an unskinned form answers its own colour).
  plain->SetVisible(false);
  TBitmap hidden(60, 50, pf32bit);
  PaintFormToBitmap(hidden, plain, 5, 6, nullptr);
  EXPECT_EQ(PixelAt(hidden, 5, 6), 0x00FF00u);
  EXPECT_EQ(PixelAt(hidden, 44, 35), 0x00FF00u);
  EXPECT_EQ(PixelAt(hidden, 4, 6), 0x000000u) << "outside the control's area";
  FreeComponent(form);
}

// An MDI parent's children are not among its controls: the picture renders each of them, so a
// skinned control on a child prints itself into it.
TEST(FormPicture, AnMdiParentRendersItsChildren) {
  ParkCursor();
  std::vector<std::string> log;
  TForm* frame = NewForm<TForm>(nullptr);
  frame->SetFormStyle(fsMDIForm);
  frame->SetBounds(120, 100, 420, 320);
  frame->Show();
  auto* child = NewForm<TForm>(frame);
  child->SetFormStyle(fsMDIChild);
  child->SetBounds(10, 10, 200, 150);
  auto* printing = new TPrintingPanel(child, &log);
  printing->SetBounds(5, 5, 50, 40);
  printing->SetParent(child);
  child->Show();
  ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(child->Handle()) != FALSE; }));
  ASSERT_TRUE(PumpUntilIdle());
  ASSERT_EQ(frame->MDIChildCount(), 1);

  TBitmap picture(frame->Width(), frame->Height(), pf32bit);
  PaintFormToBitmap(picture, frame, 0, 0, nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"target", "print into target", "no target"}));
  FreeComponent(frame);
}

}  // namespace
}  // namespace tervane::test
