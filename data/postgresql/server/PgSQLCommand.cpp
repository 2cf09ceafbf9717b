/*
 * Runs one SQL statement or stored function call and brings its first row back into output
 * parameters. Named parameters become $n with a list of their positions; Execute then takes one of
 * three roads: a single exchange that keeps nothing prepared, a prepared statement whose values
 * the protocol asks for through WriteParamProc, or plain text with the values written in. The
 * steps share usedConnection_ and the statement held by cursor_, and the cursor state decides
 * which calls do anything. Prepare picks the connection before it creates the statement, and
 * output values are read before the cursor closes.
 */
#include "data/postgresql/server/PgSQLCommand.h"

#include <array>
#include <charconv>
#include <limits>
#include <memory>

#include "data/memory/store/DataTypes.h"
#include "data/postgresql/server/PgBinaryConverter.h"
#include "data/postgresql/server/PgBufferConverter.h"
#include "data/postgresql/server/PgObjects.h"
#include "data/postgresql/server/PgRowTypes.h"
#include "data/postgresql/server/PgSQLConnection.h"
#include "data/postgresql/server/PgSQLMetaData.h"
#include "data/postgresql/server/PgSQLRecordSet.h"
#include "data/postgresql/server/PgTextConverter.h"
#include "data/postgresql/sql/PgParser.h"
#include "data/postgresql/sql/PgSQLInfo.h"
#include "data/postgresql/types/PgDataTypeMap.h"
#include "data/postgresql/types/PgDataTypes.h"
#include "data/postgresql/values/PgGeometric.h"
#include "data/postgresql/values/PgInterval.h"
#include "data/postgresql/values/PgTimeStamp.h"
#include "platform/core/Exceptions.h"
#include "platform/system/ThreadExitKey.h"
#include "platform/text/CodePage.h"
#include "platform/text/Format.h"
#include "platform/text/NumberText.h"
#include "platform/text/StrUtils.h"

