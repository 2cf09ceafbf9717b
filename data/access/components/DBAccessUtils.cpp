/*
 * Gives callers one static entry point each for operations on connections, datasets, transactions
 * and statement components, and forwards each call to the component's own method. Operations that
 * accept either kind of statement holder first sort the object with HolderOf and then branch on
 * which pointer it set. The others check their argument for null and forward directly. Nothing is
 * kept between calls; the only lasting effects are those on the component passed in.
 */
#include "data/access/components/DBAccessUtils.h"

#include "data/access/components/DAConnection.h"
#include "data/access/components/DADataSet.h"
#include "data/access/components/DASQL.h"
#include "data/access/components/DATransaction.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ScopeExit.h"

namespace tervane {

namespace {

// The unit name reported by every assertion raised in these helpers.
constexpr const char* kUtilsModule = "DBAccess";

// The component as one of the two statement holders; exactly one answer is set.
struct TStatementHolder {
  TCustomDASQL* sql = nullptr;
  TCustomDADataSet* dataSet = nullptr;
};

// Callers pass their own __LINE__, so a failed assertion points at the operation that was misused
// and not at this helper.
TStatementHolder HolderOf(TComponent* obj, int line) {
  Assert(obj != nullptr, kUtilsModule, line, "Obj is not assigned");
  TStatementHolder holder;
  holder.sql = dynamic_cast<TCustomDASQL*>(obj);
  // The dataset cast is tried only after the statement cast fails, so at most one pointer is set
  // and callers need test only `sql`.
  if (!holder.sql) holder.dataSet = dynamic_cast<TCustomDADataSet*>(obj);
  if (!holder.sql && !holder.dataSet) {
    // The message is built only on the failing path, and the named string keeps its characters
    // alive while Assert reads them.
    const AnsiString message = AnsiString("Obj is ") + obj->ClassName();
    Assert(false, kUtilsModule, line, message.c_str());
  }
  return holder;
}

void CheckAssigned(const void* object, int line) { Assert(object != nullptr, kUtilsModule, line, "Obj is not assigned"); }

}  // namespace

void TDBAccessUtils::CheckConnection(TCustomDADataSet* dataSet) {
  CheckAssigned(dataSet, __LINE__);
  dataSet->CheckConnection();
}

void TDBAccessUtils::SetAutoCommit(TComponent* obj, bool value) {
  const TStatementHolder holder = HolderOf(obj, __LINE__);
  if (holder.sql)
    holder.sql->SetAutoCommit(value);
  else
    holder.dataSet->SetAutoCommit(value);
}

TCRConnection* TDBAccessUtils::GetIConnection(TCustomDAConnection* connection) {
  CheckAssigned(connection, __LINE__);
  return connection->ServerConnection();
}

TCRTablesInfo* TDBAccessUtils::GetTablesInfo(TCustomDADataSet* dataSet) {
  CheckAssigned(dataSet, __LINE__);
  // The record set may be absent, so callers must be ready for a null result as well as for a
  // failed assertion on a null dataset.
  TCRRecordSet* recordSet = dataSet->IRecordSet();
  return recordSet ? &recordSet->TablesInfo() : nullptr;
}

void TDBAccessUtils::CountedDisconnect(TCustomDAConnection* connection) {
  CheckAssigned(connection, __LINE__);
  connection->CountedDisconnect();
}

TCustomDAConnection* TDBAccessUtils::GetTransactionConnection(TDATransaction* transaction, Integer index) {
  CheckAssigned(transaction, __LINE__);
  return transaction->Connections().GetItem(index);
}

void TDBAccessUtils::SetTraceSuppressed(TComponent* obj, bool value) {
  // The two kinds name this switch differently: SetTraceSuppressed on a statement, SetTraceLocked
  // on a dataset.
  const TStatementHolder holder = HolderOf(obj, __LINE__);
  if (holder.sql)
    holder.sql->SetTraceSuppressed(value);
  else
    holder.dataSet->SetTraceLocked(value);
}

TDASQLMonitorClass TDBAccessUtils::SQLMonitorClass(TCustomDAConnection* connection) {
  CheckAssigned(connection, __LINE__);
  return connection->SQLMonitorClass();
}

TStrings& TDBAccessUtils::GetSQL(TComponent* obj) {
  const TStatementHolder holder = HolderOf(obj, __LINE__);
  return holder.sql ? holder.sql->SQL() : holder.dataSet->SQL();
}

void TDBAccessUtils::GetFinalSQL(TComponent* obj, AnsiString& text) {
  const TStatementHolder holder = HolderOf(obj, __LINE__);
  text = holder.sql ? holder.sql->GetFinalSQL() : holder.dataSet->GetFinalSQL();
}

void TDBAccessUtils::SetSQLText(TComponent* obj, const AnsiString& text, bool skipMacroScan, bool keepParams) {
  const TStatementHolder holder = HolderOf(obj, __LINE__);
  // Both kinds end in a TCustomDASQL, so the flags and the text are always set on the same object.
  TCustomDASQL& sql = holder.sql ? *holder.sql : holder.dataSet->SQLObject();
  sql.SetSkipMacroScan(skipMacroScan);
  sql.SetKeepParams(keepParams);
  // Installed before the text is touched, so an exception from SetText cannot leave the flags on
  // for later, unrelated text changes. Both flags go back to false, not to the values they had
  // before the call.
  TScopeExit clear([&sql] {
    sql.SetSkipMacroScan(false);
    sql.SetKeepParams(false);
  });
  // The flags must already be set here, because they are meant for the handling of this one
  // change.
  sql.SQL().SetText(text);
}

TDAParams& TDBAccessUtils::GetParams(TComponent* obj) {
  const TStatementHolder holder = HolderOf(obj, __LINE__);
  return holder.sql ? holder.sql->Params() : holder.dataSet->Params();
}

void TDBAccessUtils::Execute(TComponent* obj) {
  const TStatementHolder holder = HolderOf(obj, __LINE__);
  if (holder.sql)
    holder.sql->Execute();
  else
    holder.dataSet->Execute();
}

Integer TDBAccessUtils::GetRowsAffected(TComponent* obj) {
  const TStatementHolder holder = HolderOf(obj, __LINE__);
  return holder.sql ? holder.sql->RowsAffected() : holder.dataSet->RowsAffected();
}

TCRRecordSet* TDBAccessUtils::GetIRecordSet(TCustomDADataSet* dataSet) {
  CheckAssigned(dataSet, __LINE__);
  return dataSet->IRecordSet();
}

TCRCommand* TDBAccessUtils::GetICommand(TCustomDADataSet* dataSet) {
  CheckAssigned(dataSet, __LINE__);
  return dataSet->ICommand();
}

TCRCommand* TDBAccessUtils::GetSQLICommand(TComponent* obj) {
  CheckAssigned(obj, __LINE__);
  // Only a TCustomDASQL is accepted. A dataset fails the assertion here, unlike in the operations
  // that go through HolderOf; its command comes from GetICommand.
  auto* sql = dynamic_cast<TCustomDASQL*>(obj);
  if (!sql) {
    const AnsiString message = AnsiString("Obj is ") + obj->ClassName();
    Assert(false, kUtilsModule, __LINE__, message.c_str());
  }
  return sql->Command();
}

void TDBAccessUtils::SetCursor(TCustomDADataSet* dataSet, TCRCursor* cursor) {
  CheckAssigned(dataSet, __LINE__);
  dataSet->SetCursor(cursor);
}

void TDBAccessUtils::SetReadOnly(TCustomDADataSet* dataSet, bool value) {
  CheckAssigned(dataSet, __LINE__);
  dataSet->SetReadOnly(value);
}

}  // namespace tervane
