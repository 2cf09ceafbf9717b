// The form skinner's answers to window messages and skin commands under Wine: the frame given back
// keeps the popup menus skinned, a maximized MDI child's new caption hidden on its parent's title,
// a control's new children adapted, every border window told when a form was moved by real input,
// the form's scroll bars read again when a child comes, the menu skinner's pictures dropped with
// the skin, a frame paint inside the cache's paint.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/Panel.h"
#include "platform/ui/tests/SystemInput.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "platform/ui/windows/Forms.h"
#include "platform/ui/windows/Menus.h"
#include "skin/engine/commands/SkinCommands.h"
#include "skin/engine/description/SkinLookups.h"
#include "skin/engine/manager/SkinManager.h"
#include "skin/engine/messaging/SkinMessaging.h"
#include "skin/windows/formskinning/WindowSkinning.h"
#include "skin/windows/menus/SkinableMenus.h"
#include "skin/windows/provider/SkinProvider.h"
#include "skin/windows/provider/WindowProcHook.h"
#include "skin/windows/tests/TestSkinManager.h"

namespace tervane::test {
namespace skinner_messages_test {

TRect WindowRectOf(HWND window) {
  RECT rect{};
  ::GetWindowRect(window, &rect);
  return FromRECT(rect);
}

class SkinnerMessages : public ::testing::Test {
 protected:
  void SetUp() override { ParkCursor(); }
  void TearDown() override {
    for (auto it = forms_.rbegin(); it != forms_.rend(); ++it) FreeComponent(*it);
    EXPECT_TRUE(PumpUntilIdle());
    manager_.reset();
  }

  void MakeManager(bool extendedBorders) {
    manager_ = MakeSkinManager(kFlatTestSkin, [&](TsSkinManager& made) {
      StopFormAnimations(made.AnimEffects());
      made.AnimEffects().Minimizing.Active = false;
      made.AnimEffects().BlendOnMoving.Active = false;
      made.Effects().SetAllowGlowing(false);
      made.SetExtendedBorders(extendedBorders);
    });
    ASSERT_TRUE(manager_->SkinActive());
  }
  template <class T = TForm>
  T* MakeForm(TComponent* owner, const char* caption, TRect bounds) {
    T* form = NewForm<T>(owner);
    form->SetCaption(caption);
    form->SetBounds(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
    if (!owner) forms_.push_back(form);
    return form;
  }
  void ShowAndWait(TForm* form) {
    form->Show();
    ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(form->Handle()) != FALSE; }));
    ASSERT_TRUE(PumpUntilIdle());
  }
  TsSkinableMenus* MenuSkinner() const { return dynamic_cast<TsSkinableMenus*>(manager_->SkinableMenus()); }
  // A main menu with a File item holding Open, given to `form`.
  static TMainMenu* FileMenu(TForm* form, TMenuItem*& file) {
    auto* menu = new TMainMenu(form);
    file = new TMenuItem(form);
    file->SetCaption("&File");
    menu->Items()->Add(file);
    auto* open = new TMenuItem(form);
    open->SetCaption("Open");
    file->Add(open);
    form->SetMenu(menu);
    return menu;
  }

  TacWindowSkinning skinning_;
  std::unique_ptr<TsSkinManager> manager_;
  std::vector<TForm*> forms_;
};

