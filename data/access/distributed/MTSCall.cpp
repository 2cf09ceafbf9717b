#include "data/access/distributed/MTSCall.h"

#include "platform/core/Exceptions.h"

namespace tervane {

namespace {

Integer TERVANE_CDECL DtcNotLinked(char* /*host*/, char* /*tmName*/, const TGUID& /*iid*/, LongWord /*options*/,
                                   void* /*configParams*/, void** /*object*/) {
  throw Exception("Function is not linked");
}

// The system header declares the entry's plain name only as a macro for its ANSI and wide forms,
// so the ANSI form (the one our narrow arguments fit) is bound first. The plain name is only a
// fallback: where it is exported beside the ANSI form it may be a placeholder that ends the
// process when called (Wine's is).
constexpr const char* kEntryNames[] = {"DtcGetTransactionManagerExA", "DtcGetTransactionManagerEx"};

}  // namespace

TDtcLibrary::TDtcLibrary(AnsiString fileName) : fileName_(std::move(fileName)), entry_(&DtcNotLinked) {}

TDtcLibrary::~TDtcLibrary() { Free(); }

void TDtcLibrary::Load() {
  TCriticalSectionGuard guard(lock_);
  if (loaded_) return;
  if (!library_.Load(fileName_)) throw Exception("Can not find " + fileName_);
  for (const char* name : kEntryNames) {
    if (auto entry = library_.Symbol<TDtcGetTransactionManagerEx>(name)) {
      entry_ = entry;
      break;
    }
  }
  loaded_ = true;
}

void TDtcLibrary::Free() {
  TCriticalSectionGuard guard(lock_);
  if (!loaded_) return;
  // The entry must not outlive the code it points into.
  entry_ = &DtcNotLinked;
  library_.Unload();
  loaded_ = false;
}

bool TDtcLibrary::EntryBound() const { return entry_.load() != &DtcNotLinked; }

TDtcLibrary& DtcLibrary() {
  static TDtcLibrary library;
  return library;
}

void LoadDtcLibrary() { DtcLibrary().Load(); }

void FreeDtcLibrary() { DtcLibrary().Free(); }

Integer DtcGetTransactionManagerEx(char* host, char* tmName, const TGUID& iid, LongWord options, void* configParams,
                                   void** object) {
  return DtcLibrary().GetTransactionManagerEx()(host, tmName, iid, options, configParams, object);
}

}  // namespace tervane
