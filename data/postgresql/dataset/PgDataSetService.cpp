/*
 * Adapts dataset editing to PostgreSQL: a service works out key fields, sequence use, the schema
 * and count queries, and its updater runs the resulting statements. The updater reads the
 * service's options through a typed pointer, while the service keeps one to the updater for record
 * counts. For a generated statement, CheckUpdateSQL records the parameter information and
 * ExecuteUpdateQuery then turns it into placeholder positions, so the two must run in that order.
 * A key taken from a sequence is fetched when the record is created, fetched just before the
 * insert, or returned by the insert itself, depending on the sequence mode and the server.
 */
#include "data/postgresql/dataset/PgDataSetService.h"

#include <vector>

#include "data/access/components/DAConnection.h"
#include "data/access/components/DADataSet.h"
#include "data/access/components/DAUpdateSQL.h"
#include "data/access/components/DBAccessUtils.h"
#include "data/access/module/DataAccessModule.h"
#include "data/access/server/ServerFieldDesc.h"
#include "data/access/server/ServerRecordSet.h"
#include "data/access/sql/DAParams.h"
#include "data/access/sql/SQLInfo.h"
#include "data/access/sql/SqlClauses.h"
#include "data/access/sql/TablesInfo.h"
#include "data/postgresql/dataset/PgSQLGenerator.h"
#include "data/postgresql/server/PgObjects.h"
#include "data/postgresql/server/PgPropIds.h"
#include "data/postgresql/server/PgSQLCommand.h"
#include "data/postgresql/server/PgSQLConnection.h"
#include "data/postgresql/server/PgSQLRecordSet.h"
#include "data/postgresql/sql/PgParser.h"
#include "data/postgresql/types/PgDataTypes.h"
#include "platform/classes/Strings.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ScopeExit.h"
#include "platform/text/Locale.h"
#include "platform/text/StrUtils.h"