// Switched off, the frame is the system's again: the menu bar is drawn by the system, while the
// popup menus keep the skin; the system menu style comes back and is no longer counted as taken.
TEST_F(SkinnerMessages, DrawNonClientAreaOffGivesBackOnlyTheMenuBar) {
  TForm* form = MakeForm(nullptr, "menus", {160, 140, 500, 380});
  TMenuItem* file = nullptr;
  TMainMenu* mainMenu = FileMenu(form, file);
  auto* popup = new TPopupMenu(form);
  auto* copy = new TMenuItem(form);
  copy->SetCaption("Copy");
  popup->Items()->Add(copy);
  TsSkinProvider* skinner = NewSkinProvider(form);
  MakeManager(false);
  ShowAndWait(form);
  ASSERT_TRUE(manager_->SkinnedPopups());
  ASSERT_TRUE(mainMenu->OwnerDraw());
  ASSERT_TRUE(popup->OwnerDraw());
  ASSERT_TRUE(skinner->SysMenuStyleRemoved());

  skinner->SetDrawNonClientArea(false);
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_FALSE(mainMenu->OwnerDraw()) << "the bar is the system's";
  EXPECT_TRUE(popup->OwnerDraw()) << "the popup menu stays skinned";
  EXPECT_TRUE(copy->OnAdvancedDrawItem.Assigned());
  EXPECT_TRUE(::GetWindowLongPtrA(form->Handle(), GWL_STYLE) & WS_SYSMENU);
  EXPECT_FALSE(skinner->SysMenuStyleRemoved());

  skinner->SetDrawNonClientArea(true);
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_TRUE(mainMenu->OwnerDraw());
  EXPECT_FALSE(::GetWindowLongPtrA(form->Handle(), GWL_STYLE) & WS_SYSMENU);
  EXPECT_TRUE(skinner->SysMenuStyleRemoved());
}

// Menu items added while the form was inactive are skinned once a user's click activates it.
TEST_F(SkinnerMessages, AClickActivationSkinsMenuItemsAddedWhileInactive) {
  TForm* form = MakeForm(nullptr, "clicked", {120, 120, 360, 260});
  TMenuItem* file = nullptr;
  FileMenu(form, file);
  NewSkinProvider(form);
  MakeManager(false);
  ShowAndWait(form);
  TForm* other = MakeForm(nullptr, "other", {560, 120, 260, 200});
  ShowAndWait(other);
  ::SetForegroundWindow(other->Handle());
  ASSERT_TRUE(PumpUntil([&] { return ::GetForegroundWindow() == other->Handle(); }));
  ASSERT_TRUE(PumpUntilIdle());
  ASSERT_EQ(::GetForegroundWindow(), other->Handle());

  auto* added = new TMenuItem(form);
  added->SetCaption("Added");
  file->Add(added);
  ASSERT_TRUE(PumpUntilIdle());
  ASSERT_FALSE(added->OnAdvancedDrawItem.Assigned()) << "not skinned while the form is inactive";
  ClickAt(ScreenPointOf(form, {form->ClientWidth() / 2, form->ClientHeight() / 2}));
  ASSERT_TRUE(PumpUntil([&] { return ::GetForegroundWindow() == form->Handle(); }))
      << "the click did not activate the form";
  ASSERT_TRUE(PumpUntilIdle());
  ASSERT_EQ(::GetForegroundWindow(), form->Handle());
  EXPECT_TRUE(added->OnAdvancedDrawItem.Assigned()) << "skinned after the click";
}

// Records, while a new caption is being taken by the form's own procedure, which caption covers
// are shown.
class TRetitledChild : public TForm {
 public:
  using TForm::TForm;
  void WndProc(TMessage& message) override {
    if (message.Msg == WM_SETTEXT && Watch) {
      ParentCovered = Covered(ParentSkinner);
      OwnCovered = Covered(OwnSkinner);
    }
    TForm::WndProc(message);
  }
  static bool Covered(TsSkinProvider* skinner) {
    TForm* cover = skinner ? skinner->CaptionCoverForm() : nullptr;
    return cover && cover->HandleAllocated() && ::IsWindowVisible(cover->Handle());
  }
  bool Watch = false;
  TsSkinProvider* ParentSkinner = nullptr;
  TsSkinProvider* OwnSkinner = nullptr;
  bool ParentCovered = false;
  bool OwnCovered = false;
};

