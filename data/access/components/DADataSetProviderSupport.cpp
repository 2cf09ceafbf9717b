// TCustomDADataSet: the provider support a data provider reads and updates through, the default
// values of new records, blob access, and the filter and state-value overrides.

#include <memory>
#include <vector>

#include "data/access/common/DataAccessText.h"
#include "data/access/components/DAConnection.h"
#include "data/access/components/DADataSet.h"
#include "data/access/components/DADataSetService.h"
#include "data/access/components/DADataSetUpdater.h"
#include "data/access/components/DATransaction.h"
#include "data/access/module/DataAccessModule.h"
#include "data/access/server/ServerFieldDesc.h"
#include "data/access/server/ServerRecordSet.h"
#include "data/access/sql/SQLInfo.h"
#include "data/access/sql/TablesInfo.h"
#include "data/memory/memstore/FilterExpression.h"
#include "data/memory/sql/SQLParser.h"
#include "data/memory/store/Blob.h"
#include "platform/classes/Streams.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ScopeExit.h"
#include "platform/dataset/DatabaseError.h"
#include "platform/dataset/FieldTypes.h"
#include "platform/dataset/IndexDefs.h"
#include "platform/dataset/Params.h"
#include "platform/dataset/ValueFields.h"
#include "platform/text/FormatSettings.h"
#include "platform/text/Locale.h"
#include "platform/text/NumberText.h"
#include "platform/text/StrUtils.h"

namespace tervane {

namespace {

constexpr const char* kProviderSupportModule = "DBAccess";

// A dataset without a command still gets a dialect, the default one, so the provider methods can
// parse and normalize names without testing for null.
const TSQLInfo& ProviderSQLInfo(TCRCommand* command) { return command ? command->GetSQLInfo() : DefaultSQLInfo(); }

// Field lists are joined with semicolons and no trailing one: adding ID and then NAME to an empty
// list gives "ID;NAME".
void AppendListName(AnsiString& list, const AnsiString& name) {
  if (!list.empty()) list += ';';
  list += name;
}

// These are the types whose default constant takes the local decimal separator even when the
// expression quotes it. A type missing here keeps the point in a quoted default such as '1.5'.
bool IsNumericFieldType(TFieldType type) {
  switch (type) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftAutoInc:
    case ftLargeint:
    case ftFMTBcd:
      return true;
    default:
      return false;
  }
}

// The dialect's lexer over a default expression: blanks and comments skipped, strings without
// their quotes, "." as the decimal character.
std::unique_ptr<TSQLParser> DefaultExpressionLexer(const TSQLInfo& info, const AnsiString& expression) {
  if (!info.ParserClass()) throw EAssertionFailed("SQL info without a parser class", kProviderSupportModule, __LINE__);
  std::unique_ptr<TSQLParser> parser = info.ParserClass().Create(expression);
  parser->SetSkipBlanks(true);
  parser->SetSkipComments(true);
  parser->SetKeepQuotes(false);
  parser->SetDecimalChar('.');
  return parser;
}

// Scans a default expression with `parser` (set on its text): optional "(", one constant, as many
// ")" and the end.
bool ScanDefaultConstant(TParser& parser, bool numericField, AnsiChar decimalSeparator, AnsiString& text) {
  AnsiString lexem;
  Integer code = parser.GetNext(lexem);
  Integer opened = 0;
  while (code == lcSymbol && lexem == "(") {
    ++opened;
    code = parser.GetNext(lexem);
  }
  if (code == lcEnd) {
    if (opened > 0) return false;
    text.clear();
    return true;
  }
  bool number = false;
  if (code == lcNumber) {
    number = true;
  } else if (code != lcString) {
    // A bare word passes only as TRUE or FALSE in any letter case. NULL or a function name is
    // refused here and so goes the way of an evaluated expression.
    const AnsiString upper = UpperCase(lexem);
    if (upper != "TRUE" && upper != "FALSE") return false;
  }
  AnsiString constant = lexem;
  for (Integer closed = 0; closed < opened; ++closed) {
    code = parser.GetNext(lexem);
    if (code != lcSymbol || lexem != ")") return false;
  }
  // Anything left after the closing brackets makes this a larger expression: "1 + 2" stops here,
  // because the plus sign follows the constant.
  if (parser.GetNext(lexem) != lcEnd) return false;
  // The lexer reads a point, while the field converts text by the local format settings. With a
  // comma as separator, 1.5 becomes "1,5"; a quoted '1.5' is changed for a numeric field only, so
  // a text field keeps its point.
  if ((number || numericField) && decimalSeparator != '.') {
    const std::size_t point = constant.find('.');
    if (point != AnsiString::npos) constant[point] = decimalSeparator;
  }
  text = constant;
  return true;
}

}  // namespace

