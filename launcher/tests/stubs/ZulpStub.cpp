// A stand-in for the main application in the launcher's tests and the run command: each start
// appends its command line, as one line, to "Zulp.starts.txt" beside the executable and ends.

#include <windows.h>

#include <cstring>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  char path[MAX_PATH] = {};
  DWORD length = ::GetModuleFileNameA(nullptr, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return 1;
  char* slash = std::strrchr(path, '\\');
  if (!slash || static_cast<std::size_t>(slash + 1 - path) + 16 >= MAX_PATH) return 1;
  std::strcpy(slash + 1, "Zulp.starts.txt");
  HANDLE file = ::CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  const char* commandLine = ::GetCommandLineA();
  DWORD written = 0;
  ::WriteFile(file, commandLine, static_cast<DWORD>(std::strlen(commandLine)), &written, nullptr);
  ::WriteFile(file, "\r\n", 2, &written, nullptr);
  ::CloseHandle(file);
  return 0;
}
