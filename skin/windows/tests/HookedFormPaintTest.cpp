// Forms skinned through the thread hook (a form skinner made at run time) under Wine with the flat
// skin, with and without extended borders: a plain form shows its client area in the FORM
// section's colour and its label's text over it; the platform's message form shows its icon and
// its text over the same background, and a real click on its button closes it. The probes read what
// the screen shows (what the form's own DC holds under an extended border); screenshots go to
// artifacts/.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/controls/Dialogs.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/graphics/GdiHandles.h"
#include "platform/ui/tests/SystemInput.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "platform/ui/windows/Forms.h"
#include "skin/engine/manager/SkinManager.h"
#include "skin/windows/dialogs/DialogHook.h"
#include "skin/windows/formskinning/WindowSkinning.h"
#include "skin/windows/provider/SkinProvider.h"
#include "skin/windows/tests/FlatSkinColours.h"
#include "skin/windows/tests/TestSkinManager.h"

namespace tervane::test {
namespace hooked_form_paint_test {

COLORREF FormColour(bool active) {
  const flat_skin::Rgb rgb = flat_skin::SectionColour(flat_skin::kFormSection, active);
  return RGB(rgb.R, rgb.G, rgb.B);
}

TsSkinProvider* FormSkinnerOf(const TComponent& form) {
  for (Integer i = 0; i < form.ComponentCount(); ++i)
    if (auto* skinner = dynamic_cast<TsSkinProvider*>(form.Components(i))) return skinner;
  return nullptr;
}

// The client area's top-left in the window's coordinates (its frame's top-left is 0, 0).
TPoint ClientOrigin(HWND window) {
  RECT rect{};
  ::GetWindowRect(window, &rect);
  POINT origin{0, 0};
  ::ClientToScreen(window, &origin);
  return {origin.x - rect.left, origin.y - rect.top};
}

TRect Moved(const TRect& rect, TPoint by) {
  return {rect.Left + by.X, rect.Top + by.Y, rect.Right + by.X, rect.Bottom + by.Y};
}

// What the client area of a skinned form shows: how many pixels outside the given rectangles differ
// from the FORM colour of the active state, and how many inside each differ from it.
struct TClientLook {
  int StrayPixels = 0;
  std::vector<int> Drawn;
  // The top-left pixel of each given rectangle.
  std::vector<COLORREF> Corner;
};

// What the screen shows where the window is (the extended-borders window, owned by the form and so
// above it, included), as CaptureWindow lays it out.
TPixels CaptureScreenAt(HWND window) {
  RECT rect{};
  ::GetWindowRect(window, &rect);
  TPixels pixels;
  pixels.Width = rect.right - rect.left;
  pixels.Height = rect.bottom - rect.top;
  TBitmap bitmap(pixels.Width, pixels.Height, pf32bit);
  {
    TScreenDC screen;
    TCanvasLock lock(*bitmap.Canvas());
    ::BitBlt(bitmap.Canvas()->Handle(), 0, 0, pixels.Width, pixels.Height, screen.Handle(), rect.left, rect.top, SRCCOPY);
  }
  for (Integer y = 0; y < pixels.Height; ++y) {
    const auto* row = static_cast<const DWORD*>(bitmap.ScanLine(y));
    pixels.Data.insert(pixels.Data.end(), row, row + pixels.Width);
  }
  return pixels;
}

// `fromScreen`: what the screen shows there, else what the window painted (its own DC).
TClientLook LookAt(HWND window, const TRect& client, const std::vector<TRect>& drawnRects, bool fromScreen) {
  const TPixels pixels = fromScreen ? CaptureScreenAt(window) : CaptureWindow(window);
  const TPoint origin = ClientOrigin(window);
  const COLORREF background = FormColour(true);
  TClientLook look;
  for (const TRect& rect : drawnRects) {
    look.Drawn.push_back(CountPixelsUnlike(pixels, Moved(rect, origin), background));
    look.Corner.push_back(pixels.At(rect.Left + origin.X, rect.Top + origin.Y));
  }
  for (Integer y = client.Top; y < client.Bottom; ++y) {
    for (Integer x = client.Left; x < client.Right; ++x) {
      bool inside = false;
      for (const TRect& rect : drawnRects)
        inside = inside || (x >= rect.Left && x < rect.Right && y >= rect.Top && y < rect.Bottom);
      if (!inside && !Near(pixels.At(x + origin.X, y + origin.Y), background)) ++look.StrayPixels;
    }
  }
  return look;
}

// The modal message form looked at from a timer inside its loop; a watcher clicks where the look
// answers (its button), or closes the form when it was never seen.
struct TModalLook {
  std::function<TPoint(HWND)> Look;
  std::atomic<bool> Ready{false};
  bool Busy = false;
  TPoint Click{};
  HWND Box = nullptr;
  bool ClosedByClick = false;
};
TModalLook* modalLook = nullptr;

void CALLBACK LookTick(HWND, UINT, UINT_PTR, DWORD) {
  if (!modalLook || modalLook->Ready || modalLook->Busy) return;
  HWND box = FindProcessWindow("TMessageForm");
  if (!box || !::IsWindowVisible(box)) return;
  modalLook->Busy = true;
  EXPECT_TRUE(PumpUntilIdle()) << "the message form never came to rest";  // painted
  modalLook->Click = modalLook->Look(box);
  modalLook->Box = box;
  modalLook->Ready = true;
}

class HookedFormPaint : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    ParkCursor();
    manager_ = MakeSkinManager(kFlatTestSkin, [&](TsSkinManager& made) {
      StopFormAnimations(made.AnimEffects());
      made.SetExtendedBorders(GetParam());
    });
    ASSERT_TRUE(manager_->SkinActive());
  }
  void TearDown() override {
    manager_.reset();
    EXPECT_TRUE(PumpUntilIdle());
  }
  // The screen is read where no layered window lies over the form: without a compositor, what Wine
  // shows of the extended-borders window over its owner is no measure of the skinning (its picture
  // is checked in process); the form's own DC then.
  bool FromScreen() const { return !GetParam(); }
  std::string Named(const char* what) const { return std::string(what) + (GetParam() ? "-extended" : "-plain"); }

