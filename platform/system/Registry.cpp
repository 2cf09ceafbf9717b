/*
 * Reads and writes string values under one open key of the Windows registry. SetRootKey picks the
 * root, OpenKey makes a key below it current, and the value methods work on that key. The handle
 * and the path change together, so a null handle goes with an empty path. A missing value is an
 * ordinary answer when reading, whereas a write that fails raises.
 */
#include "platform/system/Registry.h"

#include <algorithm>
#include <cstring>

#ifdef _WIN32
#include "platform/core/Win32.h"
#endif

namespace tervane {

namespace {

[[noreturn]] void RaiseSetFailed(const AnsiString& name) {
  throw ERegistryException("Failed to set data for '" + name + "'");
}

}  // namespace

void TRegistry::SetRootKey(TRegistryRoot root) {
  // The open key belongs to the old root, so the caller has to open one again after this.
  CloseKey();
  root_ = root;
}

#ifdef _WIN32

namespace {

AnsiString WithoutOuterBackslashes(const AnsiString& key) {
  const auto first = key.find_first_not_of('\\');
  if (first == AnsiString::npos) return {};
  return key.substr(first, key.find_last_not_of('\\') - first + 1);
}

// A NUL inside a name would make the system see a shorter, different name.
bool IsUsableRegistryName(const AnsiString& name) { return name.find('\0') == AnsiString::npos; }

[[noreturn]] void RaiseGetFailed(const AnsiString& name) {
  throw ERegistryException("Failed to get data for '" + name + "'");
}

HKEY RootHandle(TRegistryRoot root) {
  return root == TRegistryRoot::LocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

bool IsStringType(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ; }

}  // namespace

bool TRegistry::OpenKey(const AnsiString& key, bool canCreate) {
  CloseKey();
  const AnsiString path = WithoutOuterBackslashes(key);
  if (!IsUsableRegistryName(path)) return false;
  HKEY opened = nullptr;
  const LONG result = canCreate ? ::RegCreateKeyExA(RootHandle(root_), path.c_str(), 0, nullptr,
                                                    REG_OPTION_NON_VOLATILE, access_, nullptr, &opened, nullptr)
                                : ::RegOpenKeyExA(RootHandle(root_), path.c_str(), 0, access_, &opened);
  if (result != ERROR_SUCCESS) return false;
  // Stored only after success, so the handle and the path describe the same key.
  key_ = opened;
  path_ = path;
  return true;
}

void TRegistry::CloseKey() {
  if (key_) ::RegCloseKey(static_cast<HKEY>(key_));
  key_ = nullptr;
  path_.clear();
}

bool TRegistry::ValueExists(const AnsiString& name) const {
  if (!key_ || !IsUsableRegistryName(name)) return false;
  // Without buffers the call only asks whether the value is there. Its type is not looked at, so
  // ReadString may still raise for a value that exists.
  return ::RegQueryValueExA(static_cast<HKEY>(key_), name.c_str(), nullptr, nullptr, nullptr, nullptr) ==
         ERROR_SUCCESS;
}

AnsiString TRegistry::ReadString(const AnsiString& name) const {
  if (!key_ || !IsUsableRegistryName(name)) return {};
  const auto key = static_cast<HKEY>(key_);
  // The value may grow between learning its size and reading it: ask again a few times.
  for (int attempt = 0; attempt < 4; ++attempt) {
    DWORD type = 0;
    DWORD size = 0;
    LONG result = ::RegQueryValueExA(key, name.c_str(), nullptr, &type, nullptr, &size);
    if (result == ERROR_FILE_NOT_FOUND) return {};
    if (result != ERROR_SUCCESS) RaiseGetFailed(name);
    if (!IsStringType(type)) throw ERegistryException("Invalid data type for '" + name + "'");
    AnsiString text(size, '\0');
    // size goes in as the buffer's capacity and comes back as the number of bytes stored, or
    // needed if the buffer is too small.
    result = ::RegQueryValueExA(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size);
    // The value grew after its size was learnt, so the next round asks for the new size. After
    // four such rounds the loop ends and the read raises.
    if (result == ERROR_MORE_DATA) continue;
    if (result == ERROR_FILE_NOT_FOUND) return {};
    if (result != ERROR_SUCCESS) RaiseGetFailed(name);
    // The value may have been replaced since the first query, so its type is checked again.
    if (!IsStringType(type)) throw ERegistryException("Invalid data type for '" + name + "'");
    // Stored strings need not end with a NUL, and may hold one early: the text ends at either.
    text.resize(std::min<std::size_t>(size, text.size()));
    // The stored bytes "abc" and NUL give a size of 4 and the text "abc"; c_str supplies the end
    // where the stored data has none.
    text.resize(std::strlen(text.c_str()));
    return text;
  }
  RaiseGetFailed(name);
}

void TRegistry::WriteString(const AnsiString& name, const AnsiString& value) {
  if (!key_ || !IsUsableRegistryName(name)) RaiseSetFailed(name);
  // The size plus the terminator must fit in a DWORD: 0xFFFFFFFE still gives 0xFFFFFFFF, but
  // 0xFFFFFFFF would wrap to 0.
  if (value.size() >= 0xFFFFFFFFu) RaiseSetFailed(name);
  // The size of a REG_SZ value includes its terminator, so "abc" is written as 4 bytes.
  const LONG result = ::RegSetValueExA(static_cast<HKEY>(key_), name.c_str(), 0, REG_SZ,
                                       reinterpret_cast<const BYTE*>(value.c_str()),
                                       static_cast<DWORD>(value.size() + 1));
  if (result != ERROR_SUCCESS) RaiseSetFailed(name);
}

#else

bool TRegistry::OpenKey(const AnsiString&, bool) {
  CloseKey();
  return false;
}

void TRegistry::CloseKey() {
  key_ = nullptr;
  path_.clear();
}

bool TRegistry::ValueExists(const AnsiString&) const { return false; }

AnsiString TRegistry::ReadString(const AnsiString&) const { return {}; }

void TRegistry::WriteString(const AnsiString& name, const AnsiString&) { RaiseSetFailed(name); }

#endif

}  // namespace tervane
