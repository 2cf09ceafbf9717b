/*
 * Runs a PostgreSQL command and stores the rows it returns as in-memory record blocks. An open
 * goes through ExecCommand, then the field description, then FetchBlock or FetchAll; each block is
 * filled by the protocol object, which calls back into ReadField once per value. The command's
 * cursor state steers the whole path: it decides whether to prepare, whether more rows may be
 * asked for and when the cursor is closed. columnMap_ ties the server's columns to the field list,
 * and extInfoDeferred_ puts the catalog query off until the rows no longer occupy the connection.
 */
#include "data/postgresql/server/PgSQLRecordSet.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "data/access/sql/ColumnsInfo.h"
#include "data/access/sql/SQLInfo.h"
#include "data/memory/store/DataTypes.h"
#include "data/memory/store/FetchedText.h"
#include "data/memory/utilities/Marshal.h"
#include "data/postgresql/protocol/PgMessageBuffer.h"
#include "data/postgresql/protocol/PgProtocol.h"
#include "data/postgresql/server/PgBinaryConverter.h"
#include "data/postgresql/server/PgObjects.h"
#include "data/postgresql/server/PgRowTypes.h"
#include "data/postgresql/server/PgSQLConnection.h"
#include "data/postgresql/server/PgSQLTypes.h"
#include "data/postgresql/server/PgTextConverter.h"
#include "data/postgresql/types/PgDataTypes.h"
#include "data/postgresql/values/PgGeometric.h"
#include "data/postgresql/values/PgInterval.h"
#include "data/postgresql/values/PgTimeStamp.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ScopeExit.h"
#include "platform/text/CodePage.h"
#include "platform/text/Locale.h"
#include "platform/text/NumberText.h"
#include "platform/text/StrUtils.h"

