// The frame adapter under Wine: placed on anything but a frame it refuses and hooks nothing; the
// control adapter of a skinned form gives a frame exactly one, which takes over the frame's
// WindowProc, answers for it as skinned and paints its background from "GROUPBOX" in
// skins/test-flat; freeing it gives the frame its own procedure back. Saves a screenshot to
// artifacts/.

#include <gtest/gtest.h>

#include <memory>

#include "platform/core/Exceptions.h"
#include "platform/ui/controls/Panel.h"
#include "platform/ui/windows/Frame.h"
#include "skin/controls/frames/FrameAdapter.h"
#include "skin/controls/tests/SkinnedFormFixture.h"
#include "skin/engine/messaging/SkinMessaging.h"
#include "skin/windows/adapter/ControlAdapter.h"
#include "skin/windows/provider/SkinProvider.h"
#include "skin/windows/tests/FlatSkinColours.h"

namespace tervane::test {
namespace frame_adapter_test {

constexpr int kGroupBoxSection = 12;

int AdaptersOn(TComponent& frame) {
  int count = 0;
  for (Integer i = 0; i < frame.ComponentCount(); ++i)
    if (dynamic_cast<TsFrameAdapter*>(frame.Components(i))) ++count;
  return count;
}

class FrameAdapterTest : public SkinnedFormFixture {
 protected:
  void SetUp() override {
    SkinnedFormFixture::SetUp();
    RegisterFrameAdapter();
    frame_ = new TFrame(form_);
    frame_->SetParent(form_);
    frame_->SetBounds(20, 20, 200, 120);
    provider_ = NewSkinProvider(form_);
    ShowForm();
  }
  void TearDown() override {
    adapter_.reset();
    SkinnedFormFixture::TearDown();
  }
  void Adapt() {
    adapter_ = std::make_unique<TacCtrlAdapter>(*provider_);
    adapter_->AdaptChildren();
    ::RedrawWindow(frame_->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    EXPECT_TRUE(PumpUntilIdle());
  }

  TFrame* frame_ = nullptr;
  TsSkinProvider* provider_ = nullptr;
  std::unique_ptr<TacCtrlAdapter> adapter_;
};

TEST_F(FrameAdapterTest, OnAnythingButAFrameItRefusesAndHooksNothing) {
  auto* panel = new TPanel(form_);
  panel->SetParent(form_);
  for (TComponent* owner : {static_cast<TComponent*>(form_), static_cast<TComponent*>(panel)}) {
    const TWndMethod before = dynamic_cast<TControl*>(owner)->WindowProc();
    try {
      new TsFrameAdapter(owner);
      ADD_FAILURE() << "no exception";
    } catch (const Exception& error) {
      EXPECT_EQ(error.Message(), "TsFrameAdapter adapter must be placed on the handled frame");
    }
    EXPECT_EQ(AdaptersOn(*owner), 0);
    EXPECT_TRUE(dynamic_cast<TControl*>(owner)->WindowProc() == before);
  }
}

TEST_F(FrameAdapterTest, AFrameOnASkinnedFormGetsOneAdapterAndPaintsFromTheSkin) {
  const TWndMethod own = frame_->WindowProc();
  Adapt();
  adapter_->AdaptChildren();  // met again: still one
  ASSERT_EQ(AdaptersOn(*frame_), 1);
  EXPECT_FALSE(frame_->WindowProc() == own);
  EXPECT_EQ(PerformSkinCommand(frame_, scQueryHandled), 1);

  const flat_skin::Rgb groupBox = flat_skin::SectionColour(kGroupBoxSection, false);
  const TPixels pixels = CaptureWindow(frame_->Handle());
  SaveScreenshot("frame-adapter");
  EXPECT_EQ(pixels.At(100, 60), RGB(groupBox.R, groupBox.G, groupBox.B));

  for (Integer i = 0; i < frame_->ComponentCount(); ++i)
    if (auto* adapter = dynamic_cast<TsFrameAdapter*>(frame_->Components(i))) {
      FreeComponent(adapter);
      break;
    }
  EXPECT_TRUE(frame_->WindowProc() == own) << "the frame has its own procedure back";
}

}  // namespace frame_adapter_test
}  // namespace tervane::test
