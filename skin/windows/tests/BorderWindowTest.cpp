// The extended-borders window under Wine, around a form whose cache the flat skin paints with its
// shadow: its styles, owner, rectangle, region and z-order after an update, the cache and alpha
// it hands to UpdateLayeredWindow, its hit answers to real pointer moves, and a click in its
// shadow reaching the window below. Xvfb shows no alpha, so the shadow shows as an opaque band
// in the screenshot.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/ui/graphics/GdiHandles.h"
#include "platform/ui/tests/SystemInput.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "platform/ui/tests/XServerInput.h"
#include "platform/ui/windows/Forms.h"
#include "skin/engine/description/SkinLoader.h"
#include "skin/engine/description/SkinLookups.h"
#include "skin/windows/borderwindow/BorderForm.h"
#include "skin/windows/borderwindow/SpareBorderWindow.h"
#include "skin/windows/frame/FrameMetrics.h"
#include "skin/windows/frame/TitleButtonImages.h"
#include "skin/windows/frame/WindowRegion.h"
#include "skin/windows/painting/NonClientPainter.h"
#include "skin/windows/titlebar/TitleButtonLayout.h"

namespace tervane::test {
namespace {

// The display's own news of the focus of the fixture's forms and of the pointer comes back over
// its connection whenever the display sends it, not through this thread's queue, so a wait for
// idle does not see it coming: news of a form that had the focus before, taken late, activates that
// form again and raises it between a change and its check (the form below over the border window),
// and a late pointer move punches the shadow's hole at an old place. These tests wait until the
// display has nothing more to say (SettleWithTheDisplay below).

// The display window Wine made for `window` (its X window id), or 0.
unsigned long DisplayWindowOf(HWND window) {
  return static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(::GetPropA(window, "__wine_x11_whole_window")));
}

// The display window that has the keyboard focus, asked through xdotool (0: none of them), or
// nothing when xdotool did not answer. The display answers once it has taken the requests this
// thread sent before (a pump sends them) and after it has sent this thread the news they caused.
std::optional<unsigned long> DisplayFocus() {
  const std::string file = "/tmp/tervane-focus-" + std::to_string(::GetCurrentProcessId());
  std::string windowsFile = "Z:" + file;
  for (char& c : windowsFile)
    if (c == '/') c = '\\';
  std::optional<unsigned long> answer;
  if (RunXdotool("getwindowfocus > " + file)) {
    answer = 0;
    if (FILE* in = std::fopen(windowsFile.c_str(), "r")) {
      if (std::fscanf(in, "%lu", &*answer) != 1) answer = 0;
      std::fclose(in);
    }
  }
  ::DeleteFileA(windowsFile.c_str());
  return answer;
}

// Counts, on this thread, the activations and the pointer messages taken from its queue: what the
// display's news of the focus and of the pointer turns into.
class TDisplayNewsCounter {
 public:
  TDisplayNewsCounter()
      : activations_(::SetWindowsHookExA(WH_CBT, &CountActivation, nullptr, ::GetCurrentThreadId())),
        pointer_(::SetWindowsHookExA(WH_GETMESSAGE, &CountPointerMessage, nullptr, ::GetCurrentThreadId())) {}
  ~TDisplayNewsCounter() {
    if (activations_) ::UnhookWindowsHookEx(activations_);
    if (pointer_) ::UnhookWindowsHookEx(pointer_);
  }
  TDisplayNewsCounter(const TDisplayNewsCounter&) = delete;
  TDisplayNewsCounter& operator=(const TDisplayNewsCounter&) = delete;

  bool Hooked() const { return activations_ && pointer_; }
  static int Count() { return count; }

 private:
  static LRESULT CALLBACK CountActivation(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE) ++count;
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
  }
  static LRESULT CALLBACK CountPointerMessage(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HC_ACTION && wParam == PM_REMOVE) {
      const UINT message = reinterpret_cast<const MSG*>(lParam)->message;
      if ((message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) ||
          (message >= WM_NCMOUSEMOVE && message <= WM_NCXBUTTONDBLCLK) || message == WM_MOUSELEAVE ||
          message == WM_NCMOUSELEAVE)
        ++count;
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
  }

  static thread_local int count;
  HHOOK activations_;
  HHOOK pointer_;
};

thread_local int TDisplayNewsCounter::count = 0;

// Pumps until the display has nothing more to say about the focus and the pointer: no window was
// activated and no pointer message taken while the display was asked and its news from before the
// answer taken in. An activation sends the display a new focus request, and a pointer message may
// restack or reshape a window; without either, every request of this thread has been answered and
// its news handled. (The display's focus need not end on the foreground window: in a loaded run it
// stayed off every window of this thread after a form was shown.) Without xdotool there is no
// asking the display, and a wait for idle alone lost the display's late news in four runs of
// seven: the test fails, naming what is missing.
::testing::AssertionResult SettleWithTheDisplay() {
  if (!XServerInputAvailable())
    return ::testing::AssertionFailure() << "xdotool is missing: the display cannot be asked when it has settled";
  const TDisplayNewsCounter news;
  if (!news.Hooked()) return ::testing::AssertionFailure() << "no hook on the thread's messages";
  std::string seen;
  const bool settled = PumpUntil([&] {
    if (!PumpUntilIdle()) return false;
    const int before = TDisplayNewsCounter::Count();
    const HWND foreground = ::GetForegroundWindow();
    const std::optional<unsigned long> focus = DisplayFocus();
    if (!PumpUntilIdle()) return false;
    seen = "foreground " + std::to_string(reinterpret_cast<std::uintptr_t>(foreground)) + " (" +
           (foreground ? ClassNameOf(foreground) : std::string("none")) + ", display window " +
           std::to_string(DisplayWindowOf(foreground)) + "), display focus " +
           (focus ? std::to_string(*focus) : std::string("not told")) + ", " +
           std::to_string(TDisplayNewsCounter::Count() - before) + " activation(s) and pointer message(s) meanwhile";
    return focus && TDisplayNewsCounter::Count() == before && ::GetForegroundWindow() == foreground;
  });
  if (settled) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the display never came to rest: last " << seen;
}

// A window for a failure message: its handle and class.
std::string Described(HWND window) {
  if (!window) return "nothing";
  return std::to_string(reinterpret_cast<std::uintptr_t>(window)) + " (" + ClassNameOf(window) + ")";
}