// Turns each positional marker into a named one, counting from 1, to match the names
// PSExecuteStatement gives its parameters. "a = ? and b = '?'" becomes "a = :1 and b = '?'":
// quoted text and comments are copied unchanged, since a question mark there is no parameter and
// counting it would shift the numbers after it.
AnsiString TCustomDADataSet::NumberQuestionMarks(const AnsiString& sql) {
  AnsiString result;
  result.reserve(sql.size() + 8);
  Integer number = 0;
  std::size_t i = 0;
  const std::size_t n = sql.size();
  while (i < n) {
    const char c = sql[i];
    if (c == '\'' || c == '"') {
      // Quoted text or a quoted name, doubled quotes included: copied as it stands.
      std::size_t end = i + 1;
      while (end < n) {
        if (sql[end] == c) {
          // A doubled quote is part of the text, so 'it''s ?' is one literal. Ending at the first
          // of the pair would give the same copy here but would rest on the second one opening a
          // new literal.
          if (end + 1 < n && sql[end + 1] == c) {
            end += 2;
            continue;
          }
          break;
        }
        ++end;
      }
      // Steps past the closing quote, or stops at the end of the text when the literal is not
      // closed; then the rest is copied as it is.
      end = end < n ? end + 1 : n;
      result.append(sql, i, end - i);
      i = end;
    } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
      // The line break is left out of the comment and copied by the next turn of the loop, so the
      // statement after it stays on its own line.
      std::size_t end = sql.find('\n', i);
      end = end == AnsiString::npos ? n : end;
      result.append(sql, i, end - i);
      i = end;
    } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
      std::size_t end = sql.find("*/", i + 2);
      end = end == AnsiString::npos ? n : end + 2;
      result.append(sql, i, end - i);
      i = end;
    } else if (c == '?') {
      // Appended in two steps: "x" + temporary trips a false -Wrestrict of GCC 12 at -O3.
      result += ':';
      result += IntToStr(++number);
      ++i;
    } else {
      result += c;
      ++i;
    }
  }
  return result;
}

// Runs a provider's statement in the update transaction and returns the number of affected rows.
// With `resultSet` given, a new dataset is made, executed and handed to the caller, who then owns
// it. Without it the updater's shared dataset is used when there is one, and a temporary one
// otherwise.
Integer TCustomDADataSet::PSExecuteStatement(const AnsiString& sql, TParams* params,
                                              std::unique_ptr<TDataSet>* resultSet) {
  TCustomDAConnection* connection = UsedConnection();
  if (!connection) DatabaseError(AnsiString(da_text::SConnectionNotDefined), this);
  // A caller that wants no rows back shares the updater's dataset for custom statements rather
  // than making and preparing a new one per statement.
  std::unique_ptr<TCustomDADataSet> made;
  TCustomDADataSet* statement = nullptr;
  if (!resultSet) {
    CheckDataSetService();
    if (TDADataSetUpdater* updater = DAUpdater()) statement = updater->CustomStatementDataSet();
  }
  if (!statement) {
    made = connection->CreateDataSet();
    statement = made.get();
  }
  statement->SetDebug(debug_);
  statement->SetTraceLocked(false);
  statement->SetTransaction(UsedUpdateTransaction());
  statement->SQL().SetText(NumberQuestionMarks(sql));
  TDAParams& own = statement->Params();
  // The shared dataset may still hold the parameters of an earlier statement. Clearing them makes
  // the positions begin at 1 again, in step with the numbered markers.
  own.Clear();
  for (Integer i = 0; params && i < params->Count(); ++i) {
    TParam* source = params->Items(i);
    TParam* param = own.CreateParam(source->DataType(), IntToStr(i + 1), source->ParamType());
    param->Assign(source);
    // Set again after Assign, so that the parameter is named by its position whatever name the
    // source carries: the text now refers to :1, :2 and so on.
    param->SetName(IntToStr(i + 1));
    // A parameter without a direction is taken as input, since a provider passes values into the
    // statement this way.
    if (param->ParamType() == ptUnknown) param->SetParamType(ptInput);
  }
  if (!made) {
    // Nobody reads its rows: the shared dataset keeps no cursor open between statements.
    TScopeExit closeShared([statement] { statement->Close(); });
    statement->Execute();
    // The return value is computed before closeShared runs, so the count is read while the dataset
    // is still as Execute left it.
    return statement->RowsAffected();
  }
  statement->Execute();
  const Integer rows = statement->RowsAffected();
  if (resultSet) *resultSet = std::move(made);
  return rows;
}

