// A skin applied to the application's forms under Wine, through the window skinning's slots: the
// skinned form's procedure passes every message it does not consume on exactly once, paints its
// frame from the whole-window cache (on WM_NCPAINT, WM_NCACTIVATE and WM_PRINT) in the flat skin's
// colours, repaints only the frame for a new caption; applying the skin tells every form once,
// the default manager owns exactly one CBT hook, and removing the skin gives the forms their own
// look back.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "platform/ui/controls/Edit.h"
#include "platform/ui/controls/Panel.h"
#include "platform/ui/graphics/GdiHandles.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "platform/ui/windows/Forms.h"
#include "skin/engine/animation/LayeredFrames.h"
#include "skin/engine/manager/CBTHook.h"
#include "skin/engine/manager/SkinManager.h"
#include "skin/engine/messaging/SkinMessaging.h"
#include "skin/engine/utilities/SkinSystem.h"
#include "skin/windows/composition/DwmServices.h"
#include "skin/windows/borderwindow/SpareBorderWindow.h"
#include "skin/windows/formskinning/WindowSkinning.h"
#include "skin/windows/provider/SkinProvider.h"
#include "skin/windows/provider/WindowProcHook.h"
#include "skin/windows/tests/FlatSkinColours.h"
#include "skin/windows/tests/FlatSkinPixels.h"
#include "skin/windows/tests/TestSkinManager.h"

namespace tervane::test {
namespace {

COLORREF FormColour(bool active) { return ColourOf(flat_skin::SectionColour(flat_skin::kFormSection, active)); }

// Counts the messages that reach it, by number, and passes them on.
class TMessageSpy : public TObject {
 public:
  void Install(TControl* control) { hook_ = TacWindowProcHook::Install(control, TWndMethod(this, &TMessageSpy::Handle)); }
  void Release() {
    if (hook_) hook_->Release();
    hook_ = nullptr;
  }
  void Handle(TMessage& message) {
    ++counts[message.Msg];
    if (IsSkinCommand(message)) ++commands[SkinCommandOf(message)];
    hook_->CallSaved(message);
  }
  int Count(Cardinal msg) const {
    const auto found = counts.find(msg);
    return found == counts.end() ? 0 : found->second;
  }
  void Clear() {
    counts.clear();
    commands.clear();
  }
  std::map<Cardinal, int> counts;
  std::map<Word, int> commands;

 private:
  TacWindowProcHook* hook_ = nullptr;
};

// The window skinning started, a manager with the flat skin (animations off) and a skinned form
// with a spy under its skinner (what the skinner passes on) and one above it (what reaches it).
class FormSkinning : public ::testing::Test {
 protected:
  void SetUp() override {
    ParkCursor();
    form_ = NewForm<TForm>(nullptr);
    form_->SetBounds(140, 120, 320, 220);
    form_->SetCaption("flat");
    passedOn_.Install(form_);
    provider_ = NewSkinProvider(form_);
    arriving_.Install(form_);
  }
  void TearDown() override {
    arriving_.Release();
    if (form_) FreeComponent(form_);
    manager_.reset();
  }

  // A manager made as a form reads it: settings first, then Loaded applies the skin.
  std::unique_ptr<TsSkinManager> MakeManager(bool load = true) {
    const TTestSkin skin{kFlatTestSkin.Folder, load ? kFlatTestSkin.Name : nullptr};
    return MakeSkinManager(skin, [](TsSkinManager& made) { StopFormAnimations(made.AnimEffects()); });
  }

  void ApplyAndShow() {
    manager_ = MakeManager();
    form_->Show();
    ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(form_->Handle()) != FALSE; }));
    ASSERT_TRUE(PumpUntilIdle());
  }

  TPoint ClientOrigin() { return {provider_->LeftFrameWidth(), provider_->TopFrameHeight()}; }

  TacWindowSkinning skinning_;
  std::unique_ptr<TsSkinManager> manager_;
  TForm* form_ = nullptr;
  TsSkinProvider* provider_ = nullptr;
  TMessageSpy passedOn_;
  TMessageSpy arriving_;
};

