// TCustomDAConnection: statements run through InternalSQL with values from an array, and the
// cached updates of several datasets applied in their transactions with one commit.

#include <algorithm>
#include <memory>
#include <vector>

#include "data/access/common/DataAccessText.h"
#include "data/access/components/DAConnection.h"
#include "data/access/components/DADataSet.h"
#include "data/access/components/DAMetaData.h"
#include "data/access/components/DASQL.h"
#include "data/access/server/ServerConnection.h"
#include "data/access/sql/SQLInfo.h"
#include "data/memory/store/RecordStore.h"
#include "platform/classes/Strings.h"
#include "platform/core/ScopeExit.h"
#include "platform/dataset/DatabaseError.h"
#include "platform/dataset/Fields.h"
#include "platform/text/Locale.h"

namespace tervane {

namespace {

// Raised both for a wrong element count and for a name that is not a string.
constexpr const char* kInvalidParamsArray =
    "Invalid Params array. Valid format: <Name1>,<Value1>[,<Name2>,<Value2>[...]]";

// The last parameter of kind ptResult; null when none.
TDAParam* ServiceResultParam(TDAParams& params) {
  TDAParam* result = nullptr;
  for (Integer i = 0; i < params.Count(); ++i)
    if (params.Items(i)->ParamType() == ptResult) result = params.Items(i);
  return result;
}

// Executes and answers the result parameter's value, or `none`.
Variant ExecuteForResult(TCustomDASQL& sql, const Variant& none) {
  // The result parameter is looked up again after the execute, so the code does not depend on the
  // parameter objects surviving it. A result still without a type is executed as a string; a type
  // already set is kept.
  TDAParam* result = ServiceResultParam(sql.Params());
  if (result && result->DataType() == ftUnknown) result->SetDataType(ftString);
  sql.Execute();
  result = ServiceResultParam(sql.Params());
  return result ? result->Value() : none;
}

// Checks the count only; SetNamedParams checks the names. Three elements throw, while a single
// Null passes and then binds nothing, because the loop there needs a full pair.
void CheckNamedParamsArray(const std::vector<Variant>& pairs) {
  const bool valid = pairs.empty() || pairs.size() % 2 == 0 || (pairs.size() == 1 && VarIsNull(pairs[0]));
  if (!valid) throw Exception(kInvalidParamsArray);
}

void SetNamedParams(TCustomDASQL& sql, const std::vector<Variant>& pairs) {
  // Names are checked pair by pair, so with {"A", 1, 5, 2} the parameter A already has its value
  // when the 5 throws. The statement is not executed in that case.
  for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) {
    const TVarType type = pairs[i].VType();
    if (type != varString && type != varOleStr) throw Exception(kInvalidParamsArray);
    sql.ParamByName(pairs[i].AsString())->SetValue(pairs[i + 1]);
  }
}

}  // namespace

Variant TCustomDAConnection::ExecSQL(const AnsiString& sql, const std::vector<Variant>& values) {
  // The four Exec methods share the one InternalSQL, so each call replaces the text and parameters
  // left by the call before it.
  CheckInternalSQL();
  TCustomDASQL& statement = *internalSQL_;
  statement.SQL().Clear();
  statement.SQL().SetText(sql);
  TDAParams& params = statement.Params();
  // Stops at the shorter of the two lists: with three parameters and two values the third
  // parameter is not touched, and with two parameters and three values the last value is ignored.
  for (Integer i = 0; i < params.Count() && static_cast<std::size_t>(i) < values.size(); ++i)
    params.Items(i)->SetValue(values[static_cast<std::size_t>(i)]);
  return ExecuteForResult(statement, Null());
}

Variant TCustomDAConnection::ExecSQLNamed(const AnsiString& sql, const std::vector<Variant>& pairs) {
  CheckInternalSQL();
  TCustomDASQL& statement = *internalSQL_;
  statement.SQL().Clear();
  statement.SQL().SetText(sql);
  CheckNamedParamsArray(pairs);
  SetNamedParams(statement, pairs);
  return ExecuteForResult(statement, Variant());
}