namespace tervane {

namespace {

constexpr const char* kCommandModule = "PgSQLCommand";


// A parameter of unknown direction counts as input, so parameters just found in the SQL text are
// bound without anyone setting a direction. An input-output parameter passes both tests.
bool IsInDirection(TParamType type) { return type == ptUnknown || type == ptInput || type == ptInputOutput; }
bool IsOutDirection(TParamType type) { return type == ptOutput || type == ptInputOutput || type == ptResult; }

// Lets a parameter carry the name of a keyword, as in ":user": the lexer then returns the
// keyword's own code instead of lcIdent, and the list lookup confirms it.
bool IsKeywordLexeme(const TSQLParser& parser, Integer code, const AnsiString& lexem) {
  return code > 0 && parser.KeywordList().Find(lexem) >= 0;
}

// Folds ASCII letters alone, independent of the locale; bytes from 128 up must match exactly.
bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

// The first row of a result, each value's bytes as they came (null: absent).
struct TOutRow {
  // Both vectors grow together in ReadOutField and are indexed by field. Read tells a row of NULLs
  // from no row at all, which decides whether the parameters are touched.
  std::vector<AnsiString> Values;
  std::vector<bool> Nulls;
  bool Read = false;
};

void ReadOutField(void* target, TPgSQLNet& buffer, Integer length, Integer fieldIndex, Integer /*rowIndex*/,
                  void* /*extra*/) {
  auto* row = static_cast<TOutRow*>(target);
  row->Read = true;
  // The row grows as fields arrive, with new entries marked NULL. If field 2 came first, both
  // vectors would get three entries, and 0 and 1 would stay NULL until their own call.
  if (static_cast<std::size_t>(fieldIndex) >= row->Values.size()) {
    row->Values.resize(static_cast<std::size_t>(fieldIndex) + 1);
    row->Nulls.resize(static_cast<std::size_t>(fieldIndex) + 1, true);
  }
  // A negative length is the protocol's mark for NULL and no bytes follow it, so nothing may be
  // read from the buffer here. A length of 0 is an empty string and is read as a value.
  if (length < 0) return;
  row->Values[static_cast<std::size_t>(fieldIndex)] = buffer.ReadString(length);
  row->Nulls[static_cast<std::size_t>(fieldIndex)] = false;
}

// A value in the server's text form as the variant of its data type: numbers and booleans as
// such, text as wide text under UseUnicode, every other type as its text.
Variant OutTextToVariant(const AnsiString& text, Word dataType, bool useUnicode) {
  switch (dataType) {
    case dtBoolean:
      return Variant(text == "t" || text == "true");
    case dtInt8:
    case dtInt16:
    case dtInt32:
    case dtUInt8:
    case dtUInt16:
      return Variant(StrToInt(text));
    case dtInt64:
    // An unsigned 32-bit value goes through 64 bits because its upper half does not fit a signed
    // 32-bit integer: 4294967295 would be out of range there.
    case dtUInt32:
      return Variant(StrToInt64(text));
    case dtFloat: {
      double value = 0;
      // Parsing is independent of the locale's decimal separator and must use up the whole text:
      // "1.5" is taken, while "1.5x" stops early, matches none of the special words and ends in
      // the error.
      auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
      if (error == std::errc() && end == text.data() + text.size()) return Variant(value);
      if (text == "NaN") return Variant(std::numeric_limits<double>::quiet_NaN());
      if (text == "Infinity") return Variant(std::numeric_limits<double>::infinity());
      if (text == "-Infinity") return Variant(-std::numeric_limits<double>::infinity());
      RaiseNotValid(text, "floating point value");
    }
    case dtWideString:
    case dtHeapWideString:
    case dtWideMemo:
      return Variant(useUnicode ? Utf8ToWide(text) : AnsiToWide(text));
    default:
      return Variant(useUnicode ? Utf8ToAnsi(text) : text);
  }
}

// How the quick road of output parameters maps the result's types.
TPgMapSwitches OutTextSwitches(bool enableBCD, bool enableFMTBCD) {
  TPgMapSwitches switches;
  switches.UnknownAsString = true;
  switches.CursorsAsText = true;
  switches.OIDAsInt = true;
  switches.LongStrings = true;
  switches.EnableBCD = enableBCD;
  switches.EnableFMTBCD = enableFMTBCD;
  return switches;
}

// The quick road converts booleans, integers, floats and strings (and takes cursor names and
// OIDs); date-times, money, BCD and the rest need the record set's conversions.
bool ReadsAsPlainText(TPgSQLTypes& registry, const TPgSQLItemDesc& desc, const TPgMapSwitches& switches) {
  if (desc.TypeOid == pg_oid::RefCursor || desc.TypeOid == pg_oid::Oid) return true;
  Integer length = 0, scale = 0;
  TPgSQLTypes::DecodeTypeModifier(desc.TypeOid, desc.TypeModifier, length, scale);
  switch (registry.MapType(desc.TypeOid, length, scale, nullptr, switches).DataType) {
    case dtBoolean:
    case dtInt8:
    case dtInt16:
    case dtInt32:
    case dtUInt8:
    case dtUInt16:
    case dtInt64:
    case dtUInt32:
    case dtFloat:
    case dtString:
    case dtWideString:
    case dtHeapString:
    case dtHeapWideString:
    case dtMemo:
    case dtWideMemo:
      return true;
    default:
      return false;
  }
}

// The object a parameter holds; null when its value is no object.
TSharedObject* HeldObject(const TParamDesc& param) {
  return param.GetValue().VType() == varByRef ? param.GetObject() : nullptr;
}

// A new object of the value's class with its value (`target` null), or the value into `target`.
TSharedObject* CopyPgValue(const TSharedObject& value, TSharedObject* target) {
  if (auto* stamp = dynamic_cast<const TCustomPgTimeStamp*>(&value)) {
    // Date and time are tested by class, and what remains becomes a TPgTimeStamp. A further
    // descendant of TCustomPgTimeStamp would need its own test here to be copied as itself.
    TCustomPgTimeStamp* to = target ? static_cast<TCustomPgTimeStamp*>(target)
                             : dynamic_cast<const TPgDate*>(stamp) ? static_cast<TCustomPgTimeStamp*>(new TPgDate())
                             : dynamic_cast<const TPgTime*>(stamp) ? static_cast<TCustomPgTimeStamp*>(new TPgTime())
                                                                   : new TPgTimeStamp();
    to->Assign(*stamp);
    return to;
  }
  if (auto* interval = dynamic_cast<const TPgInterval*>(&value)) {
    auto* to = target ? static_cast<TPgInterval*>(target) : new TPgInterval();
    to->Assign(*interval);
    return to;
  }
  if (auto* shape = dynamic_cast<const TPgGeometric*>(&value)) {
    TPgGeometric* to = static_cast<TPgGeometric*>(target);
    if (!to) {
      if (dynamic_cast<const TPgPoint*>(shape)) to = new TPgPoint();
      else if (dynamic_cast<const TPgLSeg*>(shape)) to = new TPgLSeg();
      else if (dynamic_cast<const TPgBox*>(shape)) to = new TPgBox();
      else if (dynamic_cast<const TPgPath*>(shape)) to = new TPgPath();
      else if (dynamic_cast<const TPgPolygon*>(shape)) to = new TPgPolygon();
      else to = new TPgCircle();
    }
    to->Assign(*shape);
    return to;
  }
  throw EAssertionFailed("No copy of a " + std::string(value.ClassName()) + " value", kCommandModule, __LINE__);
}

// SQL text for the server: UTF-8 under UseUnicode. ASCII text is the same in both and is not
// converted (the usual statement is ASCII, and the code page conversion costs more than the rest).
AnsiString ServerText(std::string_view text, bool useUnicode) {
  if (useUnicode)
    for (char c : text)
      if (static_cast<unsigned char>(c) >= 0x80) return AnsiToUtf8(text);
  return AnsiString(text);
}

// A composite row held by reference: the value of a composite column given to a parameter.
bool HoldsRow(const Variant& value) {
  if (VarType(value) != varByRef) return false;
  const TObject* object = VarToObject(value);
  return object && object->IsClassByName("TPgRow");
}

// The type whose text form a value takes: a held row its composite text, whatever type the
// parameter or the server's inference (a bare "record") gives; other values that type.
Word TextTypeOfValue(const Variant& value, Word dataType) { return HoldsRow(value) ? dtObject : dataType; }

// The data type whose text a value of an untyped parameter takes: numbers and booleans by their
// own kind (plain ASCII, no code page conversion), everything else as a string.
Word TextTypeOfVariant(const Variant& value) {
  // The mask drops the modifier bits of the variant type, leaving the base kind to compare. Small
  // integers widen to dtInt32 and varLongWord to dtInt64, which holds its full unsigned range.
  switch (VarType(value) & varTypeMask) {
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
      return dtInt32;
    case varLongWord:
    case varInt64:
      return dtInt64;
    case varSingle:
    case varDouble:
      return dtFloat;
    case varBoolean:
      return dtBoolean;
    default:
      return dtUnknown;
  }
}

}  // namespace

// cursor_ starts as a second reference to the command's own cursor. SetCursor can point it at
// another one and back, while ownCursor_ keeps the original alive throughout.
TPgSQLCommand::TPgSQLCommand()
    : TCRCommand(TCRCommandClass::Of<TPgSQLCommand>()),
      ownCursor_(TSharedRef<TPgCursor>::Adopt(new TPgCursor())),
      cursor_(ownCursor_) {}

TPgSQLCommand::~TPgSQLCommand() {
  try {
    if (GetCursorState() != csInactive) Unprepare();
  } catch (...) {
    // A destructor reports nothing.
  }
}

TSQLInfoClass TPgSQLCommand::GetSQLInfoClass() { return TSQLInfoClass::Of<TPgSQLInfo>(); }
TSQLParserClass TPgSQLCommand::GetParserClass() { return TSQLParserClass::Of<TPgParser>(); }
TCRMapRulesClass TPgSQLCommand::GetMapRulesClass() { return TCRMapRulesClass::Of<TPgMapRules>(); }

TPgSQLConnection& TPgSQLCommand::Connection() const {
  auto* connection = static_cast<TPgSQLConnection*>(GetConnection());
  if (!connection) throw Exception("Connection is not defined");
  return *connection;
}

void TPgSQLCommand::SetConnection(TCRConnection* connection) {
  Assert(connection == nullptr || dynamic_cast<TPgSQLConnection*>(connection) != nullptr, kCommandModule, __LINE__,
         "Not a PostgreSQL connection");
  TCRCommand::SetConnection(connection);
}

Integer TPgSQLCommand::CursorMode() const {
  // 2 stands for a cursor given from outside, 1 for a SELECT on the own cursor and 0 for other
  // statements on it. SelectConnection considers the fetch connection in mode 1 alone.
  if (!IsOwnCursor()) return 2;
  return isSelect_ ? 1 : 0;
}

// True when the statement must travel as plain text with its values written in. Prepare,
// InternalExecute and GetFormatCode all ask here, so they agree on the road taken. Before a
// connection has been selected the command's own one is asked for its protocol version.
bool TPgSQLCommand::IsUnprepared() const {
  if (unpreparedExecute_) return true;
  // A WITH HOLD cursor is declared through a simple query.
  if (recordSet_ && recordSet_->CursorWithHold() && !recordSet_->FetchAllRows()) return true;
  const TPgSQLConnection* connection = usedConnection_ ? usedConnection_ : static_cast<TPgSQLConnection*>(GetConnection());
  // Protocol 2.0 has no separate parse, bind and execute messages, so nothing can be prepared
  // through it.
  return connection && connection->GetProtocolVersion() == pv20;
}

// Returns the protocol's format code, 0 for text and 1 for binary. A simple query returns text, so
// an unprepared command gets 0 for all types. For composite, interval and geometric types the
// connection settings choose, and a type not listed here is exchanged in binary: a new data type
// without a binary conversion has to be added to the text cases.
Integer TPgSQLCommand::GetFormatCode(Word dataType, bool isResultColumn) const {
  if ((isResultColumn && allFieldsAsText_) || IsUnprepared()) return 0;
  const TPgConnectionSettings& settings = Connection().Settings();
  switch (dataType) {
    case dtUnknown:
    case dtString:
    case dtGuid:
    case dtPgVoid:
    case dtPgName:
    case dtPgChar:
      return 0;
    case dtObject:
      return settings.UseCompositeTypes ? 1 : 0;
    case dtPgInterval:
      return settings.IntervalsAsText ? 0 : 1;
    case dtPgPoint:
    case dtPgLSeg:
    case dtPgBox:
    case dtPgPath:
    case dtPgPolygon:
    case dtPgCircle:
      return settings.UseGeometricObjects ? 1 : 0;
    default:
      return 1;
  }
}

namespace {

// The last text parsed with parameter scanning on, on this thread: what ParseSQL made of it then
// depends on the text alone, and a statement run again and again as a new command (an unprepared
// dataset) is lexed once.
struct TPgParsedSQL {
  AnsiString SQL;
  AnsiString Native;
  std::vector<AnsiString> Names;
  // Start, end and the index of the parameter among Names.
  std::vector<std::array<Integer, 3>> PlaceHolders;
  bool IsSelect = false;
  bool Valid = false;
};

// Made on the thread's first parse and freed when the thread ends.
TPgParsedSQL& LastParsedSQL() {
  static TPerThread<TPgParsedSQL> parsed;
  return parsed.Get();
}

}  // namespace

// Fills the parameter list, placeHolders_ and isSelect_ and returns the text with $n in place of
// names. The cached result is replayed into new parameter objects, so two commands with the same
// text never share a parameter.
AnsiString TPgSQLCommand::ParseSQL(const AnsiString& sql, TParamDescs* params, bool fromSetSQL,
                                   const AnsiString& /*renamePrefix*/) {
  Assert(params != nullptr, kCommandModule, __LINE__, "No parameter list");
  // With scanning off the outcome depends on the parameters the caller already has, not on the
  // text alone, so it bypasses the cache.
  if (!ScanParams()) return ParseSQLText(sql, *params, fromSetSQL);
  TPgParsedSQL& last = LastParsedSQL();
  if (!last.Valid || last.SQL != sql) {
    // Invalidated before the parse and set valid at the end, so an exception on the way cannot
    // leave an entry that mixes two statements.
    last.Valid = false;
    TParamDescs found;
    last.Native = ParseSQLText(sql, found, fromSetSQL);
    last.SQL = sql;
    last.Names.clear();
    for (Integer i = 0; i < found.Count(); ++i) last.Names.push_back(found[i]->GetName());
    last.PlaceHolders.clear();
    // The parse left pointers into `found`, a local list, in placeHolders_. They are turned into
    // indexes here and replaced below by pointers into the caller's list, before `found` would
    // leave them dangling.
    for (const TParamPlaceHolder& placeHolder : placeHolders_)
      last.PlaceHolders.push_back({placeHolder.StartPosition, placeHolder.EndPosition, found.IndexOf(placeHolder.ParamRef)});
    last.IsSelect = isSelect_;
    last.Valid = true;
  }
  params->Clear();
  for (const AnsiString& name : last.Names) {
    std::unique_ptr<TParamDesc> param = GetParamDescClass().Create();
    param->SetName(name);
    params->Add(std::move(param));
  }
  placeHolders_.clear();
  for (const auto& [start, end, index] : last.PlaceHolders)
    placeHolders_.push_back({start, end, index >= 0 ? params->GetItem(index) : nullptr});
  isSelect_ = last.IsSelect;
  return last.Native;
}

// Copies the text lexeme by lexeme and replaces parameter names by $n. For "SELECT :a + :b + :a"
// the result is "SELECT $1 + $2 + $1": the number is the parameter's place in the list, so a
// repeated name gets one parameter and three placeholders are recorded.
AnsiString TPgSQLCommand::ParseSQLText(const AnsiString& sql, TParamDescs& paramList, bool fromSetSQL) {
  TParamDescs* params = &paramList;
  placeHolders_.clear();
  isSelect_ = false;
  if (ScanParams()) params->Clear();

  TPgParser parser(sql);
  // Blanks have to come back as lexemes, because the output is built from what the parser returns;
  // skipping them would run words together. Quotes are kept for the same reason.
  parser.SetSkipBlanks(false);
  parser.SetSkipComments(true);
  parser.SetKeepQuotes(true);
  parser.SetUpperKeywords(false);
  parser.SetDecimalChar('.');
  parser.Reset();
  AnsiString out;
  out.reserve(sql.size() + sql.size() / 2);
  bool first = true;
  AnsiString lexem;
  for (Integer code = parser.GetNext(lexem); code != lcEnd; code = parser.GetNext(lexem)) {
    // The first lexeme that is neither blank nor comment decides. A statement that opens with WITH
    // or a parenthesis is therefore not marked as a SELECT and gets cursor mode 0.
    if (first && code != lcBlank && code != lcComment) {
      first = false;
      isSelect_ = code != lcString && code != lcIdent && EqualsNoCase(lexem, "SELECT");
    }
    if (lexem != ":" || code == lcString) {
      out += lexem;
      continue;
    }
    AnsiString name;
    const Integer nameCode = parser.GetNext(name);
    // A colon followed by something that cannot be a name, such as an operator sign, is no
    // parameter: both lexemes go out as they were read.
    if (!(nameCode == lcIdent || nameCode == lcNumber || IsKeywordLexeme(parser, nameCode, name))) {
      out += ':';
      out += name;
      continue;
    }
    // A quoted parameter name loses its quotes before the lookup, so :"My Value" finds the
    // parameter My Value.
    AnsiString bare = name;
    if (bare.size() >= 2 && bare.front() == '"' && bare.back() == '"') bare = bare.substr(1, bare.size() - 2);
    TParamDesc* param = params->FindParam(bare);
    if (!param && ScanParams()) {
      std::unique_ptr<TParamDesc> added = GetParamDescClass().Create();
      added->SetName(bare);
      param = added.get();
      params->Add(std::move(added));
    }
    // A name without a parameter is still replaced when the text comes from SetSQL: it is numbered
    // by its place among the placeholders and keeps a null ParamRef, which BuildUnpreparedSQL
    // later resolves by position. Otherwise the colon and the name stay in the text.
    if (param || fromSetSQL) {
      const Integer number = param ? params->IndexOf(param) + 1 : static_cast<Integer>(placeHolders_.size()) + 1;
      TParamPlaceHolder placeHolder;
      // Positions count from 1 and the end is one past the placeholder. In "SELECT :a" seven
      // characters precede it, so it starts at 8, and after "$1" it ends at 10.
      placeHolder.StartPosition = static_cast<Integer>(out.size()) + 1;
      out += '$';
      out += IntToStr(number);
      placeHolder.EndPosition = static_cast<Integer>(out.size()) + 1;
      placeHolder.ParamRef = param;
      placeHolders_.push_back(placeHolder);
    } else {
      out += ':';
      out += name;
    }
  }
  return out;
}

void TPgSQLCommand::SelectConnection() {
  // A cursor fetched in portions needs a transaction: outside one it runs on the fetch connection.
  TPgSQLConnection& connection = Connection();
  if (CursorMode() == 1 && recordSet_ && !recordSet_->FetchAllRows() && !recordSet_->CursorWithHold() &&
      !connection.GetInTransaction()) {
    // Acquired only when the command is not already on it, so that the one release in
    // BackToOwnConnection matches the one acquisition.
    if (usedConnection_ != connection.FetchConnection() || !usedConnection_) {
      usedConnection_ = &connection.AcquireFetchConnection();
    }
    return;
  }
  usedConnection_ = &connection;
}

void TPgSQLCommand::BackToOwnConnection() {
  TPgSQLConnection& connection = Connection();
  if (usedConnection_ && usedConnection_ != &connection) {
    // Switched back before the release: if that throws, a second call finds the own connection in
    // use and does not release again.
    usedConnection_ = &connection;
    connection.ReleaseFetchConnection();
  }
}

// Rebuilds the input list in parameter order, which is the order WriteParam is indexed by. With a
// as input, b as output and c as input-output, the list holds a and c and both counts are 2. The
// entries are plain pointers into the parameter list, so its parameters must outlive the prepared
// statement or be counted again.
void TPgSQLCommand::TakeParamCounts() {
  inParams_.clear();
  inParamCount_ = 0;
  outParamCount_ = 0;
  for (Integer i = 0; i < GetParamCount(); ++i) {
    TParamDesc* param = GetParam(i);
    if (IsInDirection(param->GetParamType())) {
      ++inParamCount_;
      inParams_.push_back(param);
    }
    if (IsOutDirection(param->GetParamType())) ++outParamCount_;
  }
}

// For a reference cursor given from outside the text is the cursor's name; other cursors use the
// command's own SQL.
AnsiString TPgSQLCommand::GetFinalSQL() const {
  if (IsOwnCursor()) return NativeSQL();
  auto* refCursor = dynamic_cast<TPgRefCursor*>(cursor_.Get());
  return refCursor ? refCursor->CursorName() : NativeSQL();
}

// Leaves the command in csPrepared with a statement whose parameter and column formats are set. On
// the unprepared road the server is not contacted and the statement stays marked as not prepared,
// yet the state is the same, so Execute needs no separate case.
void TPgSQLCommand::Prepare() {
  const TCommandCursorState state = GetCursorState();
  if (state > csPrepared) return;
  if (state >= 1 && Statement() && Statement()->Prepared) return;
  SelectConnection();
  if (IsOwnCursor() && Trim(NativeSQL()).empty()) {
    BackToOwnConnection();
    throw Exception("No SQL statement provided");
  }
  // The server keeps a reference cursor's portal only as long as the transaction that opened it,
  // so outside a transaction there would be nothing to fetch from.
  if (!IsOwnCursor() && !usedConnection_->GetInTransaction()) {
    BackToOwnConnection();
    throw Exception("Active transaction is required for operations with REFCURSOR");
  }
  TakeParamCounts();
  TPgSQLStatement& statement = cursor_->CreateStatement();
  TPgSQLProtocol* protocol = usedConnection_->GetProtocol();
  try {
    if (!protocol) throw Exception("Operation is not allowed when the connection is closed");
    if (!IsUnprepared()) {
      const AnsiString sql = ServerText(GetFinalSQL(), usedConnection_->UseUnicode());
      // The list stays empty unless parameter types are wanted, and the server then infers them.
      // When filled it follows inParams_, one type for each input parameter.
      std::vector<Integer> types;
      if (useParamTypes_ && IsOwnCursor())
        for (TParamDesc* param : inParams_)
          types.push_back(TPgSQLTypes::ParamTypeOID(param->GetDataType(), param->GetSubDataType()));
      try {
        const TPgRequestTimeout timeout(*usedConnection_, commandTimeout_);
        protocol->PrepareStatement(statement, sql, types, CursorMode());
        statement.Prepared = true;
      } catch (const EPgError& e) {
        // The connection is remembered first, because BackToOwnConnection changes usedConnection_
        // and the error has to be raised on the connection where it happened.
        TPgSQLConnection& connection = *usedConnection_;
        BackToOwnConnection();
        connection.RaisePgError(e, GetComponent());
      }
      TPgSQLTypes& registry = usedConnection_->GetTypes();
      TPgRowType* rowType = nullptr;
      if (IsOwnCursor()) {
        // The server counts the $n in the text, the command counts its input parameters. In
        // "SELECT :a, :b" with b declared as output the server finds 2 and the command 1, and
        // binding would fail.
        if (statement.ParamCount != inParamCount_) throw Exception("Invalid parameters specified");
        for (TPgSQLItemDesc& desc : statement.ParamDescs)
          desc.FormatCode = GetFormatCode(registry.GetInternalType(desc.TypeOid, rowType), false);
      }
      // Binary values are read through a record set; a command without one that only fills scalar
      // output parameters takes the text of its first row, which is quicker.
      const bool binaryResults = recordSet_ || !IsOwnCursor() || OutParamsNeedRecordSet();
      for (TPgSQLItemDesc& desc : statement.FieldDescs)
        desc.FormatCode = binaryResults ? GetFormatCode(registry.GetInternalType(desc.TypeOid, rowType), true) : 0;
    }
    SetCursorState(csPrepared);
  } catch (...) {
    // Runs while the statement still exists: UnprepareOnServer reads it through Statement(), so
    // FreeStatement has to come after.
    if (protocol && !IsUnprepared()) {
      try {
        UnprepareOnServer();
      } catch (...) {
        // The first failure is the one to report.
      }
    }
    cursor_->FreeStatement();
    // A failed prepare keeps no use of the fetch connection: its transaction would hold the
    // statement's locks until the connection closes.
    BackToOwnConnection();
    throw;
  }
}

// Clears the Prepared mark before the server is asked, so a failing request is not repeated by a
// later cleanup. A statement that was never marked is left alone.
void TPgSQLCommand::UnprepareOnServer() {
  TPgSQLStatement* statement = Statement();
  if (!statement || !usedConnection_) return;
  const bool wasPrepared = statement->Prepared;
  statement->Prepared = false;
  if (!wasPrepared) return;
  if (TPgSQLProtocol* protocol = usedConnection_->GetProtocol()) protocol->UnprepareStatement(*statement);
}

// Ends in csPrepared, which is what lets the same command run again: Execute returns without doing
// anything for a state above that. The statement itself stays prepared.
void TPgSQLCommand::CloseCursor() {
  if (GetCursorState() < 4) return;
  TPgSQLStatement* statement = Statement();
  if (statement && usedConnection_)
    if (TPgSQLProtocol* protocol = usedConnection_->GetProtocol()) protocol->CloseCursor(*statement);
  SetCursorState(csPrepared);
}

void TPgSQLCommand::Unprepare() {
  // A cursor that came already prepared belongs to whoever prepared it; neither its statement nor
  // the state is touched.
  if (!IsOwnCursor() && !cursorPreparedHere_) return;
  try {
    inParams_.clear();
    inParamCount_ = 0;
    outParamCount_ = 0;
    if (GetPrepared()) {
      // The order matters: the cursor closes and the server forgets the statement while the
      // connection and the statement object are still there, then both are given up.
      CloseCursor();
      if (usedConnection_ && usedConnection_->GetProtocolVersion() == pv30) UnprepareOnServer();
      cursor_->FreeStatement();
      BackToOwnConnection();
    }
  } catch (...) {
    // Even when the server calls fail, the statement is freed and the state becomes inactive, so
    // the next Prepare starts from the beginning.
    cursor_->FreeStatement();
    SetCursorState(csInactive);
    // The fetch connection's transaction would otherwise stay open with its locks.
    try {
      BackToOwnConnection();
    } catch (...) {
      // The first failure is the one to report.
    }
    throw;
  }
  SetCursorState(csInactive);
}

// Does nothing when the command is already past csPrepared; CloseCursor or Unprepare has to come
// first. OnAfterExecute hears false before the exception goes on to the caller.
void TPgSQLCommand::Execute(Integer /*iterations*/) {
  if (GetCursorState() > csPrepared) return;
  // A record set tells its own handler once its rows are there.
  const bool notify = !recordSet_ && OnAfterExecute;
  try {
    InternalExecute();
  } catch (...) {
    if (notify) OnAfterExecute(false);
    throw;
  }
  if (notify) OnAfterExecute(true);
}

// The single exchange suits a command whose rows nobody fetches later: there is no record set, the
// cursor is the command's own and the protocol has the bind message. A prepared command is
// excluded by the caller.
bool TPgSQLCommand::CanExecuteOnce() const {
  return !recordSet_ && !unpreparedExecute_ && IsOwnCursor() && Connection().GetProtocolVersion() == pv30;
}

// Sends the text, values and execution as one request and keeps nothing afterwards. On success and
// on failure the statement is freed and the state returns to csInactive, so the next Execute can
// take the same road.
void TPgSQLCommand::ExecuteOnce() {
  SelectConnection();
  if (Trim(NativeSQL()).empty()) throw Exception("No SQL statement provided");
  TPgSQLConnection& connection = *usedConnection_;
  TPgSQLProtocol* protocol = connection.GetProtocol();
  if (!protocol) throw Exception("Operation is not allowed when the connection is closed");
  TakeParamCounts();
  std::vector<Integer> types;
  if (useParamTypes_)
    for (TParamDesc* param : inParams_)
      types.push_back(TPgSQLTypes::ParamTypeOID(param->GetDataType(), param->GetSubDataType()));
  const AnsiString sql = ServerText(NativeSQL(), connection.UseUnicode());
  TPgSQLStatement& statement = cursor_->CreateStatement();
  // Shared by the three ways out. It must run after the last use of `statement`, which
  // FreeStatement gives up, and it drops the parameter pointers so that none stays behind for a
  // changed list.
  auto forget = [this] {
    SetExecuting(false);
    cursor_->FreeStatement();
    inParams_.clear();
    SetCursorState(csInactive);
  };
  // Prepared as far as BreakExec is concerned.
  SetCursorState(csPrepared);
  SetExecuting(true);
  try {
    WriteLargeObjectParams();
    const TPgRequestTimeout timeout(connection, commandTimeout_);
    protocol->ExecuteOnce(statement, sql, types, inParamCount_, &TPgSQLCommand::WriteParamProc, this);
    SetCursorState(csExecuted);
    // Output values come before CloseCursor, since the row is read from the open result. The
    // insert identifier and the row count follow while the statement still exists.
    if (NeedsOutParams()) ReadOutParams();
    CloseCursor();
    lastInsertOID_ = protocol->GetInsertOID(statement);
    rowsAffected_ = protocol->GetRowsAffected(statement);
  } catch (const EPgError& e) {
    // Cleanup precedes the raising of the error, so a handler that catches it finds the command
    // inactive and can execute it again.
    forget();
    rowsAffected_ = 0;
    // The Bind of a statement whose parameter count is not the command's: the error the prepared
    // road gives when the server describes it.
    if (e.SqlState() == "08P01" && e.Message().starts_with("bind message supplies"))
      throw Exception("Invalid parameters specified");
    connection.RaisePgError(e, GetComponent());
  } catch (...) {
    forget();
    rowsAffected_ = 0;
    throw;
  }
  forget();
}

// Cached contents of large objects are written before the parameters go out, on the connection the
// statement will run on. NULL parameters, those holding no large object and objects without a
// cache are passed over.
void TPgSQLCommand::WriteLargeObjectParams() {
  for (TParamDesc* param : inParams_) {
    if (param->GetDataType() != dtPgLargeObject || param->GetNull()) continue;
    auto* object = dynamic_cast<TPgSQLLargeObject*>(HeldObject(*param));
    if (!object || !object->Cached()) continue;
    object->SetConnection(usedConnection_);
    object->WriteBlob();
  }
}

// Prepares when needed, runs the statement, reads output parameters and records the counts. A
// command prepared by its caller stays prepared; one prepared here is unprepared at the end,
// unless a record set still needs the rows.
void TPgSQLCommand::InternalExecute() {
  // Neither prepared before nor kept prepared after: one exchange does it all.
  if (!GetPrepared() && CanExecuteOnce()) {
    ExecuteOnce();
    return;
  }
  bool unprepareAfter = false;
  if (!GetPrepared()) {
    Prepare();
    // The mark is equal to IsUnprepared() exactly when the two disagree: prepared on the server
    // although plain text is now wanted, or the reverse. unprepareAfter stays false, because the
    // caller had prepared the command and expects it to remain so.
    unprepareAfter = true;
  } else if (Statement() && Statement()->Prepared == IsUnprepared()) {
    // Prepared while UnpreparedExecute was set otherwise.
    Unprepare();
    Prepare();
  }
  // Normally csPrepared. Putting it back after an error lets the caller correct a value and
  // execute again without preparing anew.
  const TCommandCursorState saved = GetCursorState();
  // Bound after Prepare, which may have moved the command to the fetch connection or back.
  TPgSQLConnection& connection = *usedConnection_;
  SetExecuting(true);
  try {
    TPgSQLProtocol* protocol = connection.GetProtocol();
    if (!protocol) throw Exception("Operation is not allowed when the connection is closed");
    TPgSQLStatement& statement = *Statement();
    WriteLargeObjectParams();
    const TPgRequestTimeout timeout(connection, commandTimeout_);
    if (IsUnprepared())
      protocol->ExecuteQuery(statement, BuildUnpreparedSQL(), CursorMode());
    else
      protocol->BindExecuteStatement(statement, &TPgSQLCommand::WriteParamProc, this);
    SetCursorState(csExecuted);
    if (NeedsOutParams()) ReadOutParams();
    // With a record set the cursor stays open, because that set fetches the rows through it.
    if (!recordSet_) CloseCursor();
    lastInsertOID_ = protocol->GetInsertOID(statement);
    rowsAffected_ = protocol->GetRowsAffected(statement);
  } catch (const EPgError& e) {
    SetExecuting(false);
    SetCursorState(saved);
    rowsAffected_ = 0;
    connection.RaisePgError(e, GetComponent());
  } catch (...) {
    SetExecuting(false);
    SetCursorState(saved);
    rowsAffected_ = 0;
    throw;
  }
  SetExecuting(false);
  // A record set that fetches the rows unprepares the command itself.
  if (unprepareAfter && !recordSet_) Unprepare();
}

// Decides who receives the first row: the output parameters when true, a record set when false.
// ReturnsRows is built on the opposite answer, so a change here shifts both.
bool TPgSQLCommand::NeedsOutParams() const {
  if (!usedConnection_ && !GetConnection()) throw Exception("Connection is not defined");
  const TPgSQLStatement* statement = Statement();
  if (!IsPreparedState() || !IsOwnCursor() || !statement || statement->FieldCount == 0) return false;
  // Without a record set every result's first row goes to the output parameters.
  if (!recordSet_ || recordSet_->Describing()) return true;
  if (outParamCount_ > 0) return true;
  // A single column of type void, as "SELECT f()" gives for a function without a result, holds
  // nothing to show as rows, so it counts as output unless the record set is just being opened.
  return !recordSet_->Opening() && statement->FieldCount == 1 && !statement->FieldDescs.empty() &&
         statement->FieldDescs[0].TypeOid == pg_oid::Void;
}

bool TPgSQLCommand::ReturnsRows() const {
  if (!usedConnection_ && !GetConnection()) throw Exception("Connection is not defined");
  const TPgSQLStatement* statement = Statement();
  if (!IsPreparedState() || !statement || statement->FieldCount == 0) return false;
  return (recordSet_ && recordSet_->Describing()) || !NeedsOutParams();
}

// Starts a walk over the output cursors: returns the first one and remembers the second in
// nextCursor_ for NextCursorParam. Parameters whose value is not a cursor object are skipped, and
// null means there is none.
TPgCursor* TPgSQLCommand::FirstCursorParam() {
  TPgCursor* first = nullptr;
  nextCursor_ = nullptr;
  for (Integer i = 0; i < GetParamCount(); ++i) {
    TParamDesc* param = GetParam(i);
    if (!IsOutDirection(param->GetParamType()) || param->GetParamType() == ptUnknown) continue;
    if (param->GetDataType() != dtCursor) continue;
    auto* cursor = dynamic_cast<TPgCursor*>(HeldObject(*param));
    if (!cursor) continue;
    if (!first) {
      first = cursor;
    } else {
      nextCursor_ = cursor;
      break;
    }
  }
  return first;
}

// Returns the cursor remembered by the call before and looks for the one after it. `passed` turns
// true at the returned cursor, so only later parameters qualify, and of those one that can be
// fetched. After the last cursor nextCursor_ is null and the following call returns null.
TPgCursor* TPgSQLCommand::NextCursorParam() {
  TPgCursor* result = nextCursor_;
  nextCursor_ = nullptr;
  bool passed = result == nullptr;
  for (Integer i = 0; result && i < GetParamCount(); ++i) {
    TParamDesc* param = GetParam(i);
    if (!IsOutDirection(param->GetParamType()) || param->GetDataType() != dtCursor) continue;
    auto* cursor = dynamic_cast<TPgCursor*>(HeldObject(*param));
    if (!cursor) continue;
    if (cursor == result) {
      passed = true;
      continue;
    }
    if (passed && cursor->CanFetch()) {
      nextCursor_ = cursor;
      break;
    }
  }
  return result;
}

// True when an output parameter needs a value object that text alone does not give. A blob or memo
// parameter counts only if it already holds an object to be filled; otherwise it simply receives
// the text.
bool TPgSQLCommand::OutParamsNeedRecordSet() const {
  for (Integer i = 0; i < GetParamCount(); ++i) {
    TParamDesc* param = GetParam(i);
    if (!IsOutDirection(param->GetParamType())) continue;
    switch (param->GetDataType()) {
      case dtObject:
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
      case dtBlob:
      case dtMemo:
      case dtWideMemo:
        if (HeldObject(*param)) return true;
        break;
      default:
        break;
    }
  }
  return false;
}

void TPgSQLCommand::ReadOutParams() {
  // Scalars of a result in text form are taken from the row as it comes (the quick road of every
  // command without record set); objects and binary values go through a record set.
  const TPgSQLStatement& statement = *Statement();
  bool text = !OutParamsNeedRecordSet();
  // One column that is binary or of an unsuitable type sends the whole row through the record set,
  // as the row is fetched once and cannot be split between the two roads.
  for (const TPgSQLItemDesc& desc : statement.FieldDescs)
    if (desc.FormatCode != 0 ||
        !ReadsAsPlainText(usedConnection_->GetTypes(), desc, OutTextSwitches(EnableBCD(), EnableFMTBCD())))
      text = false;
  if (text)
    ReadOutParamsAsText();
  else
    ReadOutParamsThroughRecordSet();
}

// Assigns columns to output parameters by position; names are not compared. With a as input and b
// and c as output, b takes column 0 and c column 1.
void TPgSQLCommand::ReadOutParamsAsText() {
  TPgSQLStatement& statement = *Statement();
  TPgSQLProtocol& protocol = *usedConnection_->GetProtocol();
  TOutRow row;
  if (protocol.GetEOF(statement) && statement.FieldCount == 0) return;
  protocol.FetchRows(statement, 1, &ReadOutField, &row, nullptr);
  // A result without rows leaves the parameters as they were; they are not set to NULL.
  if (!row.Read) return;
  TPgSQLTypes& registry = usedConnection_->GetTypes();
  const TPgMapSwitches switches = OutTextSwitches(EnableBCD(), EnableFMTBCD());
  const bool useUnicode = usedConnection_->UseUnicode();
  std::size_t field = 0;
  for (Integer i = 0; i < GetParamCount(); ++i) {
    TParamDesc* param = GetParam(i);
    if (!IsOutDirection(param->GetParamType())) continue;
    // With fewer columns than output parameters the remaining ones keep their values, and surplus
    // columns are ignored.
    if (field >= statement.FieldDescs.size() || field >= row.Values.size()) break;
    const TPgSQLItemDesc& desc = statement.FieldDescs[field];
    Integer length = 0, scale = 0;
    TPgSQLTypes::DecodeTypeModifier(desc.TypeOid, desc.TypeModifier, length, scale);
    const TPgTypeMapping mapping = registry.MapType(desc.TypeOid, length, scale, nullptr, switches);
    if (param->GetDataType() == dtCursor && desc.TypeOid == pg_oid::RefCursor) {
      // The parameter takes a cursor on the returned name, which a record set can then read.
      if (row.Nulls[field]) {
        param->SetNull(true);
      } else {
        auto* cursor = new TPgRefCursor();
        // paramObjects_ adopts the creator's reference, so the command keeps the object alive for
        // the parameter that points to it.
        paramObjects_.push_back(TSharedRef<TSharedObject>::Adopt(cursor));
        cursor->AssignCursor(usedConnection_, useUnicode ? Utf8ToAnsi(row.Values[field]) : row.Values[field]);
        param->SetObject(cursor);
      }
      ++field;
      continue;
    }
    if (param->GetDataType() == dtPgLargeObject && desc.TypeOid == pg_oid::Oid) {
      // The parameter's large object (one is made when it has none) takes the returned OID.
      if (row.Nulls[field]) {
        param->SetNull(true);
      } else {
        auto* object = dynamic_cast<TPgSQLLargeObject*>(HeldObject(*param));
        if (!object) {
          object = new TPgSQLLargeObject(usedConnection_);
          paramObjects_.push_back(TSharedRef<TSharedObject>::Adopt(object));
          param->SetObject(object);
        }
        object->SetConnection(usedConnection_);
        // An OID is an unsigned 32-bit number. It is read in 64 bits and then cut to the same 32
        // bits: 3000000000 is stored as -1294967296, where a direct 32-bit parse would fail.
        object->SetOID(static_cast<Integer>(static_cast<Cardinal>(StrToInt64(row.Values[field]))));
      }
      ++field;
      continue;
    }
    // The types are compared before the NULL test, so a parameter of the wrong type raises the
    // error even when the row happens to hold NULL.
    if (!TPgBufferConverter::IsOutputTypeCompatible(param->GetDataType(), mapping.DataType))
      throw Exception(Format("DataType of %s output parameter does not correspond to the type returned by query",
                             {param->GetName()}));
    if (row.Nulls[field])
      param->SetNull(true);
    else
      param->SetValue(OutTextToVariant(row.Values[field], mapping.DataType, useUnicode));
    ++field;
  }
}

void TPgSQLCommand::ReadOutParamsThroughRecordSet() {
  // The first row is read through a record set of its own on this command's cursor, which converts
  // every value from its wire form.
  TPgSQLRecordSet recordSet;
  recordSet.SetConnection(usedConnection_);
  // One block of one row: the rest of the result is dropped unread.
  recordSet.SetProp(prFetchAll, false);
  recordSet.SetProp(prFetchRows, 1);
  recordSet.SetProp(prFlatBuffers, false);
  recordSet.SetProp(prOIDAsInt, true);
  recordSet.SetProp(prCursorsAsText, true);
  recordSet.SetProp(prUnknownAsString, true);
  recordSet.Command().SetProp(prEnableBCD, EnableBCD());
  recordSet.Command().SetProp(prEnableFMTBCD, EnableFMTBCD());
  // The inner command works on this command's already executed statement instead of running the
  // SQL again, so the function or INSERT behind it takes effect once.
  recordSet.Command().SetCursor(ownCursor_.Get());
  recordSet.Open();
  Byte* recBuf = recordSet.AllocRecBuf();
  try {
    recordSet.SetToBegin();
    recordSet.GetNextRecord(recBuf);
    // An empty result sets no parameter, as on the text road.
    if (!recordSet.GetEOF()) CopyOutValues(recordSet, recBuf);
  } catch (...) {
    recordSet.FreeRecBuf(recBuf);
    throw;
  }
  recordSet.FreeRecBuf(recBuf);
  recordSet.Close();
}

// Moves the first record into the output parameters by position. Objects go into the one a
// parameter already holds if it fits, so references the program has to it see the new value;
// otherwise a new object is made and kept in paramObjects_.
void TPgSQLCommand::CopyOutValues(TPgSQLRecordSet& recordSet, void* recBuf) {
  const bool useUnicode = usedConnection_->UseUnicode();
  Integer fieldIndex = 0;
  for (Integer i = 0; i < GetParamCount(); ++i) {
    TParamDesc* param = GetParam(i);
    if (!IsOutDirection(param->GetParamType())) continue;
    TFieldDesc* field = nullptr;
    // Sub-fields of a composite column have a parent and are skipped, so a column is matched once.
    // A composite with two attributes may appear as three fields, but fills one parameter.
    while (fieldIndex < recordSet.FieldCount() && !field) {
      TFieldDesc* candidate = recordSet.Fields().Items(fieldIndex++);
      if (!candidate->HasParent()) field = candidate;
    }
    if (!field) break;
    const auto& serverField = static_cast<const TPgSQLFieldDesc&>(*field);
    const Word paramType = param->GetDataType();
    const Word fieldType = field->DataType();
    // A reference cursor arrives as text, so a cursor parameter accepts a string field and takes
    // its contents as the cursor's name. The usual compatibility test does not apply to this pair,
    // nor to an OID given to a large object.
    const bool cursorValue = paramType == dtCursor && serverField.DBType() == 0 && fieldType != dtCursor &&
                             (fieldType == dtString || fieldType == dtWideString || fieldType == dtMemo ||
                              fieldType == dtWideMemo || fieldType == dtHeapString || fieldType == dtHeapWideString);
    const bool oidValue = paramType == dtPgLargeObject && field->SubDataType() == dtOID;
    if (!cursorValue && !oidValue && !TPgBufferConverter::IsOutputTypeCompatible(paramType, fieldType))
      throw Exception(Format("DataType of %s output parameter does not correspond to the type returned by query",
                             {param->GetName()}));
    if (recordSet.GetNull(field->FieldNo(), recBuf)) {
      param->SetNull(true);
      continue;
    }
    if (cursorValue) {
      // The parameter takes a cursor on the returned name, which a record set can then read.
      auto* cursor = new TPgRefCursor();
      paramObjects_.push_back(TSharedRef<TSharedObject>::Adopt(cursor));
      cursor->AssignCursor(usedConnection_, recordSet.GetFieldAsVariant(field->FieldNo(), recBuf).AsString());
      param->SetObject(cursor);
      continue;
    }
    if (oidValue) {
      // The parameter's large object (one is made when it has none) takes the returned OID.
      auto* object = dynamic_cast<TPgSQLLargeObject*>(HeldObject(*param));
      if (!object) {
        object = new TPgSQLLargeObject(usedConnection_);
        paramObjects_.push_back(TSharedRef<TSharedObject>::Adopt(object));
        param->SetObject(object);
      }
      object->SetConnection(usedConnection_);
      object->SetOID(recordSet.GetFieldAsVariant(field->FieldNo(), recBuf).AsInteger());
      continue;
    }
    // The range test relies on the order of the data type constants from dtPgDate to dtPgCircle. A
    // type inserted between them is treated as an object field unless it is excluded like
    // dtPgTimeTZ.
    const bool objectField = fieldType == dtBlob || fieldType == dtMemo || fieldType == dtWideMemo ||
                             fieldType == dtObject ||
                             (fieldType >= dtPgDate && fieldType <= dtPgCircle && fieldType != dtPgTimeTZ);
    TSharedObject* value = objectField ? recordSet.GetObject(field->FieldNo(), recBuf) : nullptr;
    // The dynamic casts on a null value give null, so a field without an object passes through all
    // three tests and reaches the variant conversion at the end.
    if (auto* row = dynamic_cast<TPgRow*>(value)) {
      // Into the parameter's row when it is of the returned type, else into a row of its own: a
      // row keeps its type for life.
      auto* target = dynamic_cast<TPgRow*>(HeldObject(*param));
      if (!target || target->GetRowType() != row->GetRowType()) {
        target = new TPgRow(row->GetRowType());
        paramObjects_.push_back(TSharedRef<TSharedObject>::Adopt(target));
        param->SetObject(target);
      }
      // The connection is set before the copy, so objects the row makes while copying already know
      // it.
      target->SetConnection(usedConnection_);
      target->CopyFrom(*row);
      continue;
    }
    if (auto* blob = dynamic_cast<TBlob*>(value)) {
      auto* target = dynamic_cast<TBlob*>(HeldObject(*param));
      if (paramType == dtString || paramType == dtWideString || !target) {
        // A blob read into a string parameter becomes its text.
        if (paramType == dtWideString || (paramType != dtString && blob->IsUnicode()))
          param->SetValue(Variant(blob->GetAsWideString()));
        else
          param->SetValue(Variant(blob->GetAsString()));
      } else {
        target->Assign(*blob);
      }
      continue;
    }
    if (value) {
      // Date-time, interval and geometric values: into the parameter's object, or a copy of its own.
      TSharedObject* target = HeldObject(*param);
      // The class names have to be equal before the value is written into the held object, because
      // CopyPgValue relies on it. A parameter holding an interval gets a new object when a point
      // comes back.
      if (!target || std::string_view(target->ClassName()) != value->ClassName()) {
        target = CopyPgValue(*value, nullptr);
        paramObjects_.push_back(TSharedRef<TSharedObject>::Adopt(target));
        param->SetObject(target);
      } else {
        CopyPgValue(*value, target);
      }
      continue;
    }
    Variant fieldValue = recordSet.GetFieldAsVariant(field->FieldNo(), recBuf);
    if (!useUnicode && (fieldType == dtWideString || fieldType == dtHeapWideString) && paramType == dtString)
      fieldValue = Variant(fieldValue.AsString());
    param->SetValue(fieldValue);
  }
}

// Replaces the recorded placeholders by literal values. For "SELECT $1" with positions 8 and 10
// the first seven characters are copied, the value is appended and the last stretch, from 10 to
// 10, is empty.
AnsiString TPgSQLCommand::BuildUnpreparedSQL() const {
  const bool useUnicode = usedConnection_->UseUnicode();
  const AnsiString sql = GetFinalSQL();
  if (!IsUnprepared() || !IsOwnCursor() || placeHolders_.empty()) return ServerText(sql, useUnicode);
  const bool eString = usedConnection_->VersionIsEqualOrHigher(9, 0);
  AnsiString out;
  out.reserve(sql.size() + placeHolders_.size() * 8);
  Integer copied = 1;
  // The text is converted stretch by stretch because the positions refer to the unconverted text:
  // a letter taking one byte in the code page can take two in UTF-8 and would shift what follows.
  // An empty stretch adds nothing.
  auto appendStretch = [&](Integer from, Integer to) {
    if (to <= from) return;
    const std::string_view piece(sql.data() + (from - 1), static_cast<std::size_t>(to - from));
    out += ServerText(piece, useUnicode);
  };
  // Positions come from whoever wrote the text (the statement writer too): they must lie in it, in
  // order, before any of it is copied.
  Integer end = 1;
  for (const TParamPlaceHolder& placeHolder : placeHolders_) {
    if (placeHolder.StartPosition < end || placeHolder.EndPosition < placeHolder.StartPosition ||
        placeHolder.EndPosition > static_cast<Integer>(sql.size()) + 1)
      throw EAssertionFailed("Placeholder positions do not match the SQL text", kCommandModule, __LINE__);
    end = placeHolder.EndPosition;
  }
  for (std::size_t i = 0; i < placeHolders_.size(); ++i) {
    const TParamPlaceHolder& placeHolder = placeHolders_[i];
    appendStretch(copied, placeHolder.StartPosition);
    TParamDesc* param = placeHolder.ParamRef;
    // A placeholder without a parameter is matched by its order, which works only if there are as
    // many placeholders as input parameters; a name used twice would break the match, hence the
    // assertion.
    if (!param) {
      Assert(placeHolders_.size() == inParams_.size(), kCommandModule, __LINE__,
             "Placeholders do not match the input parameters");
      param = inParams_[i];
    }
    const Variant value = param->GetValue();
    // A cursor parameter has no literal form and is written as null, like an unset value.
    if (param->GetNull() || VarIsNull(value) || VarIsEmpty(value) || param->GetDataType() == dtCursor)
      out += "null";
    else
      out += TPgTextConverter::ValueToText(value, TextTypeOfValue(value, param->GetDataType()), eString, false, true,
                                           useUnicode, param->GetSubDataType());
    copied = placeHolder.EndPosition;
  }
  appendStretch(copied, static_cast<Integer>(sql.size()) + 1);
  return out;
}

void TPgSQLCommand::WriteParamProc(void* target, TPgSQLNet& buffer, Integer paramIndex, const TPgSQLItemDesc& desc) {
  static_cast<TPgSQLCommand*>(target)->WriteParam(buffer, paramIndex, desc);
}

// Called back by the protocol for one parameter while it builds the bind message. `index` counts
// input parameters from 0, not the whole list. What is written has to be in the format announced
// for the parameter: text when FormatCode is 0, binary when it is 1.
void TPgSQLCommand::WriteParam(TPgSQLNet& buffer, Integer index, const TPgSQLItemDesc& desc) {
  Assert(index >= 0 && static_cast<std::size_t>(index) < inParams_.size(), kCommandModule, __LINE__,
         "No parameter for the placeholder");
  TParamDesc* param = inParams_[static_cast<std::size_t>(index)];
  const Variant value = param->GetValue();
  if (param->GetNull() || VarIsNull(value) || VarIsEmpty(value)) {
    // The length -1 means NULL and is followed by no bytes. An empty string is sent as length 0
    // instead.
    buffer.WriteInt32(-1);
    return;
  }
  const bool useUnicode = usedConnection_->UseUnicode();
  if (desc.TypeOid == 0) {
    // The server infers the type: the text of the parameter's own type.
    const Word dataType = param->GetDataType() == dtUnknown ? TextTypeOfVariant(value) : param->GetDataType();
    const AnsiString text = TPgTextConverter::ValueToText(value, TextTypeOfValue(value, dataType), false, false, false,
                                                          useUnicode, param->GetSubDataType());
    // The length counts the bytes of the converted text, not its characters, and must match the
    // bytes that follow or the server misreads the rest of the message.
    buffer.WriteInt32(static_cast<Integer>(text.size()));
    buffer.WriteBytes(text.data(), 0, static_cast<Integer>(text.size()));
    return;
  }
  TPgSQLTypes& registry = usedConnection_->GetTypes();
  Integer length = 0, scale = 0;
  TPgSQLTypes::DecodeTypeModifier(desc.TypeOid, desc.TypeModifier, length, scale);
  TPgMapSwitches switches;
  switches.UnknownAsString = true;
  switches.OIDAsInt = true;
  switches.FlatBuffers = true;
  switches.LongStrings = true;
  // The described type, not the parameter's own, chooses the encoding, since the server reads the
  // bytes as that type.
  const TPgTypeMapping mapping = registry.MapType(desc.TypeOid, length, scale, nullptr, switches);
  if (desc.FormatCode == 1) {
    TPgBinaryConverter::WriteValue(value, buffer, usedConnection_->Settings(), mapping.RowType, mapping.SubDataType,
                                   mapping.DataType);
    return;
  }
  const AnsiString text = TPgTextConverter::ValueToText(value, TextTypeOfValue(value, mapping.DataType), false, false,
                                                        false, useUnicode, mapping.SubDataType, mapping.RowType);
  buffer.WriteInt32(static_cast<Integer>(text.size()));
  buffer.WriteBytes(text.data(), 0, static_cast<Integer>(text.size()));
}

// Makes the command work on another cursor, held with a reference, or on its own again for null.
// Setting the current cursor changes nothing, including the mark below.
void TPgSQLCommand::SetCursor(TCRCursor* cursor) {
  if (cursor == cursor_.Get()) return;
  auto* pgCursor = cursor ? dynamic_cast<TPgCursor*>(cursor) : nullptr;
  Assert(cursor == nullptr || pgCursor != nullptr, kCommandModule, __LINE__, "Not a PostgreSQL cursor");
  if (pgCursor) {
    cursor_ = TSharedRef<TPgCursor>::Share(pgCursor);
    // Remembers whether this command will be the one to prepare the cursor. When it came prepared,
    // Unprepare leaves it alone, which is how a record set can read through a cursor that another
    // command owns.
    cursorPreparedHere_ = pgCursor->State() < csPrepared;
  } else {
    cursor_ = ownCursor_;
    cursorPreparedHere_ = false;
  }
}

bool TPgSQLCommand::SetProp(TPropId id, const Variant& value) {
  switch (id) {
    case prUnpreparedExecute:
      // May change while the command is prepared: the next InternalExecute notices that the
      // statement was prepared for the other road and prepares it again.
      unpreparedExecute_ = value.AsBoolean();
      return true;
    case prOIDAsInt:
      oidAsInt_ = value.AsBoolean();
      return true;
    case prCommandTimeout:
      commandTimeout_ = value.AsInteger();
      return true;
    case prUseParamTypes:
      useParamTypes_ = value.AsBoolean();
      return true;
    case prAllFieldsAsText:
      allFieldsAsText_ = value.AsBoolean();
      return true;
    default:
      return TCRCommand::SetProp(id, value);
  }
}

bool TPgSQLCommand::GetProp(TPropId id, Variant& value) {
  switch (id) {
    // The row count and the last insert identifier can be read here but are not accepted by
    // SetProp above; they are taken from the statement after an execution.
    case prRowsAffected:
      value = rowsAffected_;
      return true;
    case prLastInsertId:
      value = lastInsertOID_;
      return true;
    case prCommandTimeout:
      value = commandTimeout_;
      return true;
    case prUseParamTypes:
      value = useParamTypes_;
      return true;
    case prUnpreparedExecute:
      value = unpreparedExecute_;
      return true;
    case prOIDAsInt:
      value = oidAsInt_;
      return true;
    case prAllFieldsAsText:
      value = allFieldsAsText_;
      return true;
    default:
      return TCRCommand::GetProp(id, value);
  }
}

// Cancels on usedConnection_, which may be the fetch connection, as the request must reach the
// server process that runs the statement. An inactive command has nothing to cancel.
void TPgSQLCommand::BreakExec() {
  TPgSQLConnection* connection = usedConnection_;
  if (GetCursorState() != csInactive && connection) connection->CancelExecution();
}

// Stored functions.

AnsiString TPgSQLCommand::CreateProcCall(const AnsiString& name, bool needDescribe, Integer overload) {
  AnsiString procName = name;
  Integer selected = overload > 0 ? overload : 1;
  // A colon inside a quoted name is part of the name.
  const std::size_t colon = name.rfind(':');
  const std::size_t quote = name.rfind('"');
  // A colon counts as a separator only after the last quote: in "\"a:b\"" it lies before the
  // closing quote and stays in the name, while in "\"a:b\":2" the last colon gives the overload.
  if (colon != AnsiString::npos && (quote == AnsiString::npos || colon > quote)) {
    Integer number = 0;
    if (TryStrToInt(std::string_view(name).substr(colon + 1), number)) selected = number == 0 ? 1 : number;
    procName = name.substr(0, colon);
  }
  if (needDescribe) InitProcParams(procName, selected);

  // With exactly one output the call stands in the select list and gives one column. With none or
  // several it stands in FROM, which spreads the result into a column for each output, as the
  // positional matching of output parameters expects.
  Integer outCount = 0;
  for (Integer i = 0; i < GetParamCount(); ++i)
    if (IsOutDirection(GetParam(i)->GetParamType())) ++outCount;
  const AnsiString start = outCount == 1 ? "SELECT " : "SELECT * FROM ";
  AnsiString userSQL = start + procName + "(";
  AnsiString nativeSQL = userSQL;
  std::vector<TParamPlaceHolder> placeHolders;
  Integer number = 0;
  for (Integer i = 0; i < GetParamCount(); ++i) {
    TParamDesc* param = GetParam(i);
    // Outputs and the result take no place in the argument list, so the $n count input and
    // input-output parameters alone, without gaps.
    if (param->GetParamType() != ptInput && param->GetParamType() != ptInputOutput) continue;
    if (number > 0) {
      userSQL += ", ";
      nativeSQL += ", ";
    }
    userSQL += ':';
    userSQL += param->GetName();
    TParamPlaceHolder placeHolder;
    placeHolder.StartPosition = static_cast<Integer>(nativeSQL.size()) + 1;
    nativeSQL += '$';
    nativeSQL += IntToStr(++number);
    placeHolder.EndPosition = static_cast<Integer>(nativeSQL.size()) + 1;
    placeHolder.ParamRef = param;
    placeHolders.push_back(placeHolder);
  }
  userSQL += ")";
  nativeSQL += ")";
  // The user text is stored as it is: parsing it again would replace the described parameters.
  const bool scanDisabled = DisableParamScan();
  TCRCommand::SetProp(prDisableParamScan, true);
  SetSQL(userSQL);
  TCRCommand::SetProp(prDisableParamScan, scanDisabled);
  // These follow SetSQL because a parse overwrites placeHolders_ and isSelect_. The positions were
  // measured in nativeSQL, so the text and the list have to be replaced together.
  SetNativeSQL(nativeSQL);
  placeHolders_ = std::move(placeHolders);
  isSelect_ = true;
  return userSQL;
}

namespace {

// The elements of a catalog array text ("{a,"b c"}"): braces gone, split at commas, quotes of an
// element removed.
std::vector<AnsiString> SplitCatalogArray(const AnsiString& text) {
  std::vector<AnsiString> items;
  if (text.size() < 2) return items;
  const std::string_view inner(text.data() + 1, text.size() - 2);
  AnsiString item;
  bool quoted = false;
  for (std::size_t i = 0; i < inner.size(); ++i) {
    const char c = inner[i];
    if (quoted && c == '\\' && i + 1 < inner.size()) {
      item += inner[++i];
    } else if (c == '"') {
      quoted = !quoted;
    } else if (c == ',' && !quoted) {
      items.push_back(item);
      item.clear();
    } else {
      item += c;
    }
  }
  items.push_back(item);
  return items;
}

// Runs of blanks, and blanks at either end, produce no empty elements: "23  25" gives 23 and 25.
std::vector<AnsiString> SplitAtBlanks(const AnsiString& text) {
  std::vector<AnsiString> items;
  AnsiString item;
  for (char c : text) {
    if (c == ' ') {
      if (!item.empty()) items.push_back(item);
      item.clear();
    } else {
      item += c;
    }
  }
  if (!item.empty()) items.push_back(item);
  return items;
}

}  // namespace

// Replaces the parameter list by one described from the catalog, in argument order. It needs an
// open connection and raises an error when no function has the name and overload. An unqualified
// name is looked up in the connection's cached schema.
void TPgSQLCommand::InitProcParams(const AnsiString& name, Integer overload) {
  TPgSQLConnection& connection = usedConnection_ ? *usedConnection_ : Connection();
  const TSQLInfo& info = GetSQLInfo();
  const TExtTableInfo parts = info.SplitObjectName(name);
  const AnsiString procName = info.NormalizeName(parts.Table, false, true);
  const AnsiString schema =
      parts.Schema.empty() ? connection.GetCachedSchema() : info.NormalizeName(parts.Schema, false, true);

  const AnsiString sql =
      TPgSQLMetaData::ProcDescriptionSql(schema, procName, overload, connection.VersionIsEqualOrHigher(8, 0));
  TPgSQLProtocol* protocol = connection.GetProtocol();
  if (!protocol) throw Exception("Operation is not allowed when the connection is closed");
  const bool useUnicode = connection.UseUnicode();
  TPgSQLResultSet result(*protocol);
  try {
    result.Open(ServerText(sql, useUnicode));
  } catch (const EPgError& e) {
    connection.RaisePgError(e, GetComponent());
  }
  if (result.RecordsCount() == 0)
    throw Exception(Format("Stored procedure \"%s\".\"%s\" not found", {schema, procName}));
  auto decode = [&](const AnsiString& text) { return useUnicode ? Utf8ToAnsi(text) : text; };
  const Integer returnType = StrToIntDef(result.GetValue(0, 0), 0);
  const bool returnsSet = result.GetValue(1, 0) == "t";
  // Column 3, an array, is preferred when filled, because its entries line up with the modes and
  // names in columns 4 and 5. Column 2 is a list separated by blanks and serves when there is no
  // such array.
  std::vector<AnsiString> typeTexts = result.GetValue(3, 0).empty() ? SplitAtBlanks(result.GetValue(2, 0))
                                                                    : SplitCatalogArray(result.GetValue(3, 0));
  std::vector<AnsiString> modes;
  if (!result.GetValue(4, 0).empty()) modes = SplitCatalogArray(result.GetValue(4, 0));
  std::vector<AnsiString> names;
  if (!result.GetValue(5, 0).empty())
    for (const AnsiString& n : SplitCatalogArray(result.GetValue(5, 0))) names.push_back(decode(n));
  else
    for (std::size_t i = 0; i < typeTexts.size(); ++i) names.push_back(AnsiString("p").append(IntToStr(static_cast<Int64>(i) + 1)));

  Params().Clear();
  // "v" (VARIADIC) counts as input and "t" (TABLE) as output.
  auto modeOf = [&](std::size_t i) -> char {
    // A missing mode means input, so a function without a mode list has input arguments
    // throughout.
    const char mode = i < modes.size() && !modes[i].empty() ? modes[i][0] : 'i';
    if (mode == 'v') return 'i';
    if (mode == 't') return 'o';
    return mode;
  };
  bool allInput = true;
  for (std::size_t i = 0; i < typeTexts.size(); ++i)
    if (modeOf(i) != 'i') allInput = false;
  // A plain return value gets a parameter of its own, placed first. With output arguments the
  // return type only repeats them, void has no value, and a set is read as rows, so none of these
  // gets one.
  if (!returnsSet && returnType != pg_oid::Void && allInput) AddProcParam("result", 'r', returnType);
  for (std::size_t i = 0; i < typeTexts.size(); ++i) {
    AnsiString paramName = i < names.size() ? names[i] : AnsiString();
    if (paramName.size() >= 2 && paramName.front() == '"' && paramName.back() == '"')
      paramName = paramName.substr(1, paramName.size() - 2);
    for (char& c : paramName)
      if (c == ' ') c = '_';
    if (paramName.empty()) paramName = IntToStr(static_cast<Int64>(i) + 1);
    // Makes the name unique among the parameters added so far: an argument called result next to
    // the result parameter becomes result_1, and a further clash counts on to _2. Without this the
    // lookup by name would find the first of them for both.
    if (FindParam(paramName)) {
      Integer suffix = 1;
      auto numbered = [&paramName](Integer n) { return AnsiString(paramName).append("_").append(IntToStr(n)); };
      while (FindParam(numbered(suffix))) ++suffix;
      paramName = numbered(suffix);
    }
    char mode = modeOf(i);
    // The rows of a set carry its output columns, so those arguments get no parameter and an
    // input-output one is kept for its input side. No output is then counted and CreateProcCall
    // puts the call in FROM.
    if (returnsSet) {
      if (mode == 'b') mode = 'i';
      if (mode != 'i') continue;
    }
    AddProcParam(paramName, mode, StrToIntDef(typeTexts[i], 0));
  }
}

// Adds one parameter typed by the server's type identifier. The mode letters are those left by
// modeOf plus 'r' for the return value; any other letter is an assertion failure.
void TPgSQLCommand::AddProcParam(const AnsiString& name, char mode, Integer typeOid) {
  TParamType direction = ptUnknown;
  switch (mode) {
    case 'b':
      direction = ptInputOutput;
      break;
    case 'i':
      direction = ptInput;
      break;
    case 'o':
      direction = ptOutput;
      break;
    case 'r':
      direction = ptResult;
      break;
    default:
      Assert(false, kCommandModule, __LINE__, "Unknown argument mode");
  }
  TPgMapSwitches switches;
  switches.UnknownAsString = true;
  switches.EnableBCD = EnableBCD();
  switches.EnableFMTBCD = EnableFMTBCD();
  switches.OIDAsInt = oidAsInt_;
  switches.FlatBuffers = true;
  switches.LongStrings = true;
  TPgSQLConnection& connection = usedConnection_ ? *usedConnection_ : Connection();
  // Mapped with length and scale 0, as the server keeps no length or precision for function
  // arguments.
  const TPgTypeMapping mapping = connection.GetTypes().MapType(typeOid, 0, 0, nullptr, switches);
  TParamDesc* param = AddParam();
  param->SetName(name);
  param->SetParamType(direction);
  param->SetDataType(mapping.DataType);
  param->SetSubDataType(mapping.SubDataType);
}

}  // namespace tervane
