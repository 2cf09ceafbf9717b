// The hand-off to a skin editor under Wine, against a fake editor window on a thread of its own:
// the first shown form is handed over until the editor takes it, once; without an editor nothing
// is sent and nothing is tried again; an editor that does not answer is not waited for beyond the
// time-out, and one that answers slowly is asked only within the hand-off's total; only the
// window handed over takes the skin the editor sends.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/ui/tests/UiTestSupport.h"
#include "platform/ui/windows/Application.h"
#include "platform/ui/windows/Forms.h"
#include "skin/engine/manager/EditorRecord.h"
#include "skin/engine/manager/SkinManager.h"
#include "skin/windows/formskinning/WindowSkinning.h"
#include "skin/windows/provider/PreviewHandOff.h"
#include "skin/windows/provider/SkinProvider.h"
#include "skin/windows/tests/TestSkinManager.h"

namespace tervane::test {
namespace preview_hand_off_test {

// A top-level window titled as the editor, on a thread of its own. It answers each hand-over with
// the next of `answers` (the last one repeats); a hung editor does not come back from a hand-over
// until it is let go.
class TFakeEditor {
 public:
  // `answerAfterMs`: each answer comes that long after the question (a slow editor).
  explicit TFakeEditor(std::vector<LRESULT> answers, bool hung = false, DWORD answerAfterMs = 0)
      : answers_(std::move(answers)), answerAfterMs_(answerAfterMs), release_(::CreateEventA(nullptr, TRUE, hung ? FALSE : TRUE, nullptr)) {
    const HANDLE ready = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    thread_ = std::thread([this, ready] { Run(ready); });
    ::WaitForSingleObject(ready, 5000);
    ::CloseHandle(ready);
  }
  ~TFakeEditor() {
    ::SetEvent(release_);
    ::PostThreadMessageA(threadId_, WM_QUIT, 0, 0);
    thread_.join();
    ::CloseHandle(release_);
  }
  TFakeEditor(const TFakeEditor&) = delete;
  TFakeEditor& operator=(const TFakeEditor&) = delete;

  std::vector<std::pair<WPARAM, LPARAM>> Received() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return received_;
  }
  // Lets a hung editor handle what waits for it, and returns once it has.
  void ReleaseAndSettle() {
    ::SetEvent(release_);
    ::SendMessageA(window_, WM_NULL, 0, 0);
  }
  // Whether a hung editor stayed hung until the hang ceiling let it go.
  bool HungToTheCeiling() const { return hungToTheCeiling_.load(); }

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<TFakeEditor*>(::GetWindowLongPtrA(window, GWLP_USERDATA));
    if (message == kSkinEditorMessage && self != nullptr) {
      {
        const std::lock_guard<std::mutex> lock(self->mutex_);
        self->received_.emplace_back(wParam, lParam);
      }
      // A hung editor takes the question and does not come back from it until it is let go.
      if (::WaitForSingleObject(self->release_, kHangMs) == WAIT_TIMEOUT) self->hungToTheCeiling_ = true;
      if (self->answerAfterMs_ > 0) ::Sleep(self->answerAfterMs_);
      const std::lock_guard<std::mutex> lock(self->mutex_);
      const std::size_t at = std::min(self->received_.size(), self->answers_.size()) - 1;
      return self->answers_.empty() ? 0 : self->answers_[at];
    }
    return ::DefWindowProcA(window, message, wParam, lParam);
  }

  void Run(HANDLE ready) {
    threadId_ = ::GetCurrentThreadId();
    WNDCLASSA kind{};
    kind.lpfnWndProc = &Procedure;
    kind.hInstance = ::GetModuleHandleA(nullptr);
    kind.lpszClassName = "TervaneFakeSkinEditor";
    ::RegisterClassA(&kind);
    const HWND window = ::CreateWindowA("TervaneFakeSkinEditor", kSkinEditorTitle, WS_OVERLAPPED, 0, 0, 100, 100,
                                        nullptr, nullptr, kind.hInstance, nullptr);
    ::SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    window_ = window;
    MSG message;
    ::PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);  // the thread's queue, for WM_QUIT
    ::SetEvent(ready);
    while (::GetMessageA(&message, nullptr, 0, 0) > 0) ::DispatchMessageA(&message);
    ::DestroyWindow(window);
  }

  std::vector<LRESULT> answers_;
  DWORD answerAfterMs_ = 0;
  HANDLE release_;
  std::thread thread_;
  DWORD threadId_ = 0;
  HWND window_ = nullptr;  // set before the constructor returns
  std::atomic<bool> hungToTheCeiling_{false};
  std::mutex mutex_;
  std::vector<std::pair<WPARAM, LPARAM>> received_;
};

class PreviewHandOff : public ::testing::Test {
 protected:
  void SetUp() override {
    if (Application->MainForm()) GTEST_SKIP() << "another test made the main form";
    ParkCursor();
    // As the program started with "/acpreview".
    SetPreviewRequested(true);
    ResetPreviewHandle();
    form_ = NewSkinnedForm();
    second_ = NewSkinnedForm();
    manager_ = MakeSkinManager(kFlatTestSkin, [](TsSkinManager& made) {
      made.AnimEffects().FormShow.Active = false;
      made.AnimEffects().FormHide.Active = false;
    });
  }
  void TearDown() override {
    SetPreviewRequested(false);
    SetPreviewMode(false);
    ResetPreviewHandle();
    for (TForm* form : forms_) FreeComponent(form);
    manager_.reset();
  }