namespace tervane {

namespace {

constexpr const char* kRecordSetModule = "PgSQLRecordSet";
constexpr Integer kDefaultFetchRows = 25;
// Objects below this identifier belong to the server's own catalogs.
constexpr Integer kFirstNormalObjectId = 16384;
// The attribute number of the system column oid of tables WITH OIDS (servers before 12).
constexpr Integer kOidAttributeNumber = -2;
// Sorting and locating put nulls last.

bool IsOutParam(const TParamDesc& param) {
  const TParamType type = param.GetParamType();
  return type == ptOutput || type == ptInputOutput || type == ptResult;
}

// The copy and compare methods cast values of these types to TCustomPgTimeStamp, so a type may be
// added here only when its object derives from that class.
bool IsPgDateTimeObjectType(Word dataType) {
  return dataType == dtPgDate || dataType == dtPgTime || dataType == dtPgTimeStamp || dataType == dtPgTimeStampTZ;
}

// Rests on the numeric order of the type constants: whatever lies between dtPgPoint and dtPgCircle
// is cast to TPgGeometric further down.
bool IsPgGeometricType(Word dataType) { return dataType >= dtPgPoint && dataType <= dtPgCircle; }

// Reduces a comparison result to -1, 0 or 1, so that -7 becomes -1.
int SignOf(Integer value) { return value < 0 ? -1 : value > 0 ? 1 : 0; }

// The text of a string key, 8-bit or wide.
AnsiString KeyText(const void* key, Word keyType) {
  // Both branches get a bare pointer without a length, so the key has to be null-terminated.
  if (keyType == dtWideString) return WideToAnsi(WideString(static_cast<const WideChar*>(key)));
  return AnsiString(static_cast<const char*>(key));
}

// Tells InternalPrepare that the rows are not in the command's own result but behind a cursor that
// the call hands back.
bool HasCursorOutParam(TPgSQLCommand& command) {
  for (Integer i = 0; i < command.GetParamCount(); ++i) {
    TParamDesc* param = command.GetParam(i);
    if (IsOutParam(*param) && param->GetDataType() == dtCursor) return true;
  }
  return false;
}

// Each type listed here has its own case in CreateComplexField, which makes the value object. The
// two lists have to change together: a type named only there would not be reported as complex by
// IsComplexFieldType.
bool IsPgObjectType(Word dataType) {
  switch (dataType) {
    case dtObject:
    case dtCursor:
    case dtPgLargeObject:
    case dtPgDate:
    case dtPgTime:
    case dtPgTimeStamp:
    case dtPgInterval:
    case dtPgTimeStampTZ:
    case dtPgPoint:
    case dtPgLSeg:
    case dtPgBox:
    case dtPgPath:
    case dtPgPolygon:
    case dtPgCircle:
      return true;
    default:
      return false;
  }
}

}  // namespace

// With FetchAllRows on, the row count set here does not limit the request; it is still the number
// of records FetchRowsBlock allocates per block.
TPgSQLRecordSet::TPgSQLRecordSet() : TCRRecordSet(TCRCommandClass::Of<TPgSQLCommand>()) {
  SetFetchAllRows(true);
  SetFetchRows(kDefaultFetchRows);
  CreateCommand();
}

// The cursor is closed before the statement is unprepared. Both steps may talk to the server, and
// an exception leaving a destructor would end the process.
TPgSQLRecordSet::~TPgSQLRecordSet() {
  try {
    Close();
    Unprepare();
  } catch (...) {
    // A destructor reports nothing.
  }
}

void TPgSQLRecordSet::CreateCommand() { SetCommand(std::make_unique<TPgSQLCommand>()); }

// The base class takes ownership; command_ is only a typed pointer to the same object. It is
// obtained before the move, which leaves the parameter empty. A null command is accepted and makes
// command_ null, after which methods that use command_ unchecked must not be called.
void TPgSQLRecordSet::SetCommand(std::unique_ptr<TCRCommand> command) {
  auto* pgCommand = dynamic_cast<TPgSQLCommand*>(command.get());
  Assert(command == nullptr || pgCommand != nullptr, kRecordSetModule, __LINE__, "Not a PostgreSQL command");
  TCRRecordSet::SetCommand(std::move(command));
  command_ = pgCommand;
  if (command_) command_->SetRecordSet(this);
}

// The form of UsedConnection for callers that cannot go on without a connection: it raises where
// the other answers null.
TPgSQLConnection& TPgSQLRecordSet::Connection() const {
  TPgSQLConnection* connection = UsedConnection();
  if (!connection) connection = static_cast<TPgSQLConnection*>(command_->GetConnection());
  if (!connection) throw Exception("Connection is not defined");
  return *connection;
}

// The connection the command reports as used comes before the one assigned to it, so that fetches
// and value objects follow the statement to where it runs. The answer may be null.
TPgSQLConnection* TPgSQLRecordSet::UsedConnection() const {
  return command_->UsedConnection() ? command_->UsedConnection()
                                    : static_cast<TPgSQLConnection*>(command_->GetConnection());
}

// ---- Preparing and executing ----

void TPgSQLRecordSet::InternalPrepare() {
  // Prepares the command and, when it has a cursor among its output parameters, goes one step
  // further: the call is executed at once and the first such cursor takes the place of the
  // command's own. From then on the record set reads that cursor's rows, and InternalUnprepare has
  // to detach it again.
  TPgSQLCommand& command = Command();
  TCRRecordSet::InternalPrepare();
  cursor_ = static_cast<TPgCursor*>(command.GetCursor());
  if (command.IsOwnCursor() && HasCursorOutParam(command)) {
    try {
      // The function call returns the cursor names.
      if (command.GetCursorState() < csExecuted) command.Execute(1);
      // The order matters: Prepare has to act on the parameter's cursor, so that cursor is set
      // first, and cursor_ follows only when both steps have succeeded.
      if (TPgCursor* cursor = command.FirstCursorParam()) {
        command.SetCursor(cursor);
        command.Prepare();
        cursor_ = cursor;
      }
    } catch (...) {
      // The parameter's cursor is detached first, so that the Unprepare below does not act on it.
      command.SetCursor(nullptr);
      try {
        command.Unprepare();
      } catch (...) {
        // The first failure is the one to report.
      }
      cursor_ = nullptr;
      throw;
    }
  }
  // A prepared statement already knows whether it returns rows. An unprepared one does not until
  // it has run, so with its own cursor it starts as ctNoRows and ExecCommand corrects the type; a
  // cursor taken from elsewhere is there to deliver rows and starts as ctRows.
  if (!command.IsUnprepared())
    SetCommandType(command.ReturnsRows() ? ctRows : ctNoRows);
  else
    SetCommandType(command.IsOwnCursor() ? ctNoRows : ctRows);
}

void TPgSQLRecordSet::InternalUnprepare() {
  TPgSQLCommand& command = Command();
  // A cursor that is not the command's own is unprepared and then detached. The detaching also
  // happens on failure, otherwise the command would go on pointing to a cursor it does not own.
  if (!command.IsOwnCursor()) {
    try {
      command.Unprepare();
    } catch (...) {
      command.SetCursor(nullptr);
      cursor_ = nullptr;
      throw;
    }
    command.SetCursor(nullptr);
  }
  cursor_ = nullptr;
  TCRRecordSet::InternalUnprepare();
  // The type is lost here. InternalInitFields and FetchBlock, which unprepare while the type is
  // still needed, save it before the call and put it back after.
  SetCommandType(ctUnknown);
}

void TPgSQLRecordSet::ExecCommand() {
  TPgSQLCommand& command = Command();
  // Remembers that this call did the preparing. If the execution fails or returns no rows, the
  // same call undoes it; a preparation made earlier by the user is kept.
  const bool preparedHere = command.GetCursorState() == csInactive;
  if (preparedHere) InternalPrepare();
  try {
    // How to fetch is for the statement's execution: a cursor executed before (by the command whose
    // output parameters are read) keeps the way it runs.
    TPgSQLStatement* statement = command.GetCursorState() <= csPrepared ? command.Statement() : nullptr;
    // Outside a transaction the server ends an extended statement's portal at the Sync that ends
    // its execution: rows held back by a row limit could never be fetched ("portal does not
    // exist"). A SELECT goes to the fetch connection's transaction for that; any other statement
    // that returns rows (WITH, VALUES, a generated refresh) comes whole.
    rowsEndWithExecution_ = statement && !FetchAllRows() && !cursorWithHold_ && command.CursorMode() == 0 &&
                            !command.IsUnprepared() && !Connection().GetInTransaction();
    // With FetchRows 25 and FetchAllRows off, a prepared statement in cursor mode 0 inside a
    // transaction gets a limit of 25 rows. Outside a transaction, and without a cursor WITH HOLD,
    // rowsEndWithExecution_ turns FetchAll on and the limit becomes 0.
    if (statement) {
      statement->FetchAll = FetchAllRows() || rowsEndWithExecution_;
      statement->WithHold = cursorWithHold_;
      statement->FetchRows = statement->FetchAll ? 0 : std::max(FetchRows(), 1);
      // Forward-only: the next block travels while this one is decoded.
      statement->ReadAhead = UniDirectional() && !statement->FetchAll;
    }
    // PostgreSQL drops a cursor declared without WITH HOLD when its transaction ends, so reading
    // it block by block needs an open transaction. The exception is raised inside the try block: a
    // preparation made here is undone and OnAfterExecute hears of the failure.
    if (command.CursorMode() == 1 && !cursorWithHold_ && !FetchAllRows() && !Connection().GetInTransaction())
      throw Exception("Active transaction is required for using FetchAll = False mode");
    TCRRecordSet::ExecCommand();
    // Also for a cursor another command executed (its output parameters are read so).
    if (command.IsUnprepared() || CommandType() == ctUnknown || opening_)
      SetCommandType(command.ReturnsRows() ? ctRows : ctNoRows);
  } catch (...) {
    if (preparedHere) {
      try {
        InternalUnprepare();
      } catch (...) {
        // The first failure is the one to report.
      }
    }
    // Not reported while describing_ is set, because such a run only serves to learn the columns
    // and is not an execution the user asked for.
    if (!describing_ && command.OnAfterExecute) command.OnAfterExecute(false);
    throw;
  }
  // Without rows there is nothing to fetch later, so the cursor is released now. A statement the
  // user prepared only has its cursor closed and can be executed again without a new preparation.
  if (CommandType() != ctRows) {
    if (preparedHere)
      InternalUnprepare();
    else
      command.CloseCursor();
  }
  if (!describing_ && command.OnAfterExecute) command.OnAfterExecute(true);
}

// The opening_ flag makes ExecCommand set the command type again after the run even if a type is
// already known. The scope guard clears it also when the execution raises.
void TPgSQLRecordSet::InternalOpenBody(bool disableInitFields) {
  opening_ = true;
  {
    TScopeExit opened([this] { opening_ = false; });
    ExecCommand();
  }
  if (CommandType() != ctRows) throw Exception("SQL statement doesn't return rows");
  // The descriptions are kept only for a prepared command with its own cursor and known fields. A
  // foreign cursor may bring other columns each time, so it is described anew after each
  // execution.
  if (!disableInitFields && (!Prepared() || FieldCount() == 0 || NeedDescribeAfterExecute())) InitFields();
  if (FetchAllRows())
    FetchAll();
  else
    Fetch(false);
}

void TPgSQLRecordSet::InternalOpen(bool disableInitFields) {
  // The counter behind prRowsFetched starts again with each open, before the base class fetches
  // the first block.
  fetchedCount_ = 0;
  TCRRecordSet::InternalOpen(disableInitFields);
  // The rest of an answer that ends with its execution is read now, also when the open takes over
  // a cursor the dataset has just executed: another statement on the connection would drop it.
  if (rowsEndWithExecution_ && !FetchAllRows()) FetchAll();
  // The fields were described while the cursor was still executing or fetching, so the catalog
  // query had to wait until now. CanDisconnect answers false as long as it is outstanding;
  // DoAfterFetch is therefore called once more when it is done.
  if (extInfoDeferred_) {
    DescribeFieldsExt();
    DoAfterFetch();
  }
}

// The cursor is closed before the base class drops the records. A statement that was prepared only
// for this open is unprepared too, while an explicit preparation survives the close.
void TPgSQLRecordSet::InternalClose() {
  Command().CloseCursor();
  TCRRecordSet::InternalClose();
  if (!Prepared()) InternalUnprepare();
}

// A cursor received from elsewhere cannot be run again by this command alone, so Reopen takes the
// full way of Close and Open for it.
bool TPgSQLRecordSet::IsFullReopen() { return !Command().IsOwnCursor(); }

bool TPgSQLRecordSet::NeedDescribeAfterExecute() { return !Command().IsOwnCursor(); }

void TPgSQLRecordSet::Reopen() {
  if (!Command().IsOwnCursor()) {
    Close();
    Open();
    return;
  }
  // For its own cursor the command keeps its preparation and the record set its fields: only the
  // records are thrown away. OnDataReset fires between the emptying and the new execution, when no
  // record of the old result is left.
  Command().CloseCursor();
  FreeData();
  InitData();
  if (OnDataReset) OnDataReset();
  InternalOpen(false);
}

bool TPgSQLRecordSet::CanDisconnect() { return !extInfoDeferred_ && TCRRecordSet::CanDisconnect(); }

// ---- Fields ----

TFieldDescClass TPgSQLRecordSet::GetFieldDescClass() { return TFieldDescClass::Of<TPgSQLFieldDesc>(); }

// columnMap_ holds indexes into the field list, so it has to be emptied together with that list.
void TPgSQLRecordSet::ClearFields() {
  TCRRecordSet::ClearFields();
  columnMap_.clear();
}

// Turns one column of the server's row description into a field: names and origin first, then the
// server type with its length and scale, and last the client type, which depends on the converter
// found for the column and on the options. fieldNo counts from 1.
void TPgSQLRecordSet::DescribeField(TPgSQLFieldDesc& field, const TPgSQLItemDesc& desc, Integer fieldNo) {
  TPgSQLConnection& connection = Connection();
  const AnsiString name = connection.UseUnicode() ? Utf8ToAnsi(desc.FieldName) : desc.FieldName;
  field.SetName(name);
  field.SetActualName(name);
  field.SetFieldNo(static_cast<Word>(fieldNo));
  field.SetActualFieldNo(static_cast<Word>(fieldNo));
  field.SetTableOID(desc.TableOid);
  field.SetTableColumn(static_cast<SmallInt>(desc.ColumnNumber));

  Integer length = 0, scale = 0;
  TPgSQLTypes::DecodeTypeModifier(desc.TypeOid, desc.TypeModifier, length, scale);
  const Word dbType = TPgSQLTypes::DBTypeOfOID(desc.TypeOid);
  field.SetDBType(dbType);
  field.SetDBLength(length);
  field.SetDBScale(scale);
  TFetchConverter* converter = DetectFetchConverter(name, dbType, length, scale);

  // Collects the options that influence the mapping. They are read here, at description time, so
  // changing one later has no effect on fields that already exist.
  TPgMapSwitches switches;
  switches.LongStrings = LongStrings();
  switches.FlatBuffers = FlatBuffers();
  switches.CursorsAsText = cursorsAsText_;
  switches.UnknownAsString = unknownAsString_;
  Variant value;
  // GetProp reports whether the option is known, and value is read only then. The same variable
  // serves for two options, so the order of the two halves of the test matters.
  switches.OIDAsInt = command_->GetProp(prOIDAsInt, value) && value.AsBoolean();
  switches.EnableBCD = command_->EnableBCD();
  switches.EnableFMTBCD = command_->EnableFMTBCD();
  switches.AllFieldsAsText = command_->GetProp(prAllFieldsAsText, value) && value.AsBoolean();
  const TPgTypeMapping mapping = connection.GetTypes().MapType(desc.TypeOid, length, scale, converter, switches);
  field.SetDataType(mapping.DataType);
  field.SetSubDataType(mapping.SubDataType);
  field.SetSize(mapping.Size);
  field.SetLength(static_cast<Word>(mapping.Length));
  field.SetScale(static_cast<Word>(mapping.Scale));
  field.SetFixed(mapping.Fixed);
  // The row type is needed twice later: to add the attributes as sub-fields and to create the
  // TPgRow of each record.
  if (mapping.DataType == dtObject) field.SetObjectType(mapping.RowType);
  // What the server sends: a statement run through the simple query road answers in text.
  field.SetTextFormat(desc.FormatCode == 0);

  // The system oid column is a plain number, not a large-object reference. Since version 12 the
  // catalogs keep their row identifiers in an ordinary "oid" column: that one is no large object
  // either (reading it as one fails). The row identifier is also known by its place, which an alias
  // does not hide (a record refresh selects "oid AS _0"): attribute -2 before version 12, the
  // catalog's first column since.
  const bool catalog = desc.TableOid > 0 && desc.TableOid < kFirstNormalObjectId;
  // A column of type oid in a user table numbered 16500 is not in the catalog range and has a
  // positive column number, so it stays a large object. The first column of pg_class, table 1259,
  // counts as a row identifier under whatever alias it has. TableOid 0 marks an expression, which
  // belongs to no table.
  const bool systemColumn = desc.ColumnNumber < 0 || catalog;
  const bool rowIdentifier = desc.ColumnNumber == kOidAttributeNumber || (catalog && desc.ColumnNumber == 1);
  if (mapping.DataType == dtPgLargeObject && (rowIdentifier || (systemColumn && SameText(name, "OID")))) {
    field.SetDataType(dtInt32);
    field.SetSize(static_cast<Integer>(sizeof(Integer)));
  }
}

// Serves two situations. During an open the cursor has been executed and its description is simply
// read. Before an open the cursor is inactive: the statement is then prepared here, or even run
// when it can't be prepared, and released again at the end.
void TPgSQLRecordSet::InternalInitFields() {
  TPgSQLCommand& command = Command();
  bool preparedHere = false;
  if (command.GetCursorState() == csInactive) {
    InternalPrepare();
    preparedHere = true;
    if (command.IsUnprepared()) {
      // The simple query road describes a result only by running it.
      describing_ = true;
      try {
        command.Execute(1);
        SetCommandType(command.ReturnsRows() ? ctRows : ctNoRows);
      } catch (...) {
        // The flag is cleared on both ways out; left set, it would silence OnAfterExecute for
        // later executions.
        describing_ = false;
        InternalUnprepare();
        throw;
      }
      describing_ = false;
    }
  }
  try {
    if (CommandType() != ctRows) throw Exception("SQL statement doesn't return rows");
    columnMap_.clear();
    const TPgSQLStatement* statement = command.Statement();
    Assert(statement != nullptr, kRecordSetModule, __LINE__, "No statement to describe");
    for (const TPgSQLItemDesc& desc : statement->FieldDescs) {
      std::unique_ptr<TFieldDesc> created = GetFieldDescClass().Create();
      DescribeField(static_cast<TPgSQLFieldDesc&>(*created), desc, FieldCount() + 1);
      // The index is noted before the field is added, when FieldCount is still the position the
      // field will get. Sub-fields make positions and server columns differ: with columns a, b and
      // c, where b is a composite of two attributes, the map becomes 0, 1, 4.
      columnMap_.push_back(FieldCount());
      // The move below empties the smart pointer, so the plain pointer is kept for adding the
      // sub-fields; the field list owns the object.
      TFieldDesc* added = created.get();
      Fields().Add(std::move(created));
      // A composite column's attributes follow it as its sub-fields.
      if (added->DataType() == dtObject && added->ObjectType()) InitObjectFields(added->ObjectType(), added);
    }
    TablesInfo().Clear();
    // Only the command's own text names the tables of the result. For a foreign cursor the list
    // stays empty, and DescribeFieldsExt then returns without doing anything.
    if (command.IsOwnCursor()) command.GetSQLInfo().ParseTablesInfo(command.SQL(), TablesInfo());
    TablesInfo().SetCaseSensitive(true);
    // From csExecuted to csFetchingAll rows may still be on their way, and the catalog query would
    // run on the same connection. It is left to InternalOpen, which runs it after the first fetch.
    const TCommandCursorState state = command.GetCursorState();
    if (state >= csExecuted && state <= csFetchingAll)
      extInfoDeferred_ = true;
    else
      DescribeFieldsExt();
  } catch (...) {
    if (preparedHere) {
      try {
        InternalUnprepare();
      } catch (...) {
        // The first failure is the one to report.
      }
    }
    throw;
  }
  if (preparedHere) {
    // Unpreparing resets the command type to ctUnknown, but the caller asked for the description
    // in order to know it.
    const Byte type = CommandType();
    InternalUnprepare();
    SetCommandType(type);
  }
}

// ---- Value objects ----

bool TPgSQLRecordSet::IsBlobFieldType(Word dataType) {
  return dataType == dtPgLargeObject || TCRRecordSet::IsBlobFieldType(dataType);
}

bool TPgSQLRecordSet::IsComplexFieldType(Word dataType) {
  return IsPgObjectType(dataType) || TCRRecordSet::IsComplexFieldType(dataType);
}

// Gives a record's slot the object that will hold the value, so that ReadField only has to fill
// it. Sub-fields and fields that do not come from the server's data are left to the base class.
void TPgSQLRecordSet::CreateComplexField(void* recBuf, Integer fieldIndex, bool withBlobs) {
  TFieldDesc* field = Fields().Items(fieldIndex);
  if (field->HasParent() || field->FieldDescKind() != fdkData) {
    TCRRecordSet::CreateComplexField(recBuf, fieldIndex, withBlobs);
    return;
  }
  // A fetch that holds texts puts the value of a text large object in its slot itself (ReadField).
  if (holdingTexts_ && HoldsText(*field)) return;
  TSharedObject* object = nullptr;
  switch (field->DataType()) {
    case dtObject: {
      auto* row = new TPgRow(static_cast<TPgRowType*>(field->ObjectType()));
      row->SetConnection(UsedConnection());
      object = row;
      break;
    }
    case dtCursor:
      object = new TPgRefCursor();
      break;
    case dtPgLargeObject: {
      // A caller that wants no blobs gets no object here, and the slot is not written.
      if (!withBlobs) return;
      auto* largeObject = new TPgSQLLargeObject(UsedConnection());
      // The flag is copied into each object when it is created; ReadLargeObjects later skips
      // objects that do not have it.
      largeObject->SetCached(cacheBlobs_);
      largeObject->EnableRollback();
      object = largeObject;
      break;
    }
    case dtPgDate:
      object = new TPgDate();
      break;
    case dtPgTime: {
      auto* time = new TPgTime();
      // Times with and without a zone share one data type, so the sub type has to tell them apart.
      // Timestamps have a data type for each and are told apart by that.
      time->SetHasTimeZone(field->SubDataType() == dtPgTimeTZ);
      object = time;
      break;
    }
    case dtPgTimeStamp:
    case dtPgTimeStampTZ: {
      auto* stamp = new TPgTimeStamp();
      stamp->SetHasTimeZone(field->DataType() == dtPgTimeStampTZ);
      object = stamp;
      break;
    }
    case dtPgInterval:
      object = new TPgInterval();
      break;
    case dtPgPoint:
      object = new TPgPoint();
      break;
    case dtPgLSeg:
      object = new TPgLSeg();
      break;
    case dtPgBox:
      object = new TPgBox();
      break;
    case dtPgPath:
      object = new TPgPath();
      break;
    case dtPgPolygon:
      object = new TPgPolygon();
      break;
    case dtPgCircle:
      object = new TPgCircle();
      break;
    default:
      TCRRecordSet::CreateComplexField(recBuf, fieldIndex, withBlobs);
      return;
  }
  // From here the object belongs to the record and is released with the record's other complex
  // fields.
  WriteRef(recBuf, field, object);
}

void TPgSQLRecordSet::PutFieldData(TFieldDesc* field, void* fieldAddr, bool convert, bool extra, const void* value) {
  TCRRecordSet::PutFieldData(field, fieldAddr, convert, extra, value);
  const Word subType = field->SubDataType();
  // DescribeField stores the scale through a cast to Word, where -3 becomes 65533. The cast to
  // SmallInt makes it negative again; without it the test below would skip the rounding.
  const auto scale = static_cast<SmallInt>(field->Scale());
  if (scale >= 0 || !(subType == dtPgTime || subType == dtPgTimeStamp || subType == dtPgTimeStampTZ ||
                       subType == dtPgTimeTZ))
    return;
  if (field->DataType() != dtDateTime && field->DataType() != dtTime && field->DataType() != dtDate) return;
  // A precision p below 6 is kept as scale p - 6: the value is rounded to that many digits.
  const double factor = 86400.0 * std::pow(10.0, scale + 6);
  // The value is a number of days. For precision 3 the scale is -3 and the factor 86400 * 10^3 =
  // 86400000 steps a day, so 0.1236 seconds becomes 0.124. memcpy is used because a field's
  // address inside the record need not be aligned for a double.
  double days = 0;
  std::memcpy(&days, fieldAddr, sizeof(days));
  days = std::round(days * factor) / factor;
  std::memcpy(fieldAddr, &days, sizeof(days));
}

// After the base copy, the contents of the value objects are copied from one record's object to
// the other's, so that each record keeps an object of its own. The destination's objects must
// already exist: where either side has none, the field is skipped.
void TPgSQLRecordSet::CopyComplexFields(void* source, void* dest, bool withBlobs) {
  TCRRecordSet::CopyComplexFields(source, dest, withBlobs);
  for (Integer i = 0; i < FieldCount(); ++i) {
    TFieldDesc* field = Fields().Items(i);
    if (field->HasParent() || field->FieldDescKind() != fdkData) continue;
    const Word type = field->DataType();
    // Only object slots hold references; other slots may be shorter than a pointer.
    if (type != dtObject && !IsPgDateTimeObjectType(type) && type != dtPgInterval && !IsPgGeometricType(type)) continue;
    auto* from = static_cast<TSharedObject*>(ReadRef(source, field));
    auto* to = static_cast<TSharedObject*>(ReadRef(dest, field));
    if (!from || !to || from == to) continue;
    if (type == dtObject)
      static_cast<TPgRow*>(to)->CopyFrom(*static_cast<TPgRow*>(from));
    else if (IsPgDateTimeObjectType(type))
      static_cast<TCustomPgTimeStamp*>(to)->Assign(*static_cast<TCustomPgTimeStamp*>(from));
    else if (type == dtPgInterval)
      static_cast<TPgInterval*>(to)->Assign(*static_cast<TPgInterval*>(from));
    else if (IsPgGeometricType(type))
      static_cast<TPgGeometric*>(to)->Assign(*static_cast<TPgGeometric*>(from));
  }
}

// Compares a key with the value in the record. A key of the field's own type is compared object to
// object, a text or date key is first turned into a temporary object, and the rest, including null
// values and plain types, goes to the base class.
int TPgSQLRecordSet::CompareFields(const void* key, Word keyType, Byte flags, void* recBuf, TFieldDesc* field) {
  const Word type = field->DataType();
  const bool objectType = IsPgDateTimeObjectType(type) || type == dtPgInterval || IsPgGeometricType(type);
  TSharedObject* other = nullptr;
  if (objectType && !field->HasParent()) {
    other = static_cast<TSharedObject*>(ReadRef(recBuf, field));
  } else if (objectType) {
    // An attribute of a composite column: its object, read through a buffer of the field's size.
    std::vector<Byte> value(static_cast<std::size_t>(std::max<Integer>(field->Size(), sizeof(void*))), 0);
    // isNull starts as true and the object is taken only when GetField clears it, so a null
    // attribute leaves other empty and falls to the base class.
    bool isNull = true;
    GetField(field->FieldNo(), recBuf, isNull, false, value.data());
    if (!isNull) other = static_cast<TSharedObject*>(Marshal::ReadIntPtr(value.data()));
  }
  if (!other) return TCRRecordSet::CompareFields(key, keyType, flags, recBuf, field);
  const bool textKey = keyType == dtString || keyType == dtWideString;
  const bool sameKind = keyType == type;
  if (IsPgDateTimeObjectType(type)) {
    auto& value = static_cast<TCustomPgTimeStamp&>(*other);
    // The key points to a slot that holds the object's address, not to the object itself, hence
    // the extra read.
    if (sameKind) return SignOf(static_cast<const TCustomPgTimeStamp*>(Marshal::ReadIntPtr(key))->Compare(value));
    if (!textKey && keyType != dtDate && keyType != dtTime && keyType != dtDateTime)
      return TCRRecordSet::CompareFields(key, keyType, flags, recBuf, field);
    // A temporary object of the field's kind holds the key.
    TSharedRef<TCustomPgTimeStamp> temporary;
    // The temporary must match the field in kind and time zone flag, because these decide how a
    // text key is read and how the two values compare. Adopt takes over the new object's
    // reference, so it is freed when the method ends.
    if (type == dtPgDate) {
      temporary = TSharedRef<TCustomPgTimeStamp>::Adopt(new TPgDate());
    } else if (type == dtPgTime) {
      auto* time = new TPgTime();
      time->SetHasTimeZone(field->SubDataType() == dtPgTimeTZ);
      temporary = TSharedRef<TCustomPgTimeStamp>::Adopt(time);
    } else {
      auto* stamp = new TPgTimeStamp();
      stamp->SetHasTimeZone(type == dtPgTimeStampTZ);
      temporary = TSharedRef<TCustomPgTimeStamp>::Adopt(stamp);
    }
    if (textKey) {
      temporary->SetAsString(KeyText(key, keyType));
    } else {
      double dateTime = 0;
      std::memcpy(&dateTime, key, sizeof(dateTime));
      temporary->SetAsDateTime(dateTime);
    }
    return SignOf(temporary->Compare(value));
  }
  if (type == dtPgInterval) {
    auto& value = static_cast<TPgInterval&>(*other);
    if (sameKind) return SignOf(static_cast<const TPgInterval*>(Marshal::ReadIntPtr(key))->Compare(value));
    if (!textKey) return TCRRecordSet::CompareFields(key, keyType, flags, recBuf, field);
    auto temporary = TSharedRef<TPgInterval>::Adopt(new TPgInterval());
    temporary->SetAsString(KeyText(key, keyType));
    return SignOf(temporary->Compare(value));
  }
  // Geometric values are compared by their text. The order is that of the strings, not of size or
  // position, and a text key matches only if it is spelled the way GetAsString writes the value.
  const AnsiString text = static_cast<TPgGeometric&>(*other).GetAsString();
  if (sameKind) return SignOf(AnsiCompareStr(static_cast<const TPgGeometric*>(Marshal::ReadIntPtr(key))->GetAsString(), text));
  if (textKey) return SignOf(AnsiCompareStr(KeyText(key, keyType), text));
  return TCRRecordSet::CompareFields(key, keyType, flags, recBuf, field);
}

// The flag is added whatever the caller passes, and SortKeyPlan adds the same one, so sorting by
// plan and comparing single values agree on where nulls go.
int TPgSQLRecordSet::CompareFieldValue(void* recA, void* recB, Byte flags, TFieldDesc* field) {
  return TCRRecordSet::CompareFieldValue(recA, recB, static_cast<Byte>(flags | cfNullsLast), field);
}

TSortKeyPlan TPgSQLRecordSet::SortKeyPlan(const TSortColumn& column) {
  TSortKeyPlan plan = TCRRecordSet::SortKeyPlan(column);
  const Word type = column.FieldDesc->DataType();
  // The slots of these types hold a pointer to an object, whose bytes say nothing about the order.
  // They have to be compared through the record, which leads back to the object comparison.
  if (IsPgDateTimeObjectType(type) || type == dtPgInterval || IsPgGeometricType(type)) plan.Kind = TSortKeyKind::ByRecord;
  plan.Flags |= cfNullsLast;
  return plan;
}

// ---- Fetching ----

void TPgSQLRecordSet::SetToEnd() {
  // The last record is known only when the whole result has arrived, so the rest is fetched before
  // the base class moves there.
  FetchAll();
  TCRRecordSet::SetToEnd();
}

bool TPgSQLRecordSet::Fetch(bool backward) {
  bool endOfData = false;
  return FetchBlock(backward, endOfData);
}

// Fetches one block if the cursor still has rows to give, and releases the cursor once the end is
// reached. The result tells whether rows arrived; endOfData tells the loop in FetchAll to stop.
bool TPgSQLRecordSet::FetchBlock(bool backward, bool& endOfData) {
  TPgSQLCommand& command = Command();
  bool fetched = false;
  const TCommandCursorState state = command.GetCursorState();
  if (state >= csExecuted && state != csFetched) {
    bool cancel = false;
    DoBeforeFetch(cancel);
    if (!cancel) {
      try {
        fetched = FetchRowsBlock(backward) > 0;
        endOfData = EndReached() || command.GetCursorState() == csFetched;
      } catch (...) {
        // DoAfterFetch is called on failure as well, so that each DoBeforeFetch has its
        // counterpart.
        endOfData = true;
        DoAfterFetch();
        throw;
      }
    }
    DoAfterFetch();
  }
  if (command.GetCursorState() == csFetched) {
    command.CloseCursor();
    // A simple statement's name is its server cursor's, now closed: a second CLOSE would fail
    // and, inside a transaction, abort it.
    if (TPgSQLStatement* statement = command.Statement(); statement && statement->Simple) statement->Name.clear();
    // The state is set again after the closing, because csFetched is what tells FetchAll and later
    // calls that this result has no more rows.
    command.SetCursorState(csFetched);
    if (!Prepared()) {
      // The rows stay in memory after the statement is released, so the type has to go on saying
      // that the command returned rows.
      const Byte type = CommandType();
      InternalUnprepare();
      SetCommandType(type);
    }
  }
  return fetched;
}

// The protocol calls a plain function pointer. FetchRowsBlock passes the record set as target and
// the block being filled as extra, and both are cast back here.
void TPgSQLRecordSet::ReadFieldProc(void* target, TPgSQLNet& buffer, Integer length, Integer column, Integer row,
                                   void* extra) {
  static_cast<TPgSQLRecordSet*>(target)->ReadField(buffer, length, column, row, static_cast<TBlockHeader*>(extra));
}

// Stores one value from the network buffer in its record. A text that can be held goes into a
// TFetchedText, a cursor name into its cursor object, a heap string into a new chunk of the string
// heap, and the rest straight into the slot or the object there. The record must have been
// initialised by FetchRowsBlock.
void TPgSQLRecordSet::ReadField(TPgSQLNet& buffer, Integer length, Integer column, Integer row, TBlockHeader* block) {
  Assert(column >= 0 && static_cast<std::size_t>(column) < columnMap_.size(), kRecordSetModule, __LINE__,
         "Column outside the row description");
  // The server's column number is not the field index once a composite column has added
  // sub-fields, so the map made during description translates it.
  const Integer fieldIndex = columnMap_[static_cast<std::size_t>(column)];
  auto* field = static_cast<TPgSQLFieldDesc*>(Fields().Items(fieldIndex));
  Byte* record = TBlockManager::GetRecordPtr(BlockManager().Slot(block, row));
  Byte* slot = FieldAddress(record, field);
  if (holdingTexts_ && HoldsText(*field) && !ReadRef(record, field)) {
    SetNull(field->FieldNo(), record, length < 0);
    if (TFetchedText* text =
            TPgBufferConverter::ReadHeldText(buffer, length, field->DataType() == dtWideMemo, *FillArena())) {
      WriteRef(record, field, text);
      // Bytes a blob would read as its compressed form go into that blob at once.
      if (text->Form() != TFetchedText::tfAscii && TFetchedText::LooksCompressed(text->Bytes(), text->GetSize()))
        text->Blob();
      return;
    }
    // Too long to hold: a blob, as for any large value.
    TCRRecordSet::CreateComplexField(record, fieldIndex, true);
  }
  // A text too long to hold arrives here too, with the blob just created for it, and is read below
  // like any other large value. A negative length means null and has no bytes to read.
  SetNull(field->FieldNo(), record, length < 0);
  if (length < 0) return;

  TPgSQLConnection& connection = Connection();
  const Word dataType = field->DataType();
  const bool text = field->TextFormat();
  if (dataType == dtCursor) {
    // The name is read even if the slot has no cursor object: bytes left in the buffer would be
    // taken for the next value.
    const AnsiString name = buffer.ReadString(length);
    if (auto* cursor = static_cast<TPgRefCursor*>(ReadRef(record, field)))
      cursor->AssignCursor(&connection, connection.UseUnicode() ? Utf8ToAnsi(name) : name);
    return;
  }
  void* target = slot;
  Integer targetSize = field->Size();
  // The chunk includes the terminator: 5 bytes of text need 6 bytes, or 12 as wide text. The wide
  // size counts one 16-bit unit per byte received, which suffices for UTF-8, whose four-byte
  // characters become two units.
  if (dataType == dtHeapString || dataType == dtHeapWideString) {
    // The value's own chunk of the string heap, whose address goes into the record.
    targetSize = dataType == dtHeapString ? length + 1 : 2 * length + 2;
    target = StringHeap().NewBuf(targetSize);
    std::memset(target, 0, static_cast<std::size_t>(targetSize));
    WriteRef(record, field, target);
  }
  const bool trim = field->Fixed() && TrimFixedChar();
  try {
    if (text)
      TPgTextConverter::ReadValue(buffer, length, connection.Settings(), trim, field->SubDataType(), dataType, target,
                                  targetSize);
    else
      TPgBinaryConverter::ReadValue(buffer, length, connection.Settings(), trim, field->SubDataType(), dataType,
                                    target, targetSize);
  } catch (Exception& error) {
    // Which of the row's values the client could not take, and (where the converter named it) what it was.
    const bool named = error.Message().rfind("value \"", 0) == 0;
    // A message that begins with the word value and a quote is joined with a comma, giving: Column
    // "a", value "x"... Other messages follow after a colon.
    error.SetMessage("Column \"" + field->Name() + (named ? "\", " : "\": ") + error.Message());
    throw;
  }
}

// Allocates a block, prepares its records, lets the protocol fill them and links the block into
// the record list. It returns the number of rows received, which may be smaller than the block. On
// failure or without rows the block is given back and the list stays as it was.
Integer TPgSQLRecordSet::FetchRowsBlock(bool backward) {
  TPgSQLCommand& command = Command();
  TPgSQLStatement* statement = command.Statement();
  Assert(statement != nullptr, kRecordSetModule, __LINE__, "No statement to fetch from");
  TPgSQLConnection& connection = Connection();
  TPgSQLProtocol* protocol = connection.GetProtocol();
  if (!protocol) throw Exception("Connection is not connected");
  // A FetchRows of zero or less would give a block without records, so at least one is used.
  const Integer blockSize = std::max(FetchRows(), 1);
  TBlockHeader* block = BlockManager().AllocBlock(blockSize);
  auto freeBlock = [&] {
    // The records are walked up to the block size, not up to the rows received, because the
    // objects were created for the whole block before the fetch.
    for (Integer i = 0; i < blockSize; ++i)
      FreeComplexFields(TBlockManager::GetRecordPtr(BlockManager().Slot(block, i)), true);
    BlockManager().FreeBlock(block);
  };
  Integer rows = 0;
  try {
    // The block's blobs and their values are carved together, not allocated one by one; text large
    // objects are held texts until a blob is asked for.
    const TArenaFill fill(*this);
    // Has to be in force before the records are prepared: CreateComplexField then leaves the text
    // slots empty, and an empty slot is what makes ReadField try to hold the text.
    const THoldingTexts holding(holdingTexts_);
    for (Integer i = 0; i < blockSize; ++i) {
      Byte* record = TBlockManager::GetRecordPtr(BlockManager().Slot(block, i));
      InitRecord(record);
      CreateComplexFields(record, true);
    }
    const TPgRequestTimeout timeout(connection, command.CommandTimeout());
    // ReadField runs inside this call, once per value, so its exceptions also end up in the
    // handlers below.
    rows = protocol->FetchRows(*statement, blockSize, &TPgSQLRecordSet::ReadFieldProc, this, block);
    // A text field no column of the rows filled gets the empty blob any record has.
    for (Integer index = 0; index < FieldCount(); ++index) {
      TFieldDesc* field = Fields().Items(index);
      if (field->HasParent() || field->FieldDescKind() != fdkData || !HoldsText(*field)) continue;
      for (Integer i = 0; i < rows; ++i) {
        Byte* record = TBlockManager::GetRecordPtr(BlockManager().Slot(block, i));
        if (!ReadRef(record, field)) TCRRecordSet::CreateComplexField(record, index, true);
      }
    }
  } catch (const EPgError& e) {
    freeBlock();
    // After a server error the statement has no more rows to give. Marking it as fetched keeps a
    // later call from asking it again; other exceptions leave the state alone.
    command.SetCursorState(csFetched);
    connection.RaisePgError(e, GetComponent());
  } catch (...) {
    freeBlock();
    throw;
  }
  // The state only moves forward. A csFetchingAll set by FetchAll must stay, since the loop there
  // stops when it finds a state other than that or csFetched.
  if (command.GetCursorState() < csFetching) command.SetCursorState(csFetching);
  const bool eof = protocol->GetEOF(*statement);
  // The end of one result is not the end of the command when a further result has begun. The state
  // then stays open, and FetchAll goes on with the next result.
  if (eof && !protocol->NextResultStarted()) command.SetCursorState(csFetched);
  if (rows == 0) {
    freeBlock();
    SetEndReached(eof);
    return 0;
  }
  TItemHeader* first = BlockManager().Slot(block, 0);
  InitFetchedBlock(block, rows, backward);
  if (eof) SetEndReached(true);
  fetchedCount_ += rows;
  // When fetching in blocks, the large objects of the new block are read at once. With
  // FetchAllRows on, this is left to the block that brings the state to csFetched, and the pass
  // starts at the first item to take in the earlier blocks.
  if (cacheBlobs_ && !deferredBlobRead_) {
    if (!FetchAllRows())
      ReadLargeObjects(first);
    else if (command.GetCursorState() == csFetched)
      ReadLargeObjects(FirstItem());
  }
  return rows;
}

// Reads the contents of the cached large objects of all records from the given item to the end of
// the list.
void TPgSQLRecordSet::ReadLargeObjects(TItemHeader* from) {
  // Looks at the fields first, so that a result without large objects does not cost a walk through
  // its records.
  bool any = false;
  for (Integer i = 0; i < FieldCount(); ++i)
    if (Fields().Items(i)->DataType() == dtPgLargeObject && !Fields().Items(i)->HasParent()) any = true;
  if (!any) return;
  // One piece of the default size serves every read; a read that keeps it gives it to its object.
  PieceHeader* piece = nullptr;
  try {
    for (TItemHeader* item = from; item; item = item->Next) {
      Byte* record = TBlockManager::GetRecordPtr(item);
      for (Integer i = 0; i < FieldCount(); ++i) {
        TFieldDesc* field = Fields().Items(i);
        if (field->DataType() != dtPgLargeObject || field->HasParent()) continue;
        auto* largeObject = static_cast<TPgSQLLargeObject*>(ReadRef(record, field));
        if (!largeObject || !largeObject->HasOID() || !largeObject->Cached()) continue;
        // The piece is missing at the first read and again after a read that kept it for its
        // object; otherwise the same one is used again. A piece left over at the end is freed
        // here, also on failure.
        if (!piece) piece = TBlob::AllocPiece(DefaultPieceSize);
        largeObject->ReadBlob(&piece);
      }
    }
  } catch (...) {
    if (piece) Marshal::FreeHGlobal(piece);
    throw;
  }
  if (piece) Marshal::FreeHGlobal(piece);
}

void TPgSQLRecordSet::FetchAll() {
  TPgSQLCommand& command = Command();
  TCommandCursorState state = command.GetCursorState();
  // Only a cursor that has been executed or partly fetched is accepted. A nested call finds
  // csFetchingAll and returns at once, as does a call after the end.
  if (state != csExecuted && state != csFetching) return;
  command.SetCursorState(csFetchingAll);
  // The request's time-out once for all the blocks: each block's own then finds it set and costs
  // no socket calls (two per block otherwise, for blocks of a few rows).
  std::optional<TPgRequestTimeout> timeout;
  if (TPgSQLConnection* connection = UsedConnection(); connection && connection->GetConnected())
    timeout.emplace(*connection, command.CommandTimeout());
  for (;;) {
    bool endOfData = false;
    while (!endOfData) {
      FetchBlock(false, endOfData);
      // Leaves the loop if the state was changed during the fetch, for example by closing the
      // cursor.
      if (command.GetCursorState() != csFetchingAll && command.GetCursorState() != csFetched) break;
    }
    TPgSQLConnection* connection = UsedConnection();
    TPgSQLProtocol* protocol = connection && connection->GetConnected() ? connection->GetProtocol() : nullptr;
    if (!protocol || !protocol->NextResultStarted() || command.GetCursorState() == csFetched) break;
    // Several statements in one text: the rows of the next result replace these.
    fetchedCount_ = 0;
    // The next result may have other columns. The old records are freed while their fields still
    // exist, and only then are the fields described anew.
    FreeData();
    InitData();
    SetEndReached(false);
    InitFields();
  }
  // An inactive cursor stays inactive: raised to csFetched, it would make the next ExecCommand
  // believe that the statement is still prepared.
  state = command.GetCursorState();
  if (state != csInactive && state != csFetching) command.SetCursorState(csFetched);
}

// ---- Extended field information ----

namespace {

// One row of the catalog query.
struct TCatalogColumn {
  // TableIndex is a position in TablesInfo, or -1 for none. TableOID and AttNum are filled only
  // with protocol 3.0 and stay 0 otherwise.
  AnsiString AttName;
  Integer TableIndex = -1;
  bool NotNull = false;
  AnsiString Default;
  Integer TableOID = 0;
  Integer AttNum = 0;
};

AnsiString FieldText(TPgSQLRecordSet& query, Integer fieldNo, void* recBuf) {
  // Null and empty values both become an empty text, so a column without a default simply has an
  // empty default expression.
  if (query.GetNull(fieldNo, recBuf)) return AnsiString();
  const Variant value = query.GetFieldAsVariant(fieldNo, recBuf);
  return VarIsNull(value) || VarIsEmpty(value) ? AnsiString() : value.AsString();
}

}  // namespace

// Finds out for each field which table and column it comes from and, if the options ask for it,
// its default and whether it must have a value. The select list is parsed from the SQL text, the
// catalog is queried if needed, and both are matched with the fields.
void TPgSQLRecordSet::DescribeFieldsExt() {
  // Cleared first, so that a failure below does not leave CanDisconnect answering false for good.
  extInfoDeferred_ = false;
  if (TablesInfo().GetCount() == 0) return;
  TPgSQLCommand& command = Command();
  const TSQLInfo& info = command.GetSQLInfo();
  TColumnsInfo parsed;
  info.ParseColumnsInfo(command.SQL(), parsed);
  // The select list with what the catalog says of each column (protocol 2.0 only).
  struct TSelectColumn {
    AnsiString Name;
    AnsiString Alias;
    Integer TableIndex = -1;
    bool FromCatalog = false;
    AnsiString Default;
    bool NotNull = false;
    bool Used = false;
  };
  std::vector<TSelectColumn> columns;
  Integer starTable = -1;
  for (Integer i = 0; i < parsed.Count(); ++i) {
    const TColumnInfo& item = parsed.Items(i);
    TSelectColumn column;
    column.Name = item.Name;
    column.Alias = item.Alias;
    // Aliases are tried before table names, as in SQL: in "from orders items, items x" the
    // qualifier items means the first table. The second loop does nothing once an index has been
    // found.
    if (!item.Table.empty()) {
      for (Integer t = 0; t < TablesInfo().GetCount() && column.TableIndex < 0; ++t)
        if (TablesInfo().GetItem(t).TableAlias() == item.Table) column.TableIndex = t;
      for (Integer t = 0; t < TablesInfo().GetCount() && column.TableIndex < 0; ++t)
        if (TablesInfo().GetItem(t).GetTableName() == item.Table) column.TableIndex = t;
    }
    // The first star of the select list decides; without a qualifier it is taken to stand for the
    // first table.
    if (column.Name == "*" && starTable < 0) starTable = column.TableIndex >= 0 ? column.TableIndex : 0;
    columns.push_back(std::move(column));
  }

  TPgSQLConnection& connection = Connection();
  // Protocol 3.0 sends a table identifier and column number with each column. Protocol 2.0 does
  // not, so there the match has to go by names.
  const bool protocol30 = connection.GetProtocolVersion() == pv30;
  const bool queried = ExtendedFieldsInfo() || DefaultValues() || FieldsOrigin();
  std::vector<TCatalogColumn> rows;
  if (queried) {
    AnsiString when, condition;
    for (Integer t = 0; t < TablesInfo().GetCount(); ++t) {
      const TExtTableInfo parts = info.SplitObjectName(TablesInfo().GetItem(t).GetTableName());
      const AnsiString table = TSQLInfo::ToStringConst(info.NormalizeName(parts.Table, false, true));
      // Tables orders and items give "when relname = 'orders' then 0 when relname = 'items' then
      // 1", so each row of the answer carries its table's position in TablesInfo.
      when += " when relname = " + table + " then " + IntToStr(t);
      if (t > 0) condition += " or ";
      // With protocol 3.0 the name alone is enough: rows of a table of the same name in another
      // schema are read too, but are passed over later because their identifier differs. Without
      // identifiers the schema has to be part of the condition.
      if (protocol30) {
        condition += "(pc.relname = " + table + ")";
      } else {
        condition += "((pc.relname = " + table + ")";
        condition += parts.Schema.empty()
                         ? AnsiString(" and (pn.nspname = current_schema()))")
                         : " and (pn.nspname = " +
                               TSQLInfo::ToStringConst(info.NormalizeName(parts.Schema, false, true)) + "))";
      }
    }
    // Defaults through pg_get_expr: current servers have no adsrc column.
    const AnsiString sql = AnsiString("select") + " pa.attname, case" + when + " end as idx, pa.attnotnull" +
                           ", pg_catalog.pg_get_expr(pd.adbin, pd.adrelid) as adsrc" +
                           (protocol30 ? ", pc.oid, pa.attnum" : "") + " from pg_attribute pa" +
                           " join pg_catalog.pg_class pc on (pa.attrelid = pc.oid)" +
                           (protocol30 ? "" : " join pg_catalog.pg_namespace pn on (pc.relnamespace = pn.oid)") +
                           " left join pg_catalog.pg_attrdef pd on (pd.adnum = pa.attnum) and (pd.adrelid = pc.oid)" +
                           " where (pa.attnum > 0)" + " and (" + condition + ")" + " order by idx, pa.attnum";
    TPgSQLRecordSet query;
    query.SetConnection(&connection);
    // Makes the table identifier arrive as a number, which StrToIntDef can read below.
    query.SetProp(prOIDAsInt, true);
    query.SetSQL(sql);
    query.Open();
    Byte* recBuf = query.AllocRecBuf();
    try {
      query.SetToBegin();
      for (query.GetNextRecord(recBuf); !query.GetEOF(); query.GetNextRecord(recBuf)) {
        TCatalogColumn row;
        row.AttName = FieldText(query, 1, recBuf);
        row.TableIndex = StrToIntDef(FieldText(query, 2, recBuf), -1);
        const AnsiString notNull = FieldText(query, 3, recBuf);
        // The spelling of a boolean depends on how the column was mapped and sent, so three forms
        // are accepted.
        row.NotNull = SameText(notNull, "true") || notNull == "1" || SameText(notNull, "t");
        row.Default = FieldText(query, 4, recBuf);
        if (protocol30) {
          row.TableOID = StrToIntDef(FieldText(query, 5, recBuf), 0);
          row.AttNum = StrToIntDef(FieldText(query, 6, recBuf), 0);
        }
        rows.push_back(std::move(row));
      }
    } catch (...) {
      query.FreeRecBuf(recBuf);
      throw;
    }
    query.FreeRecBuf(recBuf);
    query.Close();

    if (!protocol30) {
      // Without table identifiers in the row description the select list is completed from the
      // catalog: a named column takes its first row, a "*" becomes one column per row of its table.
      std::vector<TSelectColumn> completed;
      for (TSelectColumn& column : columns) {
        if (column.Name == "*") {
          for (const TCatalogColumn& row : rows) {
            // An unqualified star has no table index and takes the rows of all the tables; the
            // query's order by idx and attnum puts them table by table in column order.
            if (column.TableIndex >= 0 && row.TableIndex != column.TableIndex) continue;
            TSelectColumn expanded;
            expanded.Name = row.AttName;
            expanded.TableIndex = row.TableIndex;
            expanded.FromCatalog = true;
            expanded.Default = row.Default;
            expanded.NotNull = row.NotNull;
            completed.push_back(std::move(expanded));
          }
          continue;
        }
        for (const TCatalogColumn& row : rows)
          if (row.AttName == column.Name) {
            if (column.TableIndex < 0) column.TableIndex = row.TableIndex;
            column.FromCatalog = true;
            column.Default = row.Default;
            column.NotNull = row.NotNull;
            break;
          }
        completed.push_back(std::move(column));
      }
      columns = std::move(completed);
    }
  }

  // A default such as nextval('orders_id_seq'::regclass) on an integer column marks the field as
  // auto-increment. Such a field is not required even if it is NOT NULL, because the server
  // supplies the value.
  auto applyCatalog = [](TCRFieldDesc& field, const AnsiString& defaultText, bool notNull) {
    field.SetDefaultExpr(defaultText);
    const bool autoIncrement = (field.DataType() == dtInt32 || field.DataType() == dtInt64) &&
                               defaultText.find("nextval") != AnsiString::npos;
    if (autoIncrement) field.SetIsAutoIncrement(true);
    field.SetRequired(notNull && !autoIncrement);
  };
  auto table = [this](Integer index) -> TCRTableInfo* {
    return index >= 0 && index < TablesInfo().GetCount() ? &TablesInfo().GetItem(index) : nullptr;
  };
  for (Integer i = 0; i < FieldCount(); ++i) {
    auto* field = dynamic_cast<TPgSQLFieldDesc*>(Fields().Items(i));
    if (!field || field->HasParent() || field->FieldDescKind() != fdkData) continue;
    TSelectColumn* column = nullptr;
    for (TSelectColumn& candidate : columns) {
      // Each item of the select list describes one field only. In "select a.id, b.id" both fields
      // are called id: the first takes the item of a, and the second, finding that one used, takes
      // the item of b.
      if (candidate.Used) continue;
      if (candidate.Alias == field->ActualName() || (candidate.Alias.empty() && candidate.Name == field->ActualName())) {
        column = &candidate;
        break;
      }
    }
    if (column) column->Used = true;
    const TCatalogColumn* row = nullptr;
    if (queried && protocol30 && field->TableOID() > 0)
      for (const TCatalogColumn& candidate : rows)
        if (candidate.TableOID == field->TableOID() && candidate.AttNum == field->TableColumn()) {
          row = &candidate;
          break;
        }
    if (row) {
      field->SetActualName(row->AttName);
      // The select item's table comes first, because a table joined with itself gets one position
      // from the catalog query: for "emp a, emp b" the case expression answers 0 for both, while
      // the item b.id knows that it is 1.
      field->SetTableInfo(table(column && column->TableIndex >= 0 ? column->TableIndex : row->TableIndex));
      applyCatalog(*field, row->Default, row->NotNull);
    } else if (column && !column->Name.empty() && column->Name != "*") {
      // With an alias the field still carries the alias as its actual name; the real column name
      // from the select list replaces it.
      if (!column->Alias.empty()) field->SetActualName(column->Name);
      if (column->TableIndex >= 0)
        field->SetTableInfo(table(column->TableIndex));
      else if (!queried)
        field->SetTableInfo(table(0));
      if (queried && column->FromCatalog) applyCatalog(*field, column->Default, column->NotNull);
    } else if (!queried && starTable >= 0) {
      field->SetTableInfo(table(starTable));
    }
  }
}

// ---- Options ----

bool TPgSQLRecordSet::SetProp(TPropId id, const Variant& value) {
  switch (id) {
    case prUnpreparedExecute:
    case prOIDAsInt:
    case prAllFieldsAsText:
    case prUseParamTypes:
      return command_->SetProp(id, value);
    case prCommandTimeout:
      Assert(command_ != nullptr, kRecordSetModule, __LINE__, "The record set has no command");
      return command_->SetProp(id, value);
    case prCacheBlobs:
      // Reaches only large objects created from now on, since each one takes over the flag when it
      // is made.
      cacheBlobs_ = value.AsBoolean();
      return true;
    case prDeferredBlobRead:
      deferredBlobRead_ = value.AsBoolean();
      return true;
    case prCursorsAsText:
      cursorsAsText_ = value.AsBoolean();
      return true;
    case prUnknownAsString:
      unknownAsString_ = value.AsBoolean();
      return true;
    case prCursorWithHold:
      // The option is part of how the cursor runs, so a statement prepared under the other setting
      // is dropped before the new value is stored. Setting the same value again keeps the
      // preparation.
      if (value.AsBoolean() != cursorWithHold_) Unprepare();
      cursorWithHold_ = value.AsBoolean();
      return true;
    default:
      return TCRRecordSet::SetProp(id, value);
  }
}

bool TPgSQLRecordSet::GetProp(TPropId id, Variant& value) {
  switch (id) {
    case prRowsFetched:
      // Counts the rows of the current result only: FetchAll sets the counter back to zero when it
      // goes on to the next one.
      value = fetchedCount_;
      return true;
    case prUnpreparedExecute:
    case prOIDAsInt:
    case prAllFieldsAsText:
    case prUseParamTypes:
    case prCommandTimeout:
      return command_->GetProp(id, value);
    case prCacheBlobs:
      value = cacheBlobs_;
      return true;
    case prDeferredBlobRead:
      value = deferredBlobRead_;
      return true;
    case prUnknownAsString:
      value = unknownAsString_;
      return true;
    case prCursorWithHold:
      value = cursorWithHold_;
      return true;
    default:
      return TCRRecordSet::GetProp(id, value);
  }
}

}  // namespace tervane