TEST_F(FormSkinning, EveryMessageNotConsumedIsPassedOnExactlyOnce) {
  ApplyAndShow();
  arriving_.Clear();
  passedOn_.Clear();
  // A life of a skinned form: retitled, resized, moved, deactivated and activated, printed, hidden.
  form_->SetCaption("retitled");
  form_->SetBounds(150, 130, 360, 240);
  ::SendMessageA(form_->Handle(), WM_NCACTIVATE, FALSE, 0);
  ::SendMessageA(form_->Handle(), WM_NCACTIVATE, TRUE, 0);
  {
    TBitmap target(form_->Width(), form_->Height(), pf32bit);
    TCanvasLock lock(*target.Canvas());
    ::SendMessageA(form_->Handle(), WM_PRINT, reinterpret_cast<WPARAM>(target.Canvas()->Handle()),
                   PRF_NONCLIENT | PRF_CLIENT);
  }
  ::SendMessageA(form_->Handle(), WM_ENTERIDLE, 0, 0);
  ::SendMessageA(form_->Handle(), WM_PRINTCLIENT, 0, 0);
  ::RedrawWindow(form_->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW);
  form_->Hide();
  ASSERT_TRUE(PumpUntilIdle());

  // What the skinner consumes: the frame's and the client's painting (from the cache), printing,
  // the idle notice, and most skin commands.
  const std::set<Cardinal> consumed = {WM_NCPAINT, WM_PAINT, WM_ERASEBKGND, WM_PRINT, WM_PRINTCLIENT, WM_ENTERIDLE,
                                       SM_ALPHACMD};
  for (const Cardinal msg : {WM_NCPAINT, WM_PRINT, WM_PRINTCLIENT, WM_ENTERIDLE}) {
    SCOPED_TRACE(msg);
    EXPECT_GT(arriving_.Count(msg), 0);
    EXPECT_EQ(passedOn_.Count(msg), 0);
  }
  int compared = 0;
  for (const auto& [msg, count] : arriving_.counts) {
    if (consumed.contains(msg)) continue;
    ++compared;
    EXPECT_EQ(passedOn_.Count(msg), count) << "message 0x" << std::hex << msg;
  }
  for (const auto& [msg, count] : passedOn_.counts)
    EXPECT_LE(count, arriving_.Count(msg)) << "passed on more often than it came: 0x" << std::hex << msg;
  EXPECT_GT(compared, 10);
  for (const Cardinal msg : {WM_SETTEXT, WM_NCACTIVATE, WM_SIZE, WM_WINDOWPOSCHANGED, WM_SHOWWINDOW})
    EXPECT_GT(passedOn_.Count(msg), 0) << msg;
}

TEST_F(FormSkinning, PrintSentDirectlyPaintsTheCache) {
  ApplyAndShow();
  TBitmap target(form_->Width(), form_->Height(), pf32bit);
  {
    TCanvasLock lock(*target.Canvas());
    ::PatBlt(target.Canvas()->Handle(), 0, 0, target.Width(), target.Height(), BLACKNESS);
    ::SendMessageA(form_->Handle(), WM_PRINT, reinterpret_cast<WPARAM>(target.Canvas()->Handle()),
                   PRF_NONCLIENT | PRF_CLIENT);
  }
  ::GdiFlush();
  const TDib& printed = target.Dib();
  TBitmap* cache = provider_->CurrentCache();
  ASSERT_NE(cache, nullptr);
  ASSERT_EQ(cache->Width(), form_->Width());
  const TDib& expected = cache->Dib();
  // Frame, title and client: every pixel as the cache holds it.
  Integer differing = 0;
  for (Integer y = 0; y < form_->Height(); y += 3)
    for (Integer x = 0; x < form_->Width(); x += 3)
      if (CachePixel(printed, x, y) != CachePixel(expected, x, y)) ++differing;
  EXPECT_EQ(differing, 0);
  EXPECT_EQ(CachePixel(printed, 1, form_->Height() / 2), FormColour(true));
  const TPoint client = ClientOrigin();
  EXPECT_EQ(CachePixel(printed, client.X + form_->ClientWidth() / 2, client.Y + form_->ClientHeight() / 2),
            FormColour(true));
}

