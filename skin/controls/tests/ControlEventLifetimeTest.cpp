// Skin objects of a form's controls after the program's code that one of their messages ran freed
// what they use, under Wine in the program whose heap overwrites what it frees (PoisonedHeap.cpp)
// and counts access faults where the window procedure's caller would swallow them (AccessFaults.h):
// - a control's handler after the program's OnEnter freed the form skinner (and with the skinner's
//   control adapter the skin data the handler paints from); the user starts the road: a click
//   gives the control the focus;
// - an edit's handler, which reloads its scroll bars after a key and follows a dragged selection,
//   after the program's OnKeyDown or OnMouseMove freed the skinner: a typed key, a mouse move; and
//   after the program's edit freed it in its own end of a scroll: a click on the bar's arrow;
// - the form the program freed in a control's OnExit or OnEnter, with the controls' handlers, as a
//   click moves the focus;
// - a frame's adapter after the frame's own handling of a child window's going freed the frame,
//   and the adapter, which it owns.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <utility>

#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/ComboBox.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/tests/SystemInput.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "platform/ui/windows/Forms.h"
#include "platform/ui/windows/Frame.h"
#include "skin/controls/base/MainWnd.h"
#include "skin/controls/buttons/ButtonHandlers.h"
#include "skin/controls/edits/EditHandlerKinds.h"
#include "skin/controls/frames/FrameAdapter.h"
#include "skin/controls/scrolling/ScrollWnd.h"
#include "skin/engine/commondata/CommonData.h"
#include "skin/engine/library/ThirdPartyKinds.h"
#include "skin/engine/utilities/ComponentWatch.h"
#include "skin/windows/formskinning/WindowSkinning.h"
#include "skin/windows/provider/SkinProvider.h"
#include "cmake/AccessFaults.h"
#include "skin/windows/tests/FencedObject.h"
#include "skin/windows/tests/PoisonedHeap.h"
#include "skin/windows/tests/TestSkinManager.h"

namespace tervane::test {
namespace control_event_lifetime_test {

// The program's handlers that switch the form's skinning off by freeing its skinner.
struct TSkinnerFreer : TObject {
  TsSkinProvider* Skinner = nullptr;
  void Entered(TObject*) {
    if (Skinner) FreeComponent(std::exchange(Skinner, nullptr));
  }
  void KeyDown(TObject* sender, Word&, TShiftState) { Entered(sender); }
  void MouseMoved(TObject* sender, TShiftState, Integer, Integer) { Entered(sender); }
};

// The program's handler that frees the whole form.
struct TFormFreer : TObject {
  TForm* Form = nullptr;
  void Happened(TObject*) {
    if (Form) FreeComponent(std::exchange(Form, nullptr));
  }
};

enum class TKind { Button, Edit, DropDownList };

struct TCase {
  const char* Name;
  TKind Kind;
};

void PrintTo(const TCase& entry, std::ostream* out) { *out << entry.Name; }

class ControlEventLifetime : public ::testing::Test {
 protected:
  void SetUp() override {
    ParkCursor();
    RegisterButtonHandlerKinds();
    RegisterEditHandlerKinds();
    manager_ = MakeSkinManager(kFlatTestSkin, [](TsSkinManager& made) {
      StopFormAnimations(made.AnimEffects());
      made.Effects().SetAllowGlowing(false);
      made.ThirdParty().SetItem(tpEdit, "TEdit");
      made.ThirdParty().SetItem(tpComboBox, "TComboBox");
    });
    ASSERT_TRUE(manager_->SkinActive());
    testing_support::TakeAccessFaults();
    TakeWritesAfterFree();
  }
  void TearDown() override {
    FenceBlocksOfSize(0);
    if (form_) FreeComponent(form_);
    manager_.reset();
    EXPECT_TRUE(PumpUntilIdle());
  }

  TWinControl* MakeControl(TKind kind) {
    switch (kind) {
      case TKind::Button:
        return new TButton(form_);
      case TKind::Edit:
        return new TEdit(form_);
      case TKind::DropDownList: {
        auto* combo = new TComboBox(form_);
        combo->SetStyle(csDropDownList);
        return combo;
      }
    }
    return nullptr;
  }

