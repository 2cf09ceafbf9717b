// Form life: OnCreate after construction, OnShow before the window is visible, OnActivate, OnClose
// with its close action, OnDestroy; modal forms; the application window and its hooks; the screen.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/graphics/Dib.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/graphics/GdiHandles.h"
#include "platform/ui/tests/SystemInput.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "platform/ui/windows/Timer.h"

namespace tervane::test {
namespace {

// A form that writes its life events to a log owned by the test. The log must outlive the form, as
// "destroy" is written while the form goes.
class TEventForm : public TForm {
  TERVANE_CLASS(TEventForm, TForm)

 public:
  TEventForm(TComponent* owner, std::vector<std::string>* log) : TForm(owner), log_(log) {
    // The handlers are set inside the constructor, yet "create" still gets logged: OnCreate is
    // raised only after construction, when the edit below exists.
    OnCreate = TNotifyEvent(this, &TEventForm::Created);
    OnShow = TNotifyEvent(this, &TEventForm::Shown);
    OnActivate = TNotifyEvent(this, &TEventForm::Activated);
    OnClose = TCloseEvent(this, &TEventForm::Closing);
    OnDestroy = TNotifyEvent(this, &TEventForm::Destroyed);
    SetBounds(50, 50, 250, 150);
    edit = new TEdit(this);
    edit->SetParent(this);
  }

  TEdit* edit;
  TCloseAction closeAction = caHide;
  // Starts true so that a test expecting false also fails when OnShow never ran.
  bool visibleInOnShow = true;

 private:
  void Created(TObject*) { log_->push_back("create"); }
  void Shown(TObject*) {
    log_->push_back("show");
    // HandleAllocated is asked first because Handle() would create the window just by being
    // called.
    visibleInOnShow = HandleAllocated() && ::IsWindowVisible(Handle());
  }
  void Activated(TObject*) { log_->push_back("activate"); }
  void Closing(TObject*, TCloseAction& action) {
    log_->push_back("close");
    // The action is passed by reference: what is stored here decides what Close does with the
    // form.
    action = closeAction;
  }
  void Destroyed(TObject*) { log_->push_back("destroy"); }

  std::vector<std::string>* log_;
};

class FormEventsTest : public ::testing::Test {
 protected:
  void SetUp() override { ParkCursor(); }
  // Compares addresses only and never looks into `form`, so it may be asked about a form that has
  // already been deleted.
  bool Listed(TCustomForm* form) const {
    for (Integer i = 0; i < Screen->CustomFormCount(); ++i)
      if (Screen->CustomForms(i) == form) return true;
    return false;
  }
  std::vector<std::string> log_;
};

TEST_F(FormEventsTest, EventsComeInTheirOrderAndCloseFreeReleasesTheForm) {
  auto* form = NewForm<TEventForm>(Application, &log_);
  // Only creation has happened so far; nothing is shown before Show is called.
  EXPECT_EQ(log_, std::vector<std::string>{"create"});
  EXPECT_TRUE(Listed(form));
  form->Show();
  ASSERT_TRUE(PumpUntil([&] { return form->Active(); }));
  EXPECT_FALSE(form->visibleInOnShow) << "OnShow ran after the window was shown";
  EXPECT_EQ(Screen->ActiveCustomForm(), form);
  EXPECT_EQ(Screen->ActiveForm(), form);
  EXPECT_EQ(form->ActiveControl(), form->edit) << "the first control in tab order is focused";
  ASSERT_TRUE(PumpUntil([&] { return form->edit->Focused(); }));

  // caHide hides and keeps the form.
  form->Close();
  EXPECT_FALSE(form->Visible());
  // Hidden, but still in the screen's list, so the same form can be shown again below.
  EXPECT_TRUE(Listed(form));
  // caFree deletes it from the message loop, after OnDestroy.
  form->closeAction = caFree;
  form->Show();
  form->Close();
  // Close returns with the form still alive, so its own handlers can finish; the deletion waits
  // until messages are pumped.
  EXPECT_TRUE(Listed(form)) << "deleted inside Close";
  ASSERT_TRUE(PumpUntil([&] { return !Listed(form); }));
  // Wine may activate a form more than once; the order is what matters.
  std::vector<std::string> compact;
  // Drops neighbouring repeats: "show, activate, activate, close" becomes "show, activate, close".
  // The two closes stay separate because the second Show logs an entry between them.
  for (const std::string& event : log_)
    if (compact.empty() || compact.back() != event) compact.push_back(event);
  EXPECT_EQ(compact.front(), "create");
  EXPECT_EQ(compact.back(), "destroy");
  EXPECT_EQ(std::count(compact.begin(), compact.end(), "close"), 2);
}

TEST_F(FormEventsTest, AReleasedFormDeletedMeanwhileIsNotDeletedAgain) {
  auto* form = NewForm<TEventForm>(Application, &log_);
  // Asks for deletion later, through a message; the form is then freed directly before that
  // message is handled.
  form->Release();
  FreeComponent(form);
  EXPECT_EQ(std::count(log_.begin(), log_.end(), "destroy"), 1);
  // A new form may take the old one's address: it must survive the release message.
  auto* next = NewForm<TEventForm>(Application, &log_);
  ASSERT_TRUE(PumpUntilIdle());  // the release message handled
  EXPECT_TRUE(Listed(next));
  EXPECT_EQ(std::count(log_.begin(), log_.end(), "destroy"), 1);
  FreeComponent(next);
}

// Counts the handler calls that come after its form began to be destroyed.
class TLateCallRecorder : public TObject {
 public:
  // Calls are counted in two ways: `calls` proves that the handlers were connected at all,
  // `lateCalls` that none ran too late.
  void Handler(TObject*) {
    ++calls;
    if (formGone) ++lateCalls;
  }
  int calls = 0;
  int lateCalls = 0;
  bool formGone = false;
};

// Three edits whose focus events, and the form's OnDeactivate, go to a recorder outside the form.
// Destroying a form with a focused edit moves the focus, which is when such handlers could be
// called on a half-destroyed form.
class TFocusForm : public TForm {
  TERVANE_CLASS(TFocusForm, TForm)