// The pixels of a child window on the screen that show its drawing lost: black, or the form's
// background where the child paints its own. Within `ring` pixels of its edge (the frame, away from
// an edit's caret), or everywhere when `ring` is 0.
int PixelsLostOnScreen(HWND window, COLORREF formColour, Integer ring) {
  RECT bounds{};
  ::GetWindowRect(window, &bounds);
  const TRect place{bounds.left, bounds.top, bounds.right, bounds.bottom};
  TBitmap screen(place.Width(), place.Height(), pf32bit);
  {
    TCanvasLock lock(*screen.Canvas());
    const TScreenDC desktop;
    ::BitBlt(screen.Canvas()->Handle(), 0, 0, place.Width(), place.Height(), desktop.Handle(), place.Left, place.Top,
             SRCCOPY);
  }
  screen.FreeContext();
  ::GdiFlush();
  int lost = 0;
  for (Integer y = 0; y < place.Height(); ++y) {
    for (Integer x = 0; x < place.Width(); ++x) {
      const bool inRing = x < ring || y < ring || x >= place.Width() - ring || y >= place.Height() - ring;
      if (ring != 0 && !inRing) continue;
      const COLORREF shown = CachePixel(screen.Dib(), x, y);
      lost += shown == 0 || shown == formColour;
    }
  }
  return lost;
}

// A show paints the frame once and every child once, with the form's own frame or extended
// borders: a frame the show painted is not asked for again (that was a second non-client paint of
// the form and an erase and non-client paint of every child). The screen shows the skin's client
// and each child as it draws itself, frame included, though the form's region changed while the
// show painted.
TEST_F(FormSkinning, AShowPaintsTheFrameAndTheChildrenOnce) {
  for (const bool extended : {false, true}) {
    SCOPED_TRACE(extended ? "extended borders" : "the form's own frame");
    TForm* form = NewForm<TForm>(nullptr);
    form->SetBounds(160, 140, 320, 220);
    auto* panel = new TPanel(form);
    panel->SetBounds(4, 4, 60, 30);
    panel->SetParent(form);
    auto* edit = new TEdit(form);
    edit->SetBounds(80, 60, 120, 24);
    edit->SetParent(form);
    TsSkinProvider* provider = NewSkinProvider(form);
    manager_ = MakeSkinManager(TTestSkin{kFlatTestSkin.Folder, kFlatTestSkin.Name}, [&](TsSkinManager& made) {
      StopFormAnimations(made.AnimEffects());
      made.SetExtendedBorders(extended);
    });
    TMessageSpy formArriving;
    TMessageSpy panelArriving;
    formArriving.Install(form);
    panelArriving.Install(panel);

    form->Show();
    ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(form->Handle()) != FALSE; }));
    ::UpdateWindow(form->Handle());
    ASSERT_TRUE(PumpUntilIdle());

    EXPECT_EQ(formArriving.Count(WM_NCPAINT), 1);
    EXPECT_EQ(formArriving.Count(WM_PAINT), 1);
    EXPECT_EQ(panelArriving.Count(WM_PAINT), 1);
    const TPixels shown = CaptureWindow(form->Handle());
    const TPoint client{provider->LeftFrameWidth(), provider->TopFrameHeight()};
    EXPECT_EQ(shown.At(client.X + form->ClientWidth() - 20, client.Y + form->ClientHeight() - 20), FormColour(true));
    if (!extended) {
      EXPECT_EQ(shown.At(1, form->Height() / 2), FormColour(true));
    }
    // The display puts up what the show painted once its news of the windows mapped has come back.
    EXPECT_TRUE(PumpUntil([&] {
      return PixelsLostOnScreen(panel->Handle(), FormColour(true), 0) == 0 &&
             PixelsLostOnScreen(edit->Handle(), FormColour(true), 2) == 0;
    })) << "the screen does not show the children's drawing";
    EXPECT_EQ(PixelsLostOnScreen(panel->Handle(), FormColour(true), 0), 0);
    EXPECT_EQ(PixelsLostOnScreen(edit->Handle(), FormColour(true), 2), 0);
    SaveScreenshot(extended ? "skin_windows_formskinning_shown_extended" : "skin_windows_formskinning_shown");
    formArriving.Release();
    panelArriving.Release();
    FreeComponent(form);
    manager_.reset();
  }
}

