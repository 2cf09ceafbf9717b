/*
 * Layers a provider's option lines, macro expansion and error type over the base server dataset,
 * which still does the actual opening, executing and fetching. Option lines are applied in full
 * when a record set or service is installed; later changes wait for BeginConnection. Prepare, open
 * and execute check the macros first, then run the base operation inside RaiseUniErrors.
 * BeginConnection also remembers the transaction in use, and UsedTransaction answers with it until
 * the dataset has no more need of it. The fetch-all lock is shared by the quick-open pair,
 * SetFetchAll and SetIRecordSet, and has to match on the dataset and its record set.
 */
#include "data/access/universal/UniDataSet.h"

#include <utility>

#include "data/access/common/DataAccessText.h"
#include "data/access/common/PropIds.h"
#include "data/access/components/DADataSetService.h"
#include "data/access/provider/UniProvider.h"
#include "data/access/server/ServerRecordSet.h"
#include "data/access/sql/SqlClauses.h"
#include "data/access/universal/UniConnection.h"
#include "data/access/universal/UniTransaction.h"
#include "data/memory/sql/SQLParser.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ScopeExit.h"
#include "platform/dataset/DatabaseError.h"

namespace tervane {

namespace {

constexpr const char* kUniDataSetModule = "Uni";

// Runs `cleanup` on a failure path; its own exception gives way to the one already on its way.
template <class Cleanup>
void CleanUpUniDataSetFailure(Cleanup cleanup) {
  // The destructor needs this because an exception leaving it would end the process; the catch
  // block in BeginConnection needs it so that the caller sees the error that started the clean-up.
  try {
    cleanup();
  } catch (...) {
  }
}

}  // namespace

void TUniDataSetSpecificOptions::ValuesChanging(TObject* sender) {
  Assert(dataSet_ != nullptr, kUniDataSetModule, __LINE__, "No dataset");
  // Checked before the base handler runs, so a change refused on an open dataset stops before the
  // holder acts on it.
  dataSet_->CheckInactive();
  TSpecificOptionsHolder::ValuesChanging(sender);
}

// Creation --------------------------------------------------------------------------------------------

TCustomUniDataSet::TCustomUniDataSet(TComponent* owner)
    : TCustomDADataSet(owner),
      specificOptions_(std::make_unique<TUniDataSetSpecificOptions>(
          this, TGetProviderFunc(this, &TCustomUniDataSet::GetProvider))) {
  // While the base constructor runs, virtual calls do not reach this class, so its own factories
  // can be used only from here on. UniSQL(), Options() and Encryption() cast without a check and
  // rely on the objects those factories make.
  RecreateFactoryParts();
}

TCustomUniDataSet::~TCustomUniDataSet() {
  // Closed here, while the remembered transaction and the overrides are still this class's.
  CleanUpUniDataSetFailure([this] { Close(); });
  // Guarded separately from the close, so a close that fails does not keep the statement from
  // being unprepared.
  CleanUpUniDataSetFailure([this] { UnPrepare(); });
}

std::unique_ptr<TCustomDASQL> TCustomUniDataSet::CreateSQLObject() { return std::make_unique<TUniSQL>(this); }

std::unique_ptr<TDADataSetOptions> TCustomUniDataSet::CreateOptions() {
  return std::make_unique<TUniDataSetOptions>(this);
}

std::unique_ptr<TDAEncryptionOptions> TCustomUniDataSet::CreateEncryption() {
  return std::make_unique<TUniEncryptionOptions>(this);
}

void TCustomUniDataSet::AssignTo(TPersistent* dest) const {
  TCustomDADataSet::AssignTo(dest);
  if (auto* target = dynamic_cast<TCustomUniDataSet*>(dest)) target->SpecificOptions().Assign(&SpecificOptions());
}

// Provider ---------------------------------------------------------------------------------------------

TUniConnection* TCustomUniDataSet::UniConnection() const { return dynamic_cast<TUniConnection*>(Connection()); }

TUniProvider* TCustomUniDataSet::GetProvider() const {
  auto* connection = dynamic_cast<TUniConnection*>(UsedConnection());
  // A connection of another kind ends up here too, since the cast gives null for it.
  if (!connection) DatabaseError(AnsiString(da_text::SConnectionNotDefined));
  return connection->GetProvider();
}

// The quiet counterpart of GetProvider: it does not raise, so the hooks below can run without a
// connection or provider and leave the matter to the base class.
TUniProvider* TCustomUniDataSet::UsedProvider() const {
  auto* connection = dynamic_cast<TUniConnection*>(UsedConnection());
  return connection ? connection->Provider() : nullptr;
}

TDataSetServiceClass TCustomUniDataSet::GetDataSetServiceClass() {
  if (TUniProvider* provider = UsedProvider()) return provider->GetDataSetServiceClass();
  return TCustomDADataSet::GetDataSetServiceClass();
}

TFieldClass TCustomUniDataSet::GetFieldClass(TFieldType type) {
  if (type == ftCursor) return TFieldClass::Of<TDACursorField>();
  return TCustomDADataSet::GetFieldClass(type);
}

// Server objects and their option lines ----------------------------------------------------------------

void TCustomUniDataSet::SetIRecordSet(std::unique_ptr<TData> recordSet) {
  // The base installs first, so that ICommand() and IRecordSet() below answer with the new
  // objects; the argument itself is null after the move.
  TCustomDADataSet::SetIRecordSet(std::move(recordSet));
  TUniProvider* provider = UsedProvider();
  if (!provider) return;
  if (TCRCommand* command = ICommand()) provider->SetObjectProps(*command, SpecificOptions(), true);
  if (TCRRecordSet* installed = IRecordSet()) {
    // The lock goes in before the lines: during a quick open a FetchAll line has to find it set,
    // or it would change the switch the quick open keeps.
    installed->SetProp(prFetchAllLocked, fetchAllLocked_);
    ApplyRecordSetLines(*provider, *installed, true);
  }
}

void TCustomUniDataSet::ApplyRecordSetLines(TUniProvider& provider, TCRRecordSet& recordSet, bool initial) {
  // The provider's values go in first so that the dataset's choice can overwrite them. With
  // ExtendedFieldsInfo chosen as false and no line for it, IndexOfName gives a negative index and
  // the record set ends with false; with such a line the index is 0 or more and the line's value
  // stands.
  provider.SetObjectProps(recordSet, SpecificOptions(), initial);
  // A dataset that asked for no extended field information (a dump's query) must not pay for the
  // catalog query per table that the provider's default would bring.
  if (Options().ExtendedFieldsInfoChosen() && SpecificOptions().IndexOfName("ExtendedFieldsInfo") < 0)
    recordSet.SetProp(prExtendedFieldsInfo, Options().ExtendedFieldsInfo());
}

void TCustomUniDataSet::SetDataSetService(std::unique_ptr<TDataSetService> service) {
  TCustomDADataSet::SetDataSetService(std::move(service));
  if (TUniProvider* provider = UsedProvider())
    if (TDataSetService* installed = DataSetService()) provider->SetObjectProps(*installed, SpecificOptions(), true);
}

// Connection use -----------------------------------------------------------------------------------

void TCustomUniDataSet::BeginConnection(bool counted) {
  // Objects made by this start got every line already.
  TCRRecordSet* previousRecordSet = IRecordSet();
  TDataSetService* previousService = DataSetService();
  TCustomDADataSet::BeginConnection(counted);
  try {
    if (specificOptions_->IsModified()) {
      if (TUniProvider* provider = UsedProvider()) {
        const TStrings& lines = SpecificOptions();
        TCRRecordSet* recordSet = IRecordSet();
        // The same pointer as before the base call means the object outlived this start and still
        // holds the old lines.
        if (recordSet && recordSet == previousRecordSet) {
          ApplyRecordSetLines(*provider, *recordSet, false);
          // The command took the lines when the record set was installed: a changed one must
          // reach it too, or it keeps the old value until the record set is made again.
          if (TCRCommand* command = ICommand()) provider->SetObjectProps(*command, lines, false);
        }
        TDataSetService* service = DataSetService();
        if (service && service == previousService) provider->SetObjectProps(*service, lines, false);
      }
      // Reached only when no line was rejected; after an exception the flag stays set and the next
      // start tries the lines again.
      specificOptions_->SetIsModified(false);
    }
  } catch (...) {
    // A line the provider rejects: the use just taken goes back.
    if (counted) CleanUpUniDataSetFailure([this] { TCustomDADataSet::EndConnection(); });
    // The base's EndConnection is used above because this start has not remembered a transaction
    // yet, so it has none to forget. An uncounted start gives nothing back.
    throw;
  }
  // The first transaction wins. If A is remembered and the dataset is then given B while a use is
  // held, a further start leaves A in place, so that use also ends in A.
  if (!usedTransaction_) usedTransaction_ = TCustomDADataSet::UsedTransaction();
}

void TCustomUniDataSet::EndConnection() {
  TCustomDADataSet::EndConnection();
  // Must follow the base call: the use is ended in the remembered transaction, and only afterwards
  // can HoldsConnectionUse() report that it is gone.
  ForgetUsedTransaction();
}

TDATransaction* TCustomUniDataSet::UsedTransaction() const {
  return usedTransaction_ ? usedTransaction_ : TCustomDADataSet::UsedTransaction();
}

bool TCustomUniDataSet::RecordSetFetching() const {
  TCRCommand* command = ICommand();
  if (!IRecordSet() || !command) return false;
  const TCommandCursorState state = command->GetCursorState();
  // csExecuted counts as well: the statement has run and its rows may still be waiting, even
  // though none has been fetched.
  return state == csExecuted || state == csFetching || state == csFetchingAll;
}

void TCustomUniDataSet::ForgetUsedTransaction() {
  if (!IsPrepared() && !RecordSetFetching() && !HoldsConnectionUse()) usedTransaction_ = nullptr;
}

void TCustomUniDataSet::SetTransaction(TDATransaction* value) {
  TCustomDAConnection* connection = UsedConnection();
  // Ending a held use here as well would end it twice: EndConnection ends it in the remembered
  // transaction. A transaction remembered by a use that is over (a connection check) just goes.
  if (usedTransaction_ && value != usedTransaction_ && connection && connection->IsMultipleTransactionsSupported())
    ForgetUsedTransaction();
  TCustomDADataSet::SetTransaction(value);
}

void TCustomUniDataSet::ClientDetachTransaction(TDATransaction* transaction) {
  // The transaction is being destroyed: its uses ended with it.
  if (usedTransaction_ == transaction) usedTransaction_ = nullptr;
  // Told after the pointer is cleared, so UsedTransaction() cannot hand the dying transaction back
  // to the base meanwhile.
  TCustomDADataSet::ClientDetachTransaction(transaction);
}

bool TCustomUniDataSet::PSInTransaction() {
  TDATransaction* transaction = UsedTransaction();
  TUniConnection* connection = dynamic_cast<TUniConnection*>(UsedConnection());
  // PSStartTransaction makes the same switch, and the two must agree: otherwise a caller could
  // start one transaction and be told about the other.
  if (connection && transaction == &connection->SecondTransaction()) transaction = connection->DefaultTransaction();
  return transaction && transaction->Active();
}

void TCustomUniDataSet::PSStartTransaction() {
  TDATransaction* transaction = UsedTransaction();
  TUniConnection* connection = dynamic_cast<TUniConnection*>(UsedConnection());
  if (connection && transaction == &connection->SecondTransaction()) transaction = connection->DefaultTransaction();
  // Without a transaction nothing is started and no error is raised.
  if (transaction) transaction->StartTransaction();
}

// Prepare, open, execute, close ----------------------------------------------------------------------

void TCustomUniDataSet::Prepare() {
  // Done before the base prepares, so that the text sent reflects the current macros. It stands
  // outside RaiseUniErrors, so an error from the check itself is not converted here.
  UniSQL().CheckMacros();
  RaiseUniErrors([this] { TCustomDADataSet::Prepare(); });
}

void TCustomUniDataSet::UnPrepare() {
  RaiseUniErrors([this] { TCustomDADataSet::UnPrepare(); });
}

void TCustomUniDataSet::OpenCursor(bool infoQuery) {
  UniSQL().CheckMacros();
  RaiseUniErrors([this, infoQuery] { TCustomDADataSet::OpenCursor(infoQuery); });
}

void TCustomUniDataSet::CloseCursor() {
  RaiseUniErrors([this] { TCustomDADataSet::CloseCursor(); });
  // A prepared dataset keeps its transaction across a close, so the next open stays in the same
  // one. If the close raises, this line is not reached.
  if (!IsPrepared()) usedTransaction_ = nullptr;
}

void TCustomUniDataSet::InternalExecute() {
  // The parameters were written into the descriptions of the old text.
  if (UniSQL().CheckMacros()) UniSQL().WriteParams(true);
  RaiseUniErrors([this] { TCustomDADataSet::InternalExecute(); });
}

// Fetch-all and cursors -----------------------------------------------------------------------------

bool TCustomUniDataSet::GetFetchAll() {
  TCRRecordSet* recordSet = IRecordSet();
  if (!recordSet) return false;
  Variant value;
  recordSet->GetProp(prFetchAll, value);
  return value.AsBoolean();
}

void TCustomUniDataSet::SetFetchAll(bool value) {
  TCRRecordSet* recordSet = IRecordSet();
  // A locked record set ignores its fetch-all switch, so the lock is lifted for an explicit
  // choice. Inside a quick open `locked` becomes true, the member and the record set go to false,
  // the base sets the switch, and the scope exit puts true back on both, even after an exception.
  const bool locked = std::exchange(fetchAllLocked_, false);
  if (recordSet) recordSet->SetProp(prFetchAllLocked, false);
  TScopeExit relock([this, locked] {
    fetchAllLocked_ = locked;
    // Asked for again because `recordSet` would dangle if the base call replaced the record set.
    if (TCRRecordSet* current = IRecordSet()) current->SetProp(prFetchAllLocked, locked);
  });
  TCustomDADataSet::SetFetchAll(value);
}

template <class Action>
void TCustomUniDataSet::WithFetchAllLocked(Action action) {
  // Calls may nest. The outer one reads false and the inner one true, so the inner restore leaves
  // the lock set; only the outer one releases it and marks the option lines for another round.
  const bool locked = std::exchange(fetchAllLocked_, true);
  if (TCRRecordSet* recordSet = IRecordSet()) recordSet->SetProp(prFetchAllLocked, true);
  TScopeExit restore([this, locked] {
    fetchAllLocked_ = locked;
    if (TCRRecordSet* current = IRecordSet()) current->SetProp(prFetchAllLocked, locked);
    // A FetchAll line that reached the record set meanwhile was ignored: the next use of the
    // connection applies the lines again, or the dataset would never fetch everything.
    if (!locked && SpecificOptions().Count() > 0) specificOptions_->SetIsModified(true);
  });
  action();
}

void TCustomUniDataSet::QuickOpen(TQuickOpenState& state, bool force) {
  WithFetchAllLocked([&] { TCustomDADataSet::QuickOpen(state, force); });
}

void TCustomUniDataSet::RestoreAfterQuickOpen(const TQuickOpenState& state, bool restore) {
  // Takes the lock anew, since the one taken by QuickOpen was put back when that call returned.
  WithFetchAllLocked([&] { TCustomDADataSet::RestoreAfterQuickOpen(state, restore); });
}

bool TCustomUniDataSet::NeedIndexedArrayFieldNames() {
  TUniProvider* provider = UsedProvider();
  return provider && provider->NeedIndexedArrayFieldNames();
}

TCRCursor* TCustomUniDataSet::GetCursor() {
  TCRCursor* native = TCustomDADataSet::GetCursor();
  // The universal cursor is returned only while it still wraps the base's current cursor; once the
  // base holds another one, the kept wrapper is out of date and the native cursor is returned.
  if (cursor_ && native && cursor_->NativeCursor() == native) return cursor_.Get();
  return native;
}

void TCustomUniDataSet::SetCursor(TCRCursor* cursor) {
  auto* uni = dynamic_cast<TUniCursor*>(cursor);
  // The reference is taken before the base call and stored after it: the wrapper stays alive
  // through the switch, and cursor_ keeps its earlier value if the base raises.
  TSharedRef<TUniCursor> kept = TSharedRef<TUniCursor>::Share(uni);
  TCustomDADataSet::SetCursor(uni ? uni->NativeCursor() : cursor);
  cursor_ = std::move(kept);
}

// SELECT text services ----------------------------------------------------------------------------------

TSQLParserClass TCustomUniDataSet::ParserClass() const {
  if (TUniProvider* provider = UsedProvider()) return provider->GetParserClass();
  return TSQLParserClass::Of<TSQLParser>();
}

AnsiString TCustomUniDataSet::Expanded(const AnsiString& text) const {
  // Works on a copy because ExpandMacros changes its argument in place.
  AnsiString expanded = text;
  auto* connection = dynamic_cast<TUniConnection*>(UsedConnection());
  if (connection && UniSQL().UniSQLEnabled()) connection->ExpandMacros(expanded);
  return expanded;
}

AnsiString TCustomUniDataSet::SQLGetFrom(const AnsiString& sql) { return tervane::GetFrom(sql, ParserClass(), false); }

AnsiString TCustomUniDataSet::SQLAddWhere(const AnsiString& sql, const AnsiString& condition) {
  // Only the added condition is expanded; `sql` is passed on as the caller gave it.
  return tervane::AddWhere(sql, Expanded(condition), ParserClass(), false);
}

AnsiString TCustomUniDataSet::SQLDeleteWhere(const AnsiString& sql) {
  return tervane::SetWhere(sql, AnsiString(), ParserClass());
}

AnsiString TCustomUniDataSet::SQLGetWhere(const AnsiString& sql) { return tervane::GetWhere(sql, ParserClass(), false); }

AnsiString TCustomUniDataSet::SQLSetOrderBy(const AnsiString& sql, const AnsiString& fields) {
  return tervane::SetOrderBy(sql, Expanded(fields), ParserClass());
}

AnsiString TCustomUniDataSet::SQLGetOrderBy(const AnsiString& sql) { return tervane::GetOrderBy(sql, ParserClass()); }

}  // namespace tervane
