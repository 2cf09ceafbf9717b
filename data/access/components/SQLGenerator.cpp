/*
 * Writes the INSERT, UPDATE, DELETE, lock and refresh statements for a dataset's current record.
 * GenerateSQL picks the table and fields through the service, and GenerateSQLForTable resets the
 * shared state and calls the routine for the statement kind. That routine fills six text builders,
 * which AssembleSQL joins in a fixed order, so parts may be produced in a different order from the
 * one they appear in. When a parameter list is passed in, each value written to the text also adds
 * a parameter and a matching entry in paramsInfo_. The record buffers are fetched on first use and
 * kept until the next Clear.
 */
#include "data/access/components/SQLGenerator.h"

#include "data/access/components/DADataSet.h"
#include "data/access/components/DADataSetService.h"
#include "data/access/module/DataAccessModule.h"
#include "data/access/server/ServerFieldDesc.h"
#include "data/access/server/ServerRecordSet.h"
#include "data/access/sql/DAParams.h"
#include "data/access/sql/SQLInfo.h"
#include "data/access/sql/TablesInfo.h"
#include "data/memory/store/Blob.h"
#include "data/memory/store/DataTypes.h"
#include "platform/classes/Strings.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/BlobFields.h"
#include "platform/dataset/DatabaseError.h"
#include "platform/text/Locale.h"
#include "platform/text/StrUtils.h"

namespace tervane {

namespace {

constexpr std::string_view kCrLf = "\r\n";

// Runs the callable when the scope ends, also on an exception.
template <class F>
class GeneratorScopeExit {
 public:
  explicit GeneratorScopeExit(F f) : f_(std::move(f)) {}
  ~GeneratorScopeExit() { f_(); }
  // A copy would run the callable a second time.
  GeneratorScopeExit(const GeneratorScopeExit&) = delete;
  GeneratorScopeExit& operator=(const GeneratorScopeExit&) = delete;