// A maximized child's caption shows on its parent's title bar, where the system would draw the new
// text: the parent's caption is covered while the child takes it, and uncovered afterwards.
TEST_F(SkinnerMessages, ARetitledMaximizedChildCoversItsParentsCaption) {
  TForm* parent = MakeForm(nullptr, "parent", {120, 100, 560, 420});
  parent->SetFormStyle(fsMDIForm);
  TsSkinProvider* parentSkinner = NewSkinProvider(parent);
  MakeManager(false);
  ShowAndWait(parent);
  auto* child = MakeForm<TRetitledChild>(parent, "child", {10, 10, 260, 180});
  child->SetFormStyle(fsMDIChild);
  TsSkinProvider* childSkinner = NewSkinProvider(child);
  PerformSkinCommand(child, scSkinApplied, reinterpret_cast<NativeInt>(static_cast<TacSkinTables*>(manager_.get())));
  child->Show();
  ASSERT_TRUE(PumpUntilIdle());
  ::ShowWindow(child->Handle(), SW_MAXIMIZE);
  ASSERT_TRUE(PumpUntil([&] { return ::IsZoomed(child->Handle()) != FALSE; }));
  ASSERT_TRUE(PumpUntilIdle());
  ASSERT_EQ(MDIParentProvider(), parentSkinner);

  child->ParentSkinner = parentSkinner;
  child->OwnSkinner = childSkinner;
  child->Watch = true;
  child->SetCaption("renamed");
  child->Watch = false;
  EXPECT_TRUE(child->ParentCovered) << "the parent's caption is hidden while the child takes its text";
  EXPECT_FALSE(child->OwnCovered) << "the child shows no caption of its own";
  EXPECT_FALSE(TRetitledChild::Covered(parentSkinner)) << "uncovered afterwards";
}

// Told that a control changed, the form adapts what lies in the control: a label put into a panel
// after the form was skinned takes the skin's text colour.
TEST_F(SkinnerMessages, AnAttachedControlsChildrenAreAdapted) {
  TForm* form = MakeForm(nullptr, "attach", {150, 120, 420, 300});
  auto* panel = new TPanel(form);
  panel->SetParent(form);
  panel->SetBounds(20, 20, 200, 120);
  TsSkinProvider* skinner = NewSkinProvider(form);
  MakeManager(false);
  ShowAndWait(form);
  ASSERT_NE(skinner->ControlAdapter(), nullptr);
  std::vector<TComponent*> asked;
  struct TAsked {
    std::vector<TComponent*>* list;
    void Answer(TComponent* item, bool&, AnsiString&) { list->push_back(item); }
  } recorder{&asked};
  skinner->OnSkinItem = TAddItemEvent(&recorder, &TAsked::Answer);

  auto* label = new TLabel(form);
  label->SetParent(panel);
  label->SetCaption("new");
  label->Font()->SetColor(clRed);
  SendSkinCommand(form->Handle(), scAttachControl, reinterpret_cast<NativeInt>(static_cast<TControl*>(panel)));
  skinner->OnSkinItem = nullptr;
  EXPECT_EQ(label->Font()->Color(), GlobalTextColor(manager_.get()));
  EXPECT_NE(std::find(asked.begin(), asked.end(), label), asked.end()) << "the panel's child was offered";
}

// The form's skinned scroll bars, counting how often they are told to read the window's ranges.
class TCountedScrollBars : public TacFormScrollSlot {
 public:
  explicit TCountedScrollBars(int& reloads) : reloads_(reloads) {}
  bool WindowDestroyed() const override { return false; }
  Integer HorzBarHeight() const override { return 0; }
  Integer VertBarWidth() const override { return 0; }
  void ReloadScrollInfo() override { ++reloads_; }

 private:
  int& reloads_;
};
class TSkinningWithCountedScrollBars : public TacFormSkinning {
 public:
  std::unique_ptr<TacFormScrollSlot> CreateFormScroll(TsSkinProvider&) override {
    return std::make_unique<TCountedScrollBars>(Reloads);
  }
  int Reloads = 0;
};

// Puts other skinning slots in for a test and the previous ones back however the test ends.
class TSlotsSwap {
 public:
  explicit TSlotsSwap(TacFormSkinnerSlots& slots) : before_(FormSkinnerSlots()) { SetFormSkinnerSlots(&slots); }
  ~TSlotsSwap() { SetFormSkinnerSlots(before_); }
  TSlotsSwap(const TSlotsSwap&) = delete;
  TSlotsSwap& operator=(const TSlotsSwap&) = delete;

 private:
  TacFormSkinnerSlots* before_;
};

