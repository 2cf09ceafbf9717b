// What the program frees while a loop, a wait or a callback of the window skinning is on the stack,
// under Wine, in the program whose heap poisons the blocks it frees and keeps them aside
// (PoisonedHeap.cpp: a read through a freed object's pointers crashes, a write into it is counted),
// with the objects a test frees on purpose fenced (FencedObject.h: any use of them faults). A form
// released while its skinned system menu is open; a skinner freed by the command clicked in that
// menu, or the skinner or the skins' manager freed as the menu's loop ends before its item runs; a
// skinner freed while the system's move loop drags its form with blend on moving; a skin manager
// freed with its owner form during the change a click started; a skinner freed alone during its
// show or its cross-fade, or by a paint at the end of either; the manager, the window skinning or
// the form freed in the program's part of a show; a form freed by the application's OnRestore at
// the end of its restore; a graphic child freed by a sibling's paint; a skinner freed by a tab
// control's OnChange.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/TabControl.h"
#include "platform/ui/tests/SystemInput.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "platform/ui/windows/Application.h"
#include "platform/ui/windows/Forms.h"
#include "skin/engine/animation/LayeredFrames.h"
#include "skin/engine/controltree/GraphicChildren.h"
#include "skin/engine/manager/SkinManager.h"
#include "skin/engine/messaging/SkinMessaging.h"
#include "skin/engine/pixels/Bitmap32.h"
#include "skin/engine/tests/ManualTimerClock.h"
#include "skin/windows/animation/FormAnimations.h"
#include "skin/windows/animation/MinimizeAnimation.h"
#include "skin/windows/composition/DwmServices.h"
#include "skin/windows/formskinning/SkinChange.h"
#include "skin/windows/formskinning/WindowSkinning.h"
#include "skin/windows/provider/SkinProvider.h"
#include "skin/windows/sysmenu/SystemMenu.h"
#include "cmake/AccessFaults.h"
#include "skin/windows/tests/ComposedDesktop.h"
#include "skin/windows/tests/FencedObject.h"
#include "skin/windows/tests/PoisonedHeap.h"
#include "skin/windows/tests/TestSkinManager.h"

namespace tervane::test {
namespace skinner_loops_test {

using TFencedSkinner = TFenced<TsSkinProvider>;
using TFencedManager = TFenced<TsSkinManager>;

// Tells when a component is freed.
class TGoneWatch : public TComponent {
 public:
  explicit TGoneWatch(TComponent* watched) : TComponent(nullptr) { watched->FreeNotification(this); }
  bool Gone = false;

 protected:
  void Notification(TComponent* component, TOperation operation) override {
    TComponent::Notification(component, operation);
    if (operation == opRemove) Gone = true;
  }
};

TsSkinProvider* NewFencedSkinner(TCustomForm* form) {
  auto* skinner = new TFencedSkinner(form);
  skinner->AfterConstruction();
  return skinner;
}

// A skinner made after the manager hears of its skin as the manager's forms did.
void TellSkin(TCustomForm* form, TsSkinManager* manager) {
  PerformSkinCommand(form, scSkinApplied, reinterpret_cast<NativeInt>(static_cast<TacSkinTables*>(manager)));
}

TRect WindowRect(HWND window) {
  RECT r{};
  ::GetWindowRect(window, &r);
  return {r.left, r.top, r.right, r.bottom};
}

// The flat skin, every animation off but those a test turns on.
void QuietEffects(TsSkinManager& made) {
  StopFormAnimations(made.AnimEffects());
  made.AnimEffects().Minimizing.Active = false;
  made.AnimEffects().BlendOnMoving.Active = false;
  made.Effects().SetAllowGlowing(false);
  made.SetExtendedBorders(false);
}

TForm* ShowForm(TForm* form, const char* caption) {
  form->SetCaption(caption);
  form->SetBounds(200, 160, 320, 220);
  form->Show();
  EXPECT_TRUE(PumpUntil([&] { return ::IsWindowVisible(form->Handle()) != FALSE; }));
  ::SetForegroundWindow(form->Handle());
  EXPECT_TRUE(PumpUntil([&] { return ::GetForegroundWindow() == form->Handle(); }));
  EXPECT_TRUE(PumpUntilIdle());
  return form;
}

// The program's part, run from a thread timer once a loop of the skinner runs (as a program's
// timer closing a form for good, or letting go of its skinning, would).
struct TInLoop {
  bool (*LoopRuns)() = nullptr;
  std::function<void()> Act;
  bool Acted = false;
};
TInLoop* inLoop = nullptr;
DWORD testThread = 0;

void CALLBACK InLoopTick(HWND, UINT, UINT_PTR, DWORD) {
  TInLoop* run = inLoop;
  if (!run) return;
  if (!run->Acted) {
    if (!run->LoopRuns()) return;
    run->Acted = true;
    run->Act();
    return;
  }
  // A menu loop that outlived its menu is ended.
  if (const HWND popup = ::FindWindowA("#32768", nullptr); popup && ::IsWindowVisible(popup)) ::EndMenu();
}

class TInLoopTimer {
 public:
  explicit TInLoopTimer(TInLoop& run) {
    testThread = ::GetCurrentThreadId();
    inLoop = &run;
    timer_ = ::SetTimer(nullptr, 0, 30, &InLoopTick);
  }
  ~TInLoopTimer() {
    ::KillTimer(nullptr, timer_);
    inLoop = nullptr;
  }
  TInLoopTimer(const TInLoopTimer&) = delete;
  TInLoopTimer& operator=(const TInLoopTimer&) = delete;