  TacWindowSkinning skinning_;
  std::unique_ptr<TsSkinManager> manager_;
  TForm* form_ = nullptr;
};

class ControlEventFocus : public ControlEventLifetime, public ::testing::WithParamInterface<TCase> {};

TEST_P(ControlEventFocus, TheHandlerReadsNothingOfTheFreedSkinAfterTheProgramsOnEnter) {
  form_ = NewForm<TForm>(nullptr);
  form_->SetBounds(80, 80, 320, 200);
  // The first control takes the focus as the form shows; the click moves it to the second.
  auto* first = new TButton(form_);
  first->SetParent(form_);
  first->SetBounds(20, 20, 100, 28);
  TWinControl* target = MakeControl(GetParam().Kind);
  target->SetParent(form_);
  target->SetBounds(20, 80, 140, 28);
  if (auto* combo = dynamic_cast<TComboBox*>(target)) {
    combo->Items()->Add("one");
    combo->Items()->Add("two");
  }
  TSkinnerFreer freer;
  freer.Skinner = NewSkinProvider(form_);
  form_->Show();
  ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(form_->Handle()) != FALSE; }));
  ASSERT_TRUE(PumpUntil([&] { return freer.Skinner->ControlAdapter() != nullptr; }));
  ASSERT_TRUE(PumpUntil([&] { return GetWindowHandler(target->Handle()) != nullptr; }))
      << "the skinner's adapter hooks the control";
  ASSERT_TRUE(PumpUntilIdle());
  testing_support::TakeAccessFaults();
  TakeWritesAfterFree();

  target->OnEnter = TNotifyEvent(&freer, &TSkinnerFreer::Entered);
  Click(target);
  ASSERT_TRUE(PumpUntil([&] { return freer.Skinner == nullptr; })) << "the click gave the control the focus";
  if (GetParam().Kind == TKind::DropDownList) PressKey(VK_ESCAPE);  // the click dropped the list too
  ASSERT_TRUE(PumpUntilIdle());

  EXPECT_EQ(GetWindowHandler(target->Handle()), nullptr) << "the control lost its handler with the skinner";
  EXPECT_EQ(testing_support::TakeAccessFaults(), 0) << "freed skin data was read";
  EXPECT_EQ(TakeWritesAfterFree(), 0) << "freed skin data was written to";
}

enum class TInput { Key, MouseMove };

struct TInputCase {
  const char* Name;
  TInput Input;
};

void PrintTo(const TInputCase& entry, std::ostream* out) { *out << entry.Name; }

class ControlEventInput : public ControlEventLifetime, public ::testing::WithParamInterface<TInputCase> {};

TEST_P(ControlEventInput, AnEditsHandlerReadsNothingOfTheFreedSkinAfterTheProgramsEvent) {
  // The skin data the skinner's adapter lends the edit's handler, fenced: a read of a freed flag
  // faults, where the poison would read as "updating" and stop the handler by chance.
  FenceBlocksOfSize(sizeof(TsCommonData));
  form_ = NewForm<TForm>(nullptr);
  form_->SetBounds(80, 80, 320, 200);
  auto* edit = new TEdit(form_);
  edit->SetParent(form_);
  edit->SetBounds(20, 40, 200, 28);
  edit->SetText("text");
  TSkinnerFreer freer;
  freer.Skinner = NewSkinProvider(form_);
  form_->Show();
  ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(form_->Handle()) != FALSE; }));
  ASSERT_TRUE(PumpUntil([&] { return GetWindowHandler(edit->Handle()) != nullptr; }))
      << "the skinner's adapter hooks the edit";
  Click(edit);
  ASSERT_TRUE(PumpUntil([&] { return ::GetFocus() == edit->Handle(); }));
  ASSERT_TRUE(PumpUntilIdle());
  testing_support::TakeAccessFaults();
  TakeWritesAfterFree();

  if (GetParam().Input == TInput::Key) {
    edit->OnKeyDown = TKeyEvent(&freer, &TSkinnerFreer::KeyDown);
    PressKey(VK_END);
  } else {
    edit->OnMouseMove = TMouseMoveEvent(&freer, &TSkinnerFreer::MouseMoved);
    MoveTo(ScreenPointOf(edit, {30, 10}));
  }
  ASSERT_TRUE(PumpUntil([&] { return freer.Skinner == nullptr; })) << "the program's handler never ran";
  ASSERT_TRUE(PumpUntilIdle());

  EXPECT_EQ(GetWindowHandler(edit->Handle()), nullptr) << "the edit lost its handler with the skinner";
  EXPECT_EQ(testing_support::TakeAccessFaults(), 0) << "freed skin data was read";
  EXPECT_EQ(TakeWritesAfterFree(), 0) << "freed skin data was written to";
}