// Transactions and statements -------------------------------------------------------------------

bool TCustomDADataSet::PSInTransaction() {
  TDATransaction* transaction = UsedUpdateTransaction();
  return transaction && transaction->Active();
}

// Starts a transaction only when both the dataset and its connection commit automatically. With
// either setting off, the transaction belongs to the program and is left alone.
void TCustomDADataSet::PSStartTransaction() {
  TCustomDAConnection* connection = UsedConnection();
  if (!connection || !autoCommit_ || !connection->AutoCommit()) return;
  if (TDATransaction* transaction = UsedUpdateTransaction()) transaction->StartTransaction();
}

void TCustomDADataSet::PSEndTransaction(bool commit) {
  TCustomDAConnection* connection = UsedConnection();
  // The same test as in PSStartTransaction, so a transaction that was not started there is not
  // ended here. Both settings must therefore stay the same between the two calls.
  if (!connection || !autoCommit_ || !connection->AutoCommit()) return;
  TDATransaction* transaction = UsedUpdateTransaction();
  if (!transaction) return;
  if (commit)
    transaction->Commit();
  else
    transaction->Rollback();
}

TParams* TCustomDADataSet::PSGetParams() { return &Params(); }

// An empty list changes nothing. A list at least as long as the dataset's own replaces it whole,
// names included. A shorter one fills in values and leaves the other parameters as they are: with
// own parameters A, B and C, a single B sets B, while a single unknown X sets A by position.
void TCustomDADataSet::PSSetParams(TParams* params) {
  if (!params || params->Count() == 0) return;
  TDAParams& own = Params();
  if (params->Count() >= own.Count()) {
    own.Assign(params);
    return;
  }
  own.BeginUpdate();
  TScopeExit endUpdate([&own] { own.EndUpdate(); });
  for (Integer i = 0; i < params->Count(); ++i) {
    TParam* source = params->Items(i);
    TDAParam* target = own.FindParam(source->Name());
    // The position is valid here, because this loop runs only when the given list is shorter than
    // the dataset's own.
    if (!target) target = own.Items(i);
    // A parameter taken by position keeps its name: the statement's text refers to it.
    const AnsiString name = target->Name();
    target->Assign(source);
    target->SetName(name);
  }
}

void TCustomDADataSet::PSSetCommandText(const AnsiString& commandText) {
  // An empty text means no change, so the current statement is kept.
  if (!commandText.empty()) SQL().SetText(commandText);
}

void TCustomDADataSet::PSReset() {
  TMemDataSet::PSReset();
  // Runs the query again to show current data; a closed dataset stays closed.
  if (Active()) {
    Close();
    Open();
  }
}

// The program's handler goes first. Its action starts as uaFail, and any result but uaApplied
// passes the change on to the updater, so a handler that does nothing does not block the update.
bool TCustomDADataSet::PSUpdateRecord(TUpdateKind updateKind, TDataSet* delta) {
  if (OnUpdateRecord) {
    TUpdateAction action = uaFail;
    OnUpdateRecord(delta, updateKind, action);
    if (action == uaApplied) return true;
  }
  if (!delta) return false;
  CheckDataSetService();
  return DAUpdater()->PerformPSUpdateRecord(updateKind, delta);
}

// Table name, default order and key fields ----------------------------------------------------------

AnsiString TCustomDADataSet::PSGetTableName() {
  const TSQLInfo& info = ProviderSQLInfo(command_);
  if (Active()) {
    TDADataSetService* service = DADataSetService();
    TCRRecordSet* recordSet = IRecordSet();
    if (service && recordSet) {
      const Integer index = service->UpdatingTableIndex();
      if (index >= 0 && index < recordSet->TablesInfo().GetCount())
        return recordSet->TablesInfo().GetItem(index).GetTableName();
    }
    return info.NormalizeName(updatingTable_);
  }
  AnsiString name = cachedTableName_;
  if (name.empty()) name = updatingTable_;
  if (name.empty()) {
    // The first table of the query's FROM list.
    TCRTablesInfo tables;
    info.ParseTablesInfo(GetSQLWithMacros(), tables);
    if (tables.GetCount() > 0) name = tables.GetItem(0).GetTableName();
  }
  return info.NormalizeName(name);
}