 private:
  UINT_PTR timer_ = 0;
};

bool MenuShows() {
  const HWND popup = ::FindWindowA("#32768", nullptr);
  return popup && ::IsWindowVisible(popup);
}

bool MoveLoopRuns() { return InMoveSizeLoop(testThread); }

// By real input: a right click on the caption opens the skinned system menu, and the program
// releases the form while the menu's loop runs: the form, its skinner and the menu go in that
// loop, and nothing of them is written to afterwards.
TEST(SkinnerLoops, AFormReleasedWhileItsSkinnedSystemMenuIsOpenGoesWithItsMenu) {
  ParkCursor();
  TacWindowSkinning skinning;
  std::unique_ptr<TsSkinManager> manager = MakeSkinManager(kFlatTestSkin, [](TsSkinManager& made) {
    QuietEffects(made);
    made.SetSkinnedPopups(true);
  });
  TForm* form = NewForm<TForm>(nullptr);
  TsSkinProvider* skinner = NewFencedSkinner(form);
  TellSkin(form, manager.get());
  ShowForm(form, "menu");
  ASSERT_NE(skinner->CurrentCache(), nullptr);
  const TRect bounds = WindowRect(form->Handle());
  const TPoint caption{bounds.Left + 60, bounds.Top + skinner->TopFrameHeight() / 2};
  TGoneWatch watch(form);
  TakeWritesAfterFree();
  TInLoop run{&MenuShows, [&] { form->Release(); }};
  {
    const TInLoopTimer timer(run);
    RightClickAt(caption);
    PumpUntil([&] { return watch.Gone; });
  }
  EXPECT_TRUE(run.Acted) << "no system menu opened";
  EXPECT_TRUE(watch.Gone);
  EXPECT_TRUE(PumpUntilIdle());
  EXPECT_EQ(TakeWritesAfterFree(), 0) << "written to after it was freed";
  ParkCursor();
}

// The menu the popup window in sight shows, once one shows (from a watcher; null after 10 s).
HMENU ShownPopupMenu() {
  HWND popup = nullptr;
  if (!WaitUntil([&] {
        popup = ::FindWindowA("#32768", nullptr);
        return popup && ::IsWindowVisible(popup);
      }, 10000))
    return nullptr;
  return reinterpret_cast<HMENU>(::SendMessageA(popup, MN_GETHMENU, 0, 0));
}

// The screen centre of the item of the shown `menu` that runs `command`, once it is in sight (from
// a watcher; false after 5 s).
bool ItemCentre(HMENU menu, UINT command, TPoint& at) {
  return WaitUntil([&] {
    for (int i = 0; menu && command && i < ::GetMenuItemCount(menu); ++i) {
      RECT item{};
      if (::GetMenuItemID(menu, i) == command && ::GetMenuItemRect(nullptr, menu, static_cast<UINT>(i), &item) &&
          item.right > item.left) {
        at = {(item.left + item.right) / 2, (item.top + item.bottom) / 2};
        return true;
      }
    }
    return false;
  }, 5000);
}

// The program's code in an event of a form or a control, run once.
struct TProgramEvent : TObject {
  std::function<void()> Run;
  void Fire(TObject*) {
    if (Run) std::exchange(Run, nullptr)();
  }
};

// By real input: the skinned system menu opened on the caption and Maximize, Minimize or Restore
// clicked; the form's OnResize, run by the command, lets go of the form's skinning (frees its
// skinner, and the menu with it): the command touches neither afterwards, and the form lives on in
// the state asked for.
TEST(SkinnerLoops, ASkinnerFreedByTheCommandClickedInItsSystemMenuIsNotTouchedAfterIt) {
  const struct {
    const char* Name;
    bool Maximized;  // before the menu opens
    TMenuItem* TsSystemMenu::*Item;
    bool Zoomed, Iconic;  // afterwards
  } cases[] = {{"maximize", false, &TsSystemMenu::MaximizeItem, true, false},
               {"minimize", false, &TsSystemMenu::MinimizeItem, false, true},
               {"restore", true, &TsSystemMenu::RestoreItem, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ParkCursor();
    TacWindowSkinning skinning;
    std::unique_ptr<TsSkinManager> manager = MakeSkinManager(kFlatTestSkin, [](TsSkinManager& made) {
      QuietEffects(made);
      made.SetSkinnedPopups(true);
    });
    TForm* form = NewForm<TForm>(nullptr);
    TsSkinProvider* skinner = NewFencedSkinner(form);
    TellSkin(form, manager.get());
    ShowForm(form, c.Name);
    if (c.Maximized) {
      form->SetWindowState(wsMaximized);
      ASSERT_TRUE(PumpUntil([&] { return ::IsZoomed(form->Handle()) != FALSE; }));
      ASSERT_TRUE(PumpUntilIdle());
    }
    ASSERT_NE(skinner->CurrentCache(), nullptr);
    const TRect bounds = WindowRect(form->Handle());
    const TPoint caption{std::max(bounds.Left, 0) + 80, std::max(bounds.Top, 0) + skinner->TopFrameHeight() / 2};
    TProgramEvent onResize;
    onResize.Run = [&] { FreeComponent(skinner); };
    form->OnResize = TNotifyEvent(&onResize, &TProgramEvent::Fire);
    TGoneWatch watch(skinner);
    TakeWritesAfterFree();
    const DWORD thread = ::GetCurrentThreadId();
    std::atomic<bool> clicked{false};
    {
      TWatcher watcher([&] {
        const HMENU shown = ShownPopupMenu();
        TsSystemMenu* menu = skinner->SkinnedSysMenu();
        TMenuItem* item = menu ? menu->*c.Item : nullptr;
        TPoint at;
        if (shown && item && ItemCentre(shown, item->Command(), at)) {
          MoveTo(at);
          ClickAt(at);
          clicked = true;
        }
        EscapeUntil([&] { return !InMenuOrMoveLoop(thread) && !MenuShows(); });
      });
      RightClickAt(caption);
      PumpUntil([&] { return watch.Gone; });
    }
    EXPECT_TRUE(clicked) << "no item to click";
    EXPECT_TRUE(watch.Gone) << "the command ran no OnResize";
    EXPECT_TRUE(PumpUntilIdle());
    EXPECT_EQ(TakeWritesAfterFree(), 0) << "written to after it was freed";
    EXPECT_EQ(::IsZoomed(form->Handle()) != FALSE, c.Zoomed);
    EXPECT_EQ(::IsIconic(form->Handle()) != FALSE, c.Iconic);
    form->OnResize = {};
    FreeComponent(form);
    ParkCursor();
  }
}

// A form whose program handles the end of a menu loop (as one that puts its status line back).
class TMenuLoopForm : public TForm {
 public:
  explicit TMenuLoopForm(TComponent* owner) : TForm(owner) {}
  std::function<void()> OnMenuLoopEnd;

 protected:
  void WndProc(TMessage& message) override {
    TForm::WndProc(message);
    if (message.Msg == WM_EXITMENULOOP && OnMenuLoopEnd) std::exchange(OnMenuLoopEnd, nullptr)();
  }
};

// By real input: an item of the skinned system menu is clicked, and the program, as the menu's
// loop ends (before the menu has run the item), frees what the item would use: the form's skinner
// alone (the menu goes with it; the form lives on), or the skin manager whose skins the submenu
// lists. The item then runs nothing of what went: the form is not closed, the gone manager is not
// asked for the skin.
TEST(SkinnerLoops, WhatTheProgramFreesAsTheSkinnedSystemMenuEndsIsNotUsedByTheChoice) {
  enum class TFreed { Skinner, Manager };
  const struct {
    const char* Name;
    TFreed Freed;
  } cases[] = {{"the skinner, Close clicked", TFreed::Skinner}, {"the manager, a skin clicked", TFreed::Manager}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ParkCursor();
    TacWindowSkinning skinning;
    TsSkinManager* manager = MakeSkinManager<TsSkinManager>(
                                 kFlatTestSkin,
                                 [](TsSkinManager& made) {
                                   QuietEffects(made);
                                   made.SetSkinnedPopups(true);
                                 },
                                 std::make_unique<TFencedManager>(nullptr))
                                 .release();
    auto* form = NewForm<TMenuLoopForm>(nullptr);
    TsSkinProvider* skinner = NewFencedSkinner(form);
    skinner->MakeSkinMenu = c.Freed == TFreed::Manager;
    TellSkin(form, manager);
    ShowForm(form, c.Name);
    ASSERT_NE(skinner->CurrentCache(), nullptr);
    const TRect bounds = WindowRect(form->Handle());
    const TPoint caption{bounds.Left + 80, bounds.Top + skinner->TopFrameHeight() / 2};
    TComponent* freed = c.Freed == TFreed::Skinner ? static_cast<TComponent*>(skinner) : manager;
    TGoneWatch gone(freed);
    TGoneWatch formGone(form);
    form->OnMenuLoopEnd = [&] { FreeComponent(freed); };
    TakeWritesAfterFree();
    const DWORD thread = ::GetCurrentThreadId();
    std::atomic<bool> clicked{false};
    {
      TWatcher watcher([&] {
        const HMENU shown = ShownPopupMenu();
        TsSystemMenu* menu = skinner->SkinnedSysMenu();
        TPoint at;
        bool found = false;
        if (shown && menu && c.Freed == TFreed::Skinner) {
          found = ItemCentre(shown, menu->CloseItem->Command(), at);
        } else if (shown && menu && menu->Items()->Count() > 0) {
          // The skins item opens its submenu; its first skin not in use is the one to click.
          TMenuItem* select = menu->Items()->Items(0);
          Word wanted = 0;
          for (Integer i = 0; i < select->Count() && !wanted; ++i)
            if (!select->Items(i)->Checked()) wanted = select->Items(i)->Command();
          TPoint skins;
          if (ItemCentre(shown, static_cast<UINT>(-1), skins)) {
            MoveTo(skins);
            ClickAt(skins);
            found = ItemCentre(::GetSubMenu(shown, 0), wanted, at);
          }
        }
        if (found) {
          MoveTo(at);
          ClickAt(at);
          clicked = true;
        }
        EscapeUntil([&] { return !InMenuOrMoveLoop(thread) && !MenuShows(); });
      });
      RightClickAt(caption);
      PumpUntil([&] { return clicked.load() && !InMenuOrMoveLoop(thread); });
    }
    EXPECT_TRUE(clicked) << "no item to click";
    EXPECT_TRUE(gone.Gone) << "no menu loop ended";
    EXPECT_TRUE(PumpUntilIdle());
    EXPECT_EQ(TakeWritesAfterFree(), 0) << "written to after it was freed";
    EXPECT_FALSE(formGone.Gone) << "the form went";
    if (!formGone.Gone) {
      EXPECT_TRUE(::IsWindowVisible(form->Handle())) << "the click closed the form";
      form->OnMenuLoopEnd = nullptr;
      FreeComponent(form);
    }
    if (!gone.Gone) FreeComponent(freed);
    if (c.Freed == TFreed::Skinner) FreeComponent(manager);
    ParkCursor();
  }
}

// By real input: a drag of the caption with blend on moving, and the program lets go of the form's
// skinning (frees its skinner) while the system's move loop runs: the blend's end touches the
// skinner no more, and the form that lives on is shown opaque again. (A form destroyed inside the
// system's move loop leaves Wine's loop waiting for good, so the form itself stays.)
TEST(SkinnerLoops, ASkinnerFreedDuringItsBlendedMoveIsNotTouchedAfterTheLoop) {
  ParkCursor();
  const TFullWindowDragging fullWindow;
  TacWindowSkinning skinning;
  std::unique_ptr<TsSkinManager> manager = MakeSkinManager(kFlatTestSkin, [&](TsSkinManager& made) {
    QuietEffects(made);
    made.AnimEffects().BlendOnMoving.Active = true;
    made.AnimEffects().BlendOnMoving.BlendValue = 100;
    made.AnimEffects().BlendOnMoving.Time = 42;
  });
  TForm* form = NewForm<TForm>(nullptr);
  TsSkinProvider* skinner = NewFencedSkinner(form);
  TellSkin(form, manager.get());
  ShowForm(form, "blend");
  ASSERT_NE(skinner->CurrentCache(), nullptr);
  const TRect bounds = WindowRect(form->Handle());
  const TPoint caption{bounds.Left + bounds.Width() / 2 - 40, bounds.Top + skinner->TopFrameHeight() / 2};
  TGoneWatch watch(skinner);
  TInLoop run{&MoveLoopRuns, [&] { FreeComponent(skinner); }};
  {
    const TInLoopTimer timer(run);
    EXPECT_TRUE(DragThroughMoveLoop(caption, {40, 30}, [&] { WaitUntil([&] { return run.Acted; }); }));
  }
  EXPECT_TRUE(run.Acted) << "no move loop ran";
  EXPECT_TRUE(watch.Gone);
  EXPECT_EQ(::GetWindowLongPtrA(form->Handle(), GWL_EXSTYLE) & WS_EX_LAYERED, 0) << "left faded";
  EXPECT_EQ(WindowRect(form->Handle()).TopLeft(), (TPoint{bounds.Left + 40, bounds.Top + 30}));
  FreeComponent(form);
  ParkCursor();
}

// Frees the form it is given when asked to close (the program's OnClose with caFree).
struct TClosesForGood : TObject {
  void Close(TObject*, TCloseAction& action) { action = caFree; }
};

// By real input: a click on a button changes the skin, and the program's data form that owns the
// skin manager is closed for good while the first form's new look fades in: the manager goes in
// the change's waits. The change ends without it, and no form is left held for it.
TEST(SkinnerLoops, ASkinManagerFreedWithItsOwnerDuringTheChangeItRuns) {
  ParkCursor();
  TacWindowSkinning skinning;
  TForm* owner = NewForm<TForm>(nullptr);
  TClosesForGood closing;
  owner->OnClose = TCloseEvent(&closing, &TClosesForGood::Close);
  TsSkinManager* manager = MakeSkinManager<TsSkinManager>(
                               kFlatTestSkin,
                               [](TsSkinManager& made) {
                                 QuietEffects(made);
                                 made.AnimEffects().SkinChanging.Active = true;
                                 made.AnimEffects().SkinChanging.Time = 48;
                                 made.AnimEffects().SkinChanging.Mode = atFading;
                               },
                               std::make_unique<TFencedManager>(owner))
                               .release();
  TForm* first = NewForm<TForm>(nullptr);
  NewSkinProvider(first);
  TellSkin(first, manager);
  ShowForm(first, "first");
  TForm* second = NewForm<TForm>(nullptr);
  TsSkinProvider* secondSkinner = NewSkinProvider(second);
  TellSkin(second, manager);
  second->SetCaption("second");
  second->SetBounds(560, 160, 240, 160);
  second->Show();
  ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(second->Handle()) != FALSE; }));
  auto* button = new TButton(first);
  button->SetParent(first);
  button->SetBounds(20, 20, 120, 30);
  button->SetCaption("change");
  struct TChange : TObject {
    TsSkinManager* Manager;
    void Run(TObject*) { Manager->SetSkinName("tervane"); }
  } change;
  change.Manager = manager;
  button->OnClick = TNotifyEvent(&change, &TChange::Run);
  ASSERT_TRUE(PumpUntilIdle());
  TGoneWatch ownerWatch(owner);
  TGoneWatch managerWatch(manager);
  bool closed = false;
  SetFramePushObserver([&](HWND, const TBitmap&, Byte) {
    if (closed) return;
    closed = true;
    owner->Close();  // freed from the message loop: during this change's frame waits
  });

