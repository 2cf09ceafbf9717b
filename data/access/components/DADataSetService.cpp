/*
 * Works out which table of a server dataset's query receives changes, which fields identify a
 * record and which are written back. PreInitCursor picks the updating table and the identity field
 * first, because the key and data lists are filtered by them; InitCursor then dresses the field
 * objects from the descriptors. The lists are filled on first use and kept under validity flags,
 * which a change of the updating table or of the record set's fields clears. The descriptors
 * belong to the record set, so their pointers are dropped when its fields change.
 */
#include "data/access/components/DADataSetService.h"

#include "data/access/components/DAConnection.h"
#include "data/access/components/DADataSet.h"
#include "data/access/components/DADataSetUpdater.h"
#include "data/access/components/DAMetaData.h"
#include "data/access/module/DataAccessModule.h"
#include "data/access/server/ServerFieldDesc.h"
#include "data/access/server/ServerRecordSet.h"
#include "data/access/sql/SQLInfo.h"
#include "data/access/sql/TablesInfo.h"
#include "data/memory/dataset/XmlTextWriter.h"
#include "data/memory/store/DataTypes.h"
#include "platform/classes/Strings.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ScopeExit.h"
#include "platform/dataset/DatabaseError.h"
#include "platform/text/StrUtils.h"