Variant TCustomDAConnection::ExecProc(const AnsiString& name, const std::vector<Variant>& values) {
  CheckInternalSQL();
  TCustomDASQL& statement = *internalSQL_;
  statement.SQL().Clear();
  statement.InternalCreateProcCall(name, true, false);
  TDAParams& params = statement.Params();
  std::size_t next = 0;
  Integer i = 0;
  // Each parameter but the result takes the next value, whatever its direction. For a result
  // followed by inputs a, b and c and the values {10, 20}, a gets 10, b gets 20, and the loop
  // breaks with i at c, which the next loop then unbinds.
  for (; i < params.Count(); ++i) {
    TDAParam* param = params.Items(i);
    if (param->ParamType() == ptResult) continue;
    if (next >= values.size()) break;
    param->SetValue(values[next++]);
  }
  for (; i < params.Count(); ++i)
    if (params.Items(i)->ParamType() == ptInput) params.Items(i)->SetBound(false);
  statement.Execute();
  TDAParam* result = ServiceResultParam(statement.Params());
  return result ? result->Value() : Variant();
}

Variant TCustomDAConnection::ExecProcNamed(const AnsiString& name, const std::vector<Variant>& pairs) {
  CheckInternalSQL();
  TCustomDASQL& statement = *internalSQL_;
  statement.SQL().Clear();
  statement.InternalCreateProcCall(name, true, false);
  CheckNamedParamsArray(pairs);
  TDAParams& params = statement.Params();
  // The inputs are unbound before the named values are set; in the reverse order the values just
  // given would be unbound again.
  for (Integer i = 0; i < params.Count(); ++i)
    if (params.Items(i)->ParamType() == ptInput) params.Items(i)->SetBound(false);
  SetNamedParams(statement, pairs);
  statement.Execute();
  TDAParam* result = ServiceResultParam(statement.Params());
  return result ? result->Value() : Variant();
}

namespace {

// A name as the dialect needs it written.
AnsiString ServiceQuotedName(const TSQLInfo& info, const AnsiString& name) { return info.QuoteIfNeed(name); }

// "prefix." in front of `name` (the prefix quoted as needed) when the prefix is not empty.
AnsiString ServicePrefixed(const TSQLInfo& info, const AnsiString& prefix, const AnsiString& name) {
  return prefix.empty() ? name : ServiceQuotedName(info, prefix) + "." + name;
}

}  // namespace

void TCustomDAConnection::GetTableNames(TStrings& list, bool allTables) {
  std::unique_ptr<TDAMetaData> metaData = CreateMetaData();
  // The counted use is held until the list is filled: it makes sure there is a server connection
  // for GetSQLInfo below, and in disconnected mode it keeps the connection from closing while info
  // is in use.
  CountedConnect();
  TScopeExit disconnect([this] { CountedDisconnect(); });
  metaData->SetMetaDataKind("tables");
  if (!allTables) metaData->Restrictions().Add("SCOPE=LOCAL");
  metaData->Open();
  TField* nameField = metaData->FieldByName("TABLE_NAME");
  TField* schemaField = metaData->FieldByName("TABLE_SCHEMA");
  TField* catalogField = metaData->FieldByName("TABLE_CATALOG");
  const TSQLInfo& info = serverConnection_->GetSQLInfo();
  // The loop compares this with the schema in lower case, so an override of GetCurrentSchema has
  // to answer in lower case to match. An empty answer leaves the local names without a prefix.
  const AnsiString currentSchema = allTables ? AnsiString() : GetCurrentSchema();
  list.BeginUpdate();
  TScopeExit endUpdate([&list] { list.EndUpdate(); });
  // Cleared only once the metadata is open and its fields are found, so a failure before this
  // point leaves the caller's list as it was.
  list.Clear();
  for (metaData->First(); !metaData->Eof(); metaData->Next()) {
    AnsiString name = ServiceQuotedName(info, nameField->AsString());
    const AnsiString schema = schemaField->AsString();
    if (allTables) {
      // The prefixes are added from the inside out, and an empty one adds no dot: catalog db,
      // schema dbo and table t give db.dbo.t, and without a catalog dbo.t.
      name = ServicePrefixed(info, catalogField->AsString(), ServicePrefixed(info, schema, name));
    } else if (!currentSchema.empty() && !schema.empty() && LowerCase(schema) != currentSchema) {
      name = schema + "." + name;
    }
    list.Add(name);
  }
}