  ClickAt(ScreenCenterOf(button));
  PumpUntil([&] { return managerWatch.Gone; });

  SetFramePushObserver(nullptr);
  EXPECT_TRUE(closed) << "no change was animated";
  EXPECT_TRUE(ownerWatch.Gone);
  EXPECT_TRUE(managerWatch.Gone);
  EXPECT_FALSE(AnimationPlaying());
  EXPECT_FALSE(SkinLoading());
  EXPECT_FALSE(secondSkinner->ShowAnimationRunning) << "the form is left held for the change";
  EXPECT_EQ(secondSkinner->FormFlags & (ffRedrawFrozen | ffSkinChanging), 0u);
  EXPECT_TRUE(::IsWindowVisible(first->Handle()));
  EXPECT_TRUE(::IsWindowVisible(second->Handle()));
  FreeComponent(second);
  FreeComponent(first);
  EXPECT_TRUE(PumpUntilIdle());
}

// Records the form skinner's after-animation events.
struct TAfterEvents {
  void After(TacAnimEvent event) { Seen.push_back(event); }
  std::vector<TacAnimEvent> Seen;
};

// A skinner freed alone by the program (its form lives on) at wait number `FreeAt` of the show
// animation or of a skin change's cross-fade on the border window: neither touches it afterwards,
// and the form is shown, drawing again.
TEST(SkinnerLoops, ASkinnerFreedAloneDuringItsShowOrCrossFadeIsNotTouchedAfterTheWait) {
  struct TCase {
    const char* Name;
    bool Extended;
    bool Change;  // the skin change's cross-fade, else the show
    int FreeAt;   // 1 to 5: a frame (48 ms, four steps); 6: the wait for the composed desktop
  };
  const TCase cases[] = {{"show, a frame", false, false, 1},
                         {"show, the composed desktop", false, false, 6},
                         {"show on the border window, a frame", true, false, 1},
                         {"show on the border window, the composed desktop", true, false, 6},
                         {"cross-fade, a frame", true, true, 1}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TacWindowSkinning skinning;
    TForm* form = NewForm<TForm>(nullptr);
    form->SetBounds(160, 120, 300, 200);
    TsSkinProvider* skinner = NewFencedSkinner(form);
    std::unique_ptr<TsSkinManager> manager = MakeSkinManager(kFlatTestSkin, [&](TsSkinManager& made) {
      QuietEffects(made);
      made.SetExtendedBorders(c.Extended);
    });
    form->Show();
    ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(form->Handle()) != FALSE; }));
    ASSERT_TRUE(PumpUntilIdle());
    ASSERT_EQ(skinner->ExtBorderForm() != nullptr, c.Extended);
    TAfterEvents events;
    skinner->OnAfterAnimation = TacAfterAnimation(&events, &TAfterEvents::After);
    TGoneWatch watch(skinner);
    int waits = 0;
    SetAnimationFrameWait([&](Integer) {
      if (++waits == c.FreeAt) FreeComponent(skinner);
    });
    SetDwmLibrary(std::make_unique<TComposedDesktop>());
    if (!c.Change) ::SendMessageA(form->Handle(), WM_SETREDRAW, 0, 0);  // as the show's caller leaves it

    if (c.Change) {
      AnimateSkinChange(form, 48, 255, atFading);
    } else {
      AnimateShowProviderForm(skinner, 48, 255, atFading);
    }

    SetDwmLibrary(nullptr);
    SetAnimationFrameWait(nullptr);
    EXPECT_TRUE(watch.Gone);
    EXPECT_TRUE(events.Seen.empty());
    EXPECT_FALSE(AnimationPlaying());
    EXPECT_TRUE(::IsWindowVisible(form->Handle())) << "the form's redrawing stayed off";
    FreeComponent(form);
    EXPECT_TRUE(PumpUntilIdle());
  }
}

