// The dialog skinning under Wine with the flat skin: a form shown while the skin is active gets a
// form skinner through the thread hook (once, whatever its activations), unless the rules, its Tag
// or its border keep it plain; the platform's message form is skinned and its "TButton" buttons get
// button handlers; a system message box is placed where asked and its buttons hooked; the children
// of a dialog template of our own get the handlers that exist (push buttons of every push type,
// nothing for the kinds not registered); removing the skin, or the manager going, unhooks all of
// them and frees what the hook made; a closed dialog's provider goes at the next window's
// destruction; a refresh of the skin draws the skinned dialogs anew. Dialogs are closed by real
// clicks. Saves screenshots to artifacts/.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Win32Extras.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/Dialogs.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/Panel.h"
#include "platform/ui/graphics/GdiHandles.h"
#include "platform/ui/tests/SystemInput.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "platform/ui/windows/Forms.h"
#include "skin/controls/buttons/ButtonHandlers.h"
#include "skin/controls/dialogs/DialogChildHandlers.h"
#include "skin/engine/description/SkinLookups.h"
#include "skin/engine/manager/CBTHook.h"
#include "skin/engine/manager/SkinManager.h"
#include "skin/engine/manager/SkinMessageBox.h"
#include "skin/engine/messaging/SkinMessaging.h"
#include "skin/windows/dialogs/DialogChildTable.h"
#include "skin/windows/dialogs/DialogHandlerSlots.h"
#include "skin/windows/dialogs/DialogHook.h"
#include "skin/windows/formskinning/WindowSkinning.h"
#include "skin/windows/provider/SkinProvider.h"
#include "skin/windows/tests/TestSkinManager.h"

namespace tervane::test {
namespace dialog_skinning_test {

template <class T>
std::vector<T*> ComponentsOf(const TComponent& owner) {
  std::vector<T*> found;
  for (Integer i = 0; i < owner.ComponentCount(); ++i)
    if (auto* component = dynamic_cast<T*>(owner.Components(i))) found.push_back(component);
  return found;
}

Integer LivingProviders() {
  Integer count = 0;
  for (const TacProvider* provider : HookProviders())
    if (provider) ++count;
  return count;
}

bool HasButtonHandler(HWND window) { return dynamic_cast<TacBtnWnd*>(GetWindowHandler(window)) != nullptr; }

// A modal window inspected while it is open: once a visible window of the class exists, `Inspect`
// runs on the main thread (a timer inside the modal loop) and answers where to click; a watcher
// clicks there. A window never seen is closed (Escape, then WM_CLOSE), so that a failing test does
// not hang.
struct TModalInspection {
  const char* ClassName;
  std::function<TPoint(HWND)> Inspect;
  std::atomic<bool> Ready{false};
  bool Busy = false;  // the tick pumps messages: a tick inside it does nothing
  TPoint Click{};
  HWND Window = nullptr;
  bool ClosedByClick = false;
};
TModalInspection* inspection = nullptr;

void CALLBACK InspectTick(HWND, UINT, UINT_PTR, DWORD) {
  if (!inspection || inspection->Ready || inspection->Busy) return;
  HWND window = FindProcessWindow(inspection->ClassName);
  if (!window || !::IsWindowVisible(window)) return;
  inspection->Busy = true;
  EXPECT_TRUE(PumpUntilIdle());  // painted, for the picture
  inspection->Click = inspection->Inspect(window);
  inspection->Window = window;
  inspection->Ready = true;
}

void WhileModal(const char* className, const std::function<void()>& show, std::function<TPoint(HWND)> inspect) {
  TModalInspection current{className, std::move(inspect)};
  inspection = &current;
  const UINT_PTR timer = ::SetTimer(nullptr, 0, 50, &InspectTick);
  {
    TWatcher watcher([&] {
      if (WaitUntil([&] { return current.Ready.load(); })) {
        current.ClosedByClick = ClickToClose(current.Click, current.Window);
        return;
      }
      PressKey(VK_ESCAPE);  // closes a menu or a box that was not recognised
      if (HWND window = FindProcessWindow(className)) ::PostMessageA(window, WM_CLOSE, 0, 0);
    });
    show();
  }
  ::KillTimer(nullptr, timer);
  inspection = nullptr;
  EXPECT_TRUE(current.Ready) << className << " was not seen";
  EXPECT_TRUE(!current.Ready || current.ClosedByClick) << "the click did not close the " << className << " window";
}

// The template dialog closes itself when its first push button is clicked.
INT_PTR CALLBACK TemplateProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
  if (msg == WM_INITDIALOG) return TRUE;
  if (msg == WM_COMMAND && LOWORD(wParam) == 101) {
    ::DestroyWindow(dialog);
    return TRUE;
  }
  return FALSE;
}

// Stands in for the popup-menu window's handler: counts what it was given and freed.
class TFakeMenuHandler final : public TacAdaptedHandler {
 public:
  bool AdaptedUnhooked() const override { return false; }
  void ReleaseAdapted() override {
    ++released;
    delete this;
  }
  static inline int released = 0;
  static inline HWND window = nullptr;
};

TacAdaptedHandlerPtr MakeFakeMenuHandler(HWND window, TacSkinTables*) {
  TFakeMenuHandler::window = window;
  return TacAdaptedHandlerPtr(new TFakeMenuHandler);
}

// Stands in for the dialog window's handler: lets go when its window is gone.
class TFakeDialogHandler final : public TacDialogHandler {
 public:
  explicit TFakeDialogHandler(HWND window) : window_(window) {}
  bool AdaptedUnhooked() const override { return !::IsWindow(window_); }
  void ReleaseAdapted() override { delete this; }
  void SetProvider(TacProvider* provider) override { provider_ = provider; }
  void Prepare() override { prepared_ = true; }
  bool HasPaintedCache() const override { return false; }
  void ResumePainting() override { ++resumed_; }