// Translates the statement's ORDER BY into an index definition, or returns null when there is
// none. With NAME as the second field, "ID, 2 DESC" gives the fields "ID;NAME" and the descending
// fields "NAME".
std::unique_ptr<TIndexDef> TCustomDADataSet::PSGetDefaultOrder() {
  BeforeGetOrderBy();
  const AnsiString orderBy = SQLGetOrderBy(Trim(SQL().Text()));
  if (Trim(orderBy).empty()) return nullptr;
  TBoolParser parser(orderBy);
  parser.SetDecimalChar('.');
  AnsiString fields;
  AnsiString descFields;
  AnsiString last;
  AnsiString lexem;
  for (Integer code = parser.GetNext(lexem); code != lcEnd; code = parser.GetNext(lexem)) {
    if (code == lcIdent || code == lcString) {
      // DESC follows the column it belongs to, so the name last added is the one to mark as
      // descending.
      if (UpperCase(lexem) == "DESC") {
        if (!last.empty()) AppendListName(descFields, last);
      } else if (FindField(lexem)) {
        AppendListName(fields, lexem);
        last = lexem;
      }
    } else if (code == lcNumber) {
      const Integer number = StrToIntDef(lexem, 0);
      // Column numbers in ORDER BY count from 1 and the field definitions from 0. A number outside
      // the list is skipped.
      if (number >= 1 && number <= FieldDefs().Count()) {
        last = FieldDefs().Items(number - 1)->Name();
        AppendListName(fields, last);
      }
    }
  }
  auto index = std::make_unique<TIndexDef>(nullptr);
  index->SetFields(fields);
  index->SetDescFields(descFields);
  return index;
}

// Sources are tried from cheap to costly: the base class, the cached answer, keyFields_, what the
// service already knows, and last the key descriptors, which may need the query to be opened for a
// moment.
AnsiString TCustomDADataSet::PSGetKeyFields() {
  AnsiString keys = TMemDataSet::PSGetKeyFields();
  if (keys.empty()) {
    if (!cachedKeyFields_.empty()) {
      keys = cachedKeyFields_;
    } else if (!keyFields_.empty()) {
      keys = keyFields_;
    } else {
      CheckDataSetService();
      TDADataSetService* service = DADataSetService();
      if (!service->KnowsProviderKeyFields(keys)) {
        keys.clear();
        TQuickOpenState state;
        bool opened = false;
        TCRRecordSet* recordSet = IRecordSet();
        // Descriptors exist only once the record set has been described, so a closed dataset
        // without any is opened quickly. The restore guard below runs after the loop has read
        // them, as closing earlier could take them away.
        if (!Active() && connection_ && (!recordSet || recordSet->Fields().Count() == 0)) {
          QuickOpen(state, false);
          opened = true;
        }
        TScopeExit restore([this, &state, opened] {
          if (opened) RestoreAfterQuickOpen(state, true);
        });
        for (TCRFieldDesc* desc : service->GetKeyFieldDescs(false))
          if (FindField(desc->Name())) AppendListName(keys, desc->Name());
      }
    }
  }
  // An empty answer is stored too, but the test above skips an empty cache, so the next call
  // searches again.
  cachedKeyFields_ = keys;
  return keys;
}

// Opens the dataset just to learn its fields, fetching one row instead of all. The caller keeps
// `state` and must pass it to RestoreAfterQuickOpen. With `force` false an open dataset is left
// untouched, though `state` is filled in either case.
void TCustomDADataSet::QuickOpen(TQuickOpenState& state, bool force) {
  state.Active = Active();
  state.Debug = debug_;
  state.FetchAll = fetchAll_;
  state.FetchRows = fetchRows_;
  if (!force && Active()) return;
  debug_ = false;
  SetFetchAll(false);
  Close();
  SetFetchRows(1);
  try {
    Execute();
  } catch (...) {
    // Only the fields were wanted: the caller answers with what it knows without them.
    RestoreAfterQuickOpen(state, true);
  }
}

void TCustomDADataSet::RestoreAfterQuickOpen(const TQuickOpenState& state, bool restore) {
  debug_ = state.Debug;
  // Without `restore` the dataset stays open with its fetch size of 1; only the debug and
  // fetch-all settings come back.
  if (!restore) {
    SetFetchAll(state.FetchAll);
    return;
  }
  // Closed first when it will be closed anyway, so restoring FetchAll fetches nothing.
  if (!state.Active) Close();
  SetFetchAll(state.FetchAll);
  // The fetch size is changed on a closed dataset, here as in QuickOpen. SetActive below opens it
  // again if it was open before.
  if (fetchRows_ != state.FetchRows) {
    Close();
    SetFetchRows(state.FetchRows);
  }
  SetActive(state.Active);
}