// What the program frees in a show: in its OnShow the skin manager or the window skinning (the
// animation then gives up), or the form's skinner in a frame of the show animation (the picture
// fades in on its own overlay to the end). The show touches none of them afterwards, and the form
// is shown as it is.
TEST(SkinnerLoops, WhatTheProgramFreesInTheShowIsNotTouchedAfterIt) {
  enum class TFreed { Manager, WindowSkinning, SkinnerInAFrame };
  const struct {
    const char* Name;
    TFreed Freed;
  } cases[] = {{"the manager in OnShow", TFreed::Manager},
               {"the window skinning in OnShow", TFreed::WindowSkinning},
               {"the skinner in a frame", TFreed::SkinnerInAFrame}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    auto skinning = std::make_unique<TacWindowSkinning>();
    std::unique_ptr<TsSkinManager> manager = MakeSkinManager<TsSkinManager>(
        kFlatTestSkin,
        [](TsSkinManager& made) {
          QuietEffects(made);
          made.AnimEffects().FormShow.Active = true;
          made.AnimEffects().FormShow.Time = 48;
          made.AnimEffects().FormShow.Mode = atFading;
        },
        std::make_unique<TFencedManager>(nullptr));
    TForm* form = NewForm<TForm>(nullptr);
    form->SetBounds(160, 120, 300, 200);
    TsSkinProvider* skinner = NewFencedSkinner(form);
    TellSkin(form, manager.get());
    struct TOnShow : TObject {
      std::function<void()> Run;
      void Show(TObject*) { Run(); }
    } onShow;
    onShow.Run = [&] {
      if (c.Freed == TFreed::Manager) manager.reset();
      if (c.Freed == TFreed::WindowSkinning) skinning.reset();
    };
    form->OnShow = TNotifyEvent(&onShow, &TOnShow::Show);
    TGoneWatch watch(skinner);
    int waits = 0;
    SetAnimationFrameWait([&](Integer) {
      ++waits;
      if (c.Freed == TFreed::SkinnerInAFrame && !watch.Gone) FreeComponent(skinner);
    });

    form->Show();

    SetAnimationFrameWait(nullptr);
    if (c.Freed == TFreed::SkinnerInAFrame) {
      EXPECT_TRUE(watch.Gone);
      EXPECT_GE(waits, 1);
    } else {
      EXPECT_EQ(waits, 0) << "the show animated without what it needs";
      EXPECT_FALSE(skinner->ShowAnimationRunning);
      EXPECT_FALSE(skinner->ShowAnimating);
    }
    EXPECT_TRUE(PumpUntil([&] { return ::IsWindowVisible(form->Handle()) != FALSE; }));
    EXPECT_EQ(::GetWindowLongPtrA(form->Handle(), GWL_EXSTYLE) & WS_EX_LAYERED, 0) << "left transparent";
    FreeComponent(form);
    EXPECT_FALSE(AnimationPlaying());
    EXPECT_TRUE(PumpUntilIdle());
    manager.reset();
    skinning.reset();
  }
}