// The names are added as the metadata gives them, without quoting, so no SQL info is needed from
// the server connection here.
void TCustomDAConnection::GetDatabaseNames(TStrings& list) {
  std::unique_ptr<TDAMetaData> metaData = CreateMetaData();
  metaData->SetMetaDataKind("Databases");
  metaData->Open();
  TField* nameField = metaData->FieldByName("DATABASE_NAME");
  list.BeginUpdate();
  TScopeExit endUpdate([&list] { list.EndUpdate(); });
  list.Clear();
  for (metaData->First(); !metaData->Eof(); metaData->Next()) list.Add(nameField->AsString());
}

void TCustomDAConnection::GetStoredProcNames(TStrings& list, bool allProcedures) {
  std::unique_ptr<TDAMetaData> metaData = CreateMetaData();
  CountedConnect();
  TScopeExit disconnect([this] { CountedDisconnect(); });
  metaData->SetMetaDataKind("procedures");
  if (!allProcedures) metaData->Restrictions().Add("SCOPE=LOCAL");
  metaData->Open();
  TField* nameField = metaData->FieldByName("PROCEDURE_NAME");
  TField* schemaField = metaData->FieldByName("PROCEDURE_SCHEMA");
  TField* catalogField = metaData->FieldByName("PROCEDURE_CATALOG");
  // The package and overload columns are optional, so these two pointers may be null and are
  // tested before each use.
  TField* packageField = metaData->FindField("PROCEDURE_PACKAGE");
  TField* overloadField = metaData->FindField("OVERLOAD");
  const TSQLInfo& info = serverConnection_->GetSQLInfo();
  list.BeginUpdate();
  TScopeExit endUpdate([&list] { list.EndUpdate(); });
  list.Clear();
  for (metaData->First(); !metaData->Eof(); metaData->Next()) {
    AnsiString name = ServiceQuotedName(info, nameField->AsString());
    // The package goes on before the schema and catalog to end up next to the name, as in
    // catalog.schema.package.name. The overload number is appended last and so stays outside any
    // quotes.
    if (packageField) name = ServicePrefixed(info, packageField->AsString(), name);
    if (allProcedures)
      name = ServicePrefixed(info, catalogField->AsString(), ServicePrefixed(info, schemaField->AsString(), name));
    if (overloadField && !overloadField->AsString().empty()) {
      name += info.ProcedureOverloadSeparator();
      name += overloadField->AsString();
    }
    list.Add(name);
  }
}

namespace {

// Marks every cached change of the datasets as not yet applied.
void RestoreAppliedUpdates(const std::vector<TCustomDADataSet*>& dataSets) {
  // A dataset without a record set has nothing to restore and is passed over.
  for (TCustomDADataSet* dataSet : dataSets)
    if (TData* data = dataSet->RecordSet()) data->RestoreUpdates();
}

}  // namespace

