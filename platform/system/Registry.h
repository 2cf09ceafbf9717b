#pragma once
// TRegistry: keys and string values of the Windows registry.
//
// Every key name is a path from the root key ("Software\Maker\Connect"); backslashes at either
// end are ignored, so a path built as prefix + "\" + name works with an empty name too. One key
// is open at a time (the current key); opening another closes it, and so does the destructor.
// Other systems have no registry: no key opens there, so reading finds nothing and writing
// raises, as for a key the user may not open.

#include "platform/core/Exceptions.h"
#include "platform/core/Types.h"

namespace tervane {

class ERegistryException : public Exception {
  TERVANE_EXCEPTION(ERegistryException, Exception)
 public:
  using Exception::Exception;
};

enum class TRegistryRoot { CurrentUser, LocalMachine };

// The access rights a key is opened with (the system's KEY_* masks).
namespace registry_access {
constexpr LongWord Read = 0x20019;
constexpr LongWord Write = 0x20006;
constexpr LongWord ReadWrite = Read | Write;  // 0x2001F
constexpr LongWord AllAccess = 0xF003F;
}  // namespace registry_access

class TRegistry {
 public:
  explicit TRegistry(LongWord access = registry_access::AllAccess) : access_(access) {}
  TRegistry(const TRegistry&) = delete;
  TRegistry& operator=(const TRegistry&) = delete;
  ~TRegistry() { CloseKey(); }

  // Changing the root closes the current key.
  TRegistryRoot RootKey() const { return root_; }
  void SetRootKey(TRegistryRoot root);
  LongWord Access() const { return access_; }

  // Makes `key` the current key, creating it when it is missing and `canCreate` is set. False
  // when it cannot be opened (or created); there is no current key then.
  bool OpenKey(const AnsiString& key, bool canCreate);
  void CloseKey();
  bool HasCurrentKey() const { return key_ != nullptr; }
  // The current key's path as it was opened (without its outer backslashes).
  const AnsiString& CurrentPath() const { return path_; }

  // Values of the current key; without one, nothing exists.
  bool ValueExists(const AnsiString& name) const;
  // Empty when the value is missing; ERegistryException "Invalid data type for '<name>'" when it
  // holds no string.
  AnsiString ReadString(const AnsiString& name) const;
  // ERegistryException "Failed to set data for '<name>'" when it cannot be written (or there is
  // no current key).
  void WriteString(const AnsiString& name, const AnsiString& value);

 private:
  TRegistryRoot root_ = TRegistryRoot::CurrentUser;
  LongWord access_;
  void* key_ = nullptr;  // the system's key handle
  AnsiString path_;
};

}  // namespace tervane