 public:
  TFocusForm(TComponent* owner, TLateCallRecorder* recorder) : TForm(owner), recorder_(recorder) {
    for (int i = 0; i < 3; ++i) {
      auto* edit = new TEdit(this);
      edit->SetTop(30 * i);
      edit->OnEnter = TNotifyEvent(recorder, &TLateCallRecorder::Handler);
      edit->OnExit = TNotifyEvent(recorder, &TLateCallRecorder::Handler);
      edit->SetParent(this);
      edits.push_back(edit);
    }
    OnDeactivate = TNotifyEvent(recorder, &TLateCallRecorder::Handler);
  }
  // Marks the form as gone before the destructors of its members and base classes run, so calls
  // made by those count as late.
  ~TFocusForm() override { recorder_->formGone = true; }
  void BeforeDestruction() override {
    // Set before the inherited call, so a handler raised by that call already counts as late.
    recorder_->formGone = true;
    TForm::BeforeDestruction();
  }

  std::vector<TEdit*> edits;

 private:
  TLateCallRecorder* recorder_;
};

TEST_F(FormEventsTest, NoHandlerRunsWhileAFormIsDestroyed) {
  // Both ways of ending a form are tried, each with a fresh recorder that is declared before the
  // form and outlives it.
  for (bool plainDelete : {false, true}) {
    SCOPED_TRACE(plainDelete ? "delete" : "FreeComponent");
    TLateCallRecorder recorder;
    auto* form = NewForm<TFocusForm>(nullptr, &recorder);
    form->Show();
    // Moving the focus to the middle edit makes the handlers run while the form is alive; the
    // check on `calls` relies on it.
    form->edits[1]->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return form->edits[1]->Focused(); }));
    EXPECT_GT(recorder.calls, 0);
    if (plainDelete) {
      delete form;
    } else {
      FreeComponent(form);
    }
    // Messages still waiting in the queue get their chance to cause a late call before the count
    // is read.
    ASSERT_TRUE(PumpUntilIdle());
    EXPECT_EQ(recorder.lateCalls, 0);
  }
}

TEST_F(FormEventsTest, CaNoneKeepsTheFormOpen) {
  auto* form = NewForm<TEventForm>(nullptr, &log_);
  // Close still raises OnClose, but the answer caNone cancels it: the form must stay visible both
  // by its own account and by the system's.
  form->closeAction = caNone;
  form->Show();
  form->Close();
  EXPECT_TRUE(form->Visible());
  EXPECT_TRUE(::IsWindowVisible(form->Handle()));
  FreeComponent(form);
  EXPECT_EQ(log_.back(), "destroy");
}

