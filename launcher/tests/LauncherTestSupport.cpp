#include "launcher/tests/LauncherTestSupport.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/ui/controls/Dialogs.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/tests/UiTestSupport.h"

namespace tervane::test {

std::string WindowsPath(const std::string& linuxPath) {
  std::string path = "Z:" + linuxPath;
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

std::string SiteFile(const std::string& name) { return WindowsPath(TERVANE_LAUNCHER_SITE "/" + name); }
std::string StubFile(const std::string& name) { return WindowsPath(TERVANE_LAUNCHER_STUBS "/" + name); }
std::string AssetFile(const std::string& name) { return WindowsPath(TERVANE_LAUNCHER_ASSETS "/" + name); }

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "<missing>";
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void PutFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  ASSERT_TRUE(out.good()) << "cannot write " << path;
}

void CopyTo(const std::string& from, const std::string& to) {
  ASSERT_TRUE(::CopyFileA(from.c_str(), to.c_str(), FALSE)) << "cannot copy " << from << " to " << to;
}

void Remove(const std::string& path) { ::DeleteFileA(path.c_str()); }

namespace {

BOOL CALLBACK CollectStaticText(HWND child, LPARAM data) {
  if (ClassNameOf(child) == "Static") {
    const std::string text = WindowText(child);
    if (!text.empty()) {
      auto& collected = *reinterpret_cast<std::string*>(data);
      if (!collected.empty()) collected += "\n";
      collected += text;
    }
  }
  return TRUE;
}

}  // namespace

TAnswerer* TAnswerer::current_ = nullptr;

TAnswerer::TAnswerer(bool reactivate) : reactivate_(reactivate) {
  current_ = this;
  timer_ = ::SetTimer(nullptr, 0, 10, &TAnswerer::Tick);
  // Every position the bar is given, not samples of it: a busy machine takes fewer samples.
  progressHook_ = ::SetWindowsHookExA(WH_CALLWNDPROC, &TAnswerer::SeeMessage, nullptr, ::GetCurrentThreadId());
}

TAnswerer::~TAnswerer() {
  if (progressHook_) ::UnhookWindowsHookEx(progressHook_);
  ::KillTimer(nullptr, timer_);
  current_ = nullptr;
}

LRESULT CALLBACK TAnswerer::SeeMessage(int code, WPARAM wParam, LPARAM lParam) {
  const auto* message = reinterpret_cast<const CWPSTRUCT*>(lParam);
  if (code == HC_ACTION && current_ && message->message == PBM_SETPOS && ClassNameOf(message->hwnd) == "TProgressBar") {
    auto& positions = current_->answered_.Positions;
    const int position = static_cast<int>(message->wParam);
    if (positions.empty() || positions.back() != position) positions.push_back(position);
  }
  return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

void CALLBACK TAnswerer::Tick(HWND, UINT, UINT_PTR, DWORD) {
  if (current_ && !current_->inTick_) {
    current_->inTick_ = true;
    current_->OnTick();
    current_->inTick_ = false;
  }
}

void TAnswerer::OnTick() {
  if (HWND form = FindProcessWindow("TfrmFileDown")) {
    if (HWND bar = ::FindWindowExA(form, nullptr, "TProgressBar", nullptr)) {
      const int position = static_cast<int>(::SendMessageA(bar, PBM_GETPOS, 0, 0));
      answered_.Maximum = static_cast<int>(::SendMessageA(bar, PBM_GETRANGE, FALSE, 0));
      if (duringTransfer_ && position > 0) {
        const auto action = std::move(duringTransfer_);
        duringTransfer_ = nullptr;
        action(form);
      }
      if (reactivate_ && position > 0 && answered_.Reactivations == 0) {
        ++answered_.Reactivations;
        ::SendMessageA(form, WM_ACTIVATE, WA_INACTIVE, 0);
        ::SendMessageA(form, WM_ACTIVATE, WA_ACTIVE, 0);
      }
    }
  }
  // The application's display of an exception: a system message box.
  HWND systemBox = FindProcessWindow("#32770");
  if (!systemBox) {
    closingSystemBox_ = nullptr;
  } else if (systemBox != closingSystemBox_ && ::IsWindowVisible(systemBox)) {
    std::string text;
    ::EnumChildWindows(systemBox, &CollectStaticText, reinterpret_cast<LPARAM>(&text));
    answered_.Messages.push_back("exception: " + text);
    closingSystemBox_ = systemBox;
    ::PostMessageA(systemBox, WM_COMMAND, IDOK, 0);
  }
  HWND box = FindProcessWindow("TMessageForm");
  if (!box) {
    closing_ = nullptr;
  } else if (box != closing_) {
    auto* dialog = dynamic_cast<TMessageForm*>(TWinControl::FindControl(box));
    if (dialog && dialog->MessageLabel() && ::IsWindowVisible(box)) {
      answered_.Messages.push_back(dialog->MessageLabel()->Caption());
      // Not read twice while the close is on its way.
      closing_ = box;
      ::PostMessageA(box, WM_CLOSE, 0, 0);
    }
  }
}

}  // namespace tervane::test