void TCustomDAConnection::ApplyUpdates(const std::vector<TCustomDADataSet*>& dataSets) {
  std::vector<TCustomDADataSet*> applied;
  std::vector<TDATransaction*> transactions;
  // All datasets are checked before any transaction is started, so an exception here leaves
  // nothing to roll back. The connection is compared first: even an inactive dataset throws if it
  // belongs elsewhere.
  for (TCustomDADataSet* dataSet : dataSets) {
    if (dataSet->Connection() != this)
      DatabaseErrorFmt("Cannot update, %s is not owned by %s", {dataSet->Name(), Name()});
    if (!dataSet->Active() || !dataSet->CachedUpdates()) continue;
    applied.push_back(dataSet);
    TDATransaction* transaction = dataSet->UsedUpdateTransaction();
    if (!transaction) throw Exception(AnsiString(da_text::STransactionNotAssigned));
    // Datasets may share an update transaction; listing it once means it is started and ended
    // once.
    if (std::find(transactions.begin(), transactions.end(), transaction) == transactions.end())
      transactions.push_back(transaction);
  }
  // Whether failover is allowed must be asked before the loop: the transactions started there
  // would themselves count as active and could turn the answer to false.
  PushOperation(clConnectionApply, IsFailOverAllowed());
  {
    TScopeExit pop([this] { PopOperation(); });
    // Tells the transactions this call started from those the caller had open already. The marks
    // outlive a failover, so a transaction started in the first pass is still ended as this call's
    // own.
    std::vector<bool> startedHere(transactions.size(), false);
    bool first = true;
    // The loop has no limit of its own: HandleError counts the repeats on the operation stack and
    // stops asking for one at MaxFailOverRepeats.
    for (;;) {
      try {
        for (std::size_t i = 0; i < transactions.size(); ++i) {
          if (transactions[i]->Active()) continue;
          transactions[i]->StartTransaction();
          if (first) startedHere[i] = true;
        }
        first = false;
        for (TCustomDADataSet* dataSet : applied) {
          // With auto-commit off, a dataset's changes wait for the common commit below. The scope
          // exit puts the old setting back when the apply throws too.
          const bool autoCommit = dataSet->AutoCommit();
          dataSet->SetAutoCommit(false);
          TScopeExit restore([dataSet, autoCommit] { dataSet->SetAutoCommit(autoCommit); });
          dataSet->ApplyUpdates();
        }
        // With the connection's AutoCommit off nothing is committed here, and the transactions
        // stay open for the caller to end.
        if (AutoCommit())
          for (std::size_t i = 0; i < transactions.size(); ++i) {
            // Where multiple transactions are supported, one the caller had already started is
            // committed with CommitRetaining, so that it stays open; one started here is ended.
            if (!IsMultipleTransactionsSupported() || startedHere[i])
              transactions[i]->Commit();
            else
              transactions[i]->CommitRetaining();
          }
        break;
      } catch (const EFailOver&) {
        first = false;
        RestartTransactions();
        // The lost session took the changes applied before it with it: send them all again.
        RestoreAppliedUpdates(applied);
      } catch (...) {
        // A failing rollback is swallowed so that the remaining transactions are still rolled back
        // and the caller sees the first error.
        for (std::size_t i = 0; i < transactions.size(); ++i) {
          if (!transactions[i]->Active()) continue;
          try {
            if (!IsMultipleTransactionsSupported() || startedHere[i])
              transactions[i]->Rollback();
            else
              transactions[i]->RollbackRetaining();
          } catch (...) {
          }
        }
        // The rollback undid the changes applied before the failure as well: the next apply
        // must send them again, not pass over them as applied.
        RestoreAppliedUpdates(applied);
        throw;
      }
    }
  }
  // Reached only through the break above. The cached changes must be kept until then, because both
  // a failover and a rollback mark them for sending again.
  for (TCustomDADataSet* dataSet : applied) dataSet->CommitUpdates();
}

void TCustomDAConnection::ApplyUpdates() {
  // The datasets are collected first; the other overload then skips those that are inactive or do
  // not cache updates.
  std::vector<TCustomDADataSet*> dataSets;
  for (Integer i = 0; i < DataSetCount(); ++i)
    if (auto* dataSet = dynamic_cast<TCustomDADataSet*>(DataSets(i))) dataSets.push_back(dataSet);
  ApplyUpdates(dataSets);
}

}  // namespace tervane