// The end of a restore animation (ticked by hand) runs the application's OnRestore, which frees
// the form: its skinner and the animation's timer go with it, and the tick writes nothing into
// them afterwards.
TEST(SkinnerLoops, AFormFreedByTheApplicationsOnRestoreAtTheEndOfItsRestore) {
  TManualTimerClock clock;
  TacSkinManagerCore* manager = new TacSkinManagerCore(nullptr);
  TForm* form = NewForm<TForm>(nullptr);
  form->SetBorderStyle(bsNone);
  form->SetBounds(140, 110, 280, 190);
  TsSkinProvider* skinner = NewFencedSkinner(form);
  skinner->SkinData()->SkinManager = manager;
  form->Show();
  ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(form->Handle()) != FALSE; }));
  skinner->SkinData()->CacheBitmap = std::make_unique<TBitmap>(form->Width(), form->Height(), pf32bit);
  FillBitmapRect32(skinner->SkinData()->CacheBitmap->Dib(), {0, 0, form->Width(), form->Height()}, 0x3060C0);
  TGoneWatch watch(form);
  // One elapsed wait of the timer's worker and its tick handled; false once no worker waits.
  const auto tick = [&] {
    if (!SynchronizeUntil([&] { return clock.Waiting() > 0; }, 2000)) return false;
    const int begun = clock.WaitsBegun();
    if (!clock.Elapse()) return false;
    return SynchronizeUntil([&] {
      return watch.Gone || clock.WaitsBegun() > begun ||
             !dynamic_cast<TacMinTimer*>(skinner->AnimationTimer.get())->Enabled();
    });
  };
  StartMinimizeAnimation(skinner);
  {
    const TacSystemMinAnimationOff quiet;
    ::ShowWindow(form->Handle(), SW_MINIMIZE);
  }
  for (int i = 0; i < 40 && dynamic_cast<TacMinTimer*>(skinner->AnimationTimer.get())->Enabled() && tick(); ++i) {
  }
  ASSERT_TRUE(StartRestoreAnimation(*skinner));
  {
    const TacSystemMinAnimationOff quiet;
    ::ShowWindow(form->Handle(), SW_RESTORE);
  }
  struct TRestore : TObject {
    TForm* Form;
    void Restored(TObject*) { FreeComponent(Form); }
  } restore;
  restore.Form = form;
  const TNotifyEvent before = Application->OnRestore;
  Application->OnRestore = TNotifyEvent(&restore, &TRestore::Restored);
  TakeWritesAfterFree();

  for (int i = 0; i < 40 && !watch.Gone && tick(); ++i) {
  }

  Application->OnRestore = before;
  EXPECT_TRUE(watch.Gone) << "the restore never ended";
  EXPECT_TRUE(PumpUntilIdle());
  EXPECT_EQ(TakeWritesAfterFree(), 0) << "written to after it was freed";
  if (!watch.Gone) FreeComponent(form);
  FreeComponent(manager);
}