// The visible top-level windows from the top, for a failure message.
std::string VisibleZOrder() {
  std::string order;
  for (HWND window = ::GetTopWindow(nullptr); window; window = ::GetWindow(window, GW_HWNDNEXT))
    if (::IsWindowVisible(window)) order += (order.empty() ? "" : ", ") + Described(window);
  return order + "; foreground " + Described(::GetForegroundWindow());
}

// What lies right below `window` in the z-order, for a failure message.
std::string BelowInZOrder(HWND window) {
  const HWND next = ::GetWindow(window, GW_HWNDNEXT);
  if (!next) return "nothing";
  return ClassNameOf(next) + (::IsWindowVisible(next) ? " (visible)" : " (hidden)");
}

// A skinned form as the border window sees it: a sizeable form with extended borders, its cache
// painted by the flat skin, its own region the client part.
class TTestBorderOwner : public TacBorderOwner {
 public:
  explicit TTestBorderOwner(const TRect& bounds = Bounds(200, 150, 300, 200)) {
    TacFolderSkinSource source(TERVANE_SKINS_FOLDER "test-flat");
    TacSkinLoadSettings settings;
    settings.ExtendedBorders = true;
    LoadSkin(skin_, &source, settings);
    form = NewForm<TForm>(nullptr);
    form->SetBoundsRect(bounds);
  }
  ~TTestBorderOwner() override { FreeComponent(form); }

  // Reads the window, paints the cache and sets the form's own region.
  void Prepare() {
    const HWND window = form->Handle();
    RECT windowRect, clientRect;
    ::GetWindowRect(window, &windowRect);
    ::GetClientRect(window, &clientRect);
    TacFormFrameFacts facts;
    facts.Style.ThickFrame = facts.Style.Border = facts.Style.Caption = true;
    facts.System = {::GetSystemMetrics(SM_CXFRAME),   ::GetSystemMetrics(SM_CXDLGFRAME),
                    ::GetSystemMetrics(SM_CYCAPTION), ::GetSystemMetrics(SM_CYSMCAPTION),
                    ::GetSystemMetrics(SM_CYMENU),    ::GetSystemMetrics(SM_CYHSCROLL)};
    facts.FormCaptionHeight = facts.System.CaptionHeight;
    facts.HasFrame = true;
    facts.Window = {windowRect.right - windowRect.left, windowRect.bottom - windowRect.top};
    facts.Client = {clientRect.right, clientRect.bottom};
    facts.Manager = &skin_;
    facts.BorderForm = TacBorderFormSkin{&skin_};
    metrics = std::make_unique<TacFrameMetrics>(facts);

    TacSysMenuFacts menu;
    menu.SystemMenu = menu.BiMinimize = menu.BiMaximize = menu.SingleOrSizeable = true;
    answers = SystemMenuAnswers(menu);
    TacTitleButtonFacts buttons;
    buttons.Answers = answers;
    buttons.SingleOrSizeable = true;
    buttons.Images = *LoadTitleButtonImages(&skin_, true, false, false);
    layout = LayoutTitleButtons(*metrics, buttons);
    TacNonClientLook look;
    look.Form.SectionIndex = SectionIndexOf(&skin_, "FORM");
    look.Form.SectionName = "FORM";
    look.Form.BorderMaskIndex = ImageIndexOf(&skin_, "FORM", "BORDERSMASK");
    look.TitleSection = SectionIndexOf(&skin_, "FORMTITLE");
    look.TitleSectionName = "FORMTITLE";
    TacNonClientPainter(*metrics, skin_, layout, look).Paint(cache, {});

    TacRegionFacts region;
    region.HasFrame = region.ThickFrame = region.HasBorderForm = true;
    region.Form = facts.Window;
    region.SystemFrame = facts.System.FrameWidth;
    region.CaptionHeight = facts.FormCaptionHeight;
    const TRect own = PlanWindowRegion(region).Rect;
    ::SetWindowRgn(window, ::CreateRectRgn(own.Left, own.Top, own.Right, own.Bottom), TRUE);
  }

  HWND OwnerWindow() const override { return form->Handle(); }
  Cardinal OwnerFlags() const override { return flags; }
  TacBorderFacts BorderFacts() const override {
    TacBorderFacts facts = BorderFactsOf(*metrics, {cache.Width(), cache.Height()});
    const Integer icon = IconSizeForCaption(metrics->CaptionHeight(true));
    facts.IconRect = metrics->IconRect(icon, icon, false);
    return facts;
  }
  TacClientHoleFacts ClientHoleFacts() const override {
    return {metrics->LeftFrameWidth(), metrics->TopFrameHeight(0), metrics->Facts().Client};
  }
  TacOwnerButtons OwnerButtons() const override { return {&layout, answers, false}; }
  TDib* RepaintOwnerCache() override { return &cache; }
  void SetOwnerHotButton(Integer code) override { hotButtons.push_back(code); }
  void StopOwnerAnimations() override {}
  bool OwnerModal() const override { return false; }
  Integer ExtHitTest(TPoint) override { return extHitTest; }
  bool OwnerStayOnTop() const override { return form->FormStyle() == fsStayOnTop; }
  bool OwnerSharesBorderWindow() const override { return shares; }
  TacBorderSnap OwnerSnap() const override { return snap; }
  TacBorderBlur OwnerBlur() const override { return blur; }
  void OwnerDoubleClick(Integer code, TPoint screen) override { doubleClicks.push_back({code, screen}); }
  void FlagOwnerCache() override { ++cacheFlagged; }
  bool OwnerSkinLive() const override { return skinLive; }

  TForm* form = nullptr;
  bool shares = false;
  Cardinal flags = 0;
  Integer extHitTest = 0;
  int cacheFlagged = 0;
  bool skinLive = true;
  TacBorderSnap snap;
  TacBorderBlur blur;
  struct TDoubleClick {
    Integer Code;
    TPoint At;
    friend bool operator==(const TDoubleClick&, const TDoubleClick&) = default;
  };
  std::vector<TDoubleClick> doubleClicks;
  std::unique_ptr<TacFrameMetrics> metrics;
  TacSysMenuAnswers answers;
  TacTitleButtonLayout layout;
  TDib cache;
  std::vector<Integer> hotButtons;

 private:
  TacSkinTableStore skin_;
};

TRect WindowRectOf(HWND window) {
  RECT rect;
  ::GetWindowRect(window, &rect);
  return {rect.left, rect.top, rect.right, rect.bottom};
}

