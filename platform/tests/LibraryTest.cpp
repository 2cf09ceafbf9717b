/*
 * Loads real system libraries through TDynamicLibrary and checks the state it reports after
 * success, failure, a move and an unload. One test resolves a function and calls it through the
 * typed pointer, so a wrong address or signature would show in the result. The other reuses one
 * object for several loads, where each attempt replaces the name, error and handle of the one
 * before.
 */
#include "platform/system/Library.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>

#include "platform/core/OsError.h"

#ifdef _WIN32
#include "platform/core/Win32.h"
#endif

namespace tervane {
namespace {

#ifdef _WIN32
const char* const SystemLibrary = "kernel32.dll";
const char* const SystemFunction = "GetCurrentProcessId";
#else
const char* const SystemLibrary = "libc.so.6";
const char* const SystemFunction = "strlen";
#endif

TEST(DynamicLibrary, LoadsASystemLibraryAndFindsItsFunctions) {
  TDynamicLibrary library(SystemLibrary);
  ASSERT_TRUE(library.Loaded()) << library.ErrorMessage();
  EXPECT_EQ(library.FileName(), SystemLibrary);
  EXPECT_EQ(library.ErrorCode(), 0u);
  EXPECT_NE(library.Address(SystemFunction), nullptr);
#ifdef _WIN32
  auto* processId = library.Symbol<decltype(::GetCurrentProcessId)>(SystemFunction);
  ASSERT_NE(processId, nullptr);
  EXPECT_EQ(processId(), ::GetCurrentProcessId());
#else
  // Symbol takes a plain function type here and a pointer-to-function type below; both must give a
  // callable pointer.
  auto* length = library.Symbol<std::size_t(const char*)>(SystemFunction);
  ASSERT_NE(length, nullptr);
  EXPECT_EQ(length("tervane"), 7u);
  EXPECT_NE(library.Symbol<std::size_t (*)(const char*)>(SystemFunction), nullptr);
#endif
  EXPECT_EQ(library.Address("tervane_no_such_function"), nullptr);
  EXPECT_EQ(library.Symbol<void()>("tervane_no_such_function"), nullptr);

  // The move hands over the handle, so the source reports not loaded and its lookups give null.
  TDynamicLibrary moved(std::move(library));
  EXPECT_TRUE(moved.Loaded());
  EXPECT_FALSE(library.Loaded());  // NOLINT: checking the moved-from state on purpose
  EXPECT_EQ(library.Address(SystemFunction), nullptr);
  moved.Unload();
  EXPECT_FALSE(moved.Loaded());
}

TEST(DynamicLibrary, AMissingLibraryReportsTheSystemError) {
  // The fallback road: try one name after another until one loads.
  TDynamicLibrary library;
  // Two names fail, then the third loads. After each failure the object keeps the name just tried
  // and a nonzero error code, which the successful load resets to 0.
  for (const char* name : {"tervane-no-such-library.dll", "", SystemLibrary}) {
    if (library.Load(name)) break;
    EXPECT_EQ(library.FileName(), name);
    EXPECT_NE(library.ErrorCode(), 0u);
    EXPECT_FALSE(library.ErrorMessage().empty());
    EXPECT_EQ(library.Address(SystemFunction), nullptr);
  }
  EXPECT_TRUE(library.Loaded());
  EXPECT_EQ(library.ErrorCode(), 0u);

  // A failed load leaves nothing loaded, also when something was before.
  EXPECT_FALSE(library.Load("tervane-no-such-library.dll", TLibrarySearch::AlteredPath));
  EXPECT_FALSE(library.Loaded());
#ifdef _WIN32
  EXPECT_EQ(library.ErrorCode(), os_error::ModNotFound);
#endif
}

}  // namespace
}  // namespace tervane
