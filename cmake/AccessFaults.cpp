#include "AccessFaults.h"

#include <gtest/gtest.h>

#ifdef _WIN32

#include <windows.h>

#include <cstdio>
#include <string>

namespace tervane::testing_support {
namespace {

constexpr int kMaxFrames = 12;

// The first fault since the count was last taken: where it was raised and the calls that led
// there, so that the report names the code (a module and an offset: addr2line finds the line).
struct TFaultRecord {
  DWORD64 Frames[kMaxFrames];
  int FrameCount;
  ULONG_PTR Access;  // 0 read, 1 write, 8 execute
  ULONG_PTR Address;
};

volatile LONG faults = 0;
volatile LONG recorded = 0;
TFaultRecord first;
volatile LONG programEnding = 0;

// The callers of the faulting instruction, unwound from its context as the system would.
void RecordFrames(const CONTEXT& context, TFaultRecord& record) {
  record.FrameCount = 0;
#if defined(__x86_64__) || defined(_M_X64)
  CONTEXT frame = context;
  while (record.FrameCount < kMaxFrames && frame.Rip) {
    record.Frames[record.FrameCount++] = frame.Rip;
    DWORD64 imageBase = 0;
    PRUNTIME_FUNCTION function = ::RtlLookupFunctionEntry(frame.Rip, &imageBase, nullptr);
    if (!function) {
      // A leaf: its return address is on top of the stack.
      if (!frame.Rsp) break;
      frame.Rip = *reinterpret_cast<const DWORD64*>(frame.Rsp);
      frame.Rsp += 8;
      continue;
    }
    PVOID handlerData = nullptr;
    DWORD64 establisher = 0;
    ::RtlVirtualUnwind(UNW_FLAG_NHANDLER, imageBase, frame.Rip, function, &frame, &handlerData, &establisher,
                       nullptr);
  }
#else
  record.Frames[record.FrameCount++] = context.Eip;
#endif
}

// "module+0xoffset" for a code address.
std::string Place(DWORD64 address) {
  HMODULE module = nullptr;
  char path[MAX_PATH] = {};
  char text[MAX_PATH + 32];
  if (::GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<LPCSTR>(address), &module) &&
      ::GetModuleFileNameA(module, path, sizeof path)) {
    const char* name = path;
    for (const char* c = path; *c; ++c)
      if (*c == '\\' || *c == '/') name = c + 1;
    std::snprintf(text, sizeof text, "%s+0x%llx", name,
                  static_cast<unsigned long long>(address - reinterpret_cast<DWORD64>(module)));
  } else {
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(address));
  }
  return text;
}

std::string Describe(const TFaultRecord& record) {
  const char* access = record.Access == 1 ? "writing" : record.Access == 8 ? "executing" : "reading";
  char head[96];
  std::snprintf(head, sizeof head, "%s 0x%llx at ", access, static_cast<unsigned long long>(record.Address));
  std::string text = head;
  for (int i = 0; i < record.FrameCount; ++i) {
    if (i == 1) text += ", called from";
    text += (i > 1 ? " < " : i == 1 ? " " : "") + Place(record.Frames[i]);
  }
  return text;
}

void WriteToStandardError(const std::string& text) {
  DWORD written = 0;
  ::WriteFile(::GetStdHandle(STD_ERROR_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

// First of the handlers: it counts, and lets the exception go on its way (to a handler of the
// code's own, or to Wine's dispatcher that passes over it).
LONG CALLBACK CountAccessFault(EXCEPTION_POINTERS* exception) {
  const EXCEPTION_RECORD& raised = *exception->ExceptionRecord;
  if (raised.ExceptionCode != EXCEPTION_ACCESS_VIOLATION) return EXCEPTION_CONTINUE_SEARCH;
  ::InterlockedIncrement(&faults);
  if (::InterlockedCompareExchange(&recorded, 1, 0) == 0) {
    first.Access = raised.NumberParameters > 0 ? raised.ExceptionInformation[0] : 0;
    first.Address = raised.NumberParameters > 1 ? raised.ExceptionInformation[1] : 0;
    RecordFrames(*exception->ContextRecord, first);
  }
  if (programEnding) {
    WriteToStandardError("\n*** Access violation after the tests ended, " + Describe(first) +
                         "\n    (Wine would pass over it inside a window procedure); the program ends here.\n");
    ::TerminateProcess(::GetCurrentProcess(), kAccessFaultExitCode);
  }
  return EXCEPTION_CONTINUE_SEARCH;
}

// The count taken, with the first fault's description when there was one.
int TakeFaults(std::string& description) {
  const int count = static_cast<int>(::InterlockedExchange(&faults, 0));
  if (count > 0) description = Describe(first);
  ::InterlockedExchange(&recorded, 0);
  return count;
}

// Fails the test under way (or the program, between suites) on the faults raised since the last
// check.
void CheckFaults(const char* when) {
  std::string description;
  if (const int count = TakeFaults(description); count > 0)
    ADD_FAILURE() << count << " access violation(s) " << when << ", the first " << description
                  << " (Wine passes over one inside a window procedure: nothing else shows it)";
}

class TAccessFaultCheck final : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override { CheckFaults("raised before this test began"); }
  void OnTestEnd(const ::testing::TestInfo&) override { CheckFaults("raised while this test ran"); }
  void OnTestSuiteEnd(const ::testing::TestSuite&) override {
    CheckFaults("raised after the suite's last test (its tear-down)");
  }
};

}  // namespace

int TakeAccessFaults() {
  std::string unused;
  return TakeFaults(unused);
}

void InstallAccessFaultWatch() {
  ::AddVectoredExceptionHandler(1, &CountAccessFault);
  // GoogleTest owns its listeners.
  ::testing::UnitTest::GetInstance()->listeners().Append(new TAccessFaultCheck);
}

bool AccessFaultsEndTheProgram() {
  std::string description;
  const int count = TakeFaults(description);
  if (count > 0)
    WriteToStandardError("\n*** " + std::to_string(count) + " access violation(s) raised after the last test, the first " +
                         description + "\n");
  ::InterlockedExchange(&programEnding, 1);
  return count == 0;
}

}  // namespace tervane::testing_support

#else

namespace tervane::testing_support {

int TakeAccessFaults() { return 0; }
void InstallAccessFaultWatch() {}
bool AccessFaultsEndTheProgram() { return true; }

}  // namespace tervane::testing_support

#endif