// A graphic control whose paint runs the program's code first.
class TProgramPainted : public TGraphicControl {
 public:
  explicit TProgramPainted(TComponent* owner) : TGraphicControl(owner) {}
  std::function<void()> OnPainting;
  int Paints = 0;

 protected:
  void Paint() override {
    ++Paints;
    if (OnPainting) std::exchange(OnPainting, nullptr)();
  }
};

// The flat skin with the show, or the skin change, faded over 48 ms (four steps).
std::unique_ptr<TsSkinManager> AnimatingManager(bool extended, bool change) {
  return MakeSkinManager(kFlatTestSkin, [&](TsSkinManager& made) {
    QuietEffects(made);
    made.SetExtendedBorders(extended);
    TacFormAnimation& animation =
        change ? static_cast<TacFormAnimation&>(made.AnimEffects().SkinChanging) : made.AnimEffects().FormShow;
    animation.Active = true;
    animation.Time = 48;
    animation.Mode = atFading;
  });
}

// A form not shown yet, skinned by a fenced skinner, with a graphic child whose paint runs the
// program's code.
struct TPaintedForm {
  TForm* Form;
  TsSkinProvider* Skinner;
  TProgramPainted* Child;
};

TPaintedForm NewPaintedForm(TsSkinManager& manager) {
  TForm* form = NewForm<TForm>(nullptr);
  form->SetBounds(160, 120, 300, 200);
  TsSkinProvider* skinner = NewFencedSkinner(form);
  TellSkin(form, &manager);
  auto* child = new TProgramPainted(form);
  child->SetParent(form);
  child->SetBounds(10, 10, 60, 40);
  return {form, skinner, child};
}