  TacWindowSkinning windowSkinning_;
  TacDialogSkinning dialogSkinning_;
  std::unique_ptr<TsSkinManager> manager_;
};

TEST_P(HookedFormPaint, APlainFormShowsTheSkinsClientAndItsLabel) {
  TForm* form = NewForm<TForm>(nullptr);
  form->SetBounds(160, 140, 320, 200);
  form->SetCaption("hooked");
  auto* label = new TLabel(form);
  label->SetCaption("Skinned label text");
  label->SetLeft(24);
  label->SetTop(30);
  label->SetParent(form);
  form->Show();
  ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(form->Handle()) != FALSE; }));
  ASSERT_TRUE(PumpUntilIdle());
  SaveScreenshot(Named("hooked-form"));

  TsSkinProvider* skinner = FormSkinnerOf(*form);
  ASSERT_NE(skinner, nullptr) << "the hook made no form skinner";
  EXPECT_TRUE(skinner->SkinData()->Skinned(true));
  const TClientLook look = LookAt(form->Handle(), form->ClientRect(), {label->BoundsRect()}, FromScreen());
  EXPECT_EQ(look.StrayPixels, 0) << "the client area is not the FORM section's colour everywhere";
  EXPECT_GT(look.Drawn.at(0), 40) << "the label's text is missing";
  // The skin made the label transparent: the background shows between its letters.
  EXPECT_TRUE(Near(look.Corner.at(0), FormColour(true))) << std::hex << look.Corner.at(0);

  // Covered and uncovered again: the same look comes back from the skin, not from what was there.
  TForm* cover = NewForm<TForm>(nullptr);
  cover->SetBounds(140, 120, 360, 240);
  cover->Show();
  ASSERT_TRUE(PumpUntilIdle());
  FreeComponent(cover);
  ClickAt(ScreenPointOf(form, {form->ClientWidth() - 20, form->ClientHeight() - 20}));
  ASSERT_TRUE(PumpUntilIdle());
  // The screen shows the uncovered part again once the thread has handled the display's exposure
  // of it, which the display sends when it likes: read until the look comes back.
  TClientLook again;
  EXPECT_TRUE(PumpUntil([&] {
    again = LookAt(form->Handle(), form->ClientRect(), {label->BoundsRect()}, FromScreen());
    return again.StrayPixels == 0 && again.Drawn.at(0) > 40;
  })) << "the look did not come back";
  EXPECT_EQ(again.StrayPixels, 0);
  EXPECT_GT(again.Drawn.at(0), 40);
  SaveScreenshot(Named("hooked-form-uncovered"));
  FreeComponent(form);
}