// An edit of the program's own with several lines and a vertical bar, whose own handling of the
// end of a scroll runs the program's code once armed.
class TScrolledEdit : public TEdit {
 public:
  using TEdit::TEdit;
  std::function<void()> OnScrollEnded;

 protected:
  void CreateParams(TCreateParams& params) override {
    TEdit::CreateParams(params);
    params.Style |= ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL;
  }
  void Dispatch(TMessage& message) override {
    if (OnScrollEnded && message.Msg == WM_VSCROLL && LOWORD(message.WParam) == SB_ENDSCROLL)
      std::exchange(OnScrollEnded, nullptr)();
    TEdit::Dispatch(message);
  }
};

TEST_F(ControlEventLifetime, AnEditsHandlerReadsNothingOfTheFreedSkinAfterAPressOnItsBarEnds) {
  FenceBlocksOfSize(sizeof(TsCommonData));
  form_ = NewForm<TForm>(nullptr);
  form_->SetBounds(80, 80, 320, 220);
  auto* edit = new TScrolledEdit(form_);
  edit->SetParent(form_);
  edit->SetBounds(20, 20, 200, 120);
  AnsiString lines;
  for (int i = 0; i < 40; ++i) lines += "line\r\n";
  edit->SetText(lines);
  TSkinnerFreer freer;
  freer.Skinner = NewSkinProvider(form_);
  form_->Show();
  ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(form_->Handle()) != FALSE; }));
  TacScrollWnd* handler = nullptr;
  ASSERT_TRUE(PumpUntil([&] {
    handler = dynamic_cast<TacScrollWnd*>(GetWindowHandler(edit->Handle()));
    return handler && handler->VertBar && handler->VertBar->InFrame;
  })) << "the skinner's adapter hooks the edit and skins its bar";
  ASSERT_TRUE(PumpUntilIdle());
  const TRect bar = handler->GetVScrollRect();
  ASSERT_GT(bar.Height(), 3 * bar.Width()) << "no room for the bar's arrows";
  edit->OnScrollEnded = [&] { freer.Entered(edit); };
  testing_support::TakeAccessFaults();
  TakeWritesAfterFree();

  // The lower arrow: the press scrolls a line, its release ends the scroll.
  ClickAt({(bar.Left + bar.Right) / 2, bar.Bottom - bar.Width() / 2});
  ASSERT_TRUE(PumpUntil([&] { return freer.Skinner == nullptr; })) << "the scroll never ended";
  ASSERT_TRUE(PumpUntilIdle());

  EXPECT_EQ(GetWindowHandler(edit->Handle()), nullptr) << "the edit lost its handler with the skinner";
  EXPECT_EQ(testing_support::TakeAccessFaults(), 0) << "freed skin data was read";
  EXPECT_EQ(TakeWritesAfterFree(), 0) << "freed skin data was written to";
}

enum class TFocusEvent { Exit, Enter };

struct TFocusCase {
  const char* Name;
  TFocusEvent Event;
};

void PrintTo(const TFocusCase& entry, std::ostream* out) { *out << entry.Name; }

class ControlEventFormFreed : public ControlEventLifetime, public ::testing::WithParamInterface<TFocusCase> {};

TEST_P(ControlEventFormFreed, NothingReadsTheFormTheProgramFreedAsTheFocusMoved) {
  // Fenced: any read of the freed form faults (poisoned, its counters would only differ).
  TForm* form = NewForm<TFenced<TForm>>(nullptr);
  form_ = form;
  form->SetBounds(80, 80, 320, 200);
  auto* first = new TEdit(form);
  first->SetParent(form);
  first->SetBounds(20, 20, 200, 28);
  auto* second = new TEdit(form);
  second->SetParent(form);
  second->SetBounds(20, 80, 200, 28);
  NewSkinProvider(form);
  form->Show();
  ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(form->Handle()) != FALSE; }));
  ASSERT_TRUE(PumpUntil([&] { return GetWindowHandler(second->Handle()) != nullptr; }))
      << "the skinner's adapter hooks the edits";
  Click(first);
  ASSERT_TRUE(PumpUntil([&] { return ::GetFocus() == first->Handle(); }));
  ASSERT_TRUE(PumpUntilIdle());
  TFormFreer freer;
  freer.Form = form;
  if (GetParam().Event == TFocusEvent::Exit)
    first->OnExit = TNotifyEvent(&freer, &TFormFreer::Happened);
  else
    second->OnEnter = TNotifyEvent(&freer, &TFormFreer::Happened);
  const TComponentWatch watch(form);
  testing_support::TakeAccessFaults();
  TakeWritesAfterFree();

  Click(second);
  const bool freed = PumpUntil([&] { return !watch.Alive(); });
  if (freed) form_ = nullptr;
  ASSERT_TRUE(freed) << "the click never moved the focus";
  ASSERT_TRUE(PumpUntilIdle());

  EXPECT_EQ(testing_support::TakeAccessFaults(), 0) << "the freed form or its controls were read";
  EXPECT_EQ(TakeWritesAfterFree(), 0) << "the freed form or its controls were written to";
}

