// The composition services over a replaced DWM library that answers composition on or off and
// logs what the services call, over a missing library and an old system, and over the system's
// own library under Wine (composition off); the layered picture push and cover forms.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/tests/UiTestSupport.h"
#include "platform/ui/windows/Forms.h"
#include "skin/windows/composition/CoverForms.h"
#include "skin/windows/composition/DwmServices.h"
#include "skin/windows/provider/SkinProvider.h"

namespace tervane::test {
namespace {

using TLog = std::vector<std::string>;

// A DWM library whose answers the test chooses; it logs every entry the services call.
class TFakeDwm final : public TacDwmLibrary {
 public:
  // The defaults describe a system with composition on, so each test names only the field in which
  // its system differs.
  struct Setup {
    bool present = true;      // the library loads
    bool entries = true;      // it has the entries
    BOOL composition = TRUE;  // what DwmIsCompositionEnabled reports
    DWORD version = 10;
  };
  TFakeDwm(Setup setup, TLog* log) : setup_(setup), log_(log) {}

  DWORD WindowsMajorVersion() const override { return setup_.version; }
  // Only the step from unloaded to loaded is logged, so repeated loads leave one "load" in the
  // log. A missing library logs nothing and keeps failing.
  bool Load() override {
    if (setup_.present && !loaded_) log_->push_back("load");
    loaded_ = setup_.present;
    return loaded_;
  }
  bool Loaded() const override { return loaded_; }
  // Nothing is found before a successful load, whatever the setup says about entries; the blur
  // test relies on this for its first call.
  bool Find(TacDwmEntry) override { return loaded_ && setup_.entries; }
  // The value is read as a DWORD whatever the size says, so callers must pass at least four bytes.
  // The size goes into the log in parentheses.
  HRESULT SetWindowAttribute(HWND, DWORD attribute, const void* value, DWORD size) override {
    log_->push_back("attribute " + std::to_string(attribute) + " = " +
                    std::to_string(*static_cast<const DWORD*>(value)) + " (" + std::to_string(size) + ")");
    return S_OK;
  }
  // Each question is logged, so the expected logs also fix how often the services ask instead of
  // remembering an answer.
  HRESULT IsCompositionEnabled(BOOL* enabled) override {
    log_->push_back("composition?");
    *enabled = setup_.composition;
    return S_OK;
  }
  HRESULT InvalidateIconicBitmaps(HWND) override {
    log_->push_back("iconic bitmaps");
    return S_OK;
  }
  HRESULT EnableBlurBehindWindow(HWND, const TacBlurBehind& blur) override {
    log_->push_back("blur flags " + std::to_string(blur.Flags) + " enable " + std::to_string(blur.Enable));
    return S_OK;
  }