TEST_P(HookedFormPaint, TheMessageFormShowsItsIconAndTextOverTheSkin) {
  TClientLook look;
  bool skinned = false;
  TModalLook current;
  current.Look = [&](HWND box) {
    auto* form = dynamic_cast<TMessageForm*>(TWinControl::FindControl(box));
    if (!form) return TPoint{};
    skinned = FormSkinnerOf(*form) != nullptr;
    // The icon is the form's graphic control that is not the text.
    TRect icon{};
    for (Integer i = 0; i < form->ControlCount(); ++i) {
      TControl* control = form->Controls(i);
      if (dynamic_cast<TGraphicControl*>(control) && control != form->MessageLabel()) icon = control->BoundsRect();
    }
    // The buttons paint themselves: the probes leave them out.
    std::vector<TRect> drawn{icon, form->MessageLabel()->BoundsRect()};
    HWND ok = nullptr;
    for (Integer i = 0; i < form->ControlCount(); ++i) {
      auto* button = dynamic_cast<TWinControl*>(form->Controls(i));
      if (!button) continue;
      drawn.push_back(button->BoundsRect());
      ok = button->Handle();
    }
    look = LookAt(box, form->ClientRect(), drawn, FromScreen());
    SaveScreenshot(Named("hooked-message-form"));
    RECT rect{};
    ::GetWindowRect(ok ? ok : box, &rect);
    return TPoint{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
  };
  modalLook = &current;
  const UINT_PTR timer = ::SetTimer(nullptr, 0, 50, &LookTick);
  {
    TWatcher watcher([&] {
      if (WaitUntil([&] { return current.Ready.load(); })) {
        current.ClosedByClick = ClickToClose(current.Click, current.Box);
      } else if (HWND box = FindProcessWindow("TMessageForm")) {
        ::PostMessageA(box, WM_CLOSE, 0, 0);
      }
    });
    MessageDlg("Skinned message text", mtInformation, {mbOK});
  }
  ::KillTimer(nullptr, timer);
  modalLook = nullptr;

  ASSERT_TRUE(current.Ready) << "the message form was not seen";
  EXPECT_TRUE(current.ClosedByClick) << "the click on OK closed the message form";
  EXPECT_TRUE(skinned);
  ASSERT_EQ(look.Drawn.size(), 3u);
  EXPECT_GT(look.Drawn[0], 100) << "the icon is missing";
  EXPECT_GT(look.Drawn[1], 40) << "the text is missing";
  EXPECT_EQ(look.StrayPixels, 0) << "the client area is not the FORM section's colour everywhere";
  EXPECT_EQ(FindProcessWindow("TMessageForm"), nullptr) << "the click on its button closed it";
}

INSTANTIATE_TEST_SUITE_P(Borders, HookedFormPaint, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Extended" : "Plain"; });

}  // namespace hooked_form_paint_test
}  // namespace tervane::test