TEST_F(FormSkinning, NcActivateSwitchesTheFrameBetweenTheActiveAndInactiveColours) {
  ApplyAndShow();
  const HWND window = form_->Handle();
  const TPoint probes[] = {{1, form_->Height() / 2}, {form_->Width() - 2, form_->Height() / 2}};
  std::map<bool, TPixels> shownIn;
  for (const bool active : {false, true, false}) {
    SCOPED_TRACE(active ? "active" : "inactive");
    ::SendMessageA(window, WM_NCACTIVATE, active ? TRUE : FALSE, 0);
    ASSERT_TRUE(PumpUntilIdle());
    EXPECT_EQ(provider_->DrawnActive, active);
    const TPixels shown = CaptureWindow(window);
    for (const TPoint& probe : probes)
      EXPECT_EQ(shown.At(probe.X, probe.Y), FormColour(active)) << probe.X << "," << probe.Y;
    // The client keeps the background it was painted with (FORM's, active when shown).
    const TPoint client = ClientOrigin();
    EXPECT_EQ(shown.At(client.X + form_->ClientWidth() / 2, client.Y + form_->ClientHeight() / 2), FormColour(true));
    // The title strip is the cache's, whichever way the system would draw its caption.
    const TDib& cache = provider_->CurrentCache()->Dib();
    Integer differing = 0;
    for (Integer y = 0; y < provider_->TopFrameHeight(); ++y)
      for (Integer x = 0; x < form_->Width(); x += 2)
        if (shown.At(x, y) != CachePixel(cache, x, y)) ++differing;
    EXPECT_EQ(differing, 0);
    shownIn[active] = shown;
  }
  // The title strip itself changes with the state (the flat skin's title section has one state,
  // its buttons' images one per state), as the cache painted for each state has it.
  Integer switched = 0;
  for (Integer y = 0; y < provider_->TopFrameHeight(); ++y)
    for (Integer x = 0; x < form_->Width(); ++x)
      if (shownIn[true].At(x, y) != shownIn[false].At(x, y)) ++switched;
  EXPECT_GT(switched, 20);
  SaveScreenshot("skin_windows_formskinning_inactive");
}

TEST_F(FormSkinning, SetTextRepaintsOnlyTheFrame) {
  ApplyAndShow();
  const HWND window = form_->Handle();
  const TPixels before = CaptureWindow(window);
  arriving_.Clear();
  form_->SetCaption("a new caption");
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_EQ(WindowText(window), "a new caption");
  EXPECT_GT(arriving_.Count(WM_NCPAINT), 0);
  EXPECT_EQ(arriving_.Count(WM_PAINT), 0);
  EXPECT_EQ(arriving_.Count(WM_ERASEBKGND), 0);
  // Nothing of the client changed, and the caption strip shows the skin, not the system's caption.
  const TPixels after = CaptureWindow(window);
  const Integer top = provider_->TopFrameHeight();
  Integer clientChanged = 0;
  for (Integer y = top; y < after.Height; y += 2)
    for (Integer x = 0; x < after.Width; x += 2)
      if (after.At(x, y) != before.At(x, y)) ++clientChanged;
  EXPECT_EQ(clientChanged, 0);
  const TDib& cache = provider_->CurrentCache()->Dib();
  Integer captionDiffers = 0;
  for (Integer y = 0; y < top; ++y)
    for (Integer x = 0; x < after.Width; x += 2)
      if (after.At(x, y) != CachePixel(cache, x, y)) ++captionDiffers;
  EXPECT_EQ(captionDiffers, 0);
}