// Logs the key downs and ups that reach a handler; the form's consumes the keys it is told to.
class TKeyLog : public TObject {
 public:
  // The key comes by reference, so the form's handlers can change what the edit gets to see.
  void FormDown(TObject*, Word& key, TShiftState) { Log("form down", key); }
  void FormUp(TObject*, Word& key, TShiftState) { Log("form up", key); }
  void EditDown(TObject*, Word& key, TShiftState) { entries.push_back("edit down " + std::to_string(key)); }
  void EditUp(TObject*, Word& key, TShiftState) { entries.push_back("edit up " + std::to_string(key)); }

  // The key the form swallows; 0 lets every real key through.
  Word consumed = 0;
  std::vector<std::string> entries;

 private:
  void Log(const char* what, Word& key) {
    // Logged before the key is set to 0, so a consumed key still appears under its own number.
    // Setting it to 0 is how a handler says the key is dealt with.
    entries.push_back(std::string(what) + " " + std::to_string(key));
    if (key == consumed) key = 0;
  }
};

TEST_F(FormEventsTest, AFormThatPreviewsKeysSeesEachDownAndUpFirstAndMayConsumeIt) {
  auto* form = NewForm<TEventForm>(nullptr, &log_);
  TKeyLog keys;
  form->OnKeyDown = TKeyEvent(&keys, &TKeyLog::FormDown);
  form->OnKeyUp = TKeyEvent(&keys, &TKeyLog::FormUp);
  form->edit->OnKeyDown = TKeyEvent(&keys, &TKeyLog::EditDown);
  form->edit->OnKeyUp = TKeyEvent(&keys, &TKeyLog::EditUp);
  form->Show();
  ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(form->edit->Handle()) != FALSE; }));
  ::SetForegroundWindow(form->Handle());
  Click(form->edit);
  // Without the focus on the edit, the key would go elsewhere and the lists below would mean
  // nothing.
  ASSERT_EQ(::GetFocus(), form->edit->Handle());

  // The handlers log the key's number, so F8 appears as 119 and the first expected entry reads
  // "edit down 119".
  const std::string f = std::to_string(VK_F8);
  const struct {
    bool preview;
    Word consumed;
    std::vector<std::string> entries;
  } cases[] = {
      {false, 0, {"edit down " + f, "edit up " + f}},
      {true, 0, {"form down " + f, "edit down " + f, "form up " + f, "edit up " + f}},
      {true, VK_F8, {"form down " + f, "form up " + f}},
  };
  // Three cases: without preview only the edit hears the key; with preview the form hears each
  // down and up before the edit; with the key consumed the edit hears neither.
  for (const auto& c : cases) {
    form->SetKeyPreview(c.preview);
    keys.consumed = c.consumed;
    keys.entries.clear();
    PressKey(VK_F8);  // returns with the key handled and the thread at rest
    EXPECT_EQ(keys.entries, c.entries) << "preview " << c.preview << ", consumed " << c.consumed;
  }
  FreeComponent(form);
}

// Clicks a button from a timer. ShowModal doesn't return until the form is closed, so the click
// has to come from inside its message loop.
class TModalClicker : public TObject {
 public:
  explicit TModalClicker(TButton* button) : button_(button) {}
  void Tick(TObject*) {
    // Early ticks find no visible button and do nothing. The click is posted, not sent, so the
    // tick returns before the button handles it.
    if (button_->HandleAllocated() && ::IsWindowVisible(button_->Handle()))
      ::PostMessageA(button_->Handle(), BM_CLICK, 0, 0);
  }

 private:
  TButton* button_;
};

