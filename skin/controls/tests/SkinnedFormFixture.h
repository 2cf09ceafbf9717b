#pragma once
// What the Wine tests of the control hooks share: the default skin manager with skins/test-flat
// loaded and its skin marked active (applying a skin is not the hooks' business), a borderless
// form of a known colour placed on the screen, and colour comparisons.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>

#include "platform/ui/tests/UiTestSupport.h"
#include "platform/ui/windows/Forms.h"
#include "skin/engine/description/SkinLoader.h"
#include "skin/engine/manager/SkinManager.h"

namespace tervane::test {

inline constexpr TColor kFormColour = 0x405060;

// Each channel within `steps` of the other colour's.
inline bool Close(COLORREF a, COLORREF b, int steps = 1) {
  return std::abs(GetRValue(a) - GetRValue(b)) <= steps && std::abs(GetGValue(a) - GetGValue(b)) <= steps &&
         std::abs(GetBValue(a) - GetBValue(b)) <= steps;
}

// 40 per cent of `colour` over `under`, per channel: the dimmed look of a disabled control.
inline COLORREF Dimmed(COLORREF colour, COLORREF under) {
  auto mix = [](int c, int p) { return static_cast<int>(std::lround(0.4 * (c - p) + p)); };
  return RGB(mix(GetRValue(colour), GetRValue(under)), mix(GetGValue(colour), GetGValue(under)),
             mix(GetBValue(colour), GetBValue(under)));
}

class SkinnedFormFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ParkCursor();
    manager_ = std::make_unique<TsSkinManager>(nullptr);
    TacFolderSkinSource source(TERVANE_SKINS_FOLDER "test-flat");
    LoadSkin(*manager_, &source, {});
    ASSERT_GE(manager_->SectionTable().size(), 1u);
    manager_->LoadedSkin().Active = true;
    form_ = NewForm<TForm>(nullptr);
    form_->SetBorderStyle(bsNone);
    form_->SetColor(kFormColour);
    form_->SetBounds(60, 60, 320, 200);
  }
  void TearDown() override {
    if (form_) FreeComponent(form_);
    manager_.reset();
  }
  void ShowForm() {
    form_->Show();
    ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(form_->Handle()) != FALSE; }));
    ASSERT_TRUE(PumpUntilIdle());
  }

  std::unique_ptr<TsSkinManager> manager_;
  TForm* form_ = nullptr;
};

}  // namespace tervane::test
