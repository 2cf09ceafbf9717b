/*
 * Turns a metadata kind and its restrictions into a record store, picking the getter by the kind's
 * name. The kinds and restrictions answers are built here in one local store, in a fixed order:
 * DefineFields describes the columns, OpenMemData opens the store and gives the writer a buffer,
 * rows are written and appended, and MemDataAnswer frees the buffer and rewinds. Because these
 * answers share that store, describing a new one wipes the previous one. The catalog kinds are
 * left to the derived class, which finds here their column layouts, a record set created on first
 * use and AddWhere for its query conditions.
 */
#include "data/access/server/ServerMetaData.h"

#include "data/access/common/DataAccessText.h"
#include "data/access/server/ServerRecordSet.h"
#include "platform/classes/Strings.h"
#include "platform/core/Exceptions.h"
#include "platform/text/Locale.h"
#include "platform/text/StrUtils.h"

namespace tervane {

namespace {

constexpr const char* kModule = "CRAccess";

// Marked noreturn so that functions returning a reference can end with this call and need no
// return value.
[[noreturn]] void RaiseUnsupportedKind() { throw Exception(AnsiString(da_text::SUnsupportedMetaDataKind)); }

}  // namespace

// The local store ----------------------------------------------------------------------------------

TMetaDataMemData::~TMetaDataMemData() {
  try {
    // The qualified call skips this class's own Close, which could lay the columns out again in a
    // store that is going away.
    TMemData::Close();
  } catch (...) {
    // A destructor must not throw; the data is freed either way.
  }
}

// The column list is emptied before Close because Close describes the fields again when it finds
// columns but no descriptors; in the other order the old layout could come back.
void TMetaDataMemData::ClearColumns() {
  columns_.clear();
  Close();
  ClearFields();
}

void TMetaDataMemData::AddColumn(const AnsiString& name, Word dataType, Integer length, Integer size) {
  columns_.push_back({name, dataType, length, size});
}

// Builds the descriptors from columns_ and leaves that list untouched, so the same layout can be
// produced again after a close has dropped it.
void TMetaDataMemData::InternalInitFields() {
  for (const TColumn& column : columns_) {
    std::unique_ptr<TFieldDesc> desc = GetFieldDescClass().Create();
    desc->SetName(column.Name);
    desc->SetActualName(column.Name);
    desc->SetDataType(column.DataType);
    // A length of 0 means none was given, as for integers and memos, and the descriptor keeps its
    // own default.
    if (column.Length > 0) desc->SetLength(static_cast<Word>(column.Length));
    desc->SetSize(column.Size);
    // Read before the descriptor is added, so numbering starts at 1: with two fields present the
    // next one gets number 3. The writer addresses its values by these numbers.
    desc->SetFieldNo(static_cast<Word>(FieldCount() + 1));
    Fields().Add(std::move(desc));
  }
}

void TMetaDataMemData::Close() {
  // The base closes first because the test below must see whether the descriptors survived; those
  // that did are not added a second time.
  TMemData::Close();
  // Closing an unprepared store drops its descriptors; the columns of the answer stay.
  if (FieldCount() == 0 && !columns_.empty()) InitFields();
}

// Lifecycle ----------------------------------------------------------------------------------------

TCRMetaData::TCRMetaData()
    : memData_(std::make_unique<TMetaDataMemData>()), memDataWriter_(std::make_unique<TDataHelper>(*memData_)) {}

TCRMetaData::~TCRMetaData() {
  // The writers first: they release their buffers into their stores.
  recordSetWriter_.reset();
  memDataWriter_.reset();
  recordSet_.reset();
  memData_.reset();
}

TCRRecordSet& TCRMetaData::RecordSet() {
  if (!recordSet_) {
    // Configured through a local pointer and stored last: if a setting throws, the member stays
    // null and the next call starts again with a fresh record set.
    std::unique_ptr<TCRRecordSet> recordSet = CreateRecordSet();
    Assert(recordSet != nullptr, kModule, __LINE__, "CreateRecordSet gave no record set");
    recordSet->MapRules().SetEnabled(false);
    recordSet->SetProp(prFetchAll, true);
    recordSet->SetProp(prFlatBuffers, false);
    recordSet_ = std::move(recordSet);
  }
  return *recordSet_;
}

// The first call also creates the record set if it does not exist yet, so a provider that never
// writes rows to it pays for no writer.
TDataHelper& TCRMetaData::RecordSetWriter() {
  if (!recordSetWriter_) recordSetWriter_ = std::make_unique<TDataHelper>(RecordSet());
  return *recordSetWriter_;
}

TData& TCRMetaData::GetMetaData(TCRConnection* connection, TCRTransaction* transaction, const AnsiString& kind,
                                const TStrings& restrictions) {
  // The record set is created even for kinds answered from the local store. It must come with its
  // command already set, since the connection and the transaction are passed on to that command.
  TCRRecordSet& recordSet = RecordSet();
  recordSet.SetConnection(connection);
  recordSet.SetTransaction(transaction);
  return InternalGetMetaData(LowerCase(Trim(kind)), restrictions);
}

// Dispatch -----------------------------------------------------------------------------------------

TData& TCRMetaData::InternalGetMetaData(const AnsiString& kind, const TStrings& restrictions) {
  // The comparisons are exact, so the kind must arrive normalised: " Tables " given to GetMetaData
  // gets here as "tables", while "Tables" passed in directly would end in the exception.
  if (kind.empty() || kind == "metadatakinds") return GetMetaDataKinds();
  if (kind == "restrictions") return GetRestrictions(restrictions);
  if (kind == "tables") return GetTables(restrictions);
  if (kind == "columns") return GetColumns(restrictions);
  if (kind == "procedures") return GetProcedures(restrictions);
  if (kind == "procedureparameters") return GetProcedureParameters(restrictions);
  if (kind == "indexes") return GetIndexes(restrictions);
  if (kind == "indexcolumns") return GetIndexColumns(restrictions);
  if (kind == "constraints") return GetConstraints(restrictions);
  if (kind == "databases") return GetDatabases(restrictions);
  if (kind == "datatypes") return GetDataTypes(restrictions);
  if (kind == "users") return GetUsers(restrictions);
  if (kind == "roles") return GetRoles(restrictions);
  if (kind == "userdefinedtypes") return GetUserDefinedTypes(restrictions);
  if (kind == "packages") return GetPackages(restrictions);
  RaiseUnsupportedKind();
}

// Kinds and restrictions ---------------------------------------------------------------------------

void TCRMetaData::CreateMetaDataKindsFields() { DefineFields({{"METADATA_NAME", dtString, 50}}); }

// Feeds both the kinds answer and the unrestricted restrictions answer. A derived class that
// answers more kinds, such as databases, has to add their names here for them to be listed.
void TCRMetaData::GetMetaDataKindsList(TStrings& list) {
  list.Clear();
  for (const char* name : {"MetaDataKinds", "Restrictions", "Tables", "Columns", "Procedures", "ProcedureParameters",
                           "Indexes", "IndexColumns", "Constraints"})
    list.Add(name);
}

TData& TCRMetaData::GetMetaDataKinds() {
  TStringList kinds;
  GetMetaDataKindsList(kinds);
  CreateMetaDataKindsFields();
  OpenMemData();
  TDataHelper& writer = *memDataWriter_;
  for (Integer i = 0; i < kinds.Count(); ++i) {
    writer.InitRecord();
    // Field 1 is METADATA_NAME, the one column described by CreateMetaDataKindsFields.
    writer.SetFieldValue(1, kinds.Strings(i));
    writer.AppendRecord();
  }
  return MemDataAnswer();
}

void TCRMetaData::CreateRestrictionsFields() {
  DefineFields({{"METADATA_NAME", dtString, 50}, {"RESTRICTION_NAME", dtString, 50}});
}

// Clears the list first, so a caller can reuse one list for several kinds. An unknown kind, or one
// without restrictions such as "metadatakinds", leaves it empty.
void TCRMetaData::GetRestrictionsList(TStrings& list, const AnsiString& kind) {
  list.Clear();
  auto add = [&list](std::initializer_list<const char*> names) {
    for (const char* name : names) list.Add(name);
  };
  if (kind == "restrictions") {
    add({"METADATA_NAME"});
  } else if (kind == "tables") {
    add({"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME", "TABLE_TYPE"});
  } else if (kind == "columns") {
    add({"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME", "COLUMN_NAME"});
  } else if (kind == "procedures") {
    add({"PROCEDURE_CATALOG", "PROCEDURE_SCHEMA", "PROCEDURE_NAME", "PROCEDURE_TYPE"});
  } else if (kind == "procedureparameters") {
    add({"PROCEDURE_CATALOG", "PROCEDURE_SCHEMA", "PROCEDURE_NAME", "PARAMETER_NAME"});
  } else if (kind == "indexes" || kind == "indexcolumns") {
    add({"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME", "INDEX_NAME"});
  } else if (kind == "constraints") {
    add({"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME", "CONSTRAINT_NAME", "CONSTRAINT_TYPE"});
  }
}

TData& TCRMetaData::GetRestrictions(const TStrings& restrictions) {
  const AnsiString kindName = LowerCase(Trim(restrictions.Values("METADATA_NAME")));
  CreateRestrictionsFields();
  OpenMemData();
  TDataHelper& writer = *memDataWriter_;
  TStringList names;
  // The kind is passed twice because the lookup needs lower case while the row may show the
  // display spelling.
  auto addRows = [&](const AnsiString& shownKind, const AnsiString& kind) {
    GetRestrictionsList(names, kind);
    for (Integer i = 0; i < names.Count(); ++i) {
      writer.InitRecord();
      writer.SetFieldValue(1, shownKind);
      writer.SetFieldValue(2, names.Strings(i));
      writer.AppendRecord();
    }
  };
  // A named kind is shown in lower case: "Tables" gives four rows marked "tables". A kind without
  // restrictions gives an empty answer and no error.
  if (!kindName.empty()) {
    addRows(kindName, kindName);
  } else {
    TStringList kinds;
    GetMetaDataKindsList(kinds);
    // With the lists of this class this gives 30 rows: none for MetaDataKinds, 1 for Restrictions,
    // 4 for each of the next six kinds and 5 for Constraints.
    for (Integer i = 0; i < kinds.Count(); ++i) addRows(kinds.Strings(i), LowerCase(kinds.Strings(i)));
  }
  return MemDataAnswer();
}

// Column layouts -----------------------------------------------------------------------------------

void TCRMetaData::CreateTablesFields() {
  // In this and the following layouts the place in the list is the field number used for writing,
  // so inserting or moving a column renumbers those after it. Here TABLE_TYPE is field 4.
  DefineFields({{"TABLE_CATALOG", dtString, 100}, {"TABLE_SCHEMA", dtString, 100}, {"TABLE_NAME", dtString, 100},
                {"TABLE_TYPE", dtString, 50}});
}

void TCRMetaData::CreateColumnsFields() {
  // Entries without a length get 0. POSITION is field 5, DATA_TYPE 6 and DEFAULT_VALUE 11.
  DefineFields({{"TABLE_CATALOG", dtString, 100}, {"TABLE_SCHEMA", dtString, 100}, {"TABLE_NAME", dtString, 100},
                {"COLUMN_NAME", dtString, 100}, {"POSITION", dtInt32}, {"DATA_TYPE", dtString, 50},
                {"DATA_LENGTH", dtInt32}, {"DATA_PRECISION", dtInt32}, {"DATA_SCALE", dtInt32}, {"NULLABLE", dtInt32},
                {"DEFAULT_VALUE", dtMemo}});
}

void TCRMetaData::CreateProceduresFields() {
  DefineFields({{"PROCEDURE_CATALOG", dtString, 100}, {"PROCEDURE_SCHEMA", dtString, 100},
                {"PROCEDURE_NAME", dtString, 100}, {"PROCEDURE_TYPE", dtString, 50}});
}

void TCRMetaData::CreateProcedureParametersFields() {
  // DIRECTION comes before the type, so DATA_TYPE is field 7 here but field 6 in the columns
  // layout.
  DefineFields({{"PROCEDURE_CATALOG", dtString, 100}, {"PROCEDURE_SCHEMA", dtString, 100},
                {"PROCEDURE_NAME", dtString, 100}, {"PARAMETER_NAME", dtString, 100}, {"POSITION", dtInt32},
                {"DIRECTION", dtString, 10}, {"DATA_TYPE", dtString, 50}, {"DATA_LENGTH", dtInt32},
                {"DATA_PRECISION", dtInt32}, {"DATA_SCALE", dtInt32}});
}

void TCRMetaData::CreateIndexesFields() {
  DefineFields({{"TABLE_CATALOG", dtString, 100}, {"TABLE_SCHEMA", dtString, 100}, {"TABLE_NAME", dtString, 100},
                {"INDEX_CATALOG", dtString, 100}, {"INDEX_SCHEMA", dtString, 100}, {"INDEX_NAME", dtString, 100},
                {"UNIQUE", dtInt32}});
}

void TCRMetaData::CreateIndexColumnsFields() {
  // The first six fields match the indexes layout; field 7 is COLUMN_NAME here and UNIQUE there.
  DefineFields({{"TABLE_CATALOG", dtString, 100}, {"TABLE_SCHEMA", dtString, 100}, {"TABLE_NAME", dtString, 100},
                {"INDEX_CATALOG", dtString, 100}, {"INDEX_SCHEMA", dtString, 100}, {"INDEX_NAME", dtString, 100},
                {"COLUMN_NAME", dtString, 100}, {"COLUMN_POSITION", dtInt32}, {"SORT_ORDER", dtString, 4}});
}

void TCRMetaData::CreateConstraintsFields() {
  // The constraint's name and type come before the index, so the INDEX_ fields are 6 to 8, not 4
  // to 6 as in the index layouts.
  DefineFields({{"TABLE_CATALOG", dtString, 100}, {"TABLE_SCHEMA", dtString, 100}, {"TABLE_NAME", dtString, 100},
                {"CONSTRAINT_NAME", dtString, 100}, {"CONSTRAINT_TYPE", dtString, 100},
                {"INDEX_CATALOG", dtString, 100}, {"INDEX_SCHEMA", dtString, 100}, {"INDEX_NAME", dtString, 100}});
}

void TCRMetaData::CreateDatabasesFields() { DefineFields({{"DATABASE_NAME", dtString, 100}}); }

// Kinds the base does not answer -------------------------------------------------------------------

TData& TCRMetaData::GetDatabases(const TStrings&) { RaiseUnsupportedKind(); }
// Dispatch already reaches these getters, so a derived class makes a kind available by overriding
// its getter.
TData& TCRMetaData::GetDataTypes(const TStrings&) { RaiseUnsupportedKind(); }
TData& TCRMetaData::GetUsers(const TStrings&) { RaiseUnsupportedKind(); }
TData& TCRMetaData::GetRoles(const TStrings&) { RaiseUnsupportedKind(); }
TData& TCRMetaData::GetUserDefinedTypes(const TStrings&) { RaiseUnsupportedKind(); }
TData& TCRMetaData::GetPackages(const TStrings&) { RaiseUnsupportedKind(); }

// Helpers of the getters ---------------------------------------------------------------------------

void TCRMetaData::AddField(const AnsiString& name, Word dataType, Integer length) {
  // The store's own sizes: a boolean is a 16-bit word there, and the value objects of memos and
  // heap text are pointer-sized references.
  Integer size = FieldSizeOf(dataType, length);
  // A type for which FieldSizeOf gives 0 is stored with size 4, so no column is added with size
  // zero.
  if (size == 0) size = 4;
  memData_->AddColumn(name, dataType, length, size);
}

void TCRMetaData::AddWhere(AnsiString& condition, const AnsiString& column, bool addNull, const AnsiString& value) {
  // Leaves before the record set is touched, so a missing restriction does not cause it to be
  // created.
  if (!addNull && value.empty()) return;
  AnsiString normalized;
  // Normalising goes through the command's SQL info, so quoting and letter case follow the
  // provider's rules for names.
  if (!value.empty()) normalized = RecordSet().GetCommand()->GetSQLInfo().NormalizeName(value, false, true);
  if (!addNull && normalized.empty()) return;
  // Added after the early returns, so a skipped restriction leaves no dangling AND. If a value
  // normalises to EMP, an empty condition becomes TABLE_NAME = 'EMP', and the next restriction is
  // joined to it with AND.
  if (!condition.empty()) condition += " AND ";
  if (!value.empty())
    condition += column + " " + operator_ + " " + AnsiQuotedStr(normalized, '\'');
  else
    condition += column + " IS NULL";
}

void TCRMetaData::DefineFields(std::initializer_list<TMetaDataField> fields) {
  // Old columns must go before new ones are added, or both sets would be laid out together by
  // InitFields.
  ClearMemDataFields();
  for (const TMetaDataField& field : fields) AddField(field.Name, field.DataType, field.Length);
  memData_->InitFields();
}

void TCRMetaData::ClearMemDataFields() {
  memDataWriter_->FreeBuffer();
  memData_->ClearColumns();
}

// Needs the columns laid out by DefineFields. The buffer allocated here is released by
// MemDataAnswer.
void TCRMetaData::OpenMemData() {
  memData_->Open();
  memDataWriter_->AllocBuffer();
}

// Appending leaves the store away from its first row, hence the rewind. The caller gets a
// reference to the shared store, not a copy.
TData& TCRMetaData::MemDataAnswer() {
  memDataWriter_->FreeBuffer();
  memData_->SetToBegin();
  return *memData_;
}

}  // namespace tervane