  TacProvider* Provider() const { return provider_; }
  bool Prepared() const { return prepared_; }
  int Resumed() const { return resumed_; }

 private:
  HWND window_;
  TacProvider* provider_ = nullptr;
  bool prepared_ = false;
  int resumed_ = 0;
};

TacDialogHandlerPtr MakeFakeDialogHandler(HWND window, TacSkinTables*) {
  return TacDialogHandlerPtr(new TFakeDialogHandler(window));
}

BOOL CALLBACK CollectDescendant(HWND window, LPARAM list) {
  reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
  return TRUE;
}

std::vector<HWND> DescendantsOf(HWND window) {
  std::vector<HWND> found;
  ::EnumChildWindows(window, &CollectDescendant, reinterpret_cast<LPARAM>(&found));
  return found;
}

// Whether the provider's table names a handler for the child and that handler is registered.
bool HasRegisteredKind(HWND child) {
  std::string name = ClassNameOf(child);
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  TacDialogChildFacts facts;
  facts.ClassName = name;
  facts.Style = static_cast<Cardinal>(::GetWindowLongA(child, GWL_STYLE));
  facts.ExStyle = static_cast<Cardinal>(::GetWindowLongA(child, GWL_EXSTYLE));
  facts.Visible = ::IsWindowVisible(child) != FALSE;
  const TacDialogChildKind kind = DialogChildChoice(facts).Kind;
  return kind != dcNone && DialogChildFactoryOf(kind) != nullptr;
}

constexpr int kPushIds[] = {101, 102, 103, 104, 105, 106};     // push, default, owner-drawn, split, command links
constexpr int kOtherButtonIds[] = {107, 108, 109, 110};       // check box, radio, three states, group box

class DialogSkinning : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    INITCOMMONCONTROLSEX init{sizeof init, ICC_WIN95_CLASSES | ICC_LINK_CLASS | ICC_USEREX_CLASSES};
    ::InitCommonControlsEx(&init);
  }
  void SetUp() override {
    ParkCursor();
    RegisterButtonHandlerKinds();
    RegisterDialogChildHandlers();
  }
  void TearDown() override {
    manager_.reset();
    SetPopupMenuHandlerFactory(nullptr);
    SetDialogHandlerFactory(nullptr);
    UnregisterDialogChildHandlers();
    EXPECT_TRUE(PumpUntilIdle());
  }

  // A manager made as a form reads it: settings first, then Loaded applies the skin.
  void MakeManager(TacSkinningRules rules = {srStdForms, srStdDialogs, srThirdParty}) {
    manager_ = MakeSkinManager(kFlatTestSkin, [&](TsSkinManager& made) {
      StopFormAnimations(made.AnimEffects());
      made.SetSkinningRules(rules);
    });
    ASSERT_TRUE(manager_->SkinActive());
    ASSERT_NE(ThreadCBTHook(), nullptr);
  }

  static void ShowAndWait(TForm* form) {
    form->Show();
    ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(form->Handle()) != FALSE; }));
    ASSERT_TRUE(PumpUntilIdle());
  }

  HWND ShowTemplateDialog() {
    HWND dialog = ::CreateDialogParamA(::GetModuleHandleA(nullptr), "SKINNED_DIALOG", nullptr, &TemplateProc, 0);
    if (!dialog) return nullptr;
    ::SetWindowPos(dialog, nullptr, 80, 80, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    ::ShowWindow(dialog, SW_SHOW);
    PumpUntil([&] { return ::IsWindowVisible(dialog) != FALSE; });
    EXPECT_TRUE(PumpUntilIdle());
    return dialog;
  }

  TacWindowSkinning windowSkinning_;
  TacDialogSkinning dialogSkinning_;
  std::unique_ptr<TsSkinManager> manager_;
};