TEST_F(FormSkinning, LoadedTellsEveryFormOnceAndTheSkinIsActive) {
  // An unskinned form of the application hears of the skin directly, the skinned one through the
  // list of skinned forms; neither twice.
  TForm* plain = NewForm<TForm>(Application);
  TMessageSpy plainSpy;
  plainSpy.Install(plain);
  plain->HandleNeeded();
  manager_ = MakeManager();
  EXPECT_EQ(manager_->SkinInfo(), "7");
  EXPECT_EQ(arriving_.commands[scSkinApplied], 1);
  EXPECT_EQ(plainSpy.commands[scSkinApplied], 1);
  EXPECT_TRUE(provider_->SkinData()->Skinned(true));
  plainSpy.Release();
  FreeComponent(plain);
}

TEST_F(FormSkinning, TheDefaultManagerOwnsExactlyOneCBTHook) {
  int created = 0;
  // Windows the system makes on its own (the input method's) are not counted.
  SetCBTHookHandler([&](int code, WPARAM, LPARAM lParam) {
    if (code != HCBT_CREATEWND) return;
    const CREATESTRUCTA* create = reinterpret_cast<const CBT_CREATEWNDA*>(lParam)->lpcs;
    if (create->lpszName && std::string(create->lpszName) == "cbt-probe") ++created;
  });
  auto makeWindow = [] { ::DestroyWindow(::CreateWindowExA(0, "STATIC", "cbt-probe", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr)); };
  manager_ = MakeManager();
  ASSERT_NE(ThreadCBTHook(), nullptr);
  EXPECT_TRUE(manager_->CBTHookInstalled);
  makeWindow();
  EXPECT_EQ(created, 1) << "one hook: each window seen once";

  // A second manager applying its skin installs none, and its removal leaves the default's.
  std::unique_ptr<TsSkinManager> second = MakeManager();
  EXPECT_FALSE(second->IsDefault());
  EXPECT_FALSE(second->CBTHookInstalled);
  second->SetActive(false);
  second->SetActive(true);
  created = 0;
  makeWindow();
  EXPECT_EQ(created, 1);

  // The hook moves with the default: the old default's goes before the new one installs its own.
  second->SetIsDefault(true);
  EXPECT_FALSE(manager_->CBTHookInstalled);
  EXPECT_TRUE(second->CBTHookInstalled);
  created = 0;
  makeWindow();
  EXPECT_EQ(created, 1);

  second->SetActive(false);
  EXPECT_EQ(ThreadCBTHook(), nullptr);
  created = 0;
  makeWindow();
  EXPECT_EQ(created, 0);
  second.reset();
  SetCBTHookHandler(nullptr);
}