namespace tervane {

namespace {

constexpr const char* kServicesModule = "PgServices";

// Dataset option ids of the service.
constexpr Integer prAutoDeleteBlob = 101;
constexpr Integer prKeySequence = 102;
constexpr Integer prSequenceMode = 103;

// The record set values an internal update component takes over from its dataset, in this order.
constexpr TPropId kCopiedRecordSetProps[] = {prOIDAsInt, prCacheBlobs, prCommandTimeout,
                                             prUnknownAsString, prUnpreparedExecute, prUseParamTypes};

}  // namespace

// TCustomPgDataSetUpdater ---------------------------------------------------------------------------

TCustomPgDataSetUpdater::TCustomPgDataSetUpdater(TDataSetService* service)
    : TDADataSetUpdater(service), pgService_(dynamic_cast<TCustomPgDataSetService*>(service)) {
  // Later methods use pgService_ without a check, so a service of another kind has to stop here.
  Assert(pgService_ != nullptr, kServicesModule, __LINE__, "The updater needs a TCustomPgDataSetService");
}

// Does nothing when the update component is not a dataset or when either side has no record set
// yet.
void TCustomPgDataSetUpdater::SetUpdateQueryOptions(TStatementType kind) {
  auto* query = dynamic_cast<TCustomDADataSet*>(UpdateQueryOfKind(kind));
  TCRRecordSet* own = DataSet()->IRecordSet();
  TCRRecordSet* target = query ? query->IRecordSet() : nullptr;
  if (!own || !target) return;
  for (TPropId id : kCopiedRecordSetProps) {
    Variant value;
    // A value the dataset's record set does not report leaves the target's own setting in place.
    if (own->GetProp(id, value)) target->SetProp(id, value);
  }
  // Set outside the copied list, so it is off for the update query whatever the dataset itself
  // uses.
  target->SetProp(prExtendedFieldsInfo, false);
}

void TCustomPgDataSetUpdater::CheckUpdateSQL(const AnsiString& sql, TStatementTypes kinds, bool useGenerator,
                                             TDAParamsInfo*& paramsInfo) {
  // Cleared before the base call so that an exception there cannot leave the information of an
  // earlier statement for RegisterPlaceHolders to use.
  paramsInfo_ = nullptr;
  TDADataSetUpdater::CheckUpdateSQL(sql, kinds, useGenerator, paramsInfo);
  paramsInfo_ = paramsInfo;
}

void TCustomPgDataSetUpdater::ExecuteUpdateQuery(TStatementTypes kinds) {
  // The command must have its positions before the base class runs the statement.
  RegisterPlaceHolders(kinds);
  TDADataSetUpdater::ExecuteUpdateQuery(kinds);
}

void TCustomPgDataSetUpdater::RegisterPlaceHolders(TStatementTypes kinds) {
  // The user's own statement (no parameter information) is parsed by the command itself.
  if (!paramsInfo_) return;
  // A refresh with named parameters is parsed by the command itself.
  if (kinds.Contains(stRefreshQuick)) return;
  if (kinds.Contains(stRefresh) && (DataSet()->Params().Count() > 0 || DataSet()->Options().FullRefresh())) return;
  TComponent* component = UpdateQuery();
  TCRCommand* command = nullptr;
  if (auto* query = dynamic_cast<TCustomDADataSet*>(component))
    command = query->ICommand();
  else if (dynamic_cast<TCustomDASQL*>(component))
    command = TDBAccessUtils::GetSQLICommand(component);
  // Stays null for a component of another kind; that is tolerated below while there are no
  // parameters to place, and asserted otherwise.
  auto* pgCommand = dynamic_cast<TPgSQLCommand*>(command);
  // No parameter information produced: the command's own parse of the text stands (a statement that
  // carries the dataset's own parameters needs it). A generated change of no parameters (an insert
  // of default values) was set keeping the parameters, so unparsed: the positions of the update
  // query's statement before it are dropped.
  if (paramsInfo_->Count() == 0) {
    const bool change = kinds.Contains(stInsert) || kinds.Contains(stUpdate) || kinds.Contains(stDelete);
    if (pgCommand && change) pgCommand->SetPlaceHolders({});
    return;
  }
  Assert(pgCommand != nullptr, kServicesModule, __LINE__, "The update command is not a TPgSQLCommand");
  auto& generator = static_cast<TCustomPgSQLGenerator&>(pgService_->SQLGenerator());
  std::vector<TParamPlaceHolder> placeHolders;
  placeHolders.reserve(static_cast<std::size_t>(paramsInfo_->Count()));
  for (Integer i = 0; i < paramsInfo_->Count(); ++i) {
    auto* info = dynamic_cast<TPgParamInfo*>(paramsInfo_->GetItem(i));
    Assert(info != nullptr, kServicesModule, __LINE__, "The parameter information is not a TPgParamInfo");
    // Recorded positions are shifted by the offset the generator reports for this parameter. With
    // an offset of 40, a parameter recorded at 5 to 7 is registered at 45 to 47; both ends move
    // equally, so its length is kept.
    const Integer offset = generator.BuilderOffset(info->SB);
    placeHolders.push_back({info->StartPosition + offset, info->EndPosition + offset, nullptr});
  }
  pgCommand->SetPlaceHolders(std::move(placeHolders));
}

// Draws a value with a separate query and stores it in the key field. NEXTVAL takes the sequence
// name as a string literal, so the name orders becomes SELECT NEXTVAL('orders'). The server folds
// an unquoted name to lower case, so a mixed-case one needs its own double quotes inside
// KeySequence. A drawn value is not given back on cancel or rollback, which leaves gaps in the
// numbering.
void TCustomPgDataSetUpdater::GetSequenceNextValue() {
  TField* keyField = pgService_->KeyGeneratorField();
  Assert(keyField != nullptr, kServicesModule, __LINE__, "No key-sequence field");
  Variant value;
  AnsiString sql = "SELECT NEXTVAL(";
  sql += QuotedStr(pgService_->KeySequence());
  sql += ")";
  ExecuteSQL("Get sequence value", sql, value);
  keyField->SetValue(value);
}

Integer TCustomPgDataSetUpdater::GetRecordCount(const AnsiString& sql) {
  CheckUpdateQuery(stCustom);
  auto* query = dynamic_cast<TCustomDADataSet*>(UpdateQuery());
  Assert(query != nullptr, kServicesModule, __LINE__, "The record count needs a dataset");
  query->SQL().SetText(sql);
  // The count query wraps the dataset's own statement, so it still refers to the dataset's
  // parameters and needs their values.
  query->Params().Assign(&DataSet()->Params());
  pgService_->BeginConnection();
  TScopeExit endConnection([this] { pgService_->EndConnection(); });
  // Guards run in reverse order of declaration: the query closes first, while the connection is
  // still held, and EndConnection follows. Both also run when the execution raises.
  TScopeExit close([query] { query->Close(); });
  TraceAndExecute("Get RecordCount");
  if (!query->Active() || query->Fields().Count() == 0 || query->IsEmpty()) return 0;
  return query->Fields().Fields(0)->AsInteger();
}

// Covers only the mode that shows the key as soon as the record is created; PerformAppend handles
// _smPost.
void TCustomPgDataSetUpdater::NewRecord() {
  if (pgService_->SequenceMode() == _smInsert && pgService_->KeyGeneratorField()) GetSequenceNextValue();
}

bool TCustomPgDataSetUpdater::PerformAppend() {
  if (pgService_->UseReturningForSequence()) {
    TDADataSetOptions& options = DataSet()->Options();
    const bool returnParams = options.ReturnParams();
    // Switched on for this one append so that the key produced by the insert comes back into the
    // record. The guard restores the user's setting even when the insert fails.
    options.SetReturnParams(true);
    TScopeExit restore([&options, returnParams] { options.SetReturnParams(returnParams); });
    return TDADataSetUpdater::PerformAppend();
  }
  // Reached in _smPost mode when the insert cannot return the key, so the value is fetched first
  // and sent as an ordinary field value.
  if (pgService_->SequenceMode() == _smPost && pgService_->KeyGeneratorField()) GetSequenceNextValue();
  return TDADataSetUpdater::PerformAppend();
}

bool TCustomPgDataSetUpdater::PerformDelete() {
  const bool ran = TDADataSetUpdater::PerformDelete();
  // A row holds only the OID of a large object, so deleting the row leaves the object in the
  // database. Unlinking waits until the delete has run, because a row that stays must keep its
  // objects.
  if (ran && pgService_->AutoDeleteBlob()) DeleteLargeObjects();
  return ran;
}

void TCustomPgDataSetUpdater::DeleteLargeObjects() {
  TCustomDADataSet* dataSet = DataSet();
  TCRRecordSet* recordSet = dataSet->IRecordSet();
  void* buffer = NewRecBuf();
  if (!recordSet || !buffer) return;
  for (Integer i = 0; i < dataSet->Fields().Count(); ++i) {
    TField* field = dataSet->Fields()[i];
    // Calculated and lookup fields have no column number and so no description to look up.
    if (field->FieldNo() <= 0) continue;
    TFieldDesc* desc = dataSet->GetFieldDesc(field->FieldNo());
    if (!desc || desc->DataType() != dtPgLargeObject) continue;
    auto* object = dynamic_cast<TPgSQLLargeObject*>(recordSet->GetObject(desc->FieldNo(), buffer));
    // A NULL column has no OID, hence nothing to unlink.
    if (object && object->HasOID()) object->UnlinkObject();
  }
}

// TCustomPgDataSetService ---------------------------------------------------------------------------

TCustomPgDataSetService::TCustomPgDataSetService(TMemDataSet* dataSet) : TDADataSetService(dataSet) {
  // The base constructor made the base generator and updater.
  SetSQLGenerator(CreateSQLGenerator());
  // Virtual calls made in the base constructor reach only the base versions, so both objects are
  // created again here. By now the object has its TCustomPgDataSetService type, which the cast in
  // the updater's constructor depends on.
  CreateDataSetUpdater();
}

std::unique_ptr<TDASQLGenerator> TCustomPgDataSetService::CreateSQLGenerator() {
  return std::make_unique<TCustomPgSQLGenerator>(this);
}

void TCustomPgDataSetService::CreateDataSetUpdater() {
  SetDataSetUpdater(std::make_unique<TCustomPgDataSetUpdater>(this));
}

void TCustomPgDataSetService::SetDataSetUpdater(std::unique_ptr<TDataSetUpdater> updater) {
  // Taken before the move below, which empties the pointer. An updater of another kind gives null,
  // and GetRecCount then asserts.
  pgUpdater_ = dynamic_cast<TCustomPgDataSetUpdater*>(updater.get());
  TDADataSetService::SetDataSetUpdater(std::move(updater));
}

bool TCustomPgDataSetService::SetProp(Integer prop, const Variant& value) {
  switch (prop) {
    case prAutoDeleteBlob:
      autoDeleteBlob_ = value.AsBoolean();
      return true;
    case prKeySequence:
      keySequence_ = value.AsString();
      return true;
    case prSequenceMode:
      sequenceMode_ = static_cast<_TSequenceMode>(value.AsInteger());
      return true;
    default:
      return TDADataSetService::SetProp(prop, value);
  }
}

// Null without a connection or with one that is not PostgreSQL's, so callers check the result.
TPgSQLConnection* TCustomPgDataSetService::PgConnection() const {
  TCustomDAConnection* connection = UsedConnection();
  return connection ? dynamic_cast<TPgSQLConnection*>(TDBAccessUtils::GetIConnection(connection)) : nullptr;
}

// The base call comes first; the auto-increment flag is then carried from the column descriptions
// to the data fields.
void TCustomPgDataSetService::InitCursor() {
  TDADataSetService::InitCursor();
  TCustomDADataSet* dataSet = DADataSet();
  for (Integer i = 0; i < dataSet->Fields().Count(); ++i) {
    TField* field = dataSet->Fields()[i];
    if (field->FieldKind() != fkData) continue;
    TFieldDesc* desc = dataSet->GetFieldDesc(field);
    if (desc && desc->IsAutoIncrement()) field->SetAutoGenerateValue(arAutoInc);
  }
}

TCRFieldDesc* TCustomPgDataSetService::DetectIdentityField() {
  TCRRecordSet* recordSet = IRecordSet();
  TCRTableInfo* updating = GetUpdatingTableInfo();
  if (!recordSet || !updating) return nullptr;
  const TFieldDescs& descs = recordSet->Fields();
  for (Integer i = 0; i < descs.Count(); ++i) {
    auto* desc = dynamic_cast<TPgSQLFieldDesc*>(descs[i]);
    // PostgreSQL numbers system columns below zero, so the TableColumn test keeps an ordinary user
    // column named oid from passing as the row identifier. The table test rejects the OID of
    // another table in a join.
    if (desc && SameText(desc->ActualName(), "OID") && desc->TableColumn() <= 0 && desc->TableInfo() == updating)
      return desc;
  }
  return nullptr;
}

TField* TCustomPgDataSetService::DetectKeyGeneratorField() {
  if (Trim(keySequence_).empty() || Trim(KeyFields()).empty()) return nullptr;
  TCRRecordSet* recordSet = IRecordSet();
  if (!recordSet) return nullptr;
  TCRCommand* command = ICommand();
  const TSQLInfo& info = command ? command->GetSQLInfo() : DefaultSQLInfo();
  std::size_t pos = 0;
  // Only the first key field is fed by the sequence: KeyFields of "id;line" gives id. Quotes are
  // removed because the lookups below compare bare names.
  const AnsiString name = info.UnQuote(Trim(ExtractFieldName(KeyFields(), pos)));
  TFieldDesc* desc = recordSet->Fields().FindFieldByName(name);
  // Covers an aliased column: with SELECT id AS code and the key field id, the first lookup fails
  // and this one finds it.
  if (!desc) desc = recordSet->Fields().FindFieldByActualName(name);
  return desc ? DADataSet()->FieldByNumber(desc->FieldNo()) : nullptr;
}

// The result is already quoted, such as "public" with its double quotes; without a PostgreSQL
// connection only the two quotes are returned.
AnsiString TCustomPgDataSetService::GetCurrentSchema() {
  TPgSQLConnection* connection = PgConnection();
  AnsiString schema = "\"";
  if (connection) schema += connection->GetCachedSchema();
  schema += '"';
  return schema;
}

bool TCustomPgDataSetService::CanModify() {
  // A refusal by the base class is overruled when the dataset is not read-only and has at least
  // one writable field.
  return TDADataSetService::CanModify() || (!DADataSet()->ReadOnly() && HasWritableFields());
}

bool TCustomPgDataSetService::UseReturningForSequence() {
  if (sequenceMode_ != _smPost || !KeyGeneratorField()) return false;
  TCustomDADataSet* dataSet = DADataSet();
  // An insert written by the user, here or in the update object below, is run as it stands, so it
  // cannot be relied on to return the key.
  if (!Trim(dataSet->SQLInsert().Text()).empty()) return false;
  if (TCustomDAUpdateSQL* updateObject = dataSet->UpdateObject()) {
    if (updateObject->StatementObject(stInsert)) return false;
    const TStringList* text = updateObject->StatementSQL(stInsert);
    if (text && !Trim(text->Text()).empty()) return false;
  }
  TPgSQLConnection* connection = PgConnection();
  // INSERT ... RETURNING exists from server 8.2 on; older servers get the separate NEXTVAL query
  // in PerformAppend.
  return connection && connection->VersionIsEqualOrHigher(8, 2);
}

AnsiString TCustomPgDataSetService::RecordCountSQL(const AnsiString& sql) {
  AnsiString text = SetOrderBy(sql, AnsiString(), TPgSQLCommand::GetParserClass());
  // Only a FOR clause of the statement itself: one inside parentheses belongs to an expression or
  // a sub-query, and cutting there would break the statement.
  TPgParser parser(text);
  parser.SetSkipComments(true);
  // Everything from FOR onward is cut, so SELECT * FROM t FOR UPDATE is counted as SELECT * FROM
  // t. Left in, the clause would lock the rows being counted.
  if (parser.ToLexem(lxFOR, true) == lxFOR) text.resize(static_cast<std::size_t>(parser.PreviousPosition()));
  AnsiString count = "SELECT count(*) FROM (\r";
  count += text;
  // The line break ends a trailing -- comment in the query, which would otherwise swallow the
  // closing parenthesis. The alias is there for servers that demand one on a sub-query in FROM.
  count += "\r) t";
  return count;
}

Integer TCustomPgDataSetService::GetRecCount() {
  Assert(pgUpdater_ != nullptr, kServicesModule, __LINE__, "No updater");
  return pgUpdater_->GetRecordCount(RecordCountSQL(DADataSet()->GetFinalSQL()));
}

// Steps through the cursors a command returned: the first call on a closed dataset opens it, later
// ones reopen it on the next cursor parameter, and false means none is left, with the dataset
// still open on the current one.
bool TCustomPgDataSetService::OpenNext() {
  TCustomDADataSet* dataSet = DADataSet();
  if (!dataSet->Active()) {
    dataSet->Open();
    return true;
  }
  auto* command = dynamic_cast<TPgSQLCommand*>(ICommand());
  TPgCursor* next = command ? command->NextCursorParam() : nullptr;
  if (!next) return false;
  // The command holds the cursor only while it stays prepared: keep it through the reopen.
  const TSharedRef<TPgCursor> cursor = TSharedRef<TPgCursor>::Share(next);
  // The next cursor has to be read from the command before this close, and assigned before the
  // reopen so that Open uses it.
  dataSet->Close();
  dataSet->SetCursor(cursor.Get());
  dataSet->Open();
  return true;
}

}  // namespace tervane
