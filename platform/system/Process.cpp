/*
 * Answers questions about the running process: its id, its executable's path, the name it was
 * started with and its parameters. ParamCount and ParamStr both rest on ProgramParameters, which
 * reads the command line anew on each call and drops the program element. Windows gives one string
 * that SplitCommandLine has to cut up, while /proc/self/cmdline holds the arguments already
 * separated by NULs.
 */
#include "platform/system/Process.h"

#ifdef _WIN32
#include "platform/core/Win32.h"
#else
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#endif

#include "platform/text/CodePage.h"

namespace tervane {

// The line a "b c"d "" e gives three elements: a, b cd and e. A quoted run may start or end in the
// middle of an element.
std::vector<AnsiString> SplitCommandLine(std::string_view line) {
  std::vector<AnsiString> elements;
  // Without the cast, a byte such as 0xE9 would be negative where char is signed and would count
  // as a blank.
  auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  std::size_t i = 0;
  for (;;) {
    // Blanks, and pairs of quotes that hold nothing, before an element.
    for (;;) {
      while (i < line.size() && blank(line[i])) ++i;
      if (i + 1 < line.size() && line[i] == '"' && line[i + 1] == '"')
        i += 2;
      else
        break;
    }
    if (i >= line.size()) return elements;
    AnsiString element;
    while (i < line.size() && !blank(line[i])) {
      if (line[i] == '"') {
        for (++i; i < line.size() && line[i] != '"'; ++i) element += line[i];
        // An unclosed quote takes the rest of the line, and then there is no closing quote to step
        // over.
        if (i < line.size()) ++i;
      } else {
        element += line[i++];
      }
    }
    elements.push_back(std::move(element));
  }
}

#ifdef _WIN32

LongWord GetCurrentProcessId() { return ::GetCurrentProcessId(); }

WideString CommandLineProgram() {
  const wchar_t* line = ::GetCommandLineW();
  if (!line) return {};
  // The program element ends at the closing quote when it starts with one, else at a blank; the
  // system's own rule for the first element knows no escapes.
  const wchar_t* end = line;
  if (*line == L'"') {
    const wchar_t* start = ++end;
    while (*end && *end != L'"') ++end;
    return WideString(reinterpret_cast<const char16_t*>(start), static_cast<std::size_t>(end - start));
  }
  while (*end && *end != L' ' && *end != L'\t') ++end;
  return WideString(reinterpret_cast<const char16_t*>(line), static_cast<std::size_t>(end - line));
}

WideString GetModuleFileNameText() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    // A path that does not fit is cut off and the buffer's full size returned, so only a smaller
    // length proves the path complete. Otherwise the buffer doubles: 260, 520, 1040 characters and
    // so on.
    if (length < path.size()) {
      path.resize(length);
      return WideString(path.begin(), path.end());
    }
    path.resize(path.size() * 2);
  }
}

#else

LongWord GetCurrentProcessId() { return static_cast<LongWord>(::getpid()); }

WideString CommandLineProgram() {
  std::ifstream file("/proc/self/cmdline", std::ios::binary);
  std::string first;
  // If the file cannot be read, first stays empty and so does the answer.
  std::getline(file, first, '\0');
  return Utf8ToWide(first);
}

WideString GetModuleFileNameText() {
  std::string path(4096, '\0');
  const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
  // readlink does not report a cut-off path, so a result that fills all 4096 bytes counts as
  // unknown.
  if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) return {};
  path.resize(static_cast<std::size_t>(length));
  return Utf8ToWide(path);
}

#endif

namespace {

// The parameters after the program, as the system hands them over.
std::vector<AnsiString> ProgramParameters() {
#ifdef _WIN32
  std::vector<AnsiString> elements = SplitCommandLine(::GetCommandLineA());
#else
  std::vector<AnsiString> elements;
  std::ifstream file("/proc/self/cmdline", std::ios::binary);
  std::string argument;
  while (std::getline(file, argument, '\0')) elements.push_back(Utf8ToAnsi(argument));
#endif
  // The first element is the program itself; erasing from an empty vector would be undefined.
  if (!elements.empty()) elements.erase(elements.begin());
  return elements;
}

}  // namespace

Integer ParamCount() { return static_cast<Integer>(ProgramParameters().size()); }

AnsiString ParamStr(Integer index) {
  if (index == 0) return WideToAnsi(GetModuleFileNameText());
  const std::vector<AnsiString> parameters = ProgramParameters();
  // Index 1 is element 0, so an index equal to the number of parameters is still valid.
  if (index < 0 || static_cast<std::size_t>(index) > parameters.size()) return {};
  return parameters[static_cast<std::size_t>(index) - 1];
}

}  // namespace tervane