  TForm* NewSkinnedForm() {
    TForm* form = NewForm<TForm>(nullptr);
    form->SetBounds(160 + 30 * static_cast<int>(forms_.size()), 140, 300, 200);
    NewSkinProvider(form);
    forms_.push_back(form);
    return form;
  }
  static void Show(TForm* form) {
    form->Show();
    ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(form->Handle()) != FALSE; }));
    ASSERT_TRUE(PumpUntilIdle());
  }
  static void ShowAgain(TForm* form) {
    form->Hide();
    ASSERT_TRUE(PumpUntilIdle());
    Show(form);
  }
  LPARAM Handed(TForm* form) const { return reinterpret_cast<LPARAM>(form->Handle()); }

  TacWindowSkinning skinning_;
  std::unique_ptr<TsSkinManager> manager_;
  std::vector<TForm*> forms_;
  TForm* form_ = nullptr;
  TForm* second_ = nullptr;
};

TEST_F(PreviewHandOff, TheShownFormIsHandedToTheEditorUntilItTakesItAndOnlyOnce) {
  TFakeEditor editor({0, 0, 1});
  Show(form_);

  using Sent = std::vector<std::pair<WPARAM, LPARAM>>;
  EXPECT_EQ(editor.Received(), (Sent(3, {kHandOverWindow, Handed(form_)})));
  EXPECT_EQ(PreviewHandle(), form_->Handle());

  ShowAgain(form_);
  Show(second_);
  EXPECT_EQ(editor.Received().size(), 3u) << "handed over once";
}

TEST_F(PreviewHandOff, WithoutAnEditorNothingIsSentAndTheHandOffIsNotTriedAgain) {
  Show(form_);
  EXPECT_EQ(PreviewHandle(), form_->Handle());

  TFakeEditor editor({1});
  ShowAgain(form_);
  EXPECT_TRUE(editor.Received().empty());
}

TEST_F(PreviewHandOff, AnEditorThatDoesNotAnswerIsAskedOnceAndNotWaitedForBeyondTheTimeOut) {
  // The editor hangs in the question until it is let go after the show: the show is done while
  // it hangs.
  TFakeEditor editor({0}, true);
  Show(form_);
  EXPECT_FALSE(editor.HungToTheCeiling()) << "the show waited for the hung editor";
  EXPECT_TRUE(::IsWindowVisible(form_->Handle()));
  EXPECT_EQ(PreviewHandle(), form_->Handle());

  // Asked once, and not again after the time-out.
  editor.ReleaseAndSettle();
  EXPECT_EQ(editor.Received().size(), 1u);
}

TEST_F(PreviewHandOff, AnEditorThatAnswersSlowlyAndNeverTakesTheWindowIsAskedOnlyWithinTheHandOffsTotal) {
  // Each answer within the time-out, each a refusal: every attempt would otherwise be made.
  constexpr DWORD kAnswerAfter = 400;
  TFakeEditor editor({0}, false, kAnswerAfter);
  Show(form_);
  EXPECT_EQ(PreviewHandle(), form_->Handle());
  EXPECT_GE(editor.Received().size(), 1u);
  EXPECT_LE(editor.Received().size(), kPreviewHandOffTotalMs / kAnswerAfter + 1);
}

TEST_F(PreviewHandOff, OnlyTheWindowHandedOverTakesTheSkinTheEditorSends) {
  Show(form_);  // no editor: the form is the window handed over all the same
  TForm* other = second_;
  Show(other);
  ASSERT_EQ(PreviewHandle(), form_->Handle());

  std::vector<Byte> record(kEditorRecordSize, 0);
  const Cardinal tag = kEditorRecordTag;
  std::memcpy(record.data(), &tag, 4);
  std::memcpy(record.data() + 4, "tervane", 7);
  const std::string directory = "Z:" TERVANE_SKINS_FOLDER;
  std::memcpy(record.data() + 4 + kEditorNameSize, directory.data(), directory.size());
  const char options[] = "[GLOBALINFO]\r\nVERSION=7.30\r\n";
  std::memcpy(record.data() + 4 + kEditorNameSize + kEditorDirectorySize, options, sizeof(options) - 1);
  COPYDATASTRUCT data{0, static_cast<DWORD>(record.size()), record.data()};
  const auto send = [&](TForm* to) {
    return ::SendMessageA(to->Handle(), WM_COPYDATA, kEditorCopyDataKind, reinterpret_cast<LPARAM>(&data));
  };

  EXPECT_EQ(send(other), 0);
  EXPECT_FALSE(manager_->EditorPreviewMode());
  EXPECT_EQ(send(form_), 1);
  EXPECT_TRUE(manager_->EditorPreviewMode());
  EXPECT_DOUBLE_EQ(manager_->LoadedSkin().Version, 7.3);
}

}  // namespace preview_hand_off_test
}  // namespace tervane::test