// A frame of the program's own that frees itself, once armed, when a child window of it goes.
class TFreedWhenAChildGoes : public TFrame {
 public:
  using TFrame::TFrame;
  bool Armed = false;

 protected:
  void Dispatch(TMessage& message) override {
    if (Armed && message.Msg == WM_PARENTNOTIFY && LOWORD(message.WParam) == WM_DESTROY) {
      Armed = false;
      FreeComponent(this);  // its adapter goes with it
      return;
    }
    TFrame::Dispatch(message);
  }
};

TEST_F(ControlEventLifetime, AFrameAdapterFreedWithItsFrameInTheFramesOwnMessageReadsNothingOfEither) {
  RegisterFrameAdapter();
  form_ = NewForm<TForm>(nullptr);
  form_->SetBounds(80, 80, 320, 200);
  auto* frame = new TFreedWhenAChildGoes(form_);
  frame->SetParent(form_);
  frame->SetBounds(20, 20, 200, 120);
  NewSkinProvider(form_);
  form_->Show();
  ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(form_->Handle()) != FALSE; }));
  TsFrameAdapter* adapter = nullptr;
  ASSERT_TRUE(PumpUntil([&] {
    for (Integer i = 0; i < frame->ComponentCount() && !adapter; ++i)
      adapter = dynamic_cast<TsFrameAdapter*>(frame->Components(i));
    return adapter != nullptr;
  })) << "the form skinner's adapter gives the frame its adapter";
  ASSERT_TRUE(adapter->SkinData()->Skinned());
  // A window the program made in the frame, and later destroys.
  HWND child = ::CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 10, 10, 40, 20, frame->Handle(), nullptr,
                                 ::GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(child, nullptr);
  ASSERT_TRUE(PumpUntilIdle());
  const TacComponentWatch watch(frame);
  testing_support::TakeAccessFaults();
  TakeWritesAfterFree();

  frame->Armed = true;
  ::DestroyWindow(child);
  ASSERT_TRUE(PumpUntilIdle());

  EXPECT_FALSE(watch.Alive()) << "the frame freed itself";
  EXPECT_FALSE(::IsWindow(child));
  EXPECT_EQ(testing_support::TakeAccessFaults(), 0) << "the freed adapter or frame was read";
  EXPECT_EQ(TakeWritesAfterFree(), 0) << "the freed adapter or frame was written to";
}

INSTANTIATE_TEST_SUITE_P(Controls, ControlEventFocus,
                         ::testing::Values(TCase{"Button", TKind::Button}, TCase{"Edit", TKind::Edit},
                                           TCase{"DropDownList", TKind::DropDownList}),
                         [](const ::testing::TestParamInfo<TCase>& info) { return info.param.Name; });

INSTANTIATE_TEST_SUITE_P(Edit, ControlEventInput,
                         ::testing::Values(TInputCase{"Key", TInput::Key}, TInputCase{"MouseMove", TInput::MouseMove}),
                         [](const ::testing::TestParamInfo<TInputCase>& info) { return info.param.Name; });

INSTANTIATE_TEST_SUITE_P(Focus, ControlEventFormFreed,
                         ::testing::Values(TFocusCase{"OnExit", TFocusEvent::Exit},
                                           TFocusCase{"OnEnter", TFocusEvent::Enter}),
                         [](const ::testing::TestParamInfo<TFocusCase>& info) { return info.param.Name; });

}  // namespace control_event_lifetime_test
}  // namespace tervane::test
