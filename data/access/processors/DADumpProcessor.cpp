/*
 * Turns a backup request into script lines. Backup checks the query, clears the line list and runs
 * the begin, objects and end steps; BackupObjects settles the names and calls BackupData for each
 * object, which opens a dataset of its own and hands the rows to WriteInserts. Text leaves through
 * AddLine. The internal query reads no rows: it gives access to the dialect that quotes and
 * normalizes names, so CreateQuery has to run before GetSQLInfo or QuoteName is used.
 */
#include "data/access/processors/DADumpProcessor.h"

#include "data/access/common/DataAccessText.h"
#include "data/access/components/DAConnection.h"
#include "data/access/components/DADataSet.h"
#include "data/access/components/DAMetaData.h"
#include "data/access/components/DBAccessUtils.h"
#include "data/access/server/ServerCommand.h"
#include "data/access/sql/SQLInfo.h"
#include "data/access/sql/TablesInfo.h"
#include "platform/classes/Streams.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ScopeExit.h"
#include "platform/dataset/DatabaseError.h"
#include "platform/dataset/Fields.h"
#include "platform/text/FormatSettings.h"
#include "platform/text/NumberText.h"
#include "platform/text/StrUtils.h"
#include "platform/values/DateTimeText.h"

namespace tervane {

namespace {

constexpr const char* kDumpModule = "DADump";

// Literals are written the same whatever the locale.
const TFormatSettings& DumpLiteralSettings() {
  // Built on the first call and shared by the later ones.
  static const TFormatSettings settings = [] {
    TFormatSettings value;
    value.DecimalSeparator = '.';
    value.DateSeparator = "-";
    value.TimeSeparator = ":";
    return value;
  }();
  return settings;
}

// The quotes are part of the result: 5 March 2024 with "yyyy-mm-dd" gives '2024-03-05', ready to
// stand in a VALUES list.
AnsiString QuotedDateTime(const char* format, const TField& field) {
  return "'" + FormatDateTime(format, field.AsDateTime(), DumpLiteralSettings()) + "'";
}

}  // namespace

TDADumpProcessor::TDADumpProcessor(IDADumpOwner& owner) : owner_(owner) {}

TDADumpProcessor::~TDADumpProcessor() = default;

void TDADumpProcessor::AddLine(const AnsiString& text) {
  // The owner is asked for its stream at each line. Text and line end are joined first, so they go
  // out in one write.
  if (TStream* stream = owner_.DumpStream()) {
    AnsiString line = text;
    line += "\r\n";
    stream->WriteBuffer(line.data(), static_cast<Int64>(line.size()));
  } else {
    owner_.DumpSQL().Add(text);
  }
}

void TDADumpProcessor::Backup(const AnsiString& query) {
  // Trimmed before the check, so a query of blanks counts as none and the tables are written
  // instead.
  const AnsiString trimmed = Trim(query);
  // Checked before the output is cleared: a refused request leaves the earlier lines in place.
  CheckQuery(trimmed);
  TStrings& output = owner_.DumpSQL();
  output.BeginUpdate();
  // Pairs with BeginUpdate on each way out, an exception included.
  TScopeExit endUpdate([&] { output.EndUpdate(); });
  output.Clear();
  if (owner_.DumpOptions().AddHeader) {
    // Split into lines so that each header line passes through AddLine and gets the same line end
    // as the rest of the script.
    TStringList header;
    header.SetText(owner_.DumpHeaderText());
    for (Integer i = 0; i < header.Count(); ++i) AddLine(header.Strings(i));
  }
  BackupBegin();
  BackupObjects(trimmed);
  BackupEnd();
}

// One table name beside a query is accepted, but BackupObjects then takes the query branch and
// does not read the name.
void TDADumpProcessor::CheckQuery(const AnsiString& query) {
  if (!query.empty() && owner_.DumpTableNames().Count() > 1)
    throw Exception("To execute BackupQuery TableNames must have not more than one table");
}

std::unique_ptr<TCustomDADataSet> TDADumpProcessor::CreateQueryObject() {
  TCustomDAConnection* connection = owner_.DumpConnection();
  if (!connection) DatabaseError(AnsiString(da_text::SConnectionNotDefined));
  std::unique_ptr<TCustomDADataSet> query = connection->CreateDataSet();
  query->Options().SetExtendedFieldsInfo(false);
  return query;
}

// The caller owns the dataset; BackupData holds it in a unique_ptr, so it is freed when the object
// is done or fails.
std::unique_ptr<TCustomDADataSet> TDADumpProcessor::GetQuery() { return CreateQueryObject(); }

void TDADumpProcessor::CreateQuery() {
  if (!internalQuery_)
    internalQuery_ = CreateQueryObject();
  else
    internalQuery_->SetConnection(owner_.DumpConnection());
}

// Empty steps around the objects, where a derived processor can add lines of its own.
void TDADumpProcessor::BackupBegin() {}

void TDADumpProcessor::BackupEnd() {}

void TDADumpProcessor::BackupObjects(const AnsiString& query) {
  // Needed for a query as well: BackupData normalizes the name of the table it reads, which takes
  // the dialect.
  CreateQuery();
  if (!query.empty()) {
    BackupData(AnsiString(), query, 1, 1);
    return;
  }
  // All names are collected before the first object is written, so each progress report can carry
  // the final count.
  TStringList names;
  const TStrings& ownerNames = owner_.DumpTableNames();
  if (ownerNames.Count() > 0) {
    const bool quoteNames = owner_.DumpOptions().QuoteNames;
    for (Integer i = 0; i < ownerNames.Count(); ++i)
      names.Add(GetSQLInfo().NormalizeName(ownerNames.Strings(i), quoteNames));
  } else {
    TStringList connectionNames;
    GetConnectionTableNames(connectionNames);
    for (Integer i = 0; i < connectionNames.Count(); ++i) names.Add(QuoteName(connectionNames.Strings(i)));
  }
  for (Integer i = 0; i < names.Count(); ++i) BackupData(names.Strings(i), AnsiString(), i + 1, names.Count());
}

void TDADumpProcessor::GetConnectionTableNames(TStrings& names) {
  TCustomDAConnection* connection = owner_.DumpConnection();
  if (!connection) DatabaseError(AnsiString(da_text::SConnectionNotDefined));
  std::unique_ptr<TDAMetaData> metaData = connection->CreateMetaData();
  metaData->SetMetaDataKind("tables");
  metaData->Restrictions().Add("SCOPE=LOCAL");
  metaData->Open();
  // The field follows the current record, so one lookup serves the whole loop.
  TField* name = metaData->FieldByName("TABLE_NAME");
  names.Clear();
  for (; !metaData->Eof(); metaData->Next()) names.Add(name->AsString());
  metaData->Close();
}

void TDADumpProcessor::BackupData(const AnsiString& tableName, const AnsiString& query, Integer objectNum,
                                  Integer objectCount) {
  std::unique_ptr<TCustomDADataSet> dataSet = GetQuery();
  // The table name is put into the statement as it stands, so it must arrive already quoted where
  // the dialect needs it.
  dataSet->SQL().SetText(query.empty() ? "SELECT * FROM " + tableName : query);
  dataSet->Open();

  const TDADumpOptions options = owner_.DumpOptions();
  AnsiString objectName = tableName;
  // An empty name means a query. Its table is known from the dataset's table information after
  // Open; a join of two tables gives a count of 2 and raises before a line of this object is
  // written.
  if (objectName.empty()) {
    const TCRTablesInfo* tables = TDBAccessUtils::GetTablesInfo(dataSet.get());
    if (!tables || tables->GetCount() != 1) throw Exception("Query must contain one table");
    objectName = GetSQLInfo().NormalizeName(tables->GetItem(0).GetTableName(), options.QuoteNames);
  }

  AddLine(AnsiString());
  if (options.AddDelete) AddLine("DELETE FROM " + objectName + ";");
  // An empty table still gets its blank line and optional DELETE, but no INSERT and no progress
  // report.
  if (!dataSet->Eof()) {
    // A query may return only some of the table's columns or another order, so its INSERTs name
    // their fields even without CompleteInsert.
    WriteInserts(*dataSet, objectName, options.CompleteInsert || !query.empty(), objectNum, objectCount);
    dataSet->Close();
  }
}

void TDADumpProcessor::WriteInserts(TCustomDADataSet& dataSet, const AnsiString& objectName, bool withFieldList,
                                    Integer objectNum, Integer objectCount) {
  // The same for each row, so it is built once and copied.
  const AnsiString prefix = InsertPrefix(dataSet, objectName, withFieldList);
  for (; !dataSet.Eof(); dataSet.Next()) {
    AnsiString line = prefix;
    for (Integer i = 0; i < dataSet.FieldCount(); ++i) {
      if (i > 0) line += ", ";
      line += GetFieldValue(*dataSet.Fields()[i]);
    }
    line += ");";
    AddLine(line);
    const Integer recordCount = dataSet.RecordCount();
    // Record 50 of 200 gives 5000 / 200 = 25. The product is taken in 64 bits because a 32-bit one
    // overflows above 21,474,836 records; a count of zero reports 100 instead of dividing by it.
    const Integer percent =
        recordCount > 0 ? static_cast<Integer>(static_cast<Int64>(dataSet.RecNo()) * 100 / recordCount) : 100;
    DoBackupProgress(objectName, objectNum, objectCount, percent);
  }
}

AnsiString TDADumpProcessor::GetFieldValue(TField& field) {
  // Tested first, so the conversions below only meet fields that hold a value.
  if (field.IsNull()) return "NULL";
  const TFormatSettings& settings = DumpLiteralSettings();
  switch (field.DataType()) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
      return IntToStr(field.AsInteger());
    case ftBoolean:
      return BoolToStr(field.AsBoolean());
    case ftFloat:
      return FloatToStr(field.AsFloat(), settings);
    case ftBCD:
      return CurrToStr(field.AsCurrency(), settings);
    case ftDate:
      return QuotedDateTime("yyyy-mm-dd", field);
    case ftTime:
      return QuotedDateTime("hh:nn:ss", field);
    case ftDateTime:
      return QuotedDateTime("yyyy-mm-dd hh:nn:ss", field);
    case ftLargeint:
      return IntToStr(field.AsLargeInt());
    case ftFMTBcd: {
      // Kept as text rather than passed through a float or currency value, which could lose
      // digits. The text carries the current locale's decimal separator, so "1,5" becomes "1.5"
      // where that is a comma.
      AnsiString text = field.AsString();
      const AnsiChar separator = FormatSettings().DecimalSeparator;
      for (AnsiChar& c : text)
        if (c == separator) c = '.';
      return text;
    }
    default:
      return TSQLInfo::ToStringConst(field.AsString());
  }
}