// A skinned form paints its graphic children over its background one after the other: the first
// one's paint frees the next one, which is left out of the same pass.
TEST(SkinnerLoops, AGraphicChildFreedByASiblingsPaintIsLeftOut) {
  TacWindowSkinning skinning;
  std::unique_ptr<TsSkinManager> manager = MakeSkinManager(kFlatTestSkin, &QuietEffects);
  TForm* form = NewForm<TForm>(nullptr);
  NewSkinProvider(form);
  TellSkin(form, manager.get());
  auto* first = new TProgramPainted(form);
  first->SetParent(form);
  first->SetBounds(10, 10, 60, 40);
  auto* second = new TFenced<TProgramPainted>(form);
  second->SetParent(form);
  second->SetBounds(40, 20, 60, 40);  // over the first one: every pass that paints one paints both
  ShowForm(form, "children");
  ASSERT_GT(first->Paints, 0);
  ASSERT_GT(second->Paints, 0);
  TGoneWatch watch(second);
  bool inPass = false;
  first->OnPainting = [&] {
    inPass = PaintingGraphicChildren();
    FreeComponent(second);
  };

  testing_support::TakeAccessFaults();
  TakeWritesAfterFree();
  ::RedrawWindow(form->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  PumpUntilIdle();

  EXPECT_TRUE(watch.Gone);
  EXPECT_TRUE(inPass) << "painted elsewhere than in the pass over the graphic children";
  EXPECT_EQ(testing_support::TakeAccessFaults(), 0) << "read after it was freed";
  EXPECT_EQ(TakeWritesAfterFree(), 0) << "written to after it was freed";
  FreeComponent(form);
}

// A skinned form's graphic child, armed by the animation's first frame, frees the form's skinner in
// its next paint: the last paint of a show (the form drawn again before it is uncovered) or of a
// skin change's end. Neither touches the skinner, nor its border object, afterwards; the form is
// left shown and drawing.
TEST(SkinnerLoops, ASkinnerFreedByAPaintAtTheEndOfItsShowOrChangeIsNotTouchedAfterIt) {
  const struct {
    const char* Name;
    bool Extended;
    bool Change;  // a skin change's cross-fade, else the show
  } cases[] = {{"show", false, false}, {"show on the border window", true, false}, {"change", true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TacWindowSkinning skinning;
    std::unique_ptr<TsSkinManager> manager = AnimatingManager(c.Extended, c.Change);
    const TPaintedForm painted = NewPaintedForm(*manager);
    TForm* form = painted.Form;
    TsSkinProvider* skinner = painted.Skinner;
    TProgramPainted* child = painted.Child;
    TGoneWatch watch(skinner);
    bool armed = false;
    SetAnimationFrameWait([&](Integer) {
      if (armed) return;
      armed = true;
      child->OnPainting = [&] { FreeComponent(skinner); };
    });
    TakeWritesAfterFree();

    if (c.Change) {
      form->Show();
      ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(form->Handle()) != FALSE; }));
      ASSERT_TRUE(PumpUntilIdle());
      manager->SetSkinName("tervane");
    } else {
      form->Show();
    }

    SetAnimationFrameWait(nullptr);
    EXPECT_TRUE(armed) << "nothing was animated";
    EXPECT_TRUE(watch.Gone) << "no paint after the frames";
    EXPECT_TRUE(PumpUntilIdle());
    EXPECT_EQ(TakeWritesAfterFree(), 0) << "written to after it was freed";
    EXPECT_FALSE(AnimationPlaying());
    EXPECT_TRUE(::IsWindowVisible(form->Handle()));
    child->OnPainting = nullptr;
    FreeComponent(form);
    EXPECT_TRUE(PumpUntilIdle());
  }
}

// Every animation takes its picture of the form by printing it, which paints the form's graphic
// children: the program's paint of one frees the form's skinner (the form lives on) in the picture
// of a show, of a show on the border window, of a skin change faded in on an overlay, or of a
// change with extended borders (the old look taken before the new skin, or the new look taken for
// the cross-fade). Neither the print nor the animation reads or writes the skinner afterwards, and
// the form is left shown and drawing.
struct TPictureCase {
  const char* Name;
  bool Extended;
  bool Change;  // a skin change, else the show
  int FreeAt;   // the child's paint that frees the skinner (each in a picture)
};