// The position changes one window is told of while it lives (a thread hook sees every sent message);
// with `flags`, only those that carry one of them.
class TPositionChangeCounter {
 public:
  explicit TPositionChangeCounter(HWND window, UINT flags = 0) {
    target_ = window;
    flags_ = flags;
    count_ = 0;
    hook_.reset(::SetWindowsHookExA(WH_CALLWNDPROC, Hook, nullptr, ::GetCurrentThreadId()));
  }
  int Count() const { return count_; }

 private:
  static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam) {
    const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && sent->hwnd == target_ && sent->message == WM_WINDOWPOSCHANGED &&
        (flags_ == 0 || (reinterpret_cast<const WINDOWPOS*>(sent->lParam)->flags & flags_) != 0))
      ++count_;
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
  }
  struct TUnhook {
    void operator()(HHOOK hook) const { ::UnhookWindowsHookEx(hook); }
  };
  std::unique_ptr<std::remove_pointer_t<HHOOK>, TUnhook> hook_;
  static inline HWND target_ = nullptr;
  static inline UINT flags_ = 0;
  static inline int count_ = 0;
};

bool Topmost(HWND window) { return (::GetWindowLongPtrA(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; }

// What a border window made for `owner` shows after its first update: the styles it is made with
// (topmost beside a topmost owner), that owner, its place around it right above it, the region of
// its size point for point, and the owner's picture pushed while it was still hidden, at its place.
void ExpectBorderWindowOf(TTestBorderOwner& owner, HWND border, const std::vector<TacBorderPush>& pushes,
                          const std::vector<bool>& shownAtPush) {
  const HWND ownerWindow = owner.OwnerWindow();
  const bool topmost = Topmost(ownerWindow);
  EXPECT_EQ(::GetWindowLongPtrA(border, GWL_EXSTYLE),
            WS_EX_NOACTIVATE | WS_EX_LAYERED | WS_EX_TOOLWINDOW | (topmost ? WS_EX_TOPMOST : 0));
  EXPECT_EQ(reinterpret_cast<HWND>(::GetWindowLongPtrA(border, GWLP_HWNDPARENT)), ownerWindow);
  EXPECT_TRUE(::IsWindowVisible(border));
  // Right above its owner (a hidden window of the system's may lie between them).
  HWND below = ::GetWindow(border, GW_HWNDNEXT);
  while (below && below != ownerWindow && !::IsWindowVisible(below)) below = ::GetWindow(below, GW_HWNDNEXT);
  EXPECT_EQ(below, ownerWindow);
  const TacBorderFacts facts = owner.BorderFacts();
  const TRect place = BorderWindowRect(facts, WindowRectOf(ownerWindow));
  EXPECT_EQ(WindowRectOf(border), place);

  TRegion region(TRect{0, 0, 1, 1});
  ASSERT_NE(::GetWindowRgn(border, region.Get()), ERROR);
  const TacBorderRegion plan = BorderRegion(facts, ClientHole(owner.ClientHoleFacts(), 0));
  for (Integer y = 0; y < place.Height(); y += 3)
    for (Integer x = 0; x < place.Width(); x += 3)
      ASSERT_EQ(::PtInRegion(region.Get(), x, y) != FALSE, plan.Contains({x, y})) << x << "," << y;

  ASSERT_FALSE(pushes.empty());
  EXPECT_EQ(pushes.front().Window, border);
  EXPECT_EQ(pushes.front().Position, place.TopLeft());
  EXPECT_EQ(pushes.front().Size, (TSize{place.Width(), place.Height()}));
  EXPECT_FALSE(shownAtPush.front()) << "shown before its picture";
}

class BorderWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ParkCursor();
    // A window below the skinned form, under its left shadow.
    below_ = NewForm<TForm>(nullptr);
    below_->SetBounds(100, 100, 300, 300);
    below_->OnMouseDown = TMouseEvent(this, &BorderWindowTest::BelowMouseDown);
    // Each form is shown once the display's news of the one before is taken in: news of the form
    // below taken after the owner was shown would raise it between the owner and its border window.
    below_->Show();
    ASSERT_TRUE(SettleWithTheDisplay());
    owner_.form->Show();
    ASSERT_TRUE(SettleWithTheDisplay());
    ASSERT_EQ(::GetForegroundWindow(), owner_.form->Handle());
    HWND top = ::GetTopWindow(nullptr);
    while (top && !::IsWindowVisible(top)) top = ::GetWindow(top, GW_HWNDNEXT);
    ASSERT_EQ(top, owner_.form->Handle()) << "from the top: " << VisibleZOrder();
    owner_.Prepare();
    SetBorderPushObserver([this](const TacBorderPush& push) {
      pushes_.push_back(push);
      pushed_ = std::make_unique<TDib>(*push.Bitmap);
    });
  }
  void TearDown() override {
    SetBorderPushObserver(nullptr);
    border_.reset();
    FreeSpareBorderWindow();
    FreeComponent(below_);
  }
  void BelowMouseDown(TObject*, TMouseButton, TShiftState, Integer, Integer) { ++belowClicks_; }

  TTestBorderOwner owner_;
  TForm* below_ = nullptr;
  int belowClicks_ = 0;
  std::unique_ptr<TacBorderForm> border_;
  std::vector<TacBorderPush> pushes_;
  std::unique_ptr<TDib> pushed_;
};