// Default values ----------------------------------------------------------------------------------

bool TCustomDADataSet::DefaultValueConstant(const AnsiString& expression, bool numericField,
                                            AnsiChar decimalSeparator, AnsiString& text) {
  std::unique_ptr<TSQLParser> parser = DefaultExpressionLexer(DefaultSQLInfo(), expression);
  return ScanDefaultConstant(*parser, numericField, decimalSeparator, text);
}

// Fills a new record in two passes. Constants, and expressions whose value the updater can supply,
// are set at once; the rest are collected and evaluated by the server in a single SELECT, which
// costs one round trip however many fields need it.
void TCustomDADataSet::ApplyDefaultValues() {
  SetSettingDefaults(true);
  // The flag is lowered on every way out, also when a conversion or the query raises.
  TScopeExit reset([this] { SetSettingDefaults(false); });
  const TSQLInfo& info = ProviderSQLInfo(command_);
  const AnsiChar decimalSeparator = FormatSettings().DecimalSeparator;
  TDADataSetUpdater* updater = DAUpdater();
  AnsiString expressions;
  std::vector<TField*> evaluated;
  for (Integer i = 0; i < Fields().Count(); ++i) {
    TField* field = Fields().Fields(i);
    const AnsiString& expression = field->DefaultExpression();
    if (expression.empty()) continue;
    std::unique_ptr<TSQLParser> parser = DefaultExpressionLexer(info, expression);
    AnsiString constant;
    Variant value;
    if (ScanDefaultConstant(*parser, IsNumericFieldType(field->DataType()), decimalSeparator, constant)) {
      if (dynamic_cast<TLargeintField*>(field))
        field->SetAsString(constant);
      else
        field->SetValue(Variant(constant));
    } else if (updater && updater->GetDefaultExpressionValue(expression, value)) {
      field->SetValue(value);
    } else {
      if (!expressions.empty()) expressions += ", ";
      expressions += expression;
      // Kept in step with `expressions`: the field at position i here receives column i of the
      // row, so both must be extended together.
      evaluated.push_back(field);
    }
  }
  if (evaluated.empty()) return;
  Assert(updater != nullptr, kProviderSupportModule, __LINE__, "The default values need the updater");
  const AnsiString sql = DADataSetService()->SQLGenerator().GenerateSelectSQL(expressions);
  BeginConnection(true);
  // Declared after BeginConnection, so the use is given back only if it was really taken.
  TScopeExit endUse([this] { EndConnection(); });
  const std::vector<Variant> row = updater->ExecuteSQLRow("Select default values", sql);
  // Bounded by both sizes: when the query returns no row or fewer columns, the remaining fields
  // keep what they have.
  for (std::size_t i = 0; i < evaluated.size() && i < row.size(); ++i) evaluated[i]->SetValue(row[i]);
}

void TCustomDADataSet::DataEvent(TDataEvent event, NativeInt info) {
  TMemDataSet::DataEvent(event, info);
  // Defaults are read here only at design time, for a closed dataset whose field list has just
  // changed and whose options ask for them.
  if (!Designing() || designCreate_ || event != deFieldListChange || Active() || !options_->DefaultValues()) return;
  TDADataSetService* service = DADataSetService();
  if (!service) return;
  TCRRecordSet* recordSet = IRecordSet();
  if (recordSet && recordSet->Fields().Count() == 0 && !IsPrepared()) {
    // A closed record set keeps its descriptors only while prepared: the defaults are read from
    // a prepare that ends here.
    Prepare();
    TScopeExit unprepare([this] { UnPrepare(); });
    service->FillFieldsDefaultValues();
    return;
  }
  if (recordSet && recordSet->Fields().Count() == 0) InitFieldDefs();
  service->FillFieldsDefaultValues();
}

// Blobs -------------------------------------------------------------------------------------------

TBlob* TCustomDADataSet::GetFieldBlob(TField* field) {
  TFieldDesc* desc = CheckedBlobDesc(field);
  return desc ? IRecordSet()->GetBlob(desc->FieldNo(), GetActiveRecBuf()) : nullptr;
}

