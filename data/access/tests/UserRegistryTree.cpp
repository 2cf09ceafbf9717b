/*
 * On Windows, deletes a key with its whole subtree under HKEY_CURRENT_USER, ignoring the result;
 * elsewhere does nothing.
 */
#include "platform/core/Types.h"

#ifdef _WIN32
#include "platform/core/Win32.h"
#endif

namespace tervane::testing {

void DeleteUserRegistryTree(const AnsiString& key) {
#ifdef _WIN32
  AnsiString path = key;
  while (!path.empty() && path.back() == '\\') path.pop_back();
  ::RegDeleteTreeA(HKEY_CURRENT_USER, path.c_str());
#else
  (void)key;
#endif
}

}  // namespace tervane::testing