TEST_F(BorderWindowTest, StylesOwnerRectangleRegionZOrderAndTheImageAfterAnUpdate) {
  border_ = std::make_unique<TacBorderForm>(owner_);
  border_->UpdateBorderWindow(true, 255);
  const HWND border = border_->BorderWindowHandle();
  ASSERT_NE(border, nullptr);
  const HWND owner = owner_.OwnerWindow();
  // Right above its owner, as the update left it: an owned window never goes below it, so the
  // border window anchored at its owner lies directly over it and the owner's client area shows
  // through the hole. (In the first test of a program, about one run in eight on a loaded machine,
  // the system then lists the form below above both of them on its own, with no position message
  // to the form below or the owner, while the screen keeps them as they were: not the update's
  // doing.)
  EXPECT_EQ(::GetWindow(border, GW_HWNDNEXT), owner) << "from the top: " << VisibleZOrder();
  ASSERT_TRUE(SettleWithTheDisplay());

  EXPECT_EQ(::GetWindowLongPtrA(border, GWL_EXSTYLE), WS_EX_NOACTIVATE | WS_EX_LAYERED | WS_EX_TOOLWINDOW);
  EXPECT_EQ(reinterpret_cast<HWND>(::GetWindowLongPtrA(border, GWLP_HWNDPARENT)), owner);
  EXPECT_TRUE(::IsWindowVisible(border));
  // Around the owner by the offsets of the flat skin.
  const TacBorderFacts facts = owner_.BorderFacts();
  EXPECT_EQ(WindowRectOf(border), BorderWindowRect(facts, WindowRectOf(owner)));
  EXPECT_EQ(WindowRectOf(border).Width(), owner_.cache.Width());

  // The region: the whole window less the hole over the client area, point for point.
  TRegion region(TRect{0, 0, 1, 1});
  ASSERT_NE(::GetWindowRgn(border, region.Get()), ERROR);
  TacBorderFacts sized = facts;
  const TacBorderRegion plan = BorderRegion(sized, ClientHole(owner_.ClientHoleFacts(), 0));
  ASSERT_FALSE(plan.Hole.IsEmpty());
  int checked = 0;
  for (Integer y = 0; y < owner_.cache.Height(); y += 3)
    for (Integer x = 0; x < owner_.cache.Width(); x += 3, ++checked)
      ASSERT_EQ(::PtInRegion(region.Get(), x, y) != FALSE, plan.Contains({x, y})) << x << "," << y;
  EXPECT_GT(checked, 1000);

  // The cache went to UpdateLayeredWindow at full opacity, at the window's place, transparent in
  // the hole and as painted everywhere else: the picture agrees with the region.
  ASSERT_EQ(pushes_.size(), 1u);
  EXPECT_EQ(pushes_[0].Window, border);
  EXPECT_EQ(pushes_[0].Alpha, 255);
  EXPECT_EQ(pushes_[0].Position, WindowRectOf(border).TopLeft());
  ASSERT_EQ(pushed_->Height(), owner_.cache.Height());
  ASSERT_EQ(pushed_->Width(), owner_.cache.Width());
  int holePixels = 0;
  for (Integer y = 0; y < owner_.cache.Height(); ++y) {
    for (Integer x = 0; x < owner_.cache.Width(); ++x) {
      const Byte* sent = pushed_->ScanLine(y) + 4 * x;
      const Byte* painted = owner_.cache.ScanLine(y) + 4 * x;
      const bool hole = plan.Hole.Contains({x, y});
      holePixels += hole;
      ASSERT_EQ(std::memcmp(sent, painted, 3), 0) << x << "," << y;
      ASSERT_EQ(sent[3], hole ? 0 : painted[3]) << x << "," << y;
    }
  }
  EXPECT_EQ(holePixels, plan.Hole.Width() * plan.Hole.Height());
  // So the screen shows the owner's own client there, not the cache's picture of it.
  owner_.form->SetColor(clRed);
  owner_.form->Repaint();
  ASSERT_TRUE(SettleWithTheDisplay());
  const TPoint centre = owner_.form->ClientToScreen({owner_.form->ClientWidth() / 2, owner_.form->ClientHeight() / 2});
  const auto centrePixel = [&] {
    const TScreenDC screen;
    return ::GetPixel(screen.Handle(), centre.X, centre.Y);
  };
  // The screen shows the painting once the window's surface has gone to the display.
  PumpUntil([&] { return centrePixel() == RGB(255, 0, 0); });
  EXPECT_EQ(centrePixel(), RGB(255, 0, 0)) << "the border window covers the client";

  // Without a new picture nothing is pushed again; a moved owner takes the border window along.
  owner_.form->SetBounds(230, 160, 300, 200);
  border_->UpdateBorderWindow(false, 255);
  EXPECT_EQ(pushes_.size(), 1u);
  EXPECT_EQ(WindowRectOf(border), BorderWindowRect(facts, WindowRectOf(owner)));
  SaveScreenshot("skin_windows_border_window");

  // A hidden owner has no border window; its cache is flagged for the next showing.
  EXPECT_EQ(owner_.cacheFlagged, 0);
  owner_.form->Hide();
  border_->UpdateBorderWindow(true, 255);
  EXPECT_EQ(border_->BorderWindowHandle(), nullptr);
  EXPECT_EQ(owner_.cacheFlagged, 1);
}

// A border window the system destroyed (with its owner) is not made again by whoever merely asks for
// the border windows there are.
TEST_F(BorderWindowTest, ADestroyedBorderWindowIsNotMadeAgainWhenAskedFor) {
  border_ = std::make_unique<TacBorderForm>(owner_);
  border_->UpdateBorderWindow(true, 255);
  ASSERT_TRUE(SettleWithTheDisplay());
  const HWND border = border_->BorderWindowHandle();
  ASSERT_NE(border, nullptr);
  ::DestroyWindow(border);
  ASSERT_TRUE(SettleWithTheDisplay());
  const std::vector<HWND> windows = BorderWindows();
  EXPECT_EQ(border_->BorderWindowHandle(), nullptr);
  EXPECT_TRUE(windows.empty()) << windows.size() << " border window(s) made again";
}