TEST_F(FormEventsTest, ShowModalAnswersTheModalResultOfTheButtonClicked) {
  auto* form = NewForm<TEventForm>(nullptr, &log_);
  auto* button = new TButton(form);
  // The button has no OnClick; its modal result alone must end ShowModal.
  button->SetModalResult(mrRetry);
  button->SetBounds(10, 40, 75, 25);
  button->SetParent(form);
  TModalClicker clicker(button);
  TTimer timer(nullptr);
  timer.SetInterval(20);
  timer.SetOnTimer(TNotifyEvent(&clicker, &TModalClicker::Tick));
  EXPECT_EQ(form->ShowModal(), mrRetry);
  EXPECT_FALSE(form->Visible());
  // Leaving the modal loop must both hide the form and take fsModal out of its state, so it could
  // be shown normally again.
  EXPECT_FALSE(form->FormState().Contains(fsModal));
  FreeComponent(form);
}

TEST_F(FormEventsTest, AClientSizeSetBeforeTheWindowIsTheWindowsClientSize) {
  auto* form = NewForm<TForm>(nullptr);
  // This border takes up room, so the client size and the window's outer size differ and can't be
  // mistaken for each other.
  form->SetBorderStyle(bsSingle);
  form->SetClientWidth(333);
  form->SetClientHeight(177);
  // Setting and reading the client size must not create the window.
  EXPECT_FALSE(form->HandleAllocated());
  EXPECT_EQ(form->ClientWidth(), 333);
  form->Show();
  RECT client{};
  ::GetClientRect(form->Handle(), &client);
  // A client rectangle starts at 0, 0, so its right and bottom are the width and height.
  EXPECT_EQ(client.right, 333);
  EXPECT_EQ(client.bottom, 177);
  EXPECT_EQ(form->ClientHeight(), 177);
  FreeComponent(form);
}

TEST_F(FormEventsTest, WindowStateFollowsTheWindow) {
  auto* form = NewForm<TForm>(nullptr);
  form->SetBounds(100, 100, 200, 120);
  // Set before the window exists, so the state has to be applied when the form is shown.
  form->SetWindowState(wsMinimized);
  form->Show();
  ASSERT_TRUE(PumpUntil([&] { return ::IsIconic(form->Handle()) != FALSE; }));
  form->SetWindowState(wsNormal);
  ASSERT_TRUE(PumpUntil([&] { return !::IsIconic(form->Handle()); }));
  // The width is the one set at the start: the size while minimised must not replace the form's
  // normal bounds.
  EXPECT_EQ(form->Width(), 200);
  // Minimised by the system, the form knows.
  ::ShowWindow(form->Handle(), SW_MINIMIZE);
  // The form was not asked this time, so its state can only come from the messages the system sent
  // to the window.
  ASSERT_TRUE(PumpUntil([&] { return form->WindowState() == wsMinimized; }));
  ::ShowWindow(form->Handle(), SW_RESTORE);
  ASSERT_TRUE(PumpUntil([&] { return form->WindowState() == wsNormal; }));
  FreeComponent(form);
}

TEST_F(FormEventsTest, AlphaBlendMakesTheWindowLayered) {
  auto* form = NewForm<TForm>(nullptr);
  form->SetAlphaBlend(true);
  form->SetAlphaBlendValue(200);
  form->Show();
  EXPECT_TRUE(::GetWindowLongPtrA(form->Handle(), GWL_EXSTYLE) & WS_EX_LAYERED);
  BYTE alpha = 0;
  DWORD flags = 0;
  // Reads the attributes back from the system, which shows that the value set before the window
  // existed was applied to it.
  ASSERT_TRUE(::GetLayeredWindowAttributes(form->Handle(), nullptr, &alpha, &flags));
  EXPECT_EQ(alpha, 200);
  EXPECT_TRUE(flags & LWA_ALPHA);
  // Switching blending off while the window exists must take the layered style away again.
  form->SetAlphaBlend(false);
  EXPECT_FALSE(::GetWindowLongPtrA(form->Handle(), GWL_EXSTYLE) & WS_EX_LAYERED);
  FreeComponent(form);
}

// A form that pushes its own pictures: layered from its creation on, without AlphaBlend.
class TPushedPictureForm : public TForm {
 public:
  using TForm::TForm;

 protected:
  void CreateParams(TCreateParams& params) override {
    // The inherited call fills in the parameters first; the style is then added to what it set,
    // leaving the other bits alone.
    TForm::CreateParams(params);
    params.ExStyle |= WS_EX_LAYERED;
  }
};