// Raises for a field that is no blob, but returns null when there is no active record, so callers
// must test the result before using it. ReadBlobValue, ReadBlobWideValue and CreateBlobStream call
// it just for the check.
TFieldDesc* TCustomDADataSet::CheckedBlobDesc(TField* field) {
  if (!GetActiveRecBuf()) return nullptr;
  TCRRecordSet* recordSet = IRecordSet();
  Assert(recordSet != nullptr, kProviderSupportModule, __LINE__, "The blob needs the record set");
  TFieldDesc* desc = TMemDataSet::GetFieldDesc(field);
  if (!desc || !recordSet->IsBlobFieldType(desc->DataType())) DatabaseError("Field is not BLOB", this);
  return desc;
}

bool TCustomDADataSet::AddsCRToBlob(TField* field, TBlobStreamMode mode) {
  TCustomDAConnection* connection = UsedConnection();
  // Only pure writing is excluded: a stream opened for both reading and writing gets the converted
  // line ends too.
  return mode != bmWrite && connection && connection->ConvertEOL() &&
         (field->DataType() == ftMemo || field->DataType() == ftOraClob);
}

bool TCustomDADataSet::ReadBlobValue(TField* field, AnsiString& value) {
  // A field of another dataset is replaced by this dataset's field of the same name, because the
  // record buffer and descriptors used below are this one's.
  TField* own = field->DataSet() == this ? field : FieldByName(field->FieldName());
  // False means that no value is delivered here: the line ends have to be converted first, which
  // CreateBlobStream does.
  if (AddsCRToBlob(own, bmRead)) return false;
  CheckedBlobDesc(own);
  return TMemDataSet::ReadBlobValue(own, value);
}

bool TCustomDADataSet::ReadBlobWideValue(TField* field, WideString& value) {
  TField* own = field->DataSet() == this ? field : FieldByName(field->FieldName());
  if (AddsCRToBlob(own, bmRead)) return false;
  CheckedBlobDesc(own);
  return TMemDataSet::ReadBlobWideValue(own, value);
}

std::unique_ptr<TStream> TCustomDADataSet::CreateBlobStream(TField* field, TBlobStreamMode mode) {
  TField* own = field->DataSet() == this ? field : FieldByName(field->FieldName());
  const bool addCR = AddsCRToBlob(own, mode);
  // The blob object itself only for the line ends: a read goes through the record set, which reads
  // a fetched text without making one.
  TBlob* blob = addCR ? GetFieldBlob(own) : nullptr;
  if (!addCR) CheckedBlobDesc(own);
  if (blob) {
    // A change of form, not of value: no rollback copy is made for it.
    const bool rollback = blob->RollbackEnabled();
    blob->SetRollbackEnabled(false);
    TScopeExit restore([blob, rollback] { blob->SetRollbackEnabled(rollback); });
    blob->AddCR();
  }
  return TMemDataSet::CreateBlobStream(own, mode);
}

// Filtering and state values ----------------------------------------------------------------------

void TCustomDADataSet::SetFiltered(bool value) {
  if (!Active() || value == Filtered()) {
    TMemDataSet::SetFiltered(value);
    return;
  }
  std::vector<TField*> keyFields;
  Variant keyValues;
  if (DADataSetService()) GetKeyFieldsAndValues(keyFields, keyValues);
  TMemDataSet::SetFiltered(value);
  // No key or no current record leaves nothing to search for. A key column without a field in this
  // dataset also ends the attempt, since a search by part of the key could stop on a different
  // record.
  if (keyFields.empty() || VarIsEmpty(keyValues)) return;
  for (TField* field : keyFields)
    if (!field) return;
  LocateRecord(keyFields, keyValues, {});
}

// Large integers are handled here to keep all 64 bits: a double holds whole numbers exactly only
// up to 2^53, so 9007199254740993 would come back as 9007199254740992. Other field types go to the
// base class.
void TCustomDADataSet::SetStateFieldValue(TDataSetState state, TField* field, const Variant& value) {
  auto* largeint = dynamic_cast<TLargeintField*>(field);
  if (!largeint) {
    TMemDataSet::SetStateFieldValue(state, field, value);
    return;
  }
  // Calculated and lookup fields are passed over without an error; only fields stored in the
  // record take a value here.
  if (field->FieldKind() != fkData) return;
  const TDataSetState saved = SetTempState(state);
  TScopeExit restore([this, saved] { RestoreState(saved); });
  // An unassigned value clears the field as Null does: it is no number, and taken as one it
  // would be stored as 0.
  if (VarIsNull(value) || VarIsEmpty(value))
    field->Clear();
  else
    largeint->SetAsLargeInt(value.AsInt64());
}

}  // namespace tervane
