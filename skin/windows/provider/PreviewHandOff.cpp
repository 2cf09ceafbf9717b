/*
 * Holds the preview state of the process and passes one window to the editor by a bounded series
 * of messages. SendPreviewHandle does nothing until the mode is switched on, and it settles the
 * state before sending, so a call arriving during the send returns at once.
 */
#include "skin/windows/provider/PreviewHandOff.h"

#include <algorithm>
#include <optional>

#include "platform/system/Process.h"
#include "platform/ui/windows/Application.h"

namespace tervane {

namespace {

bool previewMode = false;
HWND previewHandle = nullptr;
// Empty means not yet determined, so a value set beforehand keeps the command line from being
// read.
std::optional<bool> previewRequested;

}  // namespace

bool PreviewMode() { return previewMode; }
void SetPreviewMode(bool value) { previewMode = value; }
bool PreviewRequested() {
  if (!previewRequested) previewRequested = ParamCount() >= 1 && ParamStr(1) == "/acpreview";
  return *previewRequested;
}
void SetPreviewRequested(bool value) { previewRequested = value; }

HWND PreviewHandle() { return previewHandle; }
void ResetPreviewHandle() { previewHandle = nullptr; }

void SendPreviewHandle(HWND window) {
  if (!previewMode || previewHandle != nullptr) return;
  if (Application != nullptr && Application->MainForm() != nullptr) {
    TCustomForm* mainForm = Application->MainForm();
    if (!mainForm->HandleAllocated() || mainForm->Handle() != window) return;
  }
  previewHandle = window;
  previewMode = false;
  const ULONGLONG start = ::GetTickCount64();
  for (int attempt = 0; attempt < kPreviewAttempts; ++attempt) {
    const ULONGLONG spent = ::GetTickCount64() - start;
    // Leaving here keeps the unsigned subtraction below above zero: after 1700 ms the next wait is
    // min(1000, 300) = 300 ms.
    if (spent >= kPreviewHandOffTotalMs) return;
    const HWND editor = ::FindWindowA(nullptr, kSkinEditorTitle);
    if (editor == nullptr) return;
    DWORD_PTR answer = 0;
    // An editor that does not answer in time is not asked again: the program never hangs on it.
    const UINT wait = static_cast<UINT>(std::min<ULONGLONG>(kPreviewAnswerTimeoutMs, kPreviewHandOffTotalMs - spent));
    if (!::SendMessageTimeoutA(editor, kSkinEditorMessage, kHandOverWindow, reinterpret_cast<LPARAM>(window),
                               SMTO_ABORTIFHUNG | SMTO_NORMAL, wait, &answer))
      return;
    // Any other answer leads to another attempt without a pause, with the editor's window looked
    // up afresh.
    if (answer == 1) return;
  }
}

}  // namespace tervane