// A child window made on a scrolling form may change what the bars show: they read it again.
TEST_F(SkinnerMessages, AChildWindowMadeOnTheFormReloadsItsScrollBars) {
  TSkinningWithCountedScrollBars slots;
  const TSlotsSwap swapped(slots);
  TForm* form = MakeForm(nullptr, "scroll", {150, 120, 360, 260});
  form->SetAutoScroll(true);
  NewSkinProvider(form);
  MakeManager(false);
  ShowAndWait(form);
  const int reloads = slots.Reloads;
  auto* panel = new TPanel(form);
  panel->SetParent(form);
  panel->SetBounds(400, 300, 40, 30);
  panel->HandleNeeded();
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_GT(slots.Reloads, reloads);
  FreeComponent(form);
  forms_.clear();
}

// The popup pictures the menu skinner keeps were made with the skin: they go with it.
TEST_F(SkinnerMessages, TheSkinRemovedDropsTheMenuSkinnersPopupPictures) {
  TForm* form = MakeForm(nullptr, "popups", {150, 120, 360, 260});
  auto* popup = new TPopupMenu(form);
  auto* item = new TMenuItem(form);
  item->SetCaption("Copy");
  popup->Items()->Add(item);
  NewSkinProvider(form);
  MakeManager(false);
  ShowAndWait(form);
  ASSERT_NE(MenuSkinner(), nullptr);
  ASSERT_NE(MenuSkinner()->FindPopupBitmap(item, 120, nullptr, 40), nullptr);
  ASSERT_FALSE(MenuSkinner()->PopupBitmaps().empty());
  SendSkinCommand(form->Handle(), scSkinRemoved, reinterpret_cast<NativeInt>(static_cast<TacSkinTables*>(manager_.get())));
  EXPECT_TRUE(MenuSkinner()->PopupBitmaps().empty());
}

// Watches the frame paints of one form, each with the form skinner's painter and cache as it
// begins and as it ends; a paint inside another must leave both as they were, as the outer paint is
// still using them.
class TNestedFramePaints {
 public:
  TNestedFramePaints(HWND window, TsSkinProvider& skinner) {
    watched_ = {window, &skinner};
    begun_.clear();
    nested_.clear();
    entry_ = ::SetWindowsHookExA(WH_CALLWNDPROC, &TNestedFramePaints::Entry, nullptr, ::GetCurrentThreadId());
    exit_ = ::SetWindowsHookExA(WH_CALLWNDPROCRET, &TNestedFramePaints::Exit, nullptr, ::GetCurrentThreadId());
  }
  ~TNestedFramePaints() {
    ::UnhookWindowsHookEx(entry_);
    ::UnhookWindowsHookEx(exit_);
    watched_ = {};
  }
  TNestedFramePaints(const TNestedFramePaints&) = delete;
  TNestedFramePaints& operator=(const TNestedFramePaints&) = delete;

  struct TNested {
    bool PainterKept;
    bool CacheKept;
  };
  static const std::vector<TNested>& Nested() { return nested_; }

 private:
  struct TWatched {
    HWND Window;
    TsSkinProvider* Skinner;
  };
  struct TBegun {
    const void* Painter;
    const void* Cache;
  };
  static TBegun Now() {
    const TsCommonData* data = watched_.Skinner->SkinData();
    return {watched_.Skinner->NonClientPainter(), data ? data->CacheBitmap.get() : nullptr};
  }
  static LRESULT CALLBACK Entry(int code, WPARAM wParam, LPARAM lParam) {
    const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && sent->hwnd == watched_.Window && sent->message == WM_NCPAINT) begun_.push_back(Now());
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
  }
  static LRESULT CALLBACK Exit(int code, WPARAM wParam, LPARAM lParam) {
    const auto* done = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
    if (code == HC_ACTION && done->hwnd == watched_.Window && done->message == WM_NCPAINT && !begun_.empty()) {
      const TBegun began = begun_.back();
      begun_.pop_back();
      const TBegun ended = Now();
      if (!begun_.empty()) nested_.push_back({ended.Painter == began.Painter, ended.Cache == began.Cache});
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
  }

  static inline TWatched watched_;
  static inline std::vector<TBegun> begun_;
  static inline std::vector<TNested> nested_;
  HHOOK entry_ = nullptr;
  HHOOK exit_ = nullptr;
};