 private:
  Setup setup_;
  // Not owned: the log belongs to the fixture and must outlive the library that writes to it.
  TLog* log_;
  bool loaded_ = false;
};

class CompositionTest : public ::testing::Test {
 protected:
  // Replaces the library but keeps the log, so a test that calls this twice goes on with the
  // earlier entries unless it clears them.
  void Use(TFakeDwm::Setup setup) { SetDwmLibrary(std::make_unique<TFakeDwm>(setup, &log_)); }
  // Takes the fake out while log_ still exists, since the fake holds a pointer to it.
  void TearDown() override { SetDwmLibrary(nullptr); }
  TLog log_;
  // A made-up handle that is only passed through; the fake ignores its window arguments.
  const HWND window_ = reinterpret_cast<HWND>(0x1234);
};

TEST_F(CompositionTest, CompositionOn) {
  Use({});
  EXPECT_TRUE(DwmCompositionEnabled());
  SetDwmTransitionsDisabled(window_, true);
  SetDwmTransitionsDisabled(window_, false);
  EnableBlurBehind(window_, true, nullptr);
  HRGN region = CreateRectRgn(0, 0, 10, 10);
  EnableBlurBehind(window_, false, region);
  // The region remains the caller's to delete after the call.
  DeleteObject(region);
  InvalidateIconicBitmaps(window_);
  // The first question comes from the direct query, the next two from the transition calls, which
  // ask before setting the attribute. Blur asks nothing. Its flags are 1 for the enable field
  // alone and 3 (1 + 2) when a region is given too.
  EXPECT_EQ(log_, (TLog{"load", "composition?", "composition?", "attribute 3 = 1 (4)", "composition?",
                        "attribute 3 = 0 (4)", "blur flags 1 enable 1", "blur flags 3 enable 0", "iconic bitmaps"}));
}

TEST_F(CompositionTest, CompositionOff) {
  Use({.composition = FALSE});
  EXPECT_FALSE(DwmCompositionEnabled());
  SetDwmTransitionsDisabled(window_, true);
  InvalidateIconicBitmaps(window_);
  // The transition call asks and stops there, so no attribute follows, while the iconic bitmaps
  // are invalidated regardless of composition.
  EXPECT_EQ(log_, (TLog{"load", "composition?", "composition?", "iconic bitmaps"}));
}

TEST_F(CompositionTest, BlurWorksWhateverWasCalledBefore) {
  // Only the library loaded (by the composition question); the attribute entry never asked for.
  Use({.composition = FALSE});
  EnableBlurBehind(window_, true, nullptr);  // not loaded yet: nothing
  // Called for its side effect: the question loads the library, and the blur after it then goes
  // through although the answer is no.
  DwmCompositionEnabled();
  EnableBlurBehind(window_, true, nullptr);
  EXPECT_EQ(log_, (TLog{"load", "composition?", "blur flags 1 enable 1"}));
}

TEST_F(CompositionTest, MissingLibraryOrEntriesAndOldSystems) {
  Use({.present = false});
  EXPECT_FALSE(DwmCompositionEnabled());
  const DWORD value = 1;
  EXPECT_EQ(SetDwmWindowAttribute(window_, 3, &value, sizeof value), E_NOTIMPL);
  EnableBlurBehind(window_, true, nullptr);
  InvalidateIconicBitmaps(window_);
  EXPECT_TRUE(log_.empty());

  Use({.entries = false});
  EXPECT_FALSE(DwmCompositionEnabled());
  EXPECT_EQ(SetDwmWindowAttribute(window_, 3, &value, sizeof value), E_NOTIMPL);
  // The library loads once for both calls, but without the entry the composition question never
  // reaches it.
  EXPECT_EQ(log_, TLog{"load"});

  log_.clear();
  Use({.version = 5});
  EXPECT_FALSE(DwmCompositionEnabled());
  InvalidateIconicBitmaps(window_);
  EXPECT_TRUE(log_.empty()) << "below Windows 6 nothing is asked";
}

TEST_F(CompositionTest, TheSkinnerNotesCompositionAtCreationAndSetsTransitionsAtRunTimeStart) {
  for (const BOOL composition : {TRUE, FALSE}) {
    SCOPED_TRACE(composition ? "composition on" : "composition off");
    log_.clear();
    // Must come before the provider is created, because that is when it notes the composition
    // state.
    Use({.composition = composition});
    TForm* form = NewForm<TForm>(nullptr);
    TsSkinProvider* provider = NewSkinProvider(form);
    EXPECT_EQ(provider->CompositionAtCreate(), composition != FALSE);
    form->HandleNeeded();
    provider->RuntimeInit();
    // Looks for the one entry instead of comparing the whole log, so other calls made during
    // creation and start do not matter.
    const bool set = std::find(log_.begin(), log_.end(), "attribute 3 = 1 (4)") != log_.end();
    EXPECT_EQ(set, composition != FALSE);
    FreeComponent(form);
  }
}

TEST_F(CompositionTest, TheSystemsLibraryUnderWineReportsCompositionOff) {
  // Null selects the system's own library in place of a fake.
  SetDwmLibrary(nullptr);
  EXPECT_TRUE(LoadDwmLibrary());
  EXPECT_FALSE(DwmCompositionEnabled());
  SetDwmTransitionsDisabled(nullptr, true);  // nothing to do while composition is off
}

TEST(LayeredPictures, APushMakesTheWindowLayeredAndACoverLiesOverTheWindow) {
  ParkCursor();
  TForm* form = NewForm<TForm>(nullptr);
  form->SetBounds(150, 120, 240, 160);
  form->SetColor(0x3080C0);
  form->Show();
  ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(form->Handle()) != FALSE; }));
  ASSERT_TRUE(PumpUntilIdle());

  TacOwnedForm cover = CreateCoverForm(form->Handle());
  const HWND coverWindow = cover->Handle();
  EXPECT_EQ(cover->Tag(), kUnskinnedTag);
  const LONG_PTR exStyle = GetWindowLongPtrA(coverWindow, GWL_EXSTYLE);
  EXPECT_TRUE(exStyle & WS_EX_TOPMOST);
  EXPECT_TRUE(exStyle & WS_EX_TOOLWINDOW);
  EXPECT_TRUE(exStyle & WS_EX_NOACTIVATE);
  EXPECT_TRUE(exStyle & WS_EX_LAYERED);
  EXPECT_TRUE(IsWindowVisible(coverWindow));
  RECT formRect{}, coverRect{};
  GetWindowRect(form->Handle(), &formRect);
  GetWindowRect(coverWindow, &coverRect);
  // Both rectangles are in screen coordinates, so equality means the cover lies exactly over the
  // form.
  EXPECT_TRUE(EqualRect(&formRect, &coverRect));
  SaveScreenshot("skin_cover_form");
  cover.reset();

  // No picture: a transparent one of the window's size.
  EXPECT_FALSE(GetWindowLongPtrA(form->Handle(), GWL_EXSTYLE) & WS_EX_LAYERED);
  // The push itself has to add the layered style, which the form lacked just before.
  EXPECT_TRUE(UpdateLayeredBitmap(form->Handle(), nullptr, 255, nullptr));
  EXPECT_TRUE(GetWindowLongPtrA(form->Handle(), GWL_EXSTYLE) & WS_EX_LAYERED);
  FreeComponent(form);
}

}  // namespace
}  // namespace tervane::test