 private:
  F f_;
};

}  // namespace

TDASQLGenerator::TDASQLGenerator(TDADataSetService* service)
    : dataSet_(service ? service->DADataSet() : nullptr), service_(service) {
  // The initialisers tolerate a null service, so the failure surfaces here as an assertion and not
  // as a null access.
  Assert(service_ != nullptr && dataSet_ != nullptr, "DASQLGenerator", __LINE__,
         "The generator needs a dataset service and its dataset");
  paramsInfo_ = std::make_unique<TDAParamsInfo>(GetParamInfoClass());
}

TDASQLGenerator::~TDASQLGenerator() = default;

// Accessors ---------------------------------------------------------------------------------------

TCRRecordSet* TDASQLGenerator::GetIRecordSet() const { return dataSet_->IRecordSet(); }

TSQLInfo& TDASQLGenerator::GetSQLInfo() const {
  // Without a command, the default SQL rules decide on quoting and names.
  TCRCommand* command = dataSet_->ICommand();
  return command ? command->GetSQLInfo() : DefaultSQLInfo();
}

void* TDASQLGenerator::GetOldRecBuf() {
  // Cached until Clear. While updates are being applied the dataset supplies the old values;
  // otherwise they are read into its spare buffer. With no spare buffer or an empty dataset the
  // result stays null, which FieldIsNull treats as null.
  if (!oldRecBuf_) {
    if (dataSet_->Applying()) {
      oldRecBuf_ = dataSet_->GetOldValueRecBuf();
    } else if (dataSet_->SpareBuffer() && !dataSet_->IsEmpty()) {
      // The record set must stand on the dataset's current record before its old version is read.
      dataSet_->UpdateCursorPos();
      dataSet_->RecordSet()->GetOldRecord(dataSet_->SpareBuffer());
      oldRecBuf_ = dataSet_->SpareBuffer();
    }
  }
  return oldRecBuf_;
}

void* TDASQLGenerator::GetNewRecBuf() {
  if (!newRecBuf_) newRecBuf_ = dataSet_->Applying() ? dataSet_->GetNewValueRecBuf() : dataSet_->ActiveBuffer();
  return newRecBuf_;
}

bool TDASQLGenerator::QuoteNames() const { return dataSet_->Options().QuoteNames(); }

AnsiString TDASQLGenerator::TableName() const {
  // Uses tableInfo_, so it is valid only once GenerateSQLForTable has set the table.
  return GetSQLInfo().NormalizeName(tableInfo_->GetTableName(), QuoteNames());
}

// Assembly ----------------------------------------------------------------------------------------

void TDASQLGenerator::Clear() {
  for (AnsiStringBuilder* builder : {&headerSB_, &fldSB_, &middleSB_, &fldParamSB_, &condSB_, &footerSB_})
    builder->SetLength(0);
  // The cached buffers belong to the record of the previous statement and must not be carried over
  // to the next one.
  oldRecBuf_ = nullptr;
  newRecBuf_ = nullptr;
}

AnsiString TDASQLGenerator::AssembleSQL() {
  AnsiStringBuilder text(headerSB_.Length() + fldSB_.Length() + middleSB_.Length() + fldParamSB_.Length() +
                         condSB_.Length() + footerSB_.Length() + 1);
  // This order defines every statement's layout: header, field list, middle, value list,
  // conditions, footer. A part that a kind does not use stays empty and adds nothing.
  for (const AnsiStringBuilder* builder : {&headerSB_, &fldSB_, &middleSB_, &fldParamSB_, &condSB_, &footerSB_})
    text.AppendBuilder(builder);
  return text.ToString();
}

AnsiString TDASQLGenerator::GenerateSQL(TStatementType kind, bool modifiedFieldsOnly, Integer recordIndex,
                                        TDAParams* params) {
  // A record set that reopened in place (a refresh) dropped what the service knew of its fields.
  service_->PreInitCursor();
  // No table to update gives an empty text, not an error, so callers must check for it.
  if (service_->UpdatingTableIndex() < 0) return {};
  bool allTables = false;
  if (kind == stRefresh && dataSet_->Options().FullRefresh()) {
    TCRTablesInfo* tables = service_->TablesInfo();
    // A full refresh reads through the dataset's own query, so fields of all tables are wanted
    // unless that query is known to use exactly one.
    allTables = !tables || tables->GetCount() != 1;
  }
  const TKeyAndDataFields fields = service_->GetKeyAndDataFields(allTables);
  TCRTableInfo* table = service_->GetUpdatingTableInfo();
  Assert(table != nullptr, "DASQLGenerator", __LINE__, "No updating table info");
  return GenerateSQLForTable(*table, fields, recordIndex, params, modifiedFieldsOnly, kind);
}

AnsiString TDASQLGenerator::GenerateSQLForTable(TCRTableInfo& tableInfo, const TKeyAndDataFields& fields,
                                                Integer recordIndex, TDAParams* params, bool modifiedFieldsOnly,
                                                TStatementType kind) {
  if (tableInfo.GetTableName().empty()) DatabaseError("TableInfo name must be provided");
  // The builders are members, so text left from an earlier call would otherwise run into this
  // statement.
  Clear();
  tableInfo_ = &tableInfo;
  // Both pointers stay set after the call, until the next one replaces them; the helpers that use
  // them are meant to run within this call.
  params_ = params;
  if (params) {
    params->BeginUpdate();
  }
  // Created after BeginUpdate, so the two calls stay paired even when a kind's routine raises.
  GeneratorScopeExit endUpdate([params] {
    if (params) params->EndUpdate();
  });
  if (params) {
    params->Clear();
    // Cleared together with the parameters to keep the two lists in step. Without a parameter
    // list, the entries of an earlier call remain.
    paramsInfo_->Clear();
  }
  switch (kind) {
    case stInsert:
      GenerateInsertSQL(fields, modifiedFieldsOnly, recordIndex);
      break;
    case stUpdate:
      GenerateUpdateSQL(fields, modifiedFieldsOnly, recordIndex);
      break;
    case stDelete:
      GenerateDeleteSQL(fields, recordIndex);
      break;
    case stLock:
      GenerateLockSQL(fields, recordIndex);
      break;
    case stRefresh:
      GenerateRefreshSQL(fields, modifiedFieldsOnly);
      break;
    case stRefreshQuick:
      GenerateRefreshQuickSQL(fields);
      break;
    case stRefreshCheckDeleted:
      GenerateRefreshCheckDeletedSQL(fields);
      break;
    default:
      DatabaseError("Bad statement type");
  }
  return AssembleSQL();
}

AnsiString TDASQLGenerator::GenerateTableSQL(const AnsiString& tableName, const AnsiString& orderFields) {
  // For table T and order "id" the result is "SELECT * FROM T", a carriage return, "ORDER BY id"
  // and another carriage return. A blank order leaves out the clause but keeps both carriage
  // returns.
  AnsiString text = "SELECT * FROM ";
  text += GetSQLInfo().NormalizeName(tableName, QuoteNames());
  text += '\r';
  const AnsiString order = Trim(orderFields);
  if (!order.empty()) {
    text += "ORDER BY ";
    text += order;
  }
  return text + "\r";
}

AnsiString TDASQLGenerator::IndexToAlias(Integer index) {
  // Built by appends: "literal" + string trips a false -Wrestrict of GCC 12.
  AnsiString alias = "_";
  // An index of -1 gives "_-1", which AliasToIndex turns back into -1.
  alias += std::to_string(index);
  return alias;
}

Integer TDASQLGenerator::AliasToIndex(const AnsiString& alias) {
  // The reverse of IndexToAlias: "_12" gives 12, while "_", "12" and "_1a" give -1.
  if (alias.size() < 2 || alias[0] != '_') return -1;
  Integer value = 0;
  for (std::size_t i = 1; i < alias.size(); ++i) {
    const char c = alias[i];
    if (c < '0' || c > '9') return -1;
    // An index beyond the 32-bit range names no field.
    if (value > (0x7FFFFFFF - (c - '0')) / 10) return -1;
    // The test above runs before the multiplication, so this cannot overflow. After 214748364 a
    // digit 7 passes and gives 2147483647; for a digit 8 the bound drops to 214748363 and the
    // alias is rejected.
    value = value * 10 + (c - '0');
  }
  return value;
}

// Null and change tests ---------------------------------------------------------------------------

bool TDASQLGenerator::IsBlobDataType(Word dataType) {
  return dataType == dtBlob || dataType == dtMemo || dataType == dtWideMemo;
}

bool TDASQLGenerator::IsObjectDataType(Word dataType) { return dataType == dtObject || dataType == dtArray; }

bool TDASQLGenerator::FieldIsNull(TCRFieldDesc* field, bool isOld, void* newBuf, void* oldBuf) {
  // Without an open dataset there are no values, so every field counts as null.
  if (!dataSet_->Active()) return true;
  TCRRecordSet* recordSet = GetIRecordSet();
  if (!IsObjectDataType(field->DataType())) {
    void* buffer = isOld ? oldBuf : newBuf;
    // A missing buffer counts as null, so the record set is never asked about one.
    return !buffer || recordSet->GetNull(field->FieldNo(), buffer);
  }
  // An object is null when every sub-field is.
  const TFieldDescs& descs = recordSet->Fields();
  // Sub-fields are found by their parent among all fields. A sub-field that is itself an object is
  // resolved by recursion, and an object without sub-fields is null.
  for (Integer i = 0; i < descs.Count(); ++i) {
    auto* sub = static_cast<TCRFieldDesc*>(descs[i]);
    if (sub->ParentField() == field && !CurrentFieldIsNull(sub, isOld)) return false;
  }
  return true;
}

bool TDASQLGenerator::CurrentFieldIsNull(TCRFieldDesc* field, bool isOld) {
  // The old record is fetched only when asked for, because fetching it can move the record set's
  // cursor and overwrite the spare buffer.
  return FieldIsNull(field, isOld, GetNewRecBuf(), isOld ? GetOldRecBuf() : nullptr);
}

bool TDASQLGenerator::FieldModified(TCRFieldDesc* field, void* newBuf, void* oldBuf) {
  TCRRecordSet* recordSet = GetIRecordSet();
  // With only one buffer present the field counts as modified; with neither, it does not.
  if (!newBuf || !oldBuf) return newBuf != oldBuf;
  if (IsBlobDataType(field->DataType())) {
    TSharedObject* newBlob = recordSet->GetObject(field->FieldNo(), newBuf);
    // While cached updates are applied, a changed blob is recognised by its object: the new and
    // old records then refer to different ones. The contents are not compared.
    if (dataSet_->Applying() && dataSet_->CachedUpdates())
      return newBlob != recordSet->GetObject(field->FieldNo(), oldBuf);
    // A write through the field object counts even where the blob holds no rollback copy of it.
    if (auto* blobField = dynamic_cast<TBlobField*>(dataSet_->FieldByNumber(field->FieldNo())))
      if (blobField->Modified()) return true;
    // Outside that case the blob's own flag decides, and a missing blob counts as unmodified.
    auto* blob = dynamic_cast<TBlob*>(newBlob);
    return blob && blob->GetModified();
  }
  if (IsObjectDataType(field->DataType())) {
    const TFieldDescs& descs = recordSet->Fields();
    for (Integer i = 0; i < descs.Count(); ++i) {
      auto* sub = static_cast<TCRFieldDesc*>(descs[i]);
      // One changed sub-field is enough to make the whole object modified.
      if (sub->ParentField() == field && FieldModified(sub, newBuf, oldBuf)) return true;
    }
    return false;
  }
  return recordSet->CompareFieldValue(newBuf, oldBuf, 0, field) != 0;
}

bool TDASQLGenerator::CurrentFieldModified(TCRFieldDesc* field) {
  return FieldModified(field, GetNewRecBuf(), GetOldRecBuf());
}

// Names and parameters ----------------------------------------------------------------------------

AnsiString TDASQLGenerator::GetActualFieldName(TCRFieldDesc* field, bool forRefresh) {
  TSQLInfo& info = GetSQLInfo();
  const AnsiString name = field->GetActualNameQuoted(info, QuoteNames());
  // In these modes the conditions go into the dataset's own query, which may join several tables
  // with equal column names, so the column is qualified. A table set explicitly through the
  // property turns this off.
  if (forRefresh && (dataSet_->Options().FullRefresh() || dataSet_->ReadOnly()) &&
      !service_->UpdatingTableFromProperty() && field->TableInfo()) {
    const TCRTableInfo& table = *field->TableInfo();
    // Once a query gives a table an alias, its columns must be referred to by that alias: ID of
    // EMP with alias E becomes E.ID.
    const AnsiString& qualifier = table.TableAlias().empty() ? table.GetTableName() : table.TableAlias();
    return info.NormalizeName(qualifier, QuoteNames()) + "." + name;
  }
  return name;
}

void TDASQLGenerator::AddParam(AnsiStringBuilder& builder, TCRFieldDesc* field, bool isOld, Integer recordIndex,
                               TStatementType kind) {
  TSQLInfo& info = GetSQLInfo();
  AnsiString name = field->Name();
  AnsiString prefix = isOld ? "Old_" : "";
  // A refresh statement keeps the dataset's own parameters: a field named like one gets a prefix.
  if (kind == stRefresh && dataSet_->Params().FindParam(name)) recordIndex = 1;
  // A negative index means no record number in the name. With index 2, the old value of ID becomes
  // "P_2_Old_ID".
  if (recordIndex >= 0) {
    AnsiString indexed = "P_";
    indexed += std::to_string(recordIndex);
    indexed += '_';
    indexed += prefix;
    prefix = std::move(indexed);
  }
  bool fromField = true;
  const Integer maxLength = MaxParamNameLength();
  // A name that is too long is replaced by its prefix and the field number: with a limit of 10,
  // "Old_CUSTOMER" has 12 characters and field 7 becomes "Old_7". The number keeps shortened names
  // distinct.
  if (maxLength > 0 && static_cast<Integer>(prefix.size() + name.size()) > maxLength) {
    name = prefix;
    name += std::to_string(field->FieldNo());
    fromField = false;
  } else {
    name = prefix + name;
  }
  // A shortened name no longer contains the field's own text, so the field's need for quotes does
  // not apply to it; only the QuoteNames option can still quote it.
  if (info.ParamQuoteAllowed() && (QuoteNames() || (fromField && info.QuotesNeeded(field->Name()))))
    name = info.QuoteName(name);

  // A refresh uses "?" only when the dataset has no parameters of its own and its query is not
  // reused, since positional markers would otherwise mix with that query's parameters.
  if (params_ && UsePositionalParams() &&
      (kind != stRefresh || (dataSet_->Params().Count() == 0 && !dataSet_->Options().FullRefresh()))) {
    builder.Append("?");
  } else {
    builder.AppendChar(':');
    builder.Append(name);
  }
  if (params_) {
    // Created even when the text shows only "?", so the order of AddParam calls must follow the
    // order of the markers in the statement.
    params_->CreateParam(ftUnknown, name, ptInput);
    auto* item = static_cast<TDAParamInfo*>(paramsInfo_->Add());
    item->Field = dataSet_->FieldByNumber(field->FieldNo());
    item->Old = isOld;
    // Holds the index as used in the name, including the 1 set for a refresh whose field name
    // clashes with a dataset parameter.
    item->ParamIndex = recordIndex;
  }
}

// Statement parts ---------------------------------------------------------------------------------

void TDASQLGenerator::AddFieldToInsertSQL(TCRFieldDesc* field, Integer recordIndex) {
  // Both lists grow in the same call, so the nth column always lines up with the nth value.
  if (fldSB_.Length() > 0) {
    fldSB_.Append(", ");
    fldParamSB_.Append(", ");
  }
  fldSB_.Append(GetActualFieldName(field, false));
  AddParam(fldParamSB_, field, false, recordIndex, stInsert);
}

void TDASQLGenerator::AddFieldToUpdateSQL(TCRFieldDesc* field, Integer recordIndex) {
  if (fldSB_.Length() > 0) fldSB_.Append(", ");
  fldSB_.Append(GetActualFieldName(field, false));
  fldSB_.Append(" = ");
  // The parameter goes into the field list itself, right after "name = "; an UPDATE leaves
  // fldParamSB_ empty.
  AddParam(fldSB_, field, false, recordIndex, stUpdate);
}

void TDASQLGenerator::AddFieldToRefreshSQL(TCRFieldDesc* field) {
  if (fldSB_.Length() > 0) fldSB_.Append(", ");
  fldSB_.Append(GetActualFieldName(field, true));
  // Outside design mode each column gets its field's position as alias, so the fourth field is
  // read "AS _3". Result columns can then be matched by AliasToIndex even when tables share column
  // names.
  if (!dataSet_->ComponentState().Contains(csDesigning)) {
    TCRRecordSet* recordSet = GetIRecordSet();
    fldSB_.Append(" AS ");
    fldSB_.Append(IndexToAlias(recordSet ? recordSet->Fields().IndexOf(field) : -1));
  }
}

void TDASQLGenerator::AddFieldToCondition(AnsiStringBuilder& builder, TCRFieldDesc* field, Integer recordIndex,
                                          TStatementType kind) {
  Assert(field != nullptr, "DASQLGenerator", __LINE__, "A condition without a field");
  // The separator depends on what the builder already holds, so it must be empty before the first
  // condition.
  if (builder.Length() > 0) builder.Append(" AND ");
  builder.Append(GetActualFieldName(field, kind == stRefresh));
  // A refresh finds the record by what it holds now.
  if (CurrentFieldIsNull(field, kind != stRefresh)) {
    // In SQL a comparison with NULL using "=" is never true, so the row would not be found. No
    // parameter is created for this field.
    builder.Append(" IS NULL");
    return;
  }
  builder.Append(" = ");
  // With cached updates that are not being applied, the edits have not reached the server, so a
  // refresh must look for the old value. Every other kind always uses it.
  const bool old = kind != stRefresh || (dataSet_->CachedUpdates() && !service_->IsApplyingCachedUpdates());
  AddParam(builder, field, old, recordIndex, kind);
}

void TDASQLGenerator::GenerateConditions(AnsiStringBuilder& builder, TStatementType kind, Integer recordIndex,
                                         const TKeyAndDataFields& fields, bool /*modifiedOnly*/) {
  // Conditions come from the first source that has any: the key fields, then the identity field,
  // then all data fields that are not blobs.
  if (!fields.KeyFieldDescs.empty()) {
    for (TCRFieldDesc* field : fields.KeyFieldDescs) AddFieldToCondition(builder, field, recordIndex, kind);
    return;
  }
  if (TCRFieldDesc* identity = service_->IdentityField()) {
    AddFieldToCondition(builder, identity, recordIndex, kind);
    return;
  }
  if (fields.DataFieldDescs.empty()) DatabaseError("Key fields not found");
  bool any = false;
  for (TCRFieldDesc* field : fields.DataFieldDescs) {
    // Blob columns are left out, since many servers cannot compare them with "=".
    if (IsBlobDataType(field->DataType())) continue;
    AddFieldToCondition(builder, field, recordIndex, kind);
    any = true;
  }
  // If every data field was a blob there is nothing to identify the record by, and raising here
  // avoids a statement with an empty WHERE.
  if (!any) DatabaseError("Key fields not found");
}

void TDASQLGenerator::GenerateInsertSQL(const TKeyAndDataFields& fields, bool modifiedOnly, Integer recordIndex) {
  // With modifiedOnly, null fields are left out of the statement, so the server applies the column
  // defaults instead of storing an explicit NULL.
  for (TCRFieldDesc* field : fields.DataFieldDescs)
    if (!modifiedOnly || !CurrentFieldIsNull(field, false)) AddFieldToInsertSQL(field, recordIndex);
  headerSB_.Append("INSERT INTO ");
  headerSB_.Append(TableName());
  headerSB_.Append(kCrLf);
  headerSB_.Append("  (");
  // Closes the column list and opens the value list. For table T with fields A and B the parts
  // join, line breaks aside, to INSERT INTO T (A, B) VALUES (:A, :B).
  middleSB_.Append(")");
  middleSB_.Append(kCrLf);
  middleSB_.Append("VALUES");
  middleSB_.Append(kCrLf);
  middleSB_.Append("  (");
  footerSB_.Append(")");
}

void TDASQLGenerator::GenerateUpdateSQL(const TKeyAndDataFields& fields, bool modifiedOnly, Integer recordIndex) {
  for (TCRFieldDesc* field : fields.DataFieldDescs)
    if (!modifiedOnly || CurrentFieldModified(field)) AddFieldToUpdateSQL(field, recordIndex);
  // Nothing to write: no statement at all.
  if (fldSB_.Length() == 0) return;
  headerSB_.Append("UPDATE ");
  headerSB_.Append(TableName());
  headerSB_.Append(kCrLf);
  headerSB_.Append("SET");
  headerSB_.Append(kCrLf);
  headerSB_.Append("  ");
  middleSB_.Append(kCrLf);
  middleSB_.Append("WHERE");
  middleSB_.Append(kCrLf);
  middleSB_.Append("  ");
  // Runs after the SET list is built, so the parameters are created in the order their markers
  // stand in the text: new values first, then the old ones.
  GenerateConditions(condSB_, stUpdate, recordIndex, fields, modifiedOnly);
}

void TDASQLGenerator::GenerateDeleteSQL(const TKeyAndDataFields& fields, Integer recordIndex) {
  headerSB_.Append("DELETE FROM ");
  headerSB_.Append(TableName());
  headerSB_.Append(kCrLf);
  headerSB_.Append("WHERE");
  headerSB_.Append(kCrLf);
  headerSB_.Append("  ");
  // A delete has no field list; the conditions on the old values are its only variable part.
  GenerateConditions(condSB_, stDelete, recordIndex, fields, false);
}

void TDASQLGenerator::GenerateRefreshSelectList(const TKeyAndDataFields& fields) {
  headerSB_.Append("SELECT ");
  // With no data fields the key fields are selected, so the list is not left empty while a key
  // exists.
  const std::vector<TCRFieldDesc*>& list = fields.DataFieldDescs.empty() ? fields.KeyFieldDescs : fields.DataFieldDescs;
  for (TCRFieldDesc* field : list) AddFieldToRefreshSQL(field);
}

void TDASQLGenerator::GenerateRefreshFrom() {
  middleSB_.Append(" FROM ");
  middleSB_.Append(TableName());
  // The alias is written only when the table has one; the column names in this form are not
  // qualified.
  if (!tableInfo_->TableAlias().empty()) {
    middleSB_.Append(" ");
    middleSB_.Append(GetSQLInfo().NormalizeName(tableInfo_->TableAlias(), QuoteNames()));
  }
  middleSB_.Append(kCrLf);
  middleSB_.Append("WHERE");
  middleSB_.Append(kCrLf);
  middleSB_.Append("  ");
}

void TDASQLGenerator::GenerateRefreshSQL(const TKeyAndDataFields& fields, bool modifiedOnly) {
  // Built first because both forms below need it. The index -1 keeps record numbers out of the
  // names, except where AddParam avoids a clash.
  GenerateConditions(condSB_, stRefresh, -1, fields, modifiedOnly);
  // The plain form reads one table by its key. The other form reuses the dataset's own query, so
  // joined and calculated columns are refreshed too.
  if (!dataSet_->Options().FullRefresh() && !dataSet_->ReadOnly()) {
    GenerateRefreshSelectList(fields);
    GenerateRefreshFrom();
    return;
  }
  if (condSB_.Length() > 0) {
    AnsiString conditions = "\r\n  ";
    conditions += condSB_.View();
    // The conditions now go into the header as part of the query; left in condSB_, they would be
    // appended a second time by AssembleSQL.
    condSB_.SetLength(0);
    headerSB_.Append(dataSet_->SQLAddWhere(dataSet_->GetSQLWithMacros(), conditions));
  } else {
    headerSB_.Append(dataSet_->GetFinalSQL());
  }
}

void TDASQLGenerator::GenerateRefreshQuickSQL(const TKeyAndDataFields& fields) {
  GenerateConditions(condSB_, stRefreshQuick, -1, fields, false);
  const AnsiString conditions = condSB_.ToString();
  // Emptied for the same reason as in GenerateRefreshSQL: the header already carries the
  // conditions once SQLAddWhere has merged them.
  condSB_.SetLength(0);
  headerSB_.Append(dataSet_->SQLAddWhere(dataSet_->GetFinalSQL(), conditions));
}

void TDASQLGenerator::GenerateRefreshCheckDeletedSQL(const TKeyAndDataFields& fields) {
  TSQLInfo& info = GetSQLInfo();
  // Selects only the key columns of the rows the dataset's own query covers, sorted by those keys.
  // The select list is gathered in fldSB_ and the sort list in footerSB_ during the same loop.
  headerSB_.Append("SELECT ");
  for (TCRFieldDesc* field : fields.KeyFieldDescs) {
    if (fldSB_.Length() > 0) {
      fldSB_.Append(", ");
      footerSB_.Append(", ");
    }
    const AnsiString name = GetActualFieldName(field, true);
    fldSB_.Append(name);
    footerSB_.Append(name);
    // The alias is added only when the column's actual name differs from the field's name by more
    // than case, so the result columns can be found under the field names. The sort list keeps the
    // actual names.
    if (!SameText(field->ActualName(), field->Name())) {
      fldSB_.Append(" AS ");
      fldSB_.Append(QuoteNames() || info.QuotesNeeded(field->Name()) ? info.QuoteName(field->Name()) : field->Name());
    }
  }
  // FROM and WHERE are both taken from this one text, so they belong to the same version of the
  // query.
  const AnsiString finalSQL = dataSet_->GetFinalSQL();
  middleSB_.Append(" FROM ");
  middleSB_.Append(dataSet_->SQLGetFrom(finalSQL));
  const AnsiString where = dataSet_->SQLGetWhere(finalSQL);
  if (!where.empty()) {
    middleSB_.Append(" WHERE ");
    middleSB_.Append(where);
  }
  // The value and condition parts stay empty for this kind, so the footer's key list follows
  // directly, as in SELECT ID FROM T WHERE X > 1 ORDER BY ID.
  middleSB_.Append(" ORDER BY ");
}

}  // namespace tervane