TEST_F(FormSkinning, AHandlerThatRaisesOnTheHookLeavesTheWindowMadeAndUnskinned) {
  manager_ = MakeManager();
  ASSERT_NE(ThreadCBTHook(), nullptr);
  SetCBTHookHandler([](int code, WPARAM, LPARAM) {
    if (code == HCBT_CREATEWND) throw EInvalidOperation("the window cannot be subclassed");
  });
  const int before = CBTHookHandlerFailures();
  for (int i = 0; i < 2; ++i) {
    const HWND window = ::CreateWindowExA(0, "STATIC", "cbt-raise", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    EXPECT_NE(window, nullptr);
    ::DestroyWindow(window);
  }
  SetCBTHookHandler(nullptr);
  EXPECT_EQ(CBTHookHandlerFailures(), before + 2);
}

TEST_F(FormSkinning, ActiveFalseRemovesTheHookAndGivesTheFormItsOwnLookBack) {
  ApplyAndShow();
  const HWND window = form_->Handle();
  ASSERT_NE(ThreadCBTHook(), nullptr);
  EXPECT_EQ(::GetWindowLongPtrA(window, GWL_STYLE) & WS_SYSMENU, 0) << "the skin draws the title buttons";
  EXPECT_NE(::GetWindowRgn(window, TRegion(::CreateRectRgn(0, 0, 0, 0)).Get()), ERROR);

  manager_->SetActive(false);
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_EQ(ThreadCBTHook(), nullptr);
  EXPECT_EQ(manager_->SkinInfo(), "N/A");
  EXPECT_NE(::GetWindowLongPtrA(window, GWL_STYLE) & WS_SYSMENU, 0);
  {
    TRegion region(::CreateRectRgn(0, 0, 0, 0));
    EXPECT_EQ(::GetWindowRgn(window, region.Get()), ERROR) << "no region of the skin's";
  }
  EXPECT_EQ(provider_->SkinData()->CacheBitmap, nullptr);
  // The form's own procedure paints it again: nothing is consumed any more.
  arriving_.Clear();
  passedOn_.Clear();
  ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW);
  ASSERT_TRUE(PumpUntilIdle());
  for (const Cardinal msg : {WM_NCPAINT, WM_PAINT, WM_ERASEBKGND}) {
    EXPECT_GT(arriving_.Count(msg), 0) << msg;
    EXPECT_EQ(passedOn_.Count(msg), arriving_.Count(msg)) << msg;
  }
  EXPECT_NE(CaptureWindow(window).At(1, form_->Height() / 2), FormColour(true));
}

// One form goes and the next comes, as the launcher's logon form and download form do: the border
// window of the form freed while shown is kept and serves the next form, showing that form's frame
// at its place; the manager takes it along when it goes.
TEST(SharedBorderWindow, TheNextFormGetsTheBorderWindowOfAFormFreedWhileShownAndTheManagerTakesItAlong) {
  ParkCursor();
  const TacWindowSkinning skinning;
  auto manager = MakeSkinManager(kFlatTestSkin, [](TsSkinManager& made) {
    made.SetExtendedBorders(true);
    StopFormAnimations(made.AnimEffects());
  });
  const auto showSkinned = [&](const TRect& bounds, const char* caption) {
    TForm* form = NewForm<TForm>(nullptr);
    form->SetBoundsRect(bounds);
    form->SetCaption(caption);
    TComponentLoader loader;
    auto* provider = loader.Add(new TsSkinProvider(form));
    loader.Finish();
    PerformSkinCommand(form, scSkinApplied, manager->ManagerParam());
    form->Show();
    EXPECT_TRUE(PumpUntil([&] { return ::IsWindowVisible(form->Handle()) != FALSE; }));
    EXPECT_TRUE(PumpUntilIdle());
    return std::pair{form, provider};
  };

  auto [logon, logonSkinner] = showSkinned(Bounds(160, 120, 320, 220), "logon");
  ASSERT_NE(logonSkinner->ExtBorderForm(), nullptr);
  const HWND border = logonSkinner->ExtBorderForm()->Window();
  ASSERT_NE(border, nullptr);
  FreeComponent(logon);
  EXPECT_EQ(SpareBorderWindowHandle(), border);
  EXPECT_FALSE(::IsWindowVisible(border));

  auto [download, downloadSkinner] = showSkinned(Bounds(220, 160, 420, 180), "download");
  TacBorderFormSlot* slot = downloadSkinner->ExtBorderForm();
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->Window(), border);
  EXPECT_EQ(SpareBorderWindowHandle(), nullptr);
  EXPECT_EQ(reinterpret_cast<HWND>(::GetWindowLongPtrA(border, GWLP_HWNDPARENT)), download->Handle());
  EXPECT_TRUE(::IsWindowVisible(border));
  RECT rect{};
  ::GetWindowRect(border, &rect);
  const TRect place = slot->PlaceAroundForm();
  EXPECT_EQ((TRect{rect.left, rect.top, rect.right, rect.bottom}), place);

  // The screen shows this form's frame (Xvfb shows the opaque pixels as pushed): its title band,
  // caption text included, pixel for pixel as the cache holds it.
  ASSERT_NE(downloadSkinner->SkinData()->CacheBitmap, nullptr);
  const Integer row = downloadSkinner->TopFrameHeight() / 2 + 4;
  // The opaque pixels of the row, and those of them the screen shows otherwise.
  const auto compareRow = [&] {
    std::pair<int, int> counts{0, 0};
    TBitmap* cache = downloadSkinner->SkinData()->CacheBitmap.get();
    if (!cache) return counts;
    cache->FreeContext();
    ::GdiFlush();
    TDib screenRow(place.Width(), 1, pf32bit);
    {
      const TScreenDC screen;
      const TBitmapDC copy(static_cast<HBITMAP>(screenRow.Handle()));
      ::BitBlt(copy.Handle(), 0, 0, place.Width(), 1, screen.Handle(), place.Left, place.Top + row, SRCCOPY);
    }
    ::GdiFlush();
    for (Integer x = 0; x < place.Width(); ++x) {
      const Byte* painted = cache->Dib().ScanLine(row) + 4 * x;
      if (painted[3] != 255) continue;
      ++counts.first;
      counts.second += std::memcmp(painted, screenRow.ScanLine(0) + 4 * x, 3) != 0;
    }
    return counts;
  };
  // The display shows the pushed pixels once its news of the window mapped has come back.
  EXPECT_TRUE(PumpUntil([&] {
    const auto [opaque, differing] = compareRow();
    return opaque > 0 && differing == 0;
  })) << "the screen does not show the frame";
  const auto [opaque, differing] = compareRow();
  EXPECT_GT(opaque, 300);
  EXPECT_EQ(differing, 0);
  SaveScreenshot("skin_windows_form_takes_the_spare_border_window");

  FreeComponent(download);
  EXPECT_EQ(SpareBorderWindowHandle(), border);
  manager.reset();
  EXPECT_EQ(SpareBorderWindowHandle(), nullptr);
  EXPECT_FALSE(::IsWindow(border));
}

