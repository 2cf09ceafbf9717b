#include "skin/windows/provider/PreviewHandOff.h"

#include <optional>

#include "platform/system/Process.h"
#include "platform/ui/windows/Application.h"

namespace tervane {

namespace {

bool previewMode = false;
HWND previewHandle = nullptr;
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
  for (int attempt = 0; attempt < kPreviewAttempts; ++attempt) {
    const HWND editor = ::FindWindowA(nullptr, kSkinEditorTitle);
    if (editor == nullptr) return;
    DWORD_PTR answer = 0;
    // An editor that does not answer in time is not asked again: the program never hangs on it.
    if (!::SendMessageTimeoutA(editor, kSkinEditorMessage, kHandOverWindow, reinterpret_cast<LPARAM>(window),
                               SMTO_ABORTIFHUNG | SMTO_NORMAL, kPreviewAnswerTimeoutMs, &answer))
      return;
    if (answer == 1) return;
  }
}

}  // namespace tervane