const TPictureCase kPictureCases[] = {{"Show", false, false, 1},
                                      {"ShowOnTheBorderWindow", true, false, 1},
                                      {"ChangeFadedInOnAnOverlay", false, true, 1},
                                      {"ChangeWithExtendedBordersTheOldLook", true, true, 1},
                                      {"ChangeWithExtendedBordersTheNewLook", true, true, 2}};

class SkinnerFreedInAPicture : public ::testing::TestWithParam<TPictureCase> {};

TEST_P(SkinnerFreedInAPicture, IsNotTouchedAfterItByThePrintOrTheAnimation) {
  const TPictureCase& c = GetParam();
  TacWindowSkinning skinning;
  std::unique_ptr<TsSkinManager> manager = AnimatingManager(c.Extended, c.Change);
  const TPaintedForm painted = NewPaintedForm(*manager);
  TForm* form = painted.Form;
  TsSkinProvider* skinner = painted.Skinner;
  TProgramPainted* child = painted.Child;
  if (c.Change) {
    form->Show();
    ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(form->Handle()) != FALSE; }));
    ASSERT_TRUE(PumpUntilIdle());
    ASSERT_EQ(skinner->ExtBorderForm() != nullptr, c.Extended);
  }
  TGoneWatch watch(skinner);
  int waits = 0;
  int waitsAtFree = -1;
  SetAnimationFrameWait([&](Integer) { ++waits; });
  int paints = 0;
  std::function<void()> freeAtPaint = [&] {
    if (++paints < c.FreeAt) {
      child->OnPainting = freeAtPaint;
      return;
    }
    waitsAtFree = waits;
    FreeComponent(skinner);
  };
  child->OnPainting = freeAtPaint;
  testing_support::TakeAccessFaults();
  TakeWritesAfterFree();

  if (c.Change) {
    manager->SetSkinName("tervane");
  } else {
    form->Show();
  }

  SetAnimationFrameWait(nullptr);
  EXPECT_TRUE(watch.Gone) << "the child was not painted";
  EXPECT_EQ(waitsAtFree, 0) << "freed after a frame, not in the picture";
  EXPECT_TRUE(PumpUntilIdle());
  EXPECT_EQ(testing_support::TakeAccessFaults(), 0) << "read after it was freed";
  EXPECT_EQ(TakeWritesAfterFree(), 0) << "written to after it was freed";
  EXPECT_FALSE(AnimationPlaying());
  EXPECT_TRUE(::IsWindowVisible(form->Handle()));
  EXPECT_EQ(::GetWindowLongPtrA(form->Handle(), GWL_EXSTYLE) & WS_EX_LAYERED, 0) << "left transparent";
  child->OnPainting = nullptr;
  FreeComponent(form);
  EXPECT_TRUE(PumpUntilIdle());
}

INSTANTIATE_TEST_SUITE_P(Pictures, SkinnerFreedInAPicture, ::testing::ValuesIn(kPictureCases),
                         [](const ::testing::TestParamInfo<TPictureCase>& info) { return std::string(info.param.Name); });

// By real input: a click on a tab of a skinned form's tab control runs the program's OnChange,
// which lets go of the form's skinning (frees its skinner): the form's notification road touches the
// skinner no more, and the form lives on with the tab chosen.
TEST(SkinnerLoops, ASkinnerFreedByATabControlsOnChangeIsNotTouchedAfterIt) {
  ParkCursor();
  TacWindowSkinning skinning;
  std::unique_ptr<TsSkinManager> manager = MakeSkinManager(kFlatTestSkin, &QuietEffects);
  TForm* form = NewForm<TForm>(nullptr);
  TsSkinProvider* skinner = NewFencedSkinner(form);
  TellSkin(form, manager.get());
  auto* tabs = new TTabControl(form);
  tabs->SetParent(form);
  tabs->SetBounds(10, 10, 240, 120);
  tabs->Tabs()->Add("one");
  tabs->Tabs()->Add("two");
  ShowForm(form, "tabs");
  ASSERT_EQ(tabs->TabIndex(), 0);
  TProgramEvent onChange;
  onChange.Run = [&] { FreeComponent(skinner); };
  tabs->OnChange = TNotifyEvent(&onChange, &TProgramEvent::Fire);
  TGoneWatch watch(skinner);
  TakeWritesAfterFree();
  const TRect second = tabs->TabRect(1);
  ASSERT_FALSE(second.IsEmpty());

  ClickAt(ScreenPointOf(tabs, {(second.Left + second.Right) / 2, (second.Top + second.Bottom) / 2}));
  PumpUntil([&] { return watch.Gone; });

  EXPECT_TRUE(watch.Gone) << "no OnChange ran";
  EXPECT_TRUE(PumpUntilIdle());
  EXPECT_EQ(TakeWritesAfterFree(), 0) << "written to after it was freed";
  EXPECT_EQ(tabs->TabIndex(), 1);
  EXPECT_TRUE(::IsWindowVisible(form->Handle()));
  tabs->OnChange = {};
  FreeComponent(form);
  ParkCursor();
}

}  // namespace skinner_loops_test
}  // namespace tervane::test