TSQLInfo& TDADumpProcessor::GetSQLInfo() {
  // Fails when a caller asks for the dialect before CreateQuery has run.
  Assert(internalQuery_ != nullptr, kDumpModule, __LINE__);
  // The dialect is its record set's command's: made with the record set on first connection.
  if (!internalQuery_->ICommand()) TDBAccessUtils::CheckConnection(internalQuery_.get());
  TCRCommand* command = internalQuery_->ICommand();
  Assert(command != nullptr, kDumpModule, __LINE__);
  return command->GetSQLInfo();
}

AnsiString TDADumpProcessor::InsertPrefix(TCustomDADataSet& dataSet, const AnsiString& objectName,
                                          bool withFieldList) {
  AnsiString prefix = "INSERT INTO " + objectName;
  if (withFieldList) {
    prefix += "(";
    for (Integer i = 0; i < dataSet.FieldCount(); ++i) {
      if (i > 0) prefix += ", ";
      prefix += QuoteName(dataSet.Fields()[i]->FieldName());
    }
    prefix += ")";
  }
  // For table t with fields a and b the result is "INSERT INTO t(a, b) VALUES (". WriteInserts
  // adds the values and the closing parenthesis.
  prefix += " VALUES (";
  return prefix;
}

AnsiString TDADumpProcessor::QuoteName(const AnsiString& name) {
  TSQLInfo& info = GetSQLInfo();
  if (owner_.DumpOptions().QuoteNames || info.QuotesNeeded(name)) return info.QuoteName(name);
  return name;
}

bool TDADumpProcessor::SetProp(TPropId id, const Variant& /*value*/) { UnknownPropId(id, kDumpModule, __LINE__); }

bool TDADumpProcessor::GetProp(TPropId id, Variant& /*value*/) { UnknownPropId(id, kDumpModule, __LINE__); }

void TDADumpProcessor::DoBackupProgress(const AnsiString& objectName, Integer objectNum, Integer objectCount,
                                        Integer percent) {
  // The owner is called only when it has a handler to pass the report to.
  if (owner_.DumpHasBackupProgress()) owner_.DumpBackupProgress(objectName, objectNum, objectCount, percent);
}

}  // namespace tervane