// Counts the controls' question whether the form is transparent (skin command 36 with lParam 1),
// asked again of a control once the form has its first cache.
class TTransparencyQuestions : public TObject {
 public:
  explicit TTransparencyQuestions(TControl* control)
      : hook_(TacWindowProcHook::Install(control, TWndMethod(this, &TTransparencyQuestions::Handle))) {}
  ~TTransparencyQuestions() override { hook_->Release(); }
  TTransparencyQuestions(const TTransparencyQuestions&) = delete;
  TTransparencyQuestions& operator=(const TTransparencyQuestions&) = delete;
  int Count = 0;

 private:
  void Handle(TMessage& message) {
    // Broadcasts reach only the controls that answer as skinned ones.
    if (IsSkinCommand(message) && SkinCommandOf(message) == scQueryHandled) {
      message.Result = 1;
      return;
    }
    if (IsSkinCommand(message) && SkinCommandOf(message) == scQuerySkinState && message.LParam == 1) ++Count;
    hook_->CallSaved(message);
  }
  TacWindowProcHook* hook_;
};

// A first cache painted for a form with a menu line whose items the program left without their
// draw handlers (a first cache as after the skin came back): the cache's paint hands the main menu
// to the menu skinner again, whose change has the frame painted at once, inside that painting. The inner
// paint leaves alone the painter and the cache the outer one is still painting with (a painter
// freed under its own paint went on reading freed memory), the cache is made again once the outer
// paint is done, and the controls are asked about the first cache as after any first cache.
TEST_F(SkinnerMessages, APaintInsideTheCachesPaintLeavesItsPainterAlone) {
  TForm* form = MakeForm(nullptr, "menu line", {140, 120, 420, 300});
  TMenuItem* file = nullptr;
  TMainMenu* mainMenu = FileMenu(form, file);
  auto* panel = new TPanel(form);
  panel->SetParent(form);
  panel->SetBounds(20, 20, 120, 60);
  TsSkinProvider* skinner = NewSkinProvider(form);
  MakeManager(false);
  ShowAndWait(form);
  ASSERT_TRUE(mainMenu->OwnerDraw());

  // The menu as a program may leave it, and no cache yet.
  mainMenu->SetOwnerDraw(false);
  file->OnAdvancedDrawItem = {};
  ASSERT_TRUE(PumpUntilIdle());
  skinner->SkinData()->CacheBitmap.reset();
  skinner->SkinData()->BackgroundChanged = true;
  const TTransparencyQuestions questions(panel);
  {
    const TNestedFramePaints paints(form->Handle(), *skinner);
    ::RedrawWindow(form->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME);
    ASSERT_TRUE(PumpUntil([] { return !TNestedFramePaints::Nested().empty(); }))
        << "no frame paint inside another: nothing was checked";
    ASSERT_TRUE(PumpUntilIdle());
    for (const auto& nested : TNestedFramePaints::Nested()) {
      EXPECT_TRUE(nested.PainterKept) << "a paint inside a paint replaced the painter";
      EXPECT_TRUE(nested.CacheKept) << "a paint inside a paint replaced the cache";
    }
  }
  EXPECT_EQ(questions.Count, 1) << "the controls asked once about the first cache";
  EXPECT_TRUE(mainMenu->OwnerDraw());
  EXPECT_TRUE(file->OnAdvancedDrawItem.Assigned());
  EXPECT_FALSE(skinner->SkinData()->BackgroundChanged);
  TBitmap* cache = skinner->CurrentCache();
  ASSERT_NE(cache, nullptr);
  EXPECT_EQ(cache->Width(), WindowRectOf(form->Handle()).Width());
  EXPECT_EQ(cache->Height(), WindowRectOf(form->Handle()).Height());
}