namespace tervane {

namespace {

// Every kind other than fdkData counts as calculated, so a further descriptor kind would stay out
// of the data fields and out of the read-only pass until this test is changed.
bool IsCalculatedDesc(const TFieldDesc& desc) { return desc.FieldDescKind() != fdkData; }

// Climbs the parent links to the outermost descriptor: for C inside B inside A it gives A. A
// descriptor without a parent comes back as itself, and null stays null.
TFieldDesc* TopLevelDesc(TFieldDesc* desc) {
  while (desc && desc->ParentField()) desc = desc->ParentField();
  return desc;
}

}  // namespace

TDADataSetService::TDADataSetService(TMemDataSet* dataSet)
    : TDataSetService(dataSet), dataSet_(dynamic_cast<TCustomDADataSet*>(dataSet)) {
  // The cast gives null for a dataset of another class. The check has to stand before the rest,
  // since nearly all methods here use dataSet_ without testing it.
  Assert(dataSet_ != nullptr, "DBAccess", __LINE__, "The service needs a TCustomDADataSet");
  // Virtual calls made in a constructor stop at this class, so a derived service gets the plain
  // generator and updater here. One that needs its own has to set them in its own constructor.
  SetSQLGenerator(CreateSQLGenerator());
  TDADataSetService::CreateDataSetUpdater();
}

void TDADataSetService::CreateDataSetUpdater() { SetDataSetUpdater(std::make_unique<TDADataSetUpdater>(this)); }

TDADataSetService::~TDADataSetService() {
  // The generator was built with a pointer to this service and the updater keeps one too, so both
  // go while this part of the object still exists.
  sqlGenerator_.reset();
  FreeDataSetUpdater();
}

std::unique_ptr<TDASQLGenerator> TDADataSetService::CreateSQLGenerator() {
  return std::make_unique<TDASQLGenerator>(this);
}

// The dataset's pieces ------------------------------------------------------------------------------

TCRRecordSet* TDADataSetService::IRecordSet() const { return dataSet_->IRecordSet(); }
TCRCommand* TDADataSetService::ICommand() const { return dataSet_->ICommand(); }

// Null when the dataset has no record set; the callers here test for it. The result points into
// the record set and must not be kept beyond it.
TCRTablesInfo* TDADataSetService::TablesInfo() const {
  TCRRecordSet* recordSet = IRecordSet();
  return recordSet ? &recordSet->TablesInfo() : nullptr;
}

TCustomDAConnection* TDADataSetService::UsedConnection() const { return dataSet_->UsedConnection(); }
bool TDADataSetService::FullRefresh() const { return dataSet_->Options().FullRefresh(); }
bool TDADataSetService::DMLRefresh() const { return dataSet_->DMLRefresh(); }
// The updater batches statements only while this is true, so both conditions matter: cached
// updates must be on and their applying must be under way.
bool TDADataSetService::IsApplyingCachedUpdates() const { return dataSet_->CachedUpdates() && dataSet_->Applying(); }
bool TDADataSetService::AutoCommit() const { return dataSet_->AutoCommit(); }
const AnsiString& TDADataSetService::KeyFields() const { return dataSet_->KeyFields(); }
void TDADataSetService::BeginConnection() { dataSet_->BeginConnection(true); }
void TDADataSetService::EndConnection() { dataSet_->EndConnection(); }

// The dialect comes from the command, or from the default when there is none. The whole "or" is
// the condition of the choice, so QuoteNames alone is enough to force quotes.
AnsiString TDADataSetService::QuoteNameIfNeeded(const AnsiString& name) const {
  TCRCommand* command = ICommand();
  const TSQLInfo& info = command ? command->GetSQLInfo() : DefaultSQLInfo();
  return dataSet_->Options().QuoteNames() || info.QuotesNeeded(name) ? info.QuoteName(name) : name;
}

// The index is checked against the current table count on each call, so one left over from a
// longer list gives null instead of reading past the end.
TCRTableInfo* TDADataSetService::GetUpdatingTableInfo() const {
  TCRTablesInfo* tables = TablesInfo();
  if (updatingTableIndex_ < 0 || !tables || updatingTableIndex_ >= tables->GetCount()) return nullptr;
  return &tables->GetItem(updatingTableIndex_);
}

// Update information ------------------------------------------------------------------------------

void TDADataSetService::PreInitCursor() {
  // Without a record set prepared_ stays false, so a later call tries again. The same holds when
  // FindUpdatingTable raises.
  if (prepared_ || !IRecordSet()) return;
  FindUpdatingTable();
  // Runs after the table is found, so that an override can consult GetUpdatingTableInfo.
  identityField_ = DetectIdentityField();
  SetFieldDescsReadOnly();
  prepared_ = true;
}

void TDADataSetService::FindUpdatingTable() {
  TCRTablesInfo* tables = TablesInfo();
  if (!tables) return;
  TCRCommand* command = ICommand();
  const TSQLInfo& info = command ? command->GetSQLInfo() : DefaultSQLInfo();
  // The property's text is normalized by the dialect before the lookup. With the tables Orders and
  // Items i in the list, an empty name picks index 0, while "i", unknown as a table name, is then
  // found as an alias at index 1.
  const AnsiString name = info.NormalizeName(dataSet_->UpdatingTable(), false, false);
  fromProperty_ = false;
  if (tables->GetCount() > 0) {
    if (name.empty()) {
      updatingTableIndex_ = 0;
      return;
    }
    Integer index = tables->IndexByName(name);
    if (index < 0) index = tables->IndexByAlias(name);
    if (index < 0) DatabaseErrorFmt("Wrong UpdatingTable value - table %s is unknown", {name});
    updatingTableIndex_ = index;
    return;
  }
  if (name.empty()) {
    updatingTableIndex_ = -1;
    return;
  }
  // The property alone names the table here. Adding it to the list lets the other methods treat
  // index 0 like a table of the query, and fromProperty_ keeps the difference known.
  tables->Add().SetTableName(name);
  updatingTableIndex_ = 0;
  fromProperty_ = true;
}

void TDADataSetService::SetFieldDescsReadOnly() {
  TCRRecordSet* recordSet = IRecordSet();
  TCRTableInfo* updating = GetUpdatingTableInfo();
  // Two policies follow. With the option set, descriptors outside the updating table become
  // read-only and its own keep their flag. Without it all become writable, and those of other
  // tables stop being required, so that a joined table's mandatory column does not block a post.
  // With no updating table every data descriptor counts as foreign.
  const bool readOnlyOthers = dataSet_->Options().SetFieldsReadOnly();
  const TFieldDescs& descs = recordSet->Fields();
  for (Integer i = 0; i < descs.Count(); ++i) {
    auto* desc = dynamic_cast<TCRFieldDesc*>(descs[i]);
    if (!desc || IsCalculatedDesc(*desc)) continue;
    const bool ofUpdating = updating && desc->TableInfo() == updating;
    if (readOnlyOthers) {
      if (!ofUpdating) desc->SetReadOnly(true);
    } else {
      desc->SetReadOnly(false);
      if (!ofUpdating) desc->SetRequired(false);
    }
  }
}

void TDADataSetService::InitFieldsInfo() {
  // Counted afresh from the field objects, so UpdatingTableChanged has to call SetFieldsReadOnly
  // before this method.
  writableFields_ = false;
  for (Integer i = 0; i < dataSet_->Fields().Count(); ++i)
    if (!dataSet_->Fields()[i]->ReadOnly()) writableFields_ = true;
  TCRTablesInfo* tables = TablesInfo();
  if (tables && tables->GetCount() > 0) {
    AnsiString keys;
    // The first call may query the server for the table's indexes. The names are joined for the
    // dataset, as in "ID;LINE".
    for (TCRFieldDesc* desc : GetKeyFieldDescs(false)) {
      if (!keys.empty()) keys += ";";
      keys += desc->Name();
    }
    dataSet_->cachedKeyFields_ = keys;
  }
  if (dataSet_->Options().DefaultValues()) FillFieldsDefaultValues();
}

void TDADataSetService::InitCursor() {
  if (!IRecordSet()) return;
  InitFieldsInfo();
  if (dataSet_->Options().FieldsOrigin()) {
    for (Integer i = 0; i < dataSet_->Fields().Count(); ++i) {
      TField* field = dataSet_->Fields()[i];
      if (field->FieldKind() != fkData) continue;
      if (auto* desc = dynamic_cast<TCRFieldDesc*>(dataSet_->GetFieldDesc(field))) FillFieldOrigin(field, desc);
    }
  }
  // Hidden fields are adjusted only when the dataset created its fields itself; the settings of
  // persistent fields are left alone.
  if (dataSet_->DefaultFields()) {
    for (TField* field : GetHiddenFields()) {
      field->SetVisible(false);
      field->SetReadOnly(true);
    }
  }
  keyGeneratorField_ = DetectKeyGeneratorField();
  // A generated key may still be empty when the record is posted, so the required check must not
  // reject it.
  if (keyGeneratorField_) keyGeneratorField_->SetRequired(false);
}

void TDADataSetService::FillFieldOrigin(TField* field, TCRFieldDesc* desc) {
  if (desc->TableInfo()) {
    TCRCommand* command = ICommand();
    const TSQLInfo& info = command ? command->GetSQLInfo() : DefaultSQLInfo();
    // The origin combines the table's normalized name with the column's actual name, not the
    // query's alias: a column Id of Orders shown as OrderNo gets "Orders.Id".
    field->SetOrigin(info.NormalizeName(desc->TableInfo()->GetTableName(), false, true) + "." + desc->ActualName());
  } else {
    field->SetOrigin(desc->ActualName());
  }
  if (desc->IsAutoIncrement()) field->SetAutoGenerateValue(arAutoInc);
}

void TDADataSetService::FillFieldsDefaultValues() {
  for (Integer i = 0; i < dataSet_->Fields().Count(); ++i) {
    TField* field = dataSet_->Fields()[i];
    if (field->FieldKind() != fkData) continue;
    if (auto* desc = dynamic_cast<TCRFieldDesc*>(dataSet_->GetFieldDesc(field)))
      field->SetDefaultExpression(desc->DefaultExpr());
  }
}

void TDADataSetService::SetFieldsReadOnly() {
  if (dataSet_->ReadOnly() || !dataSet_->Options().SetFieldsReadOnly() || !IRecordSet()) return;
  // All data fields are locked first and only those of the new updating table are opened again
  // below, so no field of the former table stays writable.
  for (Integer i = 0; i < dataSet_->Fields().Count(); ++i) {
    TField* field = dataSet_->Fields()[i];
    if (field->FieldKind() == fkData) field->SetReadOnly(true);
  }
  const TFieldDescs& descs = IRecordSet()->Fields();
  // IsDataField refuses read-only descriptors, so flags set for the former table would hide the
  // new table's fields. They are lifted before the list is asked for.
  for (Integer i = 0; i < descs.Count(); ++i) descs[i]->SetReadOnly(false);
  const std::vector<TCRFieldDesc*> data = GetDataFieldDescs(false);
  for (Integer i = 0; i < dataSet_->Fields().Count(); ++i) {
    TField* field = dataSet_->Fields()[i];
    if (field->FieldKind() != fkData) continue;
    TFieldDesc* desc = dataSet_->GetFieldDesc(field);
    if (!desc) continue;
    // A sub-field becomes writable through its top-level field, because only top-level descriptors
    // are in the data list.
    for (TCRFieldDesc* dataDesc : data)
      if (dataDesc == desc || dataDesc == TopLevelDesc(desc)) field->SetReadOnly(false);
  }
}

void TDADataSetService::UpdatingTableChanged() {
  // The flags go first: the steps below ask for the lists and would otherwise get those of the
  // former table.
  keyValid_ = keyAllValid_ = dataValid_ = dataAllValid_ = false;
  FindUpdatingTable();
  SetFieldsReadOnly();
  InitFieldsInfo();
}

void TDADataSetService::ResetUpdateInfo() {
  prepared_ = false;
  updatingTableIndex_ = -1;
  fromProperty_ = false;
  identityField_ = nullptr;
  keyValid_ = keyAllValid_ = dataValid_ = dataAllValid_ = false;
  // The lists are emptied as well as invalidated, since their pointers lead to descriptors of the
  // outdated field list.
  keyFieldDescs_.clear();
  keyFieldDescsAll_.clear();
  dataFieldDescs_.clear();
  dataFieldDescsAll_.clear();
}

bool TDADataSetService::CanModify() {
  // A generator alone does not make the dataset modifiable here. One of three ways to write is
  // needed: local update, cached updates with an OnUpdateRecord handler, or an update object.
  if (dataSet_->ReadOnly() || dataSet_->UniDirectional()) return false;
  return dataSet_->LocalUpdate() || (dataSet_->CachedUpdates() && dataSet_->OnUpdateRecord.Assigned()) ||
         dataSet_->UpdateObject() != nullptr;
}

void TDADataSetService::OpenNextResult() { throw Exception("Operation is not supported"); }

// Key and data fields -----------------------------------------------------------------------------

TKeyAndDataFields TDADataSetService::GetKeyAndDataFields(bool allTables) {
  TKeyAndDataFields fields;
  fields.KeyFieldDescs = GetKeyFieldDescs(allTables);
  fields.DataFieldDescs = GetDataFieldDescs(allTables);
  return fields;
}

std::vector<TCRFieldDesc*> TDADataSetService::GetKeyFieldDescs(bool allTables) {
  // A separate list for all tables is kept only when KeyFieldsDependOnTables says that it differs;
  // otherwise both requests share one.
  if (allTables && KeyFieldsDependOnTables()) {
    if (!keyAllValid_) {
      keyFieldDescsAll_ = FillKeyFieldDescs(true);
      keyAllValid_ = true;
    }
    return keyFieldDescsAll_;
  }
  if (!keyValid_) {
    keyFieldDescs_ = FillKeyFieldDescs(false);
    // Set after the fill, so an error over KeyFields is raised again on the next call. An empty
    // result is kept too, which spares a table without a unique index repeated metadata queries.
    keyValid_ = true;
  }
  return keyFieldDescs_;
}

std::vector<TCRFieldDesc*> TDADataSetService::GetDataFieldDescs(bool allTables) {
  if (allTables) {
    if (!dataAllValid_) {
      dataFieldDescsAll_ = FillDataFieldDescs(true);
      dataAllValid_ = true;
    }
    return dataFieldDescsAll_;
  }
  if (!dataValid_) {
    dataFieldDescs_ = FillDataFieldDescs(false);
    dataValid_ = true;
  }
  return dataFieldDescs_;
}

std::vector<TCRFieldDesc*> TDADataSetService::FillKeyFieldDescs(bool /*allTables*/) {
  // A KeyFields of blanks counts as not set.
  if (!Trim(dataSet_->KeyFields()).empty()) return ParseKeyFields(dataSet_->KeyFields(), true);
  if (identityField_) return {identityField_};
  if (TCRTableInfo* table = GetUpdatingTableInfo())
    return ParseKeyFields(GetKeyFieldsFromIndex(table->GetTableName(), AnsiString()), false);
  return {};
}

std::vector<TCRFieldDesc*> TDADataSetService::ParseKeyFields(const AnsiString& text, bool strict) {
  std::vector<TCRFieldDesc*> result;
  TCRRecordSet* recordSet = IRecordSet();
  if (!recordSet) return result;
  TCRCommand* command = ICommand();
  const TSQLInfo& info = command ? command->GetSQLInfo() : DefaultSQLInfo();
  std::size_t pos = 0;
  while (pos < text.size()) {
    const AnsiString name = info.UnQuote(Trim(ExtractFieldName(text, pos)));
    // Empty parts are skipped, so "ID;;LINE" gives two keys.
    if (name.empty()) continue;
    TFieldDesc* desc = recordSet->Fields().FindFieldByName(name);
    // The name in the result set is tried first and the column's actual name second, so a key can
    // be given either way under an alias.
    if (!desc) desc = recordSet->Fields().FindFieldByActualName(name);
    auto* serverDesc = dynamic_cast<TCRFieldDesc*>(desc);
    if (!serverDesc) {
      if (strict) DatabaseErrorFmt("%s: Key field '%s' not found", {dataSet_->Name(), name});
      // Fields already found are dropped too. With an index over ID and LINE and a query that
      // selects only ID, a key of ID alone could match several records.
      return {};
    }
    result.push_back(serverDesc);
  }
  return result;
}

AnsiString TDADataSetService::GetKeyFieldsFromIndex(const AnsiString& tableName, const AnsiString& indexName) {
  TCRCommand* command = ICommand();
  const TSQLInfo& info = command ? command->GetSQLInfo() : DefaultSQLInfo();
  const TExtTableInfo parts = info.SplitObjectName(tableName);
  AnsiString schema = parts.Schema;
  if (schema.empty()) schema = GetCurrentSchema();

  BeginConnection();
  // Declared before the metadata component, so it runs after that component is destroyed, and also
  // when the query raises.
  TScopeExit endUse([this] { EndConnection(); });
  TDAMetaData metaData(nullptr);
  metaData.SetConnection(UsedConnection());
  metaData.SetTransaction(dataSet_->UsedTransaction());
  metaData.SetMetaDataKind("indexcolumns");
  TStringList restrictions;
  restrictions.SetText("table_catalog=" + parts.Catalog + "\r\ntable_schema=" + schema +
                       "\r\ntable_name=" + parts.Table + "\r\nindex_name=" + indexName + "\r\nunique=1");
  metaData.SetRestrictions(restrictions);
  metaData.Open();
  AnsiString keys;
  AnsiString lastIndex;
  AnsiString lastSchema;
  bool first = true;
  // Relies on the columns of one index arriving together. Rows PK/ID, PK/LINE, UQ/CODE give
  // "ID;LINE". The schema is compared as well, because two schemas may each hold an index of the
  // same name.
  for (metaData.First(); !metaData.Eof(); metaData.Next()) {
    const AnsiString index = metaData.FieldByName("INDEX_NAME")->AsString();
    const AnsiString indexSchema = metaData.FieldByName("INDEX_SCHEMA")->AsString();
    // The first unique index only.
    if (!first && (index != lastIndex || indexSchema != lastSchema)) break;
    first = false;
    lastIndex = index;
    lastSchema = indexSchema;
    if (!keys.empty()) keys += ";";
    keys += metaData.FieldByName("COLUMN_NAME")->AsString();
  }
  metaData.Close();
  return keys;
}

bool TDADataSetService::IsDataField(TCRFieldDesc* desc, bool allTables) {
  // Sub-fields are refused here; FillDataFieldDescs passes their top-level field instead.
  if (desc->HasParent() || IsCalculatedDesc(*desc)) return false;
  if (desc == identityField_ && !IdentityFieldIsData()) return false;
  if (!allTables) {
    TCRTableInfo* updating = GetUpdatingTableInfo();
    if (!updating || desc->TableInfo() != updating) return false;
  }
  return !desc->ReadOnly();
}

std::vector<TCRFieldDesc*> TDADataSetService::FillDataFieldDescs(bool allTables) {
  std::vector<TCRFieldDesc*> result;
  TCRRecordSet* recordSet = IRecordSet();
  if (!recordSet) return result;
  const TFieldDescs& descs = recordSet->Fields();
  const bool defaultFields = dataSet_->DefaultFields();
  for (Integer i = 0; i < descs.Count(); ++i) {
    auto* desc = dynamic_cast<TCRFieldDesc*>(descs[i]);
    if (!desc) continue;
    if (defaultFields) {
      if (IsDataField(desc, allTables)) result.push_back(desc);
      continue;
    }
    if (desc->HasParent()) {
      // A persistent sub-field stands for its top-level field.
      auto* top = dynamic_cast<TCRFieldDesc*>(TopLevelDesc(desc));
      // Comparing with the last entry keeps neighbouring sub-fields of one parent from adding it
      // twice: two persistent sub-fields of ADDRESS yield ADDRESS once.
      if (top && (result.empty() || result.back() != top) && dataSet_->FindField(desc->ActualName()) &&
          IsDataField(top, allTables))
        result.push_back(top);
      continue;
    }
    // With persistent fields, a column without a field object is not written. A nested table is
    // the exception and needs none.
    if (IsDataField(desc, allTables) && (desc->DataType() == dtTable || dataSet_->FindField(desc->Name())))
      result.push_back(desc);
  }
  return result;
}

// Rowset XML --------------------------------------------------------------------------------------

void TDADataSetService::WriteFieldXMLAttributes(TField* field, TFieldDesc* desc, XmlTextWriter& writer,
                                                const AnsiString& fieldName) {
  TDataSetService::WriteFieldXMLAttributes(field, desc, writer, fieldName);
  if (auto* serverDesc = dynamic_cast<TCRFieldDesc*>(desc))
    if (serverDesc->TableInfo() && !serverDesc->TableInfo()->GetTableName().empty())
      writer.WriteAttributeString(AnsiString("rs:basetable"), serverDesc->TableInfo()->GetTableName());
}

}  // namespace tervane