TEST(AnimationWait, PumpsMessagesAndEndsAtItsLimitWhenTheAnimationDoesNot) {
  // A posted message is handled during the wait: it pumps, it does not spin. The wait ends (false)
  // though the animation never does; that it ends at its limit and not before is checked on a clock
  // the test moves, in WaitBounded's tests.
  int frames = 0;
  SetAnimationFrameWait(nullptr);
  SetAnimationInProgress(true);
  TForm* form = NewForm<TForm>(nullptr);
  bool handled = false;
  TMessageSpy spy;
  spy.Install(form);
  ::PostMessageA(form->Handle(), WM_NULL, 0, 0);
  EXPECT_FALSE(WaitForAnimationEnd(120));
  handled = spy.Count(WM_NULL) == 1;
  EXPECT_TRUE(handled);

  // An animation that ends is waited for no longer.
  SetAnimationFrameWait([&](Integer) {
    if (++frames == 3) SetAnimationInProgress(false);
  });
  EXPECT_TRUE(WaitForAnimationEnd(5000));
  EXPECT_EQ(frames, 3);
  SetAnimationFrameWait(nullptr);
  spy.Release();
  FreeComponent(form);
}

// The window skinning starts the skin utilities for as long as it runs: whether a 32-bit program
// runs on 64-bit Windows without composition is decided before any form is skinned.
TEST(WindowSkinningStart, StartsTheSkinUtilitiesWhileItRuns) {
  ASSERT_FALSE(SkinUtilitiesStarted());
  {
    const TacWindowSkinning skinning;
    EXPECT_TRUE(SkinUtilitiesStarted());
    EXPECT_EQ(Wow64WithoutComposition(), RunningUnderWow64() && !DwmCompositionEnabled());
  }
  EXPECT_FALSE(SkinUtilitiesStarted());
}

}  // namespace
}  // namespace tervane::test
