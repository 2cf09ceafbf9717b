// The server dataset's master/detail road, FilterSQL and the final SQL (see DADataSet.h).

#include <utility>

#include "data/access/components/DAConnection.h"
#include "data/access/components/DADataSet.h"
#include "data/access/components/DADataSetService.h"
#include "data/access/module/DataAccessModule.h"
#include "data/access/monitor/DASQLMonitor.h"
#include "data/access/sql/SQLInfo.h"
#include "data/access/sql/SqlClauses.h"
#include "data/memory/store/Blob.h"
#include "data/memory/utilities/MemoryUtilities.h"
#include "platform/core/ScopeExit.h"
#include "platform/text/StrUtils.h"

namespace tervane {

namespace {

// Text editing without a dialect of its own reads SQL with the base lexer.
TSQLParserClass MasterDetailBaseParser() { return TSQLParserClass::Of<TSQLParser>(); }

// Runs `step` on a failure path: the error already on its way wins over the step's own.
template <class Step>
void RunQuietlyOnFailure(Step step) {
  // The empty catch is deliberate: this runs inside another handler, and an exception leaving here
  // would replace the one that the handler is about to rethrow.
  try {
    step();
  } catch (...) {
  }
}

}  // namespace

// SQL text editing ----------------------------------------------------------------------------------

AnsiString TCustomDADataSet::SQLGetFrom(const AnsiString& sql) {
  return tervane::GetFrom(sql, MasterDetailBaseParser(), false);
}

AnsiString TCustomDADataSet::SQLAddWhere(const AnsiString& sql, const AnsiString& condition) {
  return tervane::AddWhere(sql, condition, MasterDetailBaseParser(), false);
}

AnsiString TCustomDADataSet::SQLDeleteWhere(const AnsiString& sql) {
  return tervane::SetWhere(sql, AnsiString(), MasterDetailBaseParser());
}

AnsiString TCustomDADataSet::SQLGetWhere(const AnsiString& sql) {
  return tervane::GetWhere(sql, MasterDetailBaseParser(), false);
}

AnsiString TCustomDADataSet::SQLSetOrderBy(const AnsiString& sql, const AnsiString& fields) {
  return tervane::SetOrderBy(sql, fields, MasterDetailBaseParser());
}

AnsiString TCustomDADataSet::SQLGetOrderBy(const AnsiString& sql) {
  return tervane::GetOrderBy(sql, MasterDetailBaseParser());
}

// The final SQL ---------------------------------------------------------------------------------------

AnsiString TCustomDADataSet::NormalizedFieldName(const AnsiString& name) {
  // Names can be asked for before a command exists; the default SQL info then does the quoting.
  // options_ is used unchecked, so callers must run while the options object exists, as
  // GetFinalSQL ensures by returning early.
  TSQLInfo& info = command_ ? command_->GetSQLInfo() : DefaultSQLInfo();
  return info.NormalizeName(name, options_->QuoteNames());
}

// Builds the server-side link by pairing the two field lists by position. Master fields id and
// year with detail fields order_id and order_year give "order_id = :id and order_year = :year",
// before any quoting. Each parameter is named after the master field, which is how SetMasterParams
// later finds its value. The result is empty when there is no link or when the link is resolved
// locally.
AnsiString TCustomDADataSet::MasterDetailCondition() {
  if (!MasterDetailLinked() || options_->LocalMasterDetail()) return {};
  AnsiString condition;
  std::size_t masterPos = 0;
  std::size_t detailPos = 0;
  for (;;) {
    const AnsiString masterName = ExtractFieldName(MasterFields(), masterPos);
    const AnsiString detailName = ExtractFieldName(DetailFields(), detailPos);
    // The shorter list decides: names left over in the other one have no partner and add no
    // condition.
    if (masterName.empty() || detailName.empty()) break;
    if (!condition.empty()) condition += " and ";
    condition += NormalizedFieldName(detailName) + " = :" + NormalizedFieldName(masterName);
  }
  return condition;
}

// Layers the conditions on a copy of the statement's text: first FilterSQL, then the master/detail
// link. Nothing is written back, so changing either one only needs a new call, with ResetStatement
// to bring the parameters and the prepared state in line.
AnsiString TCustomDADataSet::GetFinalSQL() {
  AnsiString text = sqlObject_->GetFinalSQL();
  // While the dataset is made or taken apart there are no options: the statement's text stands.
  if (!options_) return text;
  if (!filterSQL_.empty()) text = SQLAddWhere(text, filterSQL_);
  const AnsiString condition = MasterDetailCondition();
  if (!condition.empty()) text = SQLAddWhere(text, condition);
  return text;
}

// Macros are expanded in a local copy, so the SQL property keeps its macro names.
AnsiString TCustomDADataSet::GetSQLWithMacros() {
  AnsiString text = SQL().Text();
  if (Macros().Count() > 0) Macros().Expand(text);
  return text;
}

// To be called after a change to something GetFinalSQL reads, such as FilterSQL or
// LocalMasterDetail: the parameters are scanned again and the statement prepared for the old text
// is dropped.
void TCustomDADataSet::ResetStatement() {
  sqlObject_->ScanParams();
  UnPrepare();
}

void TCustomDADataSet::SetFilterSQL(const AnsiString& value) {
  // Compared as stored: setting the same condition again, blanks and all, changes nothing.
  AnsiString trimmed = Trim(value);
  if (trimmed == filterSQL_) return;
  // The new condition is in place before ResetStatement and Open run, since both must work with
  // the new text. The old one is kept for the handler below.
  AnsiString previous = std::exchange(filterSQL_, std::move(trimmed));
  const bool wasActive = Active();
  try {
    // During streaming the explicit close is skipped, but the statement is still reset below.
    if (!ComponentState().Contains(csReading)) {
      Close();
      UnPrepare();
    }
    ResetStatement();
    if (wasActive) {
      Open();
      // Filter is separate from FilterSQL and works on the record set, so it is evaluated again
      // over the newly opened rows before the cursor goes to the first one.
      if (Filtered() && !Filter().empty()) {
        RecordSet()->FilterUpdated();
        Resync({});
        First();
      }
    }
  } catch (...) {
    // The condition that failed goes; the statement is the one before it again.
    filterSQL_ = std::move(previous);
    // Restoring the string is not enough: the parameters were scanned for the failed text. The
    // dataset is not opened again here, and the caller gets the original error.
    RunQuietlyOnFailure([this] { ResetStatement(); });
    throw;
  }
}

// Master/detail --------------------------------------------------------------------------------------

bool TCustomDADataSet::UseLocalMasterDetail() { return options_ && options_->LocalMasterDetail(); }

// Copies the master's current values into the parameters that share a name with a master field.
// Returns true if at least one parameter was given a new value or object, and false when the
// master source is inactive. A local link is left to the memory dataset.
bool TCustomDADataSet::SetMasterParams(TDAParams& params) {
  if (options_->LocalMasterDetail()) return TMemDataSet::SetMasterParams();
  if (!MasterSourceActive()) return false;
  TDataSet* master = MasterSource()->DataSet();
  auto* daMaster = dynamic_cast<TCustomDADataSet*>(master);
  bool changed = false;
  for (Integer i = 0; i < params.Count(); ++i) {
    TDAParam* param = params.Items(i);
    TField* field = master->FindField(param->Name());
    // A parameter without a master field of that name belongs to the program and keeps its value.
    if (!field) continue;
    if (param->IsObjectDataType(field->DataType())) {
      const TSharedObject* previous = param->ParamObject();
      param->SetDataType(field->DataType());
      TBlob* blob = (daMaster && !daMaster->IsEmpty()) ? daMaster->GetBlob(field) : nullptr;
      if (blob) {
        param->SetParamObject(blob);
      } else {
        // No record to share a value with: an empty object of its own.
        param->SetDataType(ftUnknown);
        param->SetDataType(field->DataType());
      }
      // Objects are compared by identity, not by content: another blob object counts as a change
      // even if its bytes are equal.
      if (param->ParamObject() != previous) changed = true;
    } else {
      // On an open dataset, an empty parameter matches a null field, and 7 against 7 is unchanged,
      // while 7 against 8 is assigned. On a closed dataset the value is assigned and reported as
      // changed even if equal.
      const Variant current = param->Value();
      const bool unchanged =
          Active() && (VarIsEmpty(current) ? field->IsNull() : VarEqual(current, field->Value()));
      if (!unchanged) {
        param->AssignFieldValue(field, field->Value());
        param->SetName(field->FieldName());
        changed = true;
      }
    }
    param->SetParamType(ptInput);
  }
  return changed;
}

// As soon as the statement has parameters, their names define the link, and both lists are rebuilt
// from them. The declared master and detail fields serve only when there is no master dataset or
// no parameter.
void TCustomDADataSet::GetDetailLinkFields(std::vector<TField*>& masterFields, std::vector<TField*>& detailFields) {
  TDataSet* master = MasterSource() ? MasterSource()->DataSet() : nullptr;
  if (!master || Params().Count() == 0) {
    TMemDataSet::GetDetailLinkFields(masterFields, detailFields);
    return;
  }
  masterFields.clear();
  detailFields.clear();
  for (Integer i = 0; i < Params().Count(); ++i) {
    const AnsiString& name = Params().Items(i)->Name();
    TField* masterField = master->FindField(name);
    if (!masterField) continue;
    masterFields.push_back(masterField);
    if (TField* detailField = FindField(name)) detailFields.push_back(detailField);
  }
}

// The link is part of the SQL text, so a change to it cannot be applied to an open cursor: the
// dataset is closed, the statement reset, and the query run again only if it was open before.
void TCustomDADataSet::MasterDetailChanged() {
  const bool wasActive = Active();
  Close();
  UnPrepare();
  ResetStatement();
  if (wasActive) Open();
}

// Runs the detail query again with the master's new values while the dataset stays open, replacing
// the rows under it. With a local link the base call is all there is to do.
void TCustomDADataSet::RefreshDetail(TObject* sender) {
  TMemDataSet::RefreshDetail(sender);
  // A delayed refresh may come after the detail closed: nothing to run again then.
  if (options_->LocalMasterDetail() || !Active()) return;
  DoBeforeRefresh();
  TCustomDAConnection* connection = UsedConnection();
  if (connection) connection->PushOperation(clRefresh, connection->IsFailOverAllowed());
  // Set up before the connection is used, so that a failure further down also takes the operation
  // off the connection. DoAfterRefresh comes last, after PopOperation.
  TScopeExit afterRefresh([this, connection] {
    TScopeExit notify([this] { DoAfterRefresh(); });
    if (connection) connection->PopOperation();
  });
  // The new use is taken before the old one is given up, so the connection is not left without a
  // use in between.
  BeginConnection(true);
  // The query runs again: the old cursor's use (rows were left) goes, the new cursor holds this one
  // until its last row is fetched.
  EndOpenUse();
  openUseHeld_ = true;
  const bool traced = Tracing();
  const TDASQLMonitorClass monitor = traced ? connection->SQLMonitorClass() : TDASQLMonitorClass();
  Integer messageID = 0;
  DisableControls();
  try {
    TScopeExit enable([this] { EnableControls(); });
    // One pass is one attempt. Success leaves by the break, a failover goes round again, and other
    // errors go to the outer handler.
    for (;;) {
      try {
        if (traced) monitor.SQLExecute(this, GetFinalSQL(), true, messageID, "Refresh", &Params());
        StartWait();
        DoBeforeExecute();
        // The parameters must be written before ReopenRecordSet runs the query that needs them.
        sqlObject_->WriteParams(true);
        CheckBrowseMode();
        UpdateCursorPos();
        DoBeforeScroll();
        {
          // Runs when the block is left, even by an exception, so each attempt that gets past
          // DoBeforeScroll also resyncs the buffers and calls DoAfterScroll.
          TScopeExit scrolled([this] {
            Resync({});
            DoAfterScroll();
          });
          ReopenRecordSet();
        }
        break;
      } catch (const EFailOver&) {
        // Transactions are restarted before the next attempt, which repeats everything from the
        // trace message on.
        if (connection) connection->RestartTransactions();
      }
    }
  } catch (...) {
    // No cursor is left to hold the use.
    RunQuietlyOnFailure([this] { EndOpenUse(); });
    throw;
  }
  // Reached only after success: a failed refresh has a start message but no end message from here.
  if (traced) monitor.SQLExecute(this, GetFinalSQL(), false, messageID, "Refresh", &Params());
  TDADataSetService* service = DADataSetService();
  // The server is asked for a count only if rows may still be unfetched and QueryRecCount is on.
  // Otherwise 0 also clears the count of the previous run.
  serverRecordCount_ = (!GetFetchAll() && options_->QueryRecCount() && service) ? service->GetRecCount() : 0;
  rowsAffected_ = -1;
}

}  // namespace tervane
