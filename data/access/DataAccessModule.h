#pragma once
// The shared state of the data-access components: what the module creates at start-up and frees
// at close-down. Start-up runs when the program's static objects are constructed, close-down
// when they are destroyed; both may also be called directly and do their work once.

#include "platform/Types.h"

namespace tervane {

class TSQLInfo;

// Creates the dialect-neutral SQL information object unless it exists.
void InitializeDataAccess();
// Frees it unless it is gone already.
void FinalizeDataAccess();
bool DataAccessInitialized();

// The dialect-neutral SQL information shared by components without a provider dialect.
// EAssertionFailed outside the module's life.
TSQLInfo& DefaultSQLInfo();

}  // namespace tervane