// The manager switched off and on again: the skin comes back to the menus too, to the items of the
// drop-down menus as to the bar's (the apply step after the load hands the menus over again), and
// a drop-down item is measured and drawn by the menu skinner, not by the system.
TEST_F(SkinnerMessages, TheDropDownItemsAreSkinnedAgainAfterTheManagerIsSwitchedOffAndOn) {
  TForm* form = MakeForm(nullptr, "menus off and on", {150, 130, 430, 300});
  TMenuItem* file = nullptr;
  TMainMenu* mainMenu = FileMenu(form, file);
  TMenuItem* open = file->Items(0);
  NewSkinProvider(form);
  MakeManager(false);
  ShowAndWait(form);
  ASSERT_TRUE(open->OnMeasureItem.Assigned());
  ASSERT_TRUE(open->OnAdvancedDrawItem.Assigned());

  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    manager_->SetActive(false);
    ASSERT_TRUE(PumpUntilIdle());
    EXPECT_FALSE(open->OnAdvancedDrawItem.Assigned()) << "the skin gone, the system draws the item";
    manager_->SetActive(true);
    ASSERT_TRUE(PumpUntilIdle());
    EXPECT_TRUE(mainMenu->OwnerDraw());
    EXPECT_TRUE(file->OnAdvancedDrawItem.Assigned()) << "the bar's item";
    EXPECT_TRUE(open->OnMeasureItem.Assigned()) << "the drop-down item is measured by the system";
    EXPECT_TRUE(open->OnAdvancedDrawItem.Assigned()) << "the drop-down item is drawn by the system";
  }
}

// Painted from outside a frame paint (as a background query or an animation paints it), a cache
// whose paint hands the main menu over again still ends on the screen whole: the frame that the
// inner paint showed half painted (a title band without its caption and buttons) is painted again.
TEST_F(SkinnerMessages, AFrameShownHalfPaintedInsideTheCachesPaintIsPaintedAgain) {
  TForm* form = MakeForm(nullptr, "half painted", {160, 140, 420, 300});
  TMenuItem* file = nullptr;
  TMainMenu* mainMenu = FileMenu(form, file);
  TsSkinProvider* skinner = NewSkinProvider(form);
  MakeManager(false);
  ShowAndWait(form);
  // The menu as a program may leave it: drawn by the system again, an item without its handler.
  mainMenu->SetOwnerDraw(false);
  file->OnAdvancedDrawItem = {};
  ASSERT_TRUE(PumpUntilIdle());

  skinner->SkinData()->BackgroundChanged = true;
  skinner->PaintNonClientCache();
  ASSERT_TRUE(mainMenu->OwnerDraw()) << "the cache's paint handed the menu over";
  ASSERT_TRUE(PumpUntilIdle());
  TBitmap* cache = skinner->CurrentCache();
  ASSERT_NE(cache, nullptr);
  const TPixels shown = CaptureWindow(form->Handle());
  ASSERT_EQ(shown.Width, cache->Width());
  // The title band, clear of the rounded corners.
  int unlike = 0;
  for (Integer y = 4; y < 20; ++y)
    for (Integer x = 10; x < shown.Width - 10; ++x) {
      const DWORD rgb = ColourAt(*cache, x, y);
      if (!Near(shown.At(x, y), RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF))) ++unlike;
    }
  EXPECT_EQ(unlike, 0) << "pixels of the title band on the screen unlike the cache";
  SaveScreenshot("skinner-frame-painted-again");
}

// Counts skin command 18 arriving at a border window, subclassed under its own procedure, which it
// gets back when the counter goes.
class TRepaintNowCounter {
 public:
  explicit TRepaintNowCounter(HWND window) : window_(window) {
    Counters().push_back(this);
    saved_ = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CountingProc)));
  }
  ~TRepaintNowCounter() {
    if (::IsWindow(window_)) ::SetWindowLongPtrA(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(saved_));
    std::erase(Counters(), this);
  }
  TRepaintNowCounter(const TRepaintNowCounter&) = delete;
  TRepaintNowCounter& operator=(const TRepaintNowCounter&) = delete;

  int Count() const { return count_; }

 private:
  static std::vector<TRepaintNowCounter*>& Counters() {
    static std::vector<TRepaintNowCounter*> counters;
    return counters;
  }
  static LRESULT CALLBACK CountingProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    for (TRepaintNowCounter* counter : Counters()) {
      if (counter->window_ != window) continue;
      const TMessage message{msg, wParam, lParam, 0};
      if (IsSkinCommand(message) && SkinCommandOf(message) == scRepaintNow) ++counter->count_;
      return ::CallWindowProcA(counter->saved_, window, msg, wParam, lParam);
    }
    return ::DefWindowProcA(window, msg, wParam, lParam);
  }

  HWND window_;
  WNDPROC saved_ = nullptr;
  int count_ = 0;
};