TEST_F(DialogSkinning, AFormShownWhileTheSkinIsActiveGetsAFormSkinnerOnce) {
  MakeManager();
  TForm* form = NewForm<TForm>(nullptr);
  form->SetBounds(120, 100, 300, 200);
  form->SetCaption("hooked");
  ShowAndWait(form);
  SaveScreenshot("dialog-skinning-form");

  ASSERT_EQ(ComponentsOf<TacProvider>(*form).size(), 1u);
  ASSERT_EQ(ComponentsOf<TsSkinProvider>(*form).size(), 1u);
  TacProvider* provider = ComponentsOf<TacProvider>(*form).front();
  TsSkinProvider* skinner = ComponentsOf<TsSkinProvider>(*form).front();
  EXPECT_EQ(provider->FormSkinner(), skinner);
  EXPECT_EQ(provider->DialogWindow(), nullptr);
  EXPECT_FALSE(skinner->MakeSkinMenu);
  EXPECT_FALSE(skinner->UseGlobalColor());
  EXPECT_TRUE(SendSkinQuery(form->Handle(), scQueryHandled));
  EXPECT_TRUE(skinner->SkinData()->Skinned(true));
  EXPECT_EQ(::GetWindowLongPtrA(form->Handle(), GWL_STYLE) & WS_SYSMENU, 0) << "the skin draws the title buttons";

  // Activated again (another form shown, then this one clicked): still one provider.
  TForm* other = NewForm<TForm>(nullptr);
  other->SetBounds(500, 100, 200, 150);
  ShowAndWait(other);
  ASSERT_NE(::GetActiveWindow(), form->Handle());
  const TRect client = form->ClientRect();
  ClickAt(ScreenPointOf(form, {client.Width() / 2, client.Height() / 2}));
  EXPECT_TRUE(PumpUntil([&] { return ::GetActiveWindow() == form->Handle(); }));
  ASSERT_TRUE(PumpUntilIdle());
  SaveScreenshot("dialog-skinning-form-again");
  EXPECT_EQ(ComponentsOf<TacProvider>(*form).size(), 1u);
  EXPECT_EQ(ComponentsOf<TsSkinProvider>(*form).size(), 1u);
  EXPECT_EQ(LivingProviders(), 2);

  // A form freed takes its provider's entry with it; the list keeps its length.
  const std::size_t length = HookProviders().size();
  FreeComponent(other);
  EXPECT_EQ(HookProviders().size(), length);
  EXPECT_EQ(LivingProviders(), 1);

  // The manager going removes the hook and frees the providers; the form keeps its skinner.
  manager_.reset();
  EXPECT_EQ(ThreadCBTHook(), nullptr);
  EXPECT_TRUE(HookProviders().empty());
  EXPECT_TRUE(ComponentsOf<TacProvider>(*form).empty());
  EXPECT_EQ(ComponentsOf<TsSkinProvider>(*form).size(), 1u);
  FreeComponent(form);
}

TEST_F(DialogSkinning, RulesTagsAndBordersKeepFormsPlain) {
  struct Case {
    const char* What;
    bool MessageForm;
    TacSkinningRules Rules;
    NativeInt Tag;
    TFormBorderStyle Border;
    bool Skinned;
  };
  const TacSkinningRules all{srStdForms, srStdDialogs, srThirdParty};
  const Case cases[] = {
      {"a plain form", false, all, 0, bsSizeable, true},
      {"Tag -98", false, all, -98, bsSizeable, false},
      {"Tag -1", false, all, -1, bsSizeable, false},
      {"Tag -97", false, all, -97, bsSizeable, false},
      {"Tag -99", false, all, -99, bsSizeable, true},
      {"Tag 98", false, all, 98, bsSizeable, true},
      {"a borderless popup", false, all, 0, bsNone, false},
      {"a form under the dialog rule only", false, {srStdDialogs}, 0, bsSizeable, false},
      {"a message form", true, all, 0, bsDialog, true},
      {"a message form without the dialog rule", true, {srStdForms}, 0, bsDialog, false},
      {"a message form under the dialog rule only", true, {srStdDialogs}, 0, bsDialog, true},
  };
  for (const Case& c : cases) {
    MakeManager(c.Rules);
    std::unique_ptr<TForm> form;
    if (c.MessageForm) {
      form = CreateMessageDialog("Hello", mtInformation, {mbOK});
    } else {
      form.reset(NewForm<TForm>(nullptr));
      form->SetBorderStyle(c.Border);
      form->SetBounds(150, 150, 240, 160);
    }
    form->SetTag(c.Tag);
    ShowAndWait(form.get());
    EXPECT_EQ(ComponentsOf<TsSkinProvider>(*form).size(), c.Skinned ? 1u : 0u) << c.What;
    EXPECT_EQ(LivingProviders(), c.Skinned ? 1 : 0) << c.What;
    form->BeforeDestruction();
    form.reset();
    manager_.reset();
  }
}

TEST_F(DialogSkinning, TheMessageFormAndItsButtonsAreSkinned) {
  MakeManager();
  bool skinned = false;
  std::vector<bool> buttonHandlers;
  WhileModal(
      "TMessageForm", [] { MessageDlg("Skinned?", mtConfirmation, mbYesNo); },
      [&](HWND box) {
        auto* form = dynamic_cast<TCustomForm*>(TWinControl::FindControl(box));
        skinned = form && ComponentsOf<TsSkinProvider>(*form).size() == 1 && SendSkinQuery(box, scQueryHandled);
        HWND yes = nullptr;
        for (HWND button = ::GetWindow(box, GW_CHILD); button; button = ::GetWindow(button, GW_HWNDNEXT)) {
          if (ClassNameOf(button) != "TButton") continue;
          buttonHandlers.push_back(HasButtonHandler(button));
          if (WindowText(button) == "&Yes") yes = button;
        }
        SaveScreenshot("dialog-skinning-message-form");
        return ScreenCenterOf(yes ? yes : box);
      });
  EXPECT_TRUE(skinned);
  EXPECT_EQ(buttonHandlers, (std::vector<bool>{true, true}));
  EXPECT_EQ(FindProcessWindow("TMessageForm"), nullptr) << "the click on Yes closed it";
  EXPECT_EQ(LivingProviders(), 0) << "the form took its provider with it";
}

