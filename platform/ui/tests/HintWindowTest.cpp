// The hint window shows its text without taking the activation or the focus.

#include <gtest/gtest.h>

#include "platform/ui/controls/Edit.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "platform/ui/windows/Forms.h"
#include "platform/ui/windows/HintWindow.h"

namespace tervane::test {
namespace {

TEST(HintWindowTest, ShowsWithoutTakingTheActivationOrTheFocus) {
  ParkCursor();
  TForm* form = NewForm<TForm>(nullptr);
  form->SetBounds(100, 100, 300, 200);
  auto* edit = new TEdit(form);
  edit->SetBounds(10, 10, 150, 21);
  edit->SetParent(form);
  form->SetActiveControl(edit);
  form->Show();
  // Both conditions must hold before the hint appears; otherwise the later checks could not show
  // that it left activation and focus alone.
  ASSERT_TRUE(PumpUntil([&] { return form->Active() && edit->Focused(); }));

  // Owned by the form, so freeing the form at the end frees the hint too.
  auto* hint = new THintWindow(form);
  const AnsiString text = "A hint that is long enough to wrap at a narrow width";
  const TRect oneLine = hint->CalcHintRect(1000, text);
  const TRect wrapped = hint->CalcHintRect(120, text);
  // The text fits on one line within 1000 pixels and has to wrap within 120, which makes the
  // second rectangle narrower and taller.
  EXPECT_GT(oneLine.Width(), wrapped.Width());
  EXPECT_GT(wrapped.Height(), oneLine.Height());
  // The width limit is for the text; the window may be up to 6 pixels wider.
  EXPECT_LE(wrapped.Width(), 120 + 6);

  TRect rect = wrapped;
  // Opposite edges move by the same amount, so the calculated size is kept and only the position
  // changes.
  rect.Left += 150;
  rect.Right += 150;
  rect.Top += 160;
  rect.Bottom += 160;
  hint->ActivateHint(rect, text);
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_TRUE(hint->IsHintShowing());
  EXPECT_EQ(ClassNameOf(hint->Handle()), "THintWindow");
  // GetActiveWindow and GetFocus report the calling thread's state, and this thread created both
  // windows, so a hint that took either would show up here.
  EXPECT_TRUE(SameWindow(::GetActiveWindow(), form->Handle()));
  EXPECT_TRUE(SameWindow(::GetFocus(), edit->Handle()));
  EXPECT_TRUE(form->Active());
  EXPECT_TRUE(::GetWindowLongPtrA(hint->Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST);
  RECT shown{};
  ::GetWindowRect(hint->Handle(), &shown);
  EXPECT_EQ(FromRECT(shown), rect);

  // A click on it does not activate it either.
  EXPECT_EQ(::SendMessageA(hint->Handle(), WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(form->Handle()),
                           MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN)),
            MA_NOACTIVATE);
  // It shows its text on the hint colour.
  const TPixels pixels = CaptureWindow(hint->Handle());
  // The 2-pixel inset keeps the window's edge out of the count, so differing pixels come from the
  // text.
  EXPECT_GT(CountPixelsUnlike(pixels, Rect(2, 2, pixels.Width - 2, pixels.Height - 2), ColorToRGB(clInfoBk)), 0);
  // The streamed screenshot call runs only if this check fails.
  EXPECT_EQ(pixels.At(pixels.Width - 3, pixels.Height - 3), ColorToRGB(clInfoBk)) << SaveScreenshot("hint-window");

  hint->ReleaseHandle();
  EXPECT_FALSE(hint->IsHintShowing());
  FreeComponent(form);
}

}  // namespace
}  // namespace tervane::test