// A form moved by its caption tells the other forms' extended-borders windows to repaint once the
// move is over; its own was just updated by the move and is left alone.
TEST_F(SkinnerMessages, AFormMovedByTheMouseTellsTheOtherBorderWindows) {
  TForm* still = MakeForm(nullptr, "still", {520, 140, 300, 220});
  TsSkinProvider* stillSkinner = NewSkinProvider(still);
  TForm* moved = MakeForm(nullptr, "moved", {120, 120, 320, 220});
  TsSkinProvider* movedSkinner = NewSkinProvider(moved);
  MakeManager(true);
  ShowAndWait(still);
  ShowAndWait(moved);
  ::SetForegroundWindow(moved->Handle());
  ASSERT_TRUE(PumpUntil([&] { return ::GetForegroundWindow() == moved->Handle(); }));
  ASSERT_TRUE(PumpUntilIdle());
  ASSERT_NE(stillSkinner->ExtBorderForm(), nullptr);
  ASSERT_NE(movedSkinner->ExtBorderForm(), nullptr);
  const HWND stillBorder = stillSkinner->ExtBorderForm()->Window();
  const HWND movedBorder = movedSkinner->ExtBorderForm()->Window();
  ASSERT_NE(stillBorder, nullptr);
  ASSERT_NE(movedBorder, nullptr);
  const TRepaintNowCounter stillCount(stillBorder);
  const TRepaintNowCounter movedCount(movedBorder);

  const TRect form = WindowRectOf(moved->Handle());
  const TRect border = WindowRectOf(movedSkinner->ExtBorderForm()->Window());
  const TPoint caption{border.Left + border.Width() / 2 - 40, border.Top + movedSkinner->ShadowMargins().Top + 8};
  ASSERT_TRUE(DragThroughMoveLoop(caption, {50, 30}));
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_EQ(WindowRectOf(moved->Handle()).TopLeft(), (TPoint{form.Left + 50, form.Top + 30})) << "moved";
  EXPECT_GE(stillCount.Count(), 1) << "the other form's border window was told";
  EXPECT_EQ(movedCount.Count(), 0) << "the moved form's own border window";
}

// A form raised without being moved, sized or activated (only its place in the z-order changes)
// takes its border window along: right above it, over the form it went over.
TEST_F(SkinnerMessages, AFormRaisedInPlaceTakesItsBorderWindowAlong) {
  TForm* lower = MakeForm(nullptr, "lower", {120, 120, 320, 220});
  TsSkinProvider* lowerSkinner = NewSkinProvider(lower);
  TForm* upper = MakeForm(nullptr, "upper", {260, 180, 320, 220});
  TsSkinProvider* upperSkinner = NewSkinProvider(upper);
  MakeManager(true);
  ShowAndWait(lower);
  ShowAndWait(upper);
  ::SetForegroundWindow(upper->Handle());
  ASSERT_TRUE(PumpUntil([&] { return ::GetForegroundWindow() == upper->Handle(); }));
  ASSERT_TRUE(PumpUntilIdle());
  ASSERT_NE(lowerSkinner->ExtBorderForm(), nullptr);
  ASSERT_NE(upperSkinner->ExtBorderForm(), nullptr);
  const HWND lowerBorder = lowerSkinner->ExtBorderForm()->Window();
  const HWND upperBorder = upperSkinner->ExtBorderForm()->Window();
  ASSERT_NE(lowerBorder, nullptr);
  ASSERT_NE(upperBorder, nullptr);
  const auto above = [](HWND first, HWND second) {
    for (HWND w = ::GetWindow(second, GW_HWNDPREV); w; w = ::GetWindow(w, GW_HWNDPREV))
      if (w == first) return true;
    return false;
  };
  ASSERT_TRUE(above(upper->Handle(), lower->Handle()));

  ::SetWindowPos(lower->Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_TRUE(above(lower->Handle(), upper->Handle())) << "raised";
  EXPECT_EQ(::GetWindow(lowerBorder, GW_HWNDNEXT), lower->Handle()) << "the border window right above its form";
  EXPECT_TRUE(above(lowerBorder, upperBorder)) << "over the other form's border window";
}

}  // namespace skinner_messages_test
}  // namespace tervane::test
