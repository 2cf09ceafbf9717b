#pragma once
// The shared state of the data-access components: what the module creates at start-up and frees
// at close-down. Start-up runs when the program's static objects are constructed, close-down
// when they are destroyed; both may also be called directly and do their work once.

#include "platform/core/Types.h"

namespace tervane {

class TCRNetManager;
class TFieldTypeInfos;
class TSQLInfo;

// Creates the dialect-neutral SQL information object, the field type table and the net manager
// (binding the service functions) unless they exist.
void InitializeDataAccess();
// Frees them (and the service libraries) unless they are gone already.
void FinalizeDataAccess();
bool DataAccessInitialized();

// The dialect-neutral SQL information shared by components without a provider dialect.
// EAssertionFailed outside the module's life.
TSQLInfo& DefaultSQLInfo();

// The field types a mapping rule of the components may name (TDAFieldTypeMap's table).
// EAssertionFailed outside the module's life.
TFieldTypeInfos& DAFieldTypeInfos();

// The process's net manager (server enumeration). EAssertionFailed outside the module's life.
TCRNetManager& NetManager();

}  // namespace tervane