TEST_F(DialogSkinning, ASystemMessageBoxIsPlacedWhereAskedAndItsButtonsHooked) {
  MakeManager();
  TPoint place{};
  TPoint otherPlace{};
  bool hasProvider = false;
  bool buttonHooked = false;
  Integer result = 0;
  WhileModal(
      "#32770", [&] { result = SkinMessageBoxEx(nullptr, "Skinned box", mtInformation, 90, 70, 0, {mbOK}); },
      [&](HWND box) {
        RECT rect{};
        ::GetWindowRect(box, &rect);
        place = {rect.left, rect.top};
        const TacProvider* provider = FindDialogProvider(box);
        hasProvider = provider != nullptr;
        HWND ok = ::GetDlgItem(box, IDOK);
        buttonHooked = ok && HasButtonHandler(ok) && provider && !provider->ChildHandlers().empty();
        SaveScreenshot("dialog-skinning-message-box");
        // A dialog shown while the box is open keeps its own place.
        HWND other = ::CreateDialogParamA(::GetModuleHandleA(nullptr), "SKINNED_DIALOG", nullptr, &TemplateProc, 0);
        if (other) {
          ::SetWindowPos(other, nullptr, 300, 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
          ::ShowWindow(other, SW_SHOW);
          PumpUntil([&] { return ::IsWindowVisible(other) != FALSE; });
          EXPECT_TRUE(PumpUntilIdle());
          ::GetWindowRect(other, &rect);
          otherPlace = {rect.left, rect.top};
          ::DestroyWindow(other);
          EXPECT_TRUE(PumpUntilIdle());
        }
        return ScreenCenterOf(ok ? ok : box);
      });
  EXPECT_EQ(place.X, 90);
  EXPECT_EQ(place.Y, 70);
  EXPECT_EQ(otherPlace.X, 300) << "a dialog shown while the box is open";
  EXPECT_EQ(otherPlace.Y, 200);
  EXPECT_TRUE(hasProvider);
  EXPECT_TRUE(buttonHooked);
  EXPECT_EQ(result, IDOK);
}

TEST_F(DialogSkinning, TheTemplateChildrenGetTheHandlersThatExistUntilTheSkinGoes) {
  MakeManager();
  HWND dialog = ShowTemplateDialog();
  ASSERT_NE(dialog, nullptr) << ::GetLastError();
  SaveScreenshot("dialog-skinning-template");
  const TacProvider* provider = FindDialogProvider(dialog);
  ASSERT_NE(provider, nullptr);
  ASSERT_NE(provider->DialogHandler(), nullptr) << "the dialog window's handler is registered";
  EXPECT_EQ(::GetWindowLongPtrA(dialog, GWL_STYLE) & WS_SYSMENU, 0) << "its title buttons are the skin's";

  for (int id : kPushIds) EXPECT_TRUE(HasButtonHandler(::GetDlgItem(dialog, id))) << id;
  for (int id : kOtherButtonIds) EXPECT_NE(GetWindowHandler(::GetDlgItem(dialog, id)), nullptr) << id;
  // Every child (grandchildren too) whose kind has a handler is hooked; the others keep their look.
  const std::vector<HWND> children = DescendantsOf(dialog);
  std::size_t hooked = 0;
  for (HWND child : children) {
    const bool expected = HasRegisteredKind(child);
    EXPECT_EQ(SendSkinQuery(child, scQueryHandled), expected) << ClassNameOf(child) << " " << ::GetDlgCtrlID(child);
    if (expected) ++hooked;
  }
  EXPECT_GE(hooked, std::size(kPushIds) + std::size(kOtherButtonIds));
  EXPECT_EQ(provider->ChildHandlers().size(), hooked);

  // Activated again by a click after another window took the activation: nothing is hooked twice.
  TForm* other = NewForm<TForm>(nullptr);
  other->SetBounds(600, 300, 200, 150);
  ShowAndWait(other);
  ASSERT_NE(::GetActiveWindow(), dialog);
  RECT client{};
  ::GetClientRect(dialog, &client);
  POINT empty{client.right - 4, client.bottom / 2};
  ::ClientToScreen(dialog, &empty);
  ClickAt({empty.x, empty.y});
  EXPECT_TRUE(PumpUntil([&] { return ::GetActiveWindow() == dialog; }));
  EXPECT_EQ(FindDialogProvider(dialog)->ChildHandlers().size(), hooked);
  FreeComponent(other);

  // The skin removed: the hook and its providers go, every button is given back.
  manager_->SetActive(false);
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_EQ(ThreadCBTHook(), nullptr);
  EXPECT_TRUE(HookProviders().empty());
  EXPECT_NE(::GetWindowLongPtrA(dialog, GWL_STYLE) & WS_SYSMENU, 0) << "the system menu style given back";
  {
    TRegion region(TRect{0, 0, 1, 1});
    EXPECT_EQ(::GetWindowRgn(dialog, region.Get()), ERROR) << "the skinned region stayed";
  }
  for (int id : kPushIds) {
    EXPECT_EQ(GetWindowHandler(::GetDlgItem(dialog, id)), nullptr) << id;
    EXPECT_FALSE(SendSkinQuery(::GetDlgItem(dialog, id), scQueryHandled)) << id;
  }

  // Its own push button still works: the click closes it.
  ClickAt(ScreenCenterOf(::GetDlgItem(dialog, 101)));
  EXPECT_TRUE(PumpUntil([&] { return !::IsWindow(dialog); }));
}

// Sees the frame paints a window gets (every message sent to a window of this thread goes by it).
HWND paintWatched = nullptr;
int framePaints = 0;
LRESULT CALLBACK CountFramePaints(int code, WPARAM wParam, LPARAM lParam) {
  const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
  if (code == HC_ACTION && sent->hwnd == paintWatched && sent->message == WM_NCPAINT) ++framePaints;
  return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

// A refresh of the same skin with new parameters (hue, saturation, borders): the dialogs the hook
// skinned are drawn anew, frame included, since their handlers draw the new look only then.
TEST_F(DialogSkinning, ARefreshDrawsTheSkinnedDialogsAnew) {
  MakeManager();
  HWND dialog = ShowTemplateDialog();
  ASSERT_NE(dialog, nullptr);
  ASSERT_NE(FindDialogProvider(dialog), nullptr);
  paintWatched = dialog;
  framePaints = 0;
  HHOOK hook = ::SetWindowsHookExA(WH_CALLWNDPROC, &CountFramePaints, nullptr, ::GetCurrentThreadId());
  ASSERT_NE(hook, nullptr);
  manager_->RefreshAll(false);
  ::UnhookWindowsHookEx(hook);
  paintWatched = nullptr;
  EXPECT_GT(framePaints, 0) << "the dialog kept the old look";
  ClickAt(ScreenCenterOf(::GetDlgItem(dialog, 101)));
  EXPECT_TRUE(PumpUntil([&] { return !::IsWindow(dialog); }));
}

// A panel whose class the dialog's table knows as painting silently.
class TSilentPaintPanel : public TPanel {
  TERVANE_CLASS(TSilentPaintPanel, TPanel)

 public:
  using TPanel::TPanel;
};

// A panel of the program's own met on a dialog's walk: the labels on it take the skin's text colour
// and become transparent, the panel takes the skin's colour and its handler knows it as its control
// (its windowed children go the walk's way: the platform's own classes are not in the dialog's
// table). A silently painted panel loses its caption.
TEST_F(DialogSkinning, AProgramsPanelInADialogTakesTheSkinsColours) {
  MakeManager({srStdDialogs});
  TForm* holder = NewForm<TForm>(nullptr);  // not skinned: the rules leave forms alone
  holder->SetBounds(80, 80, 300, 200);
  auto* panel = new TPanel(holder);
  panel->SetParent(holder);
  panel->SetBounds(10, 10, 260, 70);
  panel->SetColor(clYellow);
  auto* label = new TLabel(holder);
  label->SetParent(panel);
  label->SetCaption("Label");
  label->Font()->SetColor(clRed);
  auto* button = new TButton(holder);
  button->SetParent(panel);
  button->SetBounds(20, 30, 90, 28);
  auto* silent = new TSilentPaintPanel(holder);
  silent->SetParent(holder);
  silent->SetBounds(10, 90, 260, 60);
  silent->SetCaption("Painted over");
  silent->SetColor(clYellow);
  ShowAndWait(holder);

  {
    TacProvider provider(nullptr);
    EXPECT_TRUE(provider.SkinChildWindow(panel->Handle()));
    EXPECT_EQ(label->Font()->Color(), GlobalTextColor(manager_.get()));
    EXPECT_TRUE(label->Transparent());
    EXPECT_EQ(panel->Color(), GlobalColor(manager_.get()));
    // Its handler, made for a bare window, knows the control it paints for.
    TacMainWnd* panelHandler = GetWindowHandler(panel->Handle());
    ASSERT_NE(panelHandler, nullptr);
    ASSERT_NE(panelHandler->SkinData(), nullptr);
    EXPECT_EQ(panelHandler->SkinData()->OwnerControl, panel);

    EXPECT_TRUE(provider.SkinChildWindow(silent->Handle()));
    EXPECT_EQ(silent->Caption(), "");
  }
  FreeComponent(holder);
}

TEST_F(DialogSkinning, AClosedDialogsProviderGoesAtTheNextDestruction) {
  MakeManager();
  HWND dialog = ShowTemplateDialog();
  ASSERT_NE(dialog, nullptr);
  ASSERT_EQ(LivingProviders(), 1);
  HWND push = ::GetDlgItem(dialog, 101);
  ASSERT_TRUE(HasButtonHandler(push));
  ClickAt(ScreenCenterOf(push));
  ASSERT_TRUE(PumpUntil([&] { return !::IsWindow(dialog); }));
  const std::size_t length = HookProviders().size();
  ::DestroyWindow(::CreateWindowExA(0, "STATIC", "probe", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(LivingProviders(), 0);
  EXPECT_EQ(HookProviders().size(), length);
}

// A group box's handler that cannot be made (its subclassing refused), met when the dialog is
// attached on its activation: the failure is caught at the hook, and the dialog keeps its own look
// whole: no provider, no frame handler, none of the buttons made before the group box hooked.
TacAdaptedHandlerPtr RefusingFactory(HWND, TacSkinTables*, const AnsiString&, bool) {
  throw EInvalidOperation("the window cannot be subclassed");
}

TEST_F(DialogSkinning, AChildHandlerThatRaisesLeavesTheWholeDialogUnskinned) {
  // Made before the hook, so that its children exist when the activation attaches it.
  HWND dialog = ::CreateDialogParamA(::GetModuleHandleA(nullptr), "SKINNED_DIALOG", nullptr, &TemplateProc, 0);
  ASSERT_NE(dialog, nullptr);
  ::SetWindowPos(dialog, nullptr, 80, 80, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  MakeManager();
  RegisterDialogChildHandler(dcGroupBox, &RefusingFactory);
  // Its creation made it the active window, hidden as it is: another takes the activation, so
  // that showing it activates it again.
  HWND other = ::CreateWindowExA(0, "STATIC", "other", WS_POPUP | WS_BORDER | WS_VISIBLE, 500, 80, 60, 40, nullptr,
                                 nullptr, nullptr, nullptr);
  ::SetActiveWindow(other);
  ASSERT_TRUE(PumpUntilIdle());
  const int failures = CBTHookHandlerFailures();
  ::ShowWindow(dialog, SW_SHOW);
  ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(dialog) != FALSE; }));
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_GT(CBTHookHandlerFailures(), failures) << "the group box's factory was reached";
  EXPECT_EQ(FindDialogProvider(dialog), nullptr);
  EXPECT_EQ(LivingProviders(), 0);
  EXPECT_EQ(GetWindowHandler(dialog), nullptr) << "the frame's handler stayed on an unprepared dialog";
  EXPECT_NE(::GetWindowLongPtrA(dialog, GWL_STYLE) & WS_SYSMENU, 0);
  for (HWND child : DescendantsOf(dialog))
    EXPECT_EQ(GetWindowHandler(child), nullptr) << ClassNameOf(child) << " " << ::GetDlgCtrlID(child);
  // Its own button still closes it.
  ClickAt(ScreenCenterOf(::GetDlgItem(dialog, 101)));
  EXPECT_TRUE(PumpUntil([&] { return !::IsWindow(dialog); }));
  ::DestroyWindow(other);
}

// The skin queries (scQueryHandled) a window gets while it is being made: the first thing the hook
// does with a window it passes on is to ask whether it is skinned already.
int creationQueries = 0;
LRESULT CALLBACK CountSkinQueries(int code, WPARAM wParam, LPARAM lParam) {
  const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
  if (code == HC_ACTION && sent->message == SM_ALPHACMD && HIWORD(sent->wParam) == scQueryHandled) ++creationQueries;
  return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK PlainWindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  return ::DefWindowProcA(window, msg, wParam, lParam);
}

TEST_F(DialogSkinning, WindowsMadeAsUtilityWindowsChildrenOrWithoutStylesAreNotPassedOnAtCreation) {
  MakeManager();
  for (const char* name : {"TPUtilWindow", "TProbeWindow"}) {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = &PlainWindowProc;
    windowClass.hInstance = ::GetModuleHandleA(nullptr);
    windowClass.lpszClassName = name;
    ::RegisterClassA(&windowClass);
  }
  HWND parent = ::CreateWindowExA(0, "STATIC", "parent", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
  struct TCase {
    const char* what;
    const char* className;
    DWORD exStyle;
    DWORD style;
    HWND parent;
    bool passedOn;
  };
  const TCase cases[] = {
      {"a top-level window with styles", "TProbeWindow", WS_EX_APPWINDOW, WS_POPUP | WS_BORDER, nullptr, true},
      {"a utility window", "TPUtilWindow", WS_EX_TOOLWINDOW, WS_POPUP | WS_BORDER, nullptr, false},
      {"no extended style", "TProbeWindow", 0, WS_POPUP | WS_BORDER, nullptr, false},
      {"no style", "TProbeWindow", WS_EX_APPWINDOW, 0, nullptr, false},
      {"a child window", "TProbeWindow", WS_EX_CLIENTEDGE, WS_CHILD | WS_BORDER, parent, false},
  };
  HHOOK hook = ::SetWindowsHookExA(WH_CALLWNDPROC, &CountSkinQueries, nullptr, ::GetCurrentThreadId());
  ASSERT_NE(hook, nullptr);
  for (const TCase& each : cases) {
    creationQueries = 0;
    HWND window = ::CreateWindowExA(each.exStyle, each.className, "probe", each.style, 0, 0, 40, 40, each.parent,
                                    nullptr, ::GetModuleHandleA(nullptr), nullptr);
    EXPECT_NE(window, nullptr) << each.what;
    EXPECT_EQ(creationQueries > 0, each.passedOn) << each.what;
    ::DestroyWindow(window);
  }
  ::UnhookWindowsHookEx(hook);
  ::DestroyWindow(parent);
  for (const char* name : {"TPUtilWindow", "TProbeWindow"}) ::UnregisterClassA(name, ::GetModuleHandleA(nullptr));
}

// The hooks installed before the manager's see a window's creation before the skinning does.
std::vector<std::string>* cbtOrder = nullptr;
LRESULT CALLBACK EarlierCBTHook(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_CREATEWND && cbtOrder) {
    const CREATESTRUCTA* create = reinterpret_cast<const CBT_CREATEWNDA*>(lParam)->lpcs;
    if (create->lpszName && std::string(create->lpszName) == "cbt-order") cbtOrder->push_back("earlier hook");
  }
  return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST_F(DialogSkinning, TheNextHookSeesAnEventBeforeTheSkinning) {
  std::vector<std::string> order;
  cbtOrder = &order;
  HHOOK earlier = ::SetWindowsHookExA(WH_CBT, &EarlierCBTHook, nullptr, ::GetCurrentThreadId());
  ASSERT_NE(earlier, nullptr);
  MakeManager();
  SetCBTHookHandler([&](int code, WPARAM, LPARAM lParam) {
    if (code != HCBT_CREATEWND) return;
    const CREATESTRUCTA* create = reinterpret_cast<const CBT_CREATEWNDA*>(lParam)->lpcs;
    if (create->lpszName && std::string(create->lpszName) == "cbt-order") order.push_back("skinning");
  });
  ::DestroyWindow(::CreateWindowExA(0, "STATIC", "cbt-order", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr));
  SetCBTHookHandler(&DialogHookEvent);
  ::UnhookWindowsHookEx(earlier);
  cbtOrder = nullptr;
  EXPECT_EQ(order, (std::vector<std::string>{"earlier hook", "skinning"}));
}

// A hook installed before the manager's that refuses a window's creation: the window is not made,
// so the skinning is not asked about it (a handler attached to it would never be freed).
LRESULT CALLBACK RefusingCBTHook(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_CREATEWND) {
    const CREATESTRUCTA* create = reinterpret_cast<const CBT_CREATEWNDA*>(lParam)->lpcs;
    if (create->lpszName && std::string(create->lpszName) == "cbt-refused") return 1;
  }
  return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST_F(DialogSkinning, AWindowAnEarlierHookRefusesIsNotSkinned) {
  HHOOK earlier = ::SetWindowsHookExA(WH_CBT, &RefusingCBTHook, nullptr, ::GetCurrentThreadId());
  ASSERT_NE(earlier, nullptr);
  MakeManager();
  std::vector<std::string> skinned;
  SetCBTHookHandler([&](int code, WPARAM, LPARAM lParam) {
    if (code != HCBT_CREATEWND) return;
    const CREATESTRUCTA* create = reinterpret_cast<const CBT_CREATEWNDA*>(lParam)->lpcs;
    // Only the test's windows: the system makes windows of its own meanwhile.
    if (create->lpszName && std::string(create->lpszName).rfind("cbt-", 0) == 0) skinned.emplace_back(create->lpszName);
  });
  HWND refused = ::CreateWindowExA(0, "STATIC", "cbt-refused", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  HWND made = ::CreateWindowExA(0, "STATIC", "cbt-made", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  SetCBTHookHandler(&DialogHookEvent);
  ::UnhookWindowsHookEx(earlier);
  EXPECT_EQ(refused, nullptr);
  EXPECT_NE(made, nullptr);
  ::DestroyWindow(made);
  EXPECT_EQ(skinned, (std::vector<std::string>{"cbt-made"}));
}

// A window that prints itself as a square of the colour kept in its user data (a bare WM_PRINT
// asks for nothing, so the default procedure would print nothing).
LRESULT CALLBACK SquareProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_PRINT) {
    RECT rect{};
    ::GetClientRect(window, &rect);
    TOwnedBrush brush(::CreateSolidBrush(static_cast<COLORREF>(::GetWindowLongPtrA(window, GWLP_USERDATA))));
    ::FillRect(reinterpret_cast<HDC>(wParam), &rect, brush.Get());
    return 0;
  }
  return ::DefWindowProcA(window, msg, wParam, lParam);
}

TEST(DialogPrinting, EachChildIsPrintedAtItsOffsetAndNestedChildrenAtTheSumOfTheirs) {
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = &SquareProc;
  windowClass.hInstance = ::GetModuleHandleA(nullptr);
  windowClass.lpszClassName = "TPrintSquare";
  ::RegisterClassA(&windowClass);
  auto make = [](HWND parent, DWORD style, RECT at, COLORREF colour) {
    HWND window = ::CreateWindowExA(0, "TPrintSquare", "", style, at.left, at.top, at.right, at.bottom, parent,
                                    nullptr, ::GetModuleHandleA(nullptr), nullptr);
    ::SetWindowLongPtrA(window, GWLP_USERDATA, static_cast<LONG_PTR>(colour));
    return window;
  };
  const COLORREF red = RGB(255, 0, 0), green = RGB(0, 255, 0), blue = RGB(0, 0, 255), grey = RGB(128, 128, 128);
  // The picture: the outer square at (10, 20), the inner at (15, 27), the second at (80, 60), the
  // hidden one's child at (83, 9); white elsewhere.
  HWND top = make(nullptr, WS_POPUP, {200, 200, 120, 100}, RGB(0, 0, 0));
  HWND outer = make(top, WS_CHILD | WS_VISIBLE, {10, 20, 60, 50}, red);
  HWND inner = make(outer, WS_CHILD | WS_VISIBLE, {5, 7, 20, 15}, green);
  HWND second = make(top, WS_CHILD | WS_VISIBLE, {80, 60, 30, 30}, blue);
  // A hidden child is not printed, but its visible children are, at its offset added to theirs.
  HWND hidden = make(top, WS_CHILD, {80, 5, 30, 40}, grey);
  make(hidden, WS_CHILD | WS_VISIBLE, {3, 4, 10, 10}, green);
  ASSERT_TRUE(top && outer && inner && second && hidden);

  TBitmap picture(120, 100, pf24bit);
  picture.Canvas()->Brush()->SetColor(clWhite);
  picture.Canvas()->FillRect({0, 0, 120, 100});
  TacProvider provider(nullptr);
  EXPECT_FALSE(provider.PrintChildWindows(top, picture.Canvas()->Handle()));
  ::GdiFlush();
  const struct {
    TPoint at;
    DWORD colour;  // 0x00RRGGBB
  } expected[] = {
      {{10, 20}, 0xFF0000}, {{14, 26}, 0xFF0000}, {{15, 27}, 0x00FF00}, {{34, 41}, 0x00FF00}, {{35, 42}, 0xFF0000},
      {{69, 69}, 0xFF0000}, {{70, 70}, 0xFFFFFF}, {{9, 19}, 0xFFFFFF},  {{80, 60}, 0x0000FF}, {{109, 89}, 0x0000FF},
      {{83, 9}, 0x00FF00},  {{80, 5}, 0xFFFFFF},  {{92, 18}, 0x00FF00}, {{93, 19}, 0xFFFFFF},
  };
  for (const auto& each : expected)
    EXPECT_EQ(ColourAt(picture, each.at.X, each.at.Y), each.colour) << each.at.X << "," << each.at.Y;
  ::DestroyWindow(top);
  ::UnregisterClassA("TPrintSquare", ::GetModuleHandleA(nullptr));
}

TEST_F(DialogSkinning, APopupMenuWindowGetsTheRegisteredHandlerUntilTheSkinGoes) {
  SetPopupMenuHandlerFactory(&MakeFakeMenuHandler);
  TFakeMenuHandler::released = 0;
  TFakeMenuHandler::window = nullptr;
  MakeManager();
  TForm* form = NewForm<TForm>(nullptr);
  form->SetBounds(100, 100, 320, 240);
  ShowAndWait(form);
  HMENU menu = ::CreatePopupMenu();
  ::AppendMenuA(menu, MF_STRING, 1, "Item");
  Integer living = 0;
  std::string menuClass;
  const TPoint at = ScreenPointOf(form, {20, 20});
  WhileModal(
      "#32768", [&] { ::TrackPopupMenu(menu, TPM_RETURNCMD, at.X, at.Y, 0, form->Handle(), nullptr); },
      [&](HWND popup) {
        living = SkinnedPopupMenuCount();
        menuClass = ClassNameOf(TFakeMenuHandler::window);
        (void)popup;
        return ScreenPointOf(form, {280, 200});  // outside the menu: it closes
      });
  ::DestroyMenu(menu);
  EXPECT_EQ(living, 1);
  EXPECT_EQ(menuClass, "#32768");
  EXPECT_EQ(TFakeMenuHandler::released, 0) << "kept until the hook goes";
  manager_->SetActive(false);
  EXPECT_EQ(SkinnedPopupMenuCount(), 0);
  EXPECT_EQ(TFakeMenuHandler::released, 1);
  FreeComponent(form);
}

TEST_F(DialogSkinning, WithTwoSkinnedDialogsShownAThirdNeedsAToolBarInside) {
  SetDialogHandlerFactory(&MakeFakeDialogHandler);
  MakeManager();
  HWND first = ShowTemplateDialog();
  HWND second = ShowTemplateDialog();
  ASSERT_TRUE(first && second);
  for (HWND dialog : {first, second}) {
    const TacProvider* provider = FindDialogProvider(dialog);
    ASSERT_NE(provider, nullptr);
    auto* handler = static_cast<TFakeDialogHandler*>(provider->DialogHandler());
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(handler->Provider(), provider);
    EXPECT_TRUE(handler->Prepared());
  }
  EXPECT_EQ(VisibleSkinnedDialogCount(), 2);

  // A message box holds no tool bar: it stays plain.
  bool boxSkinned = true;
  WhileModal(
      "#32770", [] { SkinMessageBox("Third", mtInformation, {mbOK}); },
      [&](HWND box) {
        boxSkinned = FindDialogProvider(box) != nullptr;
        return ScreenCenterOf(::GetDlgItem(box, IDOK));
      });
  EXPECT_FALSE(boxSkinned);

  // The template holds one: skinned once shown with its children, which get their handlers then.
  HWND third = ShowTemplateDialog();
  ASSERT_NE(third, nullptr);
  const TacProvider* provider = FindDialogProvider(third);
  ASSERT_NE(provider, nullptr);
  EXPECT_TRUE(HasButtonHandler(::GetDlgItem(third, 101)));
  EXPECT_GT(static_cast<TFakeDialogHandler*>(provider->DialogHandler())->Resumed(), 0)
      << "edits and lists let the dialog paint first";
  EXPECT_EQ(VisibleSkinnedDialogCount(), 3);

  // Closed by their own buttons, the topmost first: the providers go once their handlers let go.
  for (HWND dialog : {third, second, first}) {
    ClickAt(ScreenCenterOf(::GetDlgItem(dialog, 101)));
    EXPECT_TRUE(PumpUntil([&] { return !::IsWindow(dialog); }));
  }
  ::DestroyWindow(::CreateWindowExA(0, "STATIC", "probe", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(LivingProviders(), 0);
}

// The activation that goes to another program names no window of this one (Wine hands the hook a
// null window then). While a hook-skinned form is up, whose provider has no dialog window, that is
// found as no dialog: the panels of the program's other forms keep their colours and their labels
// theirs, and no window gets a handler.
TEST_F(DialogSkinning, TheActivationLeavingForAnotherProgramSkinsNothing) {
  MakeManager();
  TForm* holder = NewForm<TForm>(nullptr);
  holder->SetTag(-98);  // left plain, as a form with a skinner of its own is left by the hook
  holder->SetBounds(80, 80, 300, 200);
  auto* panel = new TPanel(holder);
  panel->SetParent(holder);
  panel->SetBounds(10, 10, 260, 70);
  panel->SetColor(clYellow);
  auto* label = new TLabel(holder);
  label->SetParent(panel);
  label->SetCaption("Label");
  label->Font()->SetColor(clRed);
  ShowAndWait(holder);
  TForm* hooked = NewForm<TForm>(nullptr);
  hooked->SetBounds(420, 80, 200, 150);
  ShowAndWait(hooked);
  ASSERT_EQ(ComponentsOf<TacProvider>(*hooked).size(), 1u) << "the form shown was not skinned by the hook";

  CBTACTIVATESTRUCT activation{FALSE, hooked->Handle()};
  DialogHookEvent(HCBT_ACTIVATE, 0, reinterpret_cast<LPARAM>(&activation));
  EXPECT_EQ(panel->Color(), clYellow);
  EXPECT_EQ(label->Font()->Color(), clRed);
  EXPECT_EQ(GetWindowHandler(panel->Handle()), nullptr);
  EXPECT_EQ(LivingProviders(), 1);
  FreeComponent(hooked);
  FreeComponent(holder);
}

}  // namespace dialog_skinning_test
}  // namespace tervane::test