TEST_F(FormEventsTest, ALayeredStyleFromTheCreationParametersIsKeptForPushedPictures) {
  auto* form = NewForm<TPushedPictureForm>(nullptr);
  form->SetBorderStyle(bsNone);
  form->SetBounds(60, 60, 40, 30);
  // Asking for the handle creates the window without showing the form.
  const HWND window = form->Handle();
  EXPECT_TRUE(::GetWindowLongPtrA(window, GWL_EXSTYLE) & WS_EX_LAYERED);
  // No attributes were given, so a picture can be pushed.
  const TDib picture(40, 30, pf32bit);
  const TScreenDC screen;
  const TBitmapDC source(static_cast<HBITMAP>(picture.Handle()));
  POINT origin{0, 0};
  SIZE size{40, 30};
  // Full constant opacity together with per-pixel alpha, so the picture's own alpha channel
  // decides what shows.
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  // Windows refuses this call once SetLayeredWindowAttributes has been used on the window. Success
  // therefore shows that the form left the style alone and set no attributes of its own. The null
  // position keeps the window where it is.
  EXPECT_TRUE(::UpdateLayeredWindow(window, screen.Handle(), nullptr, &size, source.Handle(), &origin, 0, &blend,
                                    ULW_ALPHA));
  FreeComponent(form);
}

// A hook that reacts to one private message and lets others pass by answering false. Answering
// true ends the handling, and `Result` becomes what SendMessage returns.
class THookRecorder : public TObject {
 public:
  bool Hook(TMessage& message) {
    if (message.Msg != WM_USER + 42) return false;
    ++seen;
    message.Result = 4242;
    return swallow;
  }
  int seen = 0;
  bool swallow = true;
};

TEST_F(FormEventsTest, TheApplicationWindowIsHiddenTitledAndHookable) {
  HWND window = Application->Handle();
  EXPECT_EQ(ClassNameOf(window), "TApplication");
  EXPECT_FALSE(::IsWindowVisible(window));
  // The application object is shared by the tests, so its title is saved here and put back after
  // the check.
  const AnsiString title = Application->Title();
  Application->SetTitle("Tervane test title");
  EXPECT_EQ(WindowText(window), "Tervane test title");
  EXPECT_TRUE(SameWindow(::FindWindowA(nullptr, "Tervane test title"), window));
  Application->SetTitle(title);

  THookRecorder recorder;
  // Kept in a variable because the same hook is handed over again to be removed.
  const TWindowHook hook(&recorder, &THookRecorder::Hook);
  Application->HookMainWindow(hook);
  EXPECT_EQ(::SendMessageA(window, WM_USER + 42, 0, 0), 4242);
  EXPECT_EQ(recorder.seen, 1);
  Application->UnhookMainWindow(hook);
  // With the hook gone, nobody answers the message: the result falls back to 0 and the recorder's
  // count stays at 1.
  EXPECT_EQ(::SendMessageA(window, WM_USER + 42, 0, 0), 0);
  EXPECT_EQ(recorder.seen, 1);
  // A form without a parent is owned by the application window.
  auto* form = NewForm<TForm>(nullptr);
  EXPECT_TRUE(SameWindow(::GetWindow(form->Handle(), GW_OWNER), window));
  FreeComponent(form);
}

TEST_F(FormEventsTest, TheScreenKnowsItsMonitorsAndFonts) {
  ASSERT_GE(Screen->MonitorCount(), 1);
  TMonitor* primary = Screen->PrimaryMonitor();
  ASSERT_NE(primary, nullptr);
  EXPECT_TRUE(primary->Primary());
  // The screen's width is that of the primary monitor, not of all monitors together.
  EXPECT_EQ(primary->Width(), Screen->Width());
  EXPECT_FALSE(Screen->WorkAreaRect().IsEmpty());
  EXPECT_FALSE(primary->WorkareaRect().IsEmpty());
  auto* form = NewForm<TForm>(nullptr);
  form->Show();
  EXPECT_EQ(Screen->MonitorFromWindow(form->Handle()), primary);
  FreeComponent(form);
  EXPECT_FALSE(Screen->MenuFont()->Name().empty());
  // A font height may be negative, so the check is only that it isn't zero.
  EXPECT_NE(Screen->MenuFont()->Height(), 0);
  EXPECT_FALSE(Screen->MessageFont()->Name().empty());
}

}  // namespace
}  // namespace tervane::test