TEST_F(BorderWindowTest, HitAnswersToThePointerAndTheShadowLetsAClickThrough) {
  border_ = std::make_unique<TacBorderForm>(owner_);
  border_->UpdateBorderWindow(true, 255);
  ASSERT_TRUE(SettleWithTheDisplay());
  const HWND border = border_->BorderWindowHandle();
  // The skinned form and its border window on top of the window below, as activating it would.
  ::SetWindowPos(owner_.OwnerWindow(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  ASSERT_TRUE(SettleWithTheDisplay());
  const TRect rect = WindowRectOf(border);
  const TRect shadow = owner_.BorderFacts().Shadow;

  // Over the close button the border window answers non-client (19) and the owner's close button
  // turns hot; the hit code it hands on is close.
  const TacPlacedButton& close = *owner_.layout.Find(kCloseCode);
  const TPoint onClose{rect.Left + close.Rect.Left + 2, rect.Top + close.Rect.Top + 2};
  MoveTo(onClose);
  PumpUntil([&] { return !owner_.hotButtons.empty() && owner_.hotButtons.back() == kCloseCode; });
  ASSERT_TRUE(SettleWithTheDisplay());
  ASSERT_FALSE(owner_.hotButtons.empty());
  EXPECT_EQ(owner_.hotButtons.back(), kCloseCode);
  EXPECT_EQ(border_->HitTest(onClose), kCloseCode);
  EXPECT_EQ(border_->HitTest({rect.Left + shadow.Left, rect.Top + 100}), kHitLeft);
  EXPECT_EQ(border_->HitTest({rect.Left + 150, rect.Top + shadow.Top + 12}), kHitCaption);

  // In the left shadow the window first takes the point; a pointer move there punches a hole
  // under it, so the window below has the point and takes the click.
  // (The shadow's most opaque column at mid height: fully transparent pixels of a layered window
  // let the pointer through by themselves.)
  const Integer mid = rect.Height() / 2;
  Integer column = 0;
  for (Integer x = 0; x < shadow.Left; ++x)
    if (owner_.cache.ScanLine(mid)[4 * x + 3] > owner_.cache.ScanLine(mid)[4 * column + 3]) column = x;
  const TPoint inShadow{rect.Left + column, rect.Top + mid};
  ASSERT_EQ(::WindowFromPoint({inShadow.X, inShadow.Y}), border)
      << "below " << Described(below_->Handle()) << ", owner " << Described(owner_.OwnerWindow()) << "; from the top: "
      << VisibleZOrder();
  MoveTo(inShadow);
  PumpUntil([&] { return border_->RegionPunched(); });
  ASSERT_TRUE(SettleWithTheDisplay());
  EXPECT_TRUE(border_->RegionPunched());
  EXPECT_EQ(owner_.hotButtons.back(), -1);  // leaving for the shadow clears the hot button
  EXPECT_EQ(::WindowFromPoint({inShadow.X, inShadow.Y}), below_->Handle());

  // The next pointer message in the shadow closes that hole before it punches one under the new
  // place.
  const TPoint further{inShadow.X, inShadow.Y + 20};
  MoveTo(further);
  PumpUntil([&] { return ::WindowFromPoint({further.X, further.Y}) == below_->Handle(); });
  ASSERT_TRUE(SettleWithTheDisplay());
  EXPECT_EQ(::WindowFromPoint({further.X, further.Y}), below_->Handle());
  EXPECT_EQ(::WindowFromPoint({inShadow.X, inShadow.Y}), border);
  SaveScreenshot("skin_windows_border_shadow");

  // A click there reaches the window below, which comes forward.
  ClickAt(further);
  PumpUntil([&] { return belowClicks_ > 0; });
  ASSERT_TRUE(SettleWithTheDisplay());
  EXPECT_EQ(belowClicks_, 1);
  EXPECT_EQ(::GetForegroundWindow(), below_->Handle());
}

TEST_F(BorderWindowTest, WithoutALiveSkinTheShadowKeepsThePointer) {
  owner_.skinLive = false;
  border_ = std::make_unique<TacBorderForm>(owner_);
  border_->UpdateBorderWindow(true, 255);
  ASSERT_TRUE(SettleWithTheDisplay());
  const HWND border = border_->BorderWindowHandle();
  ::SetWindowPos(owner_.OwnerWindow(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  ASSERT_TRUE(SettleWithTheDisplay());
  const TRect rect = WindowRectOf(border);
  const TRect shadow = owner_.BorderFacts().Shadow;
  // The shadow's most opaque column at mid height (as the pointer would stop there).
  const Integer mid = rect.Height() / 2;
  Integer column = 0;
  for (Integer x = 0; x < shadow.Left; ++x)
    if (owner_.cache.ScanLine(mid)[4 * x + 3] > owner_.cache.ScanLine(mid)[4 * column + 3]) column = x;
  const TPoint inShadow{rect.Left + column, rect.Top + mid};
  ASSERT_EQ(::WindowFromPoint({inShadow.X, inShadow.Y}), border)
      << "below " << Described(below_->Handle()) << ", owner " << Described(owner_.OwnerWindow()) << "; from the top: "
      << VisibleZOrder();
  MoveTo(inShadow);
  MoveTo({inShadow.X, inShadow.Y + 10});
  ASSERT_TRUE(SettleWithTheDisplay());
  EXPECT_FALSE(border_->RegionPunched());
  EXPECT_EQ(::WindowFromPoint({inShadow.X, inShadow.Y + 10}), border);
}

TEST_F(BorderWindowTest, TheProgramsOwnHitTestAnswersBeforeTheBorderWindows) {
  border_ = std::make_unique<TacBorderForm>(owner_);
  border_->UpdateBorderWindow(true, 255);
  ASSERT_TRUE(SettleWithTheDisplay());
  ::SetWindowPos(owner_.OwnerWindow(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  const TRect rect = WindowRectOf(border_->BorderWindowHandle());
  const TacPlacedButton& close = *owner_.layout.Find(kCloseCode);
  const TPoint onClose{rect.Left + close.Rect.Left + 2, rect.Top + close.Rect.Top + 2};
  EXPECT_EQ(border_->HitTest(onClose), kCloseCode);
  // The program makes the close button part of the caption: the pointer over it makes nothing hot.
  owner_.extHitTest = kHitCaption;
  EXPECT_EQ(border_->HitTest(onClose), kHitCaption);
  EXPECT_EQ(border_->HitTest({rect.Left + owner_.BorderFacts().Shadow.Left, rect.Top + 100}), kHitCaption);
  MoveTo(onClose);
  PumpUntil([&] { return !owner_.hotButtons.empty(); });
  ASSERT_TRUE(SettleWithTheDisplay());
  ASSERT_FALSE(owner_.hotButtons.empty());
  EXPECT_EQ(owner_.hotButtons.back(), 0);
  // 0 leaves the answer to the border window.
  owner_.extHitTest = 0;
  EXPECT_EQ(border_->HitTest(onClose), kCloseCode);
}

TEST_F(BorderWindowTest, ADoubleClickGoesToTheOwnerWithTheHitCodeOfItsPlace) {
  border_ = std::make_unique<TacBorderForm>(owner_);
  border_->UpdateBorderWindow(true, 255);
  ASSERT_TRUE(SettleWithTheDisplay());
  ::SetWindowPos(owner_.OwnerWindow(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  ASSERT_TRUE(SettleWithTheDisplay());
  const TRect rect = WindowRectOf(border_->BorderWindowHandle());
  const TRect shadow = owner_.BorderFacts().Shadow;
  const TPoint leftEdge{rect.Left + shadow.Left + 1, rect.Top + rect.Height() / 2};
  const TPoint caption{rect.Left + rect.Width() / 2 - 30, rect.Top + shadow.Top + 12};
  DoubleClickAt(leftEdge);
  PumpUntil([&] { return !owner_.doubleClicks.empty(); });
  ASSERT_TRUE(SettleWithTheDisplay());
  DoubleClickAt(caption);
  PumpUntil([&] { return owner_.doubleClicks.size() >= 2; });
  ASSERT_TRUE(SettleWithTheDisplay());
  EXPECT_EQ(owner_.doubleClicks, (std::vector<TTestBorderOwner::TDoubleClick>{{kHitLeft, leftEdge}, {kHitCaption, caption}}));
}

TEST_F(BorderWindowTest, WhileTheOwnerBlendsOnMovingTheBorderWindowSnapsToTheWorkArea) {
  border_ = std::make_unique<TacBorderForm>(owner_);
  border_->UpdateBorderWindow(true, 255);
  ASSERT_TRUE(SettleWithTheDisplay());
  const HWND border = border_->BorderWindowHandle();
  MONITORINFO monitor{sizeof(monitor), {}, {}, 0};
  ::GetMonitorInfoA(::MonitorFromWindow(border, MONITOR_DEFAULTTONEAREST), &monitor);
  const TRect shadow = owner_.BorderFacts().Shadow;
  // The frame 6 pixels from the work area's left edge: within the distance, the shadow goes past
  // the edge and the frame meets it.
  const Integer nearby = monitor.rcWork.left - shadow.Left + 6;
  auto moveTo = [&](Integer x) {
    ::SetWindowPos(border, nullptr, x, 300, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return WindowRectOf(border).Left;
  };
  owner_.snap = {true, 10, 0};
  EXPECT_EQ(moveTo(nearby), nearby) << "no snap unless the owner blends";
  owner_.flags = kBlendOnMoving;
  EXPECT_EQ(moveTo(nearby + 1), monitor.rcWork.left - shadow.Left);
  EXPECT_EQ(moveTo(nearby + 20), nearby + 20) << "farther than the distance";
  owner_.snap.AlignOffset = 2;
  EXPECT_EQ(moveTo(nearby + 1), monitor.rcWork.left - shadow.Left + 2) << "the skin's align offset stays free";
  owner_.snap.On = false;
  EXPECT_EQ(moveTo(nearby + 1), nearby + 1) << "ScreenSnap off";
}

TEST_F(BorderWindowTest, AStayOnTopOwnersBorderWindowKeepsNextToItInTheTopmostBand) {
  // Another top-most window comes above the owner.
  TForm* other = NewForm<TForm>(nullptr);
  other->SetBounds(700, 500, 200, 150);
  owner_.form->SetFormStyle(fsStayOnTop);
  border_ = std::make_unique<TacBorderForm>(owner_);
  border_->UpdateBorderWindow(true, 255);
  other->SetFormStyle(fsStayOnTop);
  other->Show();
  ASSERT_TRUE(SettleWithTheDisplay());
  const HWND border = border_->BorderWindowHandle();
  const HWND owner = owner_.OwnerWindow();
  // Something puts the border window on top of every window: it goes back next to its owner.
  ::SetWindowPos(border, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  ASSERT_TRUE(SettleWithTheDisplay());
  EXPECT_NE(::GetWindowLongPtrA(border, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
  EXPECT_TRUE(::GetWindow(border, GW_HWNDNEXT) == owner || ::GetWindow(owner, GW_HWNDNEXT) == border)
      << "a top-most window lies between the form and its frame";
  FreeComponent(other);
}

TEST_F(BorderWindowTest, AnUpdateRestacksTheBorderWindowOnlyWhereItNoLongerLiesRightAboveItsOwner) {
  border_ = std::make_unique<TacBorderForm>(owner_);
  border_->UpdateBorderWindow(true, 255);
  ASSERT_TRUE(SettleWithTheDisplay());
  const HWND border = border_->BorderWindowHandle();
  const HWND owner = owner_.OwnerWindow();
  // The fixture's forms were shown just before, and on a busy machine the system may still restack
  // them after the first update (a cold CI run once found another window between the two). An
  // update puts the border window back, which is what the rest of this test examines.
  if (::GetWindow(border, GW_HWNDNEXT) != owner) {
    border_->UpdateBorderWindow(false, 255);
    ASSERT_TRUE(SettleWithTheDisplay());
  }
  ASSERT_EQ(::GetWindow(border, GW_HWNDNEXT), owner) << "below the border window: " << BelowInZOrder(border);
  {
    // In place already: a restacking would change nothing, and costs the display server a round.
    const TPositionChangeCounter changes(border);
    border_->UpdateBorderWindow(false, 255);
    ASSERT_TRUE(SettleWithTheDisplay());
    EXPECT_EQ(changes.Count(), 0);
  }
  // Another window slips in between the border window and its owner: the next update puts the
  // border window back right above its owner.
  ::SetWindowPos(below_->Handle(), border, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  ASSERT_EQ(::GetWindow(border, GW_HWNDNEXT), below_->Handle());
  border_->UpdateBorderWindow(false, 255);
  ASSERT_TRUE(SettleWithTheDisplay());
  EXPECT_EQ(::GetWindow(border, GW_HWNDNEXT), owner) << "below the border window: " << BelowInZOrder(border);
}

TEST_F(BorderWindowTest, AnUpdateWithANewPictureSetsTheRegionOnlyWhereItChanged) {
  border_ = std::make_unique<TacBorderForm>(owner_);
  border_->UpdateBorderWindow(true, 255);
  ASSERT_TRUE(SettleWithTheDisplay());
  const HWND border = border_->BorderWindowHandle();
  // A region set reshapes the window (a frame change the window is told of).
  {
    const TPositionChangeCounter reshaped(border, SWP_FRAMECHANGED);
    border_->UpdateBorderWindow(true, 255);
    EXPECT_EQ(reshaped.Count(), 0) << "the same region given again";
  }
  // A taller owner: the hole and the frame move, and the region follows.
  owner_.form->SetBounds(200, 150, 300, 260);
  ASSERT_TRUE(SettleWithTheDisplay());
  owner_.Prepare();
  {
    const TPositionChangeCounter reshaped(border, SWP_FRAMECHANGED);
    border_->UpdateBorderWindow(true, 255);
    EXPECT_GE(reshaped.Count(), 1);
  }
  TRegion region(TRect{0, 0, 1, 1});
  ASSERT_NE(::GetWindowRgn(border, region.Get()), ERROR);
  const TacBorderRegion plan = BorderRegion(owner_.BorderFacts(), ClientHole(owner_.ClientHoleFacts(), 0));
  for (Integer y = 0; y < owner_.cache.Height(); y += 3)
    for (Integer x = 0; x < owner_.cache.Width(); x += 3)
      ASSERT_EQ(::PtInRegion(region.Get(), x, y) != FALSE, plan.Contains({x, y})) << x << "," << y;
}

TEST_F(BorderWindowTest, BlurBehindFollowsTheEffectsAndTheSkinsRequest) {
  struct TBlur {
    HWND Window;
    bool Enable;
    TRect Box;
  };
  std::vector<TBlur> blurs;
  SetBorderBlurObserver([&](HWND window, bool enable, HRGN region) {
    RECT box{};
    if (region) ::GetRgnBox(region, &box);
    blurs.push_back({window, enable, {box.left, box.top, box.right, box.bottom}});
  });
  owner_.blur = {true, 2};
  border_ = std::make_unique<TacBorderForm>(owner_);
  border_->UpdateBorderWindow(true, 255);
  const HWND border = border_->BorderWindowHandle();
  ASSERT_EQ(blurs.size(), 1u);
  EXPECT_EQ(blurs[0].Window, border);
  EXPECT_TRUE(blurs[0].Enable);
  // The frame inside the shadow, one pixel wider on each side.
  const TRect shadow = owner_.BorderFacts().Shadow;
  const TRect rect = WindowRectOf(border);
  EXPECT_EQ(blurs[0].Box, (TRect{shadow.Left - 1, shadow.Top - 1, rect.Width() - shadow.Right + 1,
                                 rect.Height() - shadow.Bottom + 1}));
  owner_.blur.On = false;
  border_->UpdateBorderWindow(true, 255);
  ASSERT_EQ(blurs.size(), 2u);
  EXPECT_FALSE(blurs[1].Enable);
  SetBorderBlurObserver(nullptr);
}

}  // namespace
}  // namespace tervane::test

namespace tervane::test {
namespace {

// Border windows handed from one owner to the next: the owners share them, each on its own form.
class SharedBorderWindowTest : public BorderWindowTest {
 protected:
  void SetUp() override {
    BorderWindowTest::SetUp();
    SetBorderPushObserver([this](const TacBorderPush& push) {
      pushes_.push_back(push);
      shownAtPush_.push_back(::IsWindowVisible(push.Window) != FALSE);
    });
  }

  // A shown owner of its own, sharing border windows, its cache painted.
  static std::unique_ptr<TTestBorderOwner> ShownOwner(const TRect& bounds, bool stayOnTop) {
    auto owner = std::make_unique<TTestBorderOwner>(bounds);
    owner->shares = true;
    if (stayOnTop) owner->form->SetFormStyle(fsStayOnTop);
    owner->form->Show();
    // Settled: shown and active, so that no late activation restacks it under its border window.
    EXPECT_TRUE(SettleWithTheDisplay());
    EXPECT_EQ(::GetForegroundWindow(), owner->OwnerWindow());
    owner->Prepare();
    return owner;
  }

  // Its border window after the first update, checked as a new one is.
  std::unique_ptr<TacBorderForm> BorderFor(TTestBorderOwner& owner) {
    pushes_.clear();
    shownAtPush_.clear();
    auto border = std::make_unique<TacBorderForm>(owner);
    border->UpdateBorderWindow(true, 255);
    // Checked as the update left it: a late activation of the owner may still raise it over its
    // border window, which the form skinner's own restacking (not this owner's) puts right again.
    EXPECT_NO_FATAL_FAILURE(ExpectBorderWindowOf(owner, border->BorderWindowHandle(), pushes_, shownAtPush_));
    EXPECT_TRUE(SettleWithTheDisplay());
    return border;
  }

  std::vector<bool> shownAtPush_;
};

TEST_F(SharedBorderWindowTest, ABorderWindowLetGoIsKeptHiddenAndTheNextOwnerGetsItAsItWouldGetANewOne) {
  auto first = ShownOwner(Bounds(200, 150, 300, 200), false);
  auto border = BorderFor(*first);
  const HWND window = border->BorderWindowHandle();

  // Let go (the form hidden, gone or without extended borders): hidden, ownerless, kept.
  border.reset();
  EXPECT_EQ(SpareBorderWindowHandle(), window);
  EXPECT_TRUE(::IsWindow(window));
  EXPECT_FALSE(::IsWindowVisible(window));
  EXPECT_EQ(::GetWindowLongPtrA(window, GWLP_HWNDPARENT), 0);
  // Ownerless, it outlives its old owner.
  first.reset();
  EXPECT_TRUE(::IsWindow(window));

  // Another form at another place and size takes it, and it answers the pointer as its own.
  auto next = ShownOwner(Bounds(260, 180, 380, 260), false);
  auto again = BorderFor(*next);
  EXPECT_EQ(again->BorderWindowHandle(), window);
  EXPECT_EQ(SpareBorderWindowHandle(), nullptr);
  const TRect place = WindowRectOf(window);
  EXPECT_EQ(again->HitTest({place.Left + 150, place.Top + next->BorderFacts().Shadow.Top + 12}), kHitCaption);
  // The pointer over its close button turns the new owner's button hot.
  ::SetWindowPos(next->OwnerWindow(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  ASSERT_TRUE(SettleWithTheDisplay());
  const TacPlacedButton& close = *next->layout.Find(kCloseCode);
  MoveTo({place.Left + close.Rect.Left + 2, place.Top + close.Rect.Top + 2});
  PumpUntil([&] { return !next->hotButtons.empty() && next->hotButtons.back() == kCloseCode; });
  ASSERT_TRUE(SettleWithTheDisplay());
  ASSERT_FALSE(next->hotButtons.empty());
  EXPECT_EQ(next->hotButtons.back(), kCloseCode);
  SaveScreenshot("skin_windows_shared_border_window");

  // The skins going free it: nothing is left.
  again.reset();
  EXPECT_EQ(SpareBorderWindowHandle(), window);
  FreeSpareBorderWindow();
  EXPECT_FALSE(::IsWindow(window));
}

TEST_F(SharedBorderWindowTest, TheSpareServesOnlyAnOwnerOfItsOwnBand) {
  // A window made topmost does not reliably become an ordinary one again: a spare of the other
  // band is freed and the owner gets a new one. A spare taken at another size is sized before it
  // shows, which must not show the old picture.
  struct TCase {
    bool SpareTopmost;
    bool NextTopmost;
    bool Reused;
  };
  for (const TCase& c : {TCase{false, false, true}, TCase{true, true, true}, TCase{true, false, false},
                         TCase{false, true, false}}) {
    SCOPED_TRACE(std::to_string(c.SpareTopmost) + " -> " + std::to_string(c.NextTopmost));
    auto first = ShownOwner(Bounds(200, 150, 300, 200), c.SpareTopmost);
    const HWND window = BorderFor(*first)->BorderWindowHandle();
    ASSERT_EQ(SpareBorderWindowHandle(), window);
    auto next = ShownOwner(Bounds(240, 170, 360, 250), c.NextTopmost);
    auto border = BorderFor(*next);
    EXPECT_EQ(border->BorderWindowHandle() == window, c.Reused);
    if (!c.Reused) {
      EXPECT_FALSE(::IsWindow(window)) << "the spare of the other band is freed";
    }
    border.reset();
    FreeSpareBorderWindow();
  }
}

TEST_F(SharedBorderWindowTest, ABorderWindowWithoutItsPictureIsNotShownWhenItsStayOnTopOwnerRestacksIt) {
  // An animation takes the region of its new border window away before its first frame; the stay-on-
  // top owner's border window follows every position change: a spare would show its old picture.
  for (const bool spare : {true, false}) {
    SCOPED_TRACE(spare ? "spare" : "new");
    if (spare) BorderFor(*ShownOwner(Bounds(200, 150, 300, 200), true));
    auto owner = ShownOwner(Bounds(240, 170, 360, 250), true);
    TacBorderForm border(*owner);
    border.CreateBorderWindow();
    const HWND window = border.BorderWindowHandle();
    ::SetWindowRgn(window, nullptr, FALSE);
    ASSERT_TRUE(SettleWithTheDisplay());
    EXPECT_FALSE(::IsWindowVisible(window));
  }
}

// The hit codes of the WM_SETCURSOR messages that reach a window's procedure below the border
// window's (set while the window is the spare, it lies under the next owner's).
class TSetCursorLog {
 public:
  explicit TSetCursorLog(TWinControl& window) : window_(window), next_(window.WindowProc()) {
    window.SetWindowProc(TWndMethod(this, &TSetCursorLog::WindowProc));
  }
  ~TSetCursorLog() { window_.SetWindowProc(next_); }
  TSetCursorLog(const TSetCursorLog&) = delete;
  TSetCursorLog& operator=(const TSetCursorLog&) = delete;

  std::vector<Integer> Codes;

 private:
  void WindowProc(TMessage& message) {
    if (message.Msg == WM_SETCURSOR) Codes.push_back(static_cast<SmallInt>(LOWORD(message.LParam)));
    next_(message);
  }

  TWinControl& window_;
  TWndMethod next_;
};

// Where the border window sets no cursor itself (over a title button), the window's own procedure
// answers by the hit code of the part under the pointer, not by the system's one answer for the
// whole frame; where it sets one (a sizing edge), the message goes no further.
TEST_F(SharedBorderWindowTest, ACursorLeftToTheWindowsOwnProcedureGoesByThePartUnderThePointer) {
  BorderFor(*ShownOwner(Bounds(200, 150, 300, 200), false));
  auto* spare = TWinControl::FindControl(SpareBorderWindowHandle());
  ASSERT_NE(spare, nullptr);
  auto log = std::make_unique<TSetCursorLog>(*spare);
  auto owner = ShownOwner(Bounds(260, 180, 380, 260), false);
  auto border = BorderFor(*owner);
  ASSERT_EQ(border->BorderWindowHandle(), spare->Handle());
  ::SetWindowPos(owner->OwnerWindow(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  ASSERT_TRUE(SettleWithTheDisplay());
  const TRect place = WindowRectOf(spare->Handle());
  const TacPlacedButton& close = *owner->layout.Find(kCloseCode);
  const TRect shadow = owner->BorderFacts().Shadow;

  MoveTo({place.Left + close.Rect.Left + 2, place.Top + close.Rect.Top + 2});
  PumpUntil([&] { return !log->Codes.empty(); });
  ASSERT_TRUE(SettleWithTheDisplay());
  ASSERT_FALSE(log->Codes.empty());
  EXPECT_EQ(log->Codes.back(), kCloseCode);

  log->Codes.clear();
  MoveTo({place.Left + shadow.Left + 1, place.Top + place.Height() / 2});
  PumpUntil([&] {
    CURSORINFO cursor{sizeof(cursor), 0, nullptr, {}};
    return ::GetCursorInfo(&cursor) && cursor.hCursor == ::LoadCursorA(nullptr, IDC_SIZEWE);
  });
  ASSERT_TRUE(SettleWithTheDisplay());
  CURSORINFO cursor{sizeof(cursor), 0, nullptr, {}};
  ASSERT_TRUE(::GetCursorInfo(&cursor));
  EXPECT_EQ(cursor.hCursor, ::LoadCursorA(nullptr, IDC_SIZEWE));
  EXPECT_TRUE(log->Codes.empty());

  border.reset();
  log.reset();
}

TEST_F(SharedBorderWindowTest, AnOwnerThatDoesNotShareFreesItsBorderWindowAndMakesANewOne) {
  auto sharing = ShownOwner(Bounds(200, 150, 300, 200), false);
  const HWND kept = BorderFor(*sharing)->BorderWindowHandle();
  // The dialogs' border windows go with the box.
  owner_.shares = false;
  border_ = std::make_unique<TacBorderForm>(owner_);
  border_->UpdateBorderWindow(true, 255);
  const HWND own = border_->BorderWindowHandle();
  EXPECT_NE(own, kept);
  EXPECT_EQ(SpareBorderWindowHandle(), kept);
  border_.reset();
  EXPECT_FALSE(::IsWindow(own));
  EXPECT_EQ(SpareBorderWindowHandle(), kept);
}

}  // namespace
}  // namespace tervane::test
