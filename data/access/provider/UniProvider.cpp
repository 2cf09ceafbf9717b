/*
 * Keeps a process-wide table of database providers and supplies the default behaviour that
 * concrete providers inherit. InitializeUniProviders must run first, since it fills the table with
 * descriptions that hold no provider object; RegisterProvider then puts an instance into the
 * description of the same name, and GetProvider hands it out as a borrowed pointer. Each provider
 * builds its option lists lazily under its own mutex, and SetObjectProps picks one of them by the
 * runtime type of the object being configured. RaiseProviderError turns a failed lookup into the
 * exception that fits its cause.
 */
#include "data/access/provider/UniProvider.h"

#include "data/access/common/DataAccessText.h"
#include "data/access/components/DADataSetService.h"
#include "data/access/server/ServerCursor.h"
#include "data/access/sql/DAParams.h"
#include "data/memory/store/Blob.h"
#include "data/memory/store/CompressedBlob.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/DatabaseError.h"
#include "platform/text/Format.h"
#include "platform/text/Locale.h"

namespace tervane {

namespace {
constexpr const char* kModule = "UniProvider";

// A function-local static is constructed on the first call, so the slot is usable however early
// that call comes. The slot itself is returned, not the registry, because start-up fills it and
// close-down empties it.
std::unique_ptr<TUniProviders>& ProviderRegistrySlot() {
  static std::unique_ptr<TUniProviders> registry;
  return registry;
}

// The stem is kept apart from the name because it becomes part of an identifier: "SQL Server" has
// the stem "SQLServer", which gives the unit SQLServerUniProvider and the component
// TSQLServerUniProvider.
struct TKnownProvider {
  const char* name;
  const char* unitStem;
  const char* productShortName;
  const char* packageFileStem;
};

// The descriptions of every provider a universal component may name; only the linked ones
// register a provider object.
constexpr TKnownProvider kKnownProviders[] = {
    {"Access", "Access", "", "accessprovider"},
    {"Advantage", "Advantage", "", "adsprovider"},
    {"ASE", "ASE", "", "aseprovider"},
    {"DB2", "DB2", "", "db2provider"},
    {"DBF", "DBF", "", "dbfprovider"},
    {"InterBase", "InterBase", "IB", "ibprovider"},
    {"MySQL", "MySQL", "My", "myprovider"},
    {"NexusDB", "NexusDB", "", "nexusprovider"},
    {"ODBC", "ODBC", "", "odbcprovider"},
    {"Oracle", "Oracle", "Ora", "oraprovider"},
    {"PostgreSQL", "PostgreSQL", "Pg", "pgprovider"},
    {"SQL Server", "SQLServer", "", "msprovider"},
    {"SQLite", "SQLite", "Lite", "liteprovider"},
};
}  // namespace

// TUniProvider

TUniProvider::TUniProvider(TComponent* owner) : TComponent(owner) {}

TUniProvider::~TUniProvider() = default;

AnsiString TUniProvider::ClassProviderName() {
  Assert(false, kModule, __LINE__);
  return AnsiString();
}

// The call binds to the base's static function even when a derived class hides it, so a provider
// has to override this method as well. OptionsList names its lists through it.
AnsiString TUniProvider::GetProviderName() const { return ClassProviderName(); }

TCRAlerterClass TUniProvider::GetAlerterClass() const { return TCRAlerterClass::Of<TCRDummyAlerter>(); }

TClass TUniProvider::GetBlobClass(const TDAParam& param) const {
  switch (param.DataType()) {
    case ftBlob:
      return &TCompressedBlob::StaticClass();
    case ftMemo:
      return &TBlob::StaticClass();
    default:
      throw Exception(AnsiString(da_text::SUnknownDataType));
  }
}

TSharedRef<TBlob> TUniProvider::CreateBlob(const TDAParam& param) const {
  // Class objects are compared by address. Any class other than TCompressedBlob ends as a plain
  // TBlob, so a provider whose GetBlobClass names a further class must override this method too.
  // An unsupported field type raises in GetBlobClass, before anything is allocated.
  if (GetBlobClass(param) == &TCompressedBlob::StaticClass())
    return TSharedRef<TBlob>::Adopt(new TCompressedBlob());
  return MakeSharedObject<TBlob>();
}

TSharedRef<TCRCursor> TUniProvider::CreateCursor(const TDAParam& /*param*/) const {
  throw Exception(AnsiString(da_text::SUnknownDataType));
}

// The first request for a kind decides its contents: a `fill` passed later is ignored. The kind is
// the index into options_ (okConnection is 0, okAlerter 6), so a new kind needs a larger array.
TOptionsList& TUniProvider::OptionsList(TOptionsKind kind, const std::function<void(TOptionsList&)>& fill) {
  // Held while `fill` runs, and std::mutex is not recursive: a `fill` must not ask the same
  // provider for another list.
  std::lock_guard guard(optionsLock_);
  std::unique_ptr<TOptionsList>& list = options_[kind];
  if (!list) {
    // Built aside and stored once filled, so that an exception from `fill` leaves the slot null
    // and the next request starts afresh.
    auto made = std::make_unique<TOptionsList>(GetProviderName());
    if (fill) fill(*made);
    list = std::move(made);
  }
  // The reference outlives the lock: a filled slot is not replaced, so the list stays valid as
  // long as the provider.
  return *list;
}

TOptionsList& TUniProvider::GetScriptOptions() { return OptionsList(okScript); }
TOptionsList& TUniProvider::GetLoaderOptions() { return OptionsList(okLoader); }
TOptionsList& TUniProvider::GetDumpOptions() { return OptionsList(okDump); }
TOptionsList& TUniProvider::GetAlerterOptions() { return OptionsList(okAlerter); }

// A provider that names no service of its own still gives its datasets one that can write their
// changes back, rather than failing on a call that could not be answered.
TDataSetServiceClass TUniProvider::GetDataSetServiceClass() const {
  return TDataSetServiceClass::Of<TDADataSetService>();
}

void TUniProvider::SetObjectProps(TObject& object, const TStrings& options, bool initial) {
  // Tested in this order, descendants included.
  if (auto* connection = dynamic_cast<TCRConnection*>(&object)) {
    GetConnectionOptions().Apply(options, object, TSetPropFunc(connection, &TCRConnection::SetProp), initial);
  } else if (auto* parameters = dynamic_cast<TCRConnectionParameters*>(&object)) {
    GetConnectionOptions().Apply(options, object, TSetPropFunc(parameters, &TCRConnectionParameters::SetProp),
                                 initial);
  } else if (auto* enumerator = dynamic_cast<TCRServerEnumerator*>(&object)) {
    GetConnectionOptions().Apply(options, object, TSetPropFunc(enumerator, &TCRServerEnumerator::SetProp), initial);
  } else if (auto* service = dynamic_cast<TConnectDialogService*>(&object)) {
    GetConnectionOptions().Apply(options, object, TSetPropFunc(service, &TConnectDialogService::SetProp), initial);
  } else if (auto* command = dynamic_cast<TCRCommand*>(&object)) {
    // A command configured on its own takes the SQL options; one that belongs to a record set gets
    // the dataset options below.
    GetSQLOptions().Apply(options, object, TSetPropFunc(command, &TCRCommand::SetProp), initial);
  } else if (auto* recordSet = dynamic_cast<TCRRecordSet*>(&object)) {
    TOptionsList& list = GetDataSetOptions();
    list.Apply(options, object, TSetPropFunc(recordSet, &TCRRecordSet::SetProp), initial);
    // The same lines go to the record set first and then to its command, each through its own
    // setter; a record set without a command skips the second step.
    if (TCRCommand* recordSetCommand = recordSet->GetCommand())
      list.Apply(options, *recordSetCommand, TSetPropFunc(recordSetCommand, &TCRCommand::SetProp), initial);
  } else if (auto* service = dynamic_cast<TDADataSetService*>(&object)) {
    GetDataSetOptions().Apply(options, object, TSetPropFunc(static_cast<TDataSetService*>(service), &TDataSetService::SetProp), initial);
  } else if (auto* script = dynamic_cast<TDAScriptProcessor*>(&object)) {
    GetScriptOptions().Apply(options, object, TSetPropFunc(script, &TDAScriptProcessor::SetProp), initial);
  } else if (auto* loader = dynamic_cast<TCRLoader*>(&object)) {
    GetLoaderOptions().Apply(options, object, TSetPropFunc(loader, &TCRLoader::SetProp), initial);
  } else if (auto* dump = dynamic_cast<TDADumpProcessor*>(&object)) {
    GetDumpOptions().Apply(options, object, TSetPropFunc(dump, &TDADumpProcessor::SetProp), initial);
  } else if (auto* alerter = dynamic_cast<TCRAlerter*>(&object)) {
    GetAlerterOptions().Apply(options, object, TSetPropFunc(alerter, &TCRAlerter::SetProp), initial);
  }
}

// TUniProviderDesc

TUniProviderDesc::TUniProviderDesc(AnsiString providerName, AnsiString unitStem, AnsiString productShortName,
                                   AnsiString packageIdentity, AnsiString packageFileStem)
    : providerName_(std::move(providerName)),
      unitStem_(std::move(unitStem)),
      productShortName_(std::move(productShortName)),
      packageIdentity_(std::move(packageIdentity)),
      packageFileStem_(std::move(packageFileStem)) {}

TUniProviderDesc::~TUniProviderDesc() = default;

// TUniProviders

TUniProviders::~TUniProviders() = default;

// Takes no lock itself: the caller must hold lock_ while descs_ is walked.
TUniProviderDesc* TUniProviders::Find(const AnsiString& name) const {
  for (const auto& desc : descs_)
    if (AnsiSameText(desc->providerName_, name)) return desc.get();
  return nullptr;
}

void TUniProviders::RegisterProviderDesc(const AnsiString& providerName, const AnsiString& unitStem,
                                         const AnsiString& productShortName, const AnsiString& packageIdentity,
                                         const AnsiString& packageFileStem) {
  if (FindProviderDesc(providerName)) return;
  TCriticalSectionGuard guard(lock_);
  descs_.push_back(std::make_unique<TUniProviderDesc>(providerName, unitStem, productShortName, packageIdentity,
                                                      packageFileStem));
}

TUniProviderDesc* TUniProviders::FindProviderDesc(const AnsiString& name) const {
  TCriticalSectionGuard guard(lock_);
  // The pointer may be used after the lock is released: descriptions are allocated one by one, so
  // growth of the vector does not move them, and they are not removed before the registry goes.
  return Find(name);
}

TUniProviderDesc* TUniProviders::GetProviderDesc(const AnsiString& name) const {
  TUniProviderDesc* desc = FindProviderDesc(name);
  if (!desc) throw Exception(Format(da_text::SInvalidProviderName, {name}));
  return desc;
}

// Null stands for two cases, an unknown name and a known one without a provider;
// RaiseProviderError tells them apart. The pointer is borrowed and dangles once UnRegisterProvider
// has run for that name.
TUniProvider* TUniProviders::GetProvider(const AnsiString& name) const {
  TCriticalSectionGuard guard(lock_);
  TUniProviderDesc* desc = Find(name);
  return desc ? desc->provider_.get() : nullptr;
}

void TUniProviders::RegisterProvider(const TUniProviderClass& providerClass) {
  const AnsiString name = providerClass.GetProviderName();
  TCriticalSectionGuard guard(lock_);
  // GetProviderDesc enters lock_ again on this thread, so the lock must stay re-entrant. An
  // unknown name raises here, before an instance is created.
  TUniProviderDesc* desc = GetProviderDesc(name);
  // A second registration keeps the first instance: connections may already hold it.
  if (!desc->provider_) desc->provider_ = providerClass.Create(nullptr);
}

void TUniProviders::UnRegisterProvider(const TUniProviderClass& providerClass) {
  const AnsiString name = providerClass.GetProviderName();
  TCriticalSectionGuard guard(lock_);
  // Unlike registration, an unknown name is ignored, and so is a description whose provider is
  // already gone. The provider's destructor runs with lock_ held.
  if (TUniProviderDesc* desc = Find(name)) desc->provider_.reset();
}

Integer TUniProviders::Count() const {
  TCriticalSectionGuard guard(lock_);
  return static_cast<Integer>(descs_.size());
}

const TUniProviderDesc& TUniProviders::Desc(Integer index) const {
  TCriticalSectionGuard guard(lock_);
  // The bounds check of at() also covers negative values: -1 converts to the largest size_t and
  // raises std::out_of_range.
  return *descs_.at(static_cast<std::size_t>(index));
}

// The slot is tested and set without a lock, so this belongs before other threads use the
// registry. A repeated call returns early and keeps the providers registered so far.
void InitializeUniProviders() {
  std::unique_ptr<TUniProviders>& registry = ProviderRegistrySlot();
  if (registry) return;
  registry = std::make_unique<TUniProviders>();
  for (const TKnownProvider& known : kKnownProviders)
    registry->RegisterProviderDesc(known.name, known.unitStem, known.productShortName,
                                   AnsiString(known.name) + " provider", known.packageFileStem);
}

// Pointers and references obtained from the registry are invalid afterwards; a later
// InitializeUniProviders starts with descriptions alone, and each provider must register again.
void FinalizeUniProviders() { ProviderRegistrySlot().reset(); }

TUniProviders& UniProviders() {
  std::unique_ptr<TUniProviders>& registry = ProviderRegistrySlot();
  Assert(registry != nullptr, kModule, __LINE__);
  return *registry;
}

// The causes are tested in order: empty name, then unknown name (raised by GetProviderDesc), then
// what is left, a known name. For "Oracle" the last message names OracleUniProvider and
// TOracleUniProvider. It does not check whether a provider is registered, so callers use it after
// a lookup has failed.
void RaiseProviderError(const AnsiString& name) {
  if (name.empty()) DatabaseError(AnsiString(da_text::SProviderNotDefined));
  const TUniProviderDesc* desc = UniProviders().GetProviderDesc(name);
  throw Exception(Format(da_text::SProviderNotRegistered,
                         {desc->ProviderName(), desc->ProviderUnitName(), desc->ProviderComponentName()}));
}

}  // namespace tervane
