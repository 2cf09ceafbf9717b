/*
 * Builds and frees three process-wide objects: the SQL information, the field type table and the
 * net manager. Each sits in a function-local static pointer that the accessors dereference after
 * an assertion, so a null pointer is what marks the module as closed. Start-up creates just the
 * objects that are missing, and close-down resets them in reverse order, the net manager and its
 * service libraries going first.
 */
#include "data/access/module/DataAccessModule.h"

#include <memory>

#include "data/access/module/FieldTypeInfos.h"
#include "data/access/network/NetManager.h"
#include "data/access/sql/SQLInfo.h"
#include "data/memory/sql/SQLParser.h"
#include "platform/core/Exceptions.h"
#include "platform/system/ServiceFunctions.h"

namespace tervane {

namespace {

// Constructed on first use, so start-up from another module's static object finds it ready.
std::unique_ptr<TSQLInfo>& SharedSQLInfo() {
  static std::unique_ptr<TSQLInfo> info;
  return info;
}

std::unique_ptr<TFieldTypeInfos>& SharedFieldTypeInfos() {
  static std::unique_ptr<TFieldTypeInfos> infos;
  return infos;
}

std::unique_ptr<TCRNetManager>& SharedNetManager() {
  static std::unique_ptr<TCRNetManager> manager;
  return manager;
}

// The module's start-up and close-down, tied to the program's static objects.
struct DataAccessLifetime {
  DataAccessLifetime() { InitializeDataAccess(); }
  ~DataAccessLifetime() { FinalizeDataAccess(); }
  DataAccessLifetime(const DataAccessLifetime&) = delete;
  DataAccessLifetime& operator=(const DataAccessLifetime&) = delete;
};

// Its constructor runs InitializeDataAccess, which completes the three function-local pointers
// before this object is complete. Statics are destroyed in reverse order of completion, so
// FinalizeDataAccess still finds them alive at exit.
const DataAccessLifetime lifetime;

}  // namespace

void InitializeDataAccess() {
  auto& info = SharedSQLInfo();
  if (!info) info = std::make_unique<TSQLInfo>(TSQLParserClass::Of<TSQLParser>());
  auto& infos = SharedFieldTypeInfos();
  if (!infos) {
    infos = std::make_unique<TFieldTypeInfos>();
    FillDAFieldTypeInfos(*infos);
  }
  auto& manager = SharedNetManager();
  if (!manager) {
    // Bound before the manager exists; if binding raises, the pointer stays null and a later call
    // tries again.
    BindServiceFunctions();
    manager = std::make_unique<TCRNetManager>();
  }
}

void FinalizeDataAccess() {
  // Service threads still running keep the cache and the libraries they use.
  if (SharedNetManager()) {
    SharedNetManager().reset();
    FreeServiceLibraries();
  }
  SharedFieldTypeInfos().reset();
  SharedSQLInfo().reset();
}

bool DataAccessInitialized() { return SharedSQLInfo() != nullptr; }

TSQLInfo& DefaultSQLInfo() {
  auto& info = SharedSQLInfo();
  Assert(info != nullptr, "DBAccess", __LINE__);
  return *info;
}

TCRNetManager& NetManager() {
  auto& manager = SharedNetManager();
  Assert(manager != nullptr, "DBAccess", __LINE__);
  return *manager;
}

TFieldTypeInfos& DAFieldTypeInfos() {
  auto& infos = SharedFieldTypeInfos();
  Assert(infos != nullptr, "DBAccess", __LINE__);
  return *infos;
}

}  // namespace tervane
