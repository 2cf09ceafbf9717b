/*
 * Runs a script one statement per ExecuteNext call, either by reading lexemes from the text or
 * stream or by replaying statements recorded earlier. ParseNextStatement gathers lexemes until a
 * delimiter, a lone slash or the end; ExecuteStatement then records the statement's position, adds
 * its text to the batch or passes it to ExecuteSQL. The parser and the replay index last between
 * calls, so a caller repeats ExecuteNext while it returns true. Errors of the server are settled
 * in ExecuteSQL by the action the owner chooses.
 */
#include "data/access/processors/DAScriptProcessor.h"

#include <algorithm>
#include <optional>

#include "data/access/components/DADataSet.h"
#include "data/access/components/DASQL.h"
#include "data/access/components/Macros.h"
#include "data/memory/utilities/Encoding.h"
#include "data/memory/utilities/StringBuilders.h"
#include "platform/classes/Streams.h"
#include "platform/core/ApplicationException.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ScopeExit.h"
#include "platform/system/Threads.h"
#include "platform/text/StrUtils.h"

namespace tervane {

namespace {

constexpr const char* kScriptModule = "DAScript";

// The encoding a source stream's byte-order mark selects, and where its text starts.
struct TScriptEncoding {
  const Encoding* encoding;
  Int64 start;
};

TScriptEncoding DetectScriptEncoding(TStream& stream) {
  // The script is read from the beginning of the stream, wherever the stream stood before.
  stream.SetPosition(0);
  unsigned char mark[3] = {};
  // A short stream yields fewer than three bytes, so each mark is accepted only when enough were
  // read: FF FE alone is a full UTF-16 mark, EF BB alone is no UTF-8 mark.
  const Integer got = stream.Read(mark, 3);
  if (got >= 2 && mark[0] == 0xFF && mark[1] == 0xFE) return {&Encoding::Unicode(), 2};
  if (got == 3 && mark[0] == 0xEF && mark[1] == 0xBB && mark[2] == 0xBF) return {&Encoding::UTF8(), 3};
  return {&Encoding::Default(), 0};
}

// `count` characters of `line` from `start`, cut to the line.
AnsiString LinePart(const AnsiString& line, Int64 start, Int64 count) {
  const Int64 length = static_cast<Int64>(line.size());
  // The start is clamped first, which keeps length - start from going negative. On a line of 10
  // characters, start 8 and count 5 give the last 2; a start past the end gives an empty text.
  start = std::clamp<Int64>(start, 0, length);
  count = std::clamp<Int64>(count, 0, length - start);
  return line.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(count));
}

}  // namespace

// TDAStatement

TDAStatement::TDAStatement(TCollection* collection)
    : TCollectionItem(collection), params_(std::make_unique<TDAParams>(nullptr)) {}

TDAStatement::~TDAStatement() = default;

AnsiString TDAStatement::SQL() const {
  auto* statements = dynamic_cast<TDAStatements*>(Collection());
  if (!statements) return AnsiString();
  const TStrings& lines = statements->Script().ScriptSQL();
  // Both ends are cut to the lines that exist; when nothing is left, last is below first and the
  // loop does not run.
  const Int64 first = std::max<Int64>(StartLine, 0);
  const Int64 last = std::min<Int64>(EndLine, static_cast<Int64>(lines.Count()) - 1);
  AnsiString text;
  for (Int64 index = first; index <= last; ++index) {
    const AnsiString line = lines.Strings(static_cast<Integer>(index));
    const Int64 from = index == StartLine ? StartCol : 0;
    const Int64 to = index == EndLine ? EndCol : static_cast<Int64>(line.size());
    if (index > first) text += "\r\n";
    text += LinePart(line, from, to - from);
  }
  return text;
}

// TDAStatements

TDAStatements::TDAStatements(IDAScriptOwner& script)
    : TCollection(TCollectionItemClass::Of<TDAStatement>()), script_(script) {}

// TDAScriptProcessor

TDAScriptProcessor::TDAScriptProcessor(IDAScriptOwner& owner)
    : owner_(owner), delimiter_(owner.ScriptDelimiter()), statement_(std::make_unique<AnsiStringBuilder>(256)) {}

TDAScriptProcessor::~TDAScriptProcessor() = default;

// A derived class supplies the parser of its dialect; CreateParser cannot go on without one.
TParserClass TDAScriptProcessor::GetParserClass() {
  Assert(false, kScriptModule, __LINE__, "Should be overriden");
  return TParserClass();
}

bool TDAScriptProcessor::ExecuteNext() {
  // Held for the whole step, so the owner's handlers and the statement itself run under the lock.
  TCriticalSectionGuard guard(owner_.ScriptLock());
  // Replay needs a recorded list and a script held as lines, because TDAStatement::SQL cuts its
  // text from them. A stream is parsed each time.
  if (!recording_ && owner_.ScriptStatements() && !owner_.ScriptStream()) return ExecuteRecordedStatement();
  return ParseNextStatement();
}

bool TDAScriptProcessor::ExecuteRecordedStatement() {
  TDAStatements& statements = *owner_.ScriptStatements();
  if (statements.Count() == 0) return false;
  // -1 stands for a replay not yet begun.
  if (statementIndex_ < 0) statementIndex_ = 0;
  if (statementIndex_ >= statements.Count()) {
    // Set back so that the next call starts again with the first statement.
    statementIndex_ = -1;
    // The last batch runs too, as at the end of a parsed script.
    bool stop = false;
    ExecuteBatch(stop);
    return false;
  }
  TDAStatement& statement = *statements[statementIndex_];
  // A copy, so a handler that changes the flag affects this run and not the recorded statement.
  bool omit = statement.Omit;
  bool stop = false;
  ExecuteStatement(statement.SQL(), statement.StatementType, &statement.Params(), stop, omit);
  // Counted on even when the run is to stop, so a later call goes on with the next statement. An
  // exception skips this line and leaves the index on the failed one.
  ++statementIndex_;
  return !stop;
}

void TDAScriptProcessor::CreateParser() {
  const TParserClass parserClass = GetParserClass();
  if (TStream* stream = owner_.ScriptStream()) {
    const TScriptEncoding detected = DetectScriptEncoding(*stream);
    // The mark is no part of the script: for UTF-16 too (it would begin the first statement).
    stream->SetPosition(detected.start);
    parser_ = parserClass.Create(*stream, detected.encoding);
  } else {
    parser_ = parserClass.Create(TrimRight(owner_.ScriptSQL().Text()));
  }
  // The statement is put together again from its lexemes, so blanks, comments and quotes must all
  // come through or the text sent would differ from the script.
  parser_->SetSkipBlanks(false);
  parser_->SetSkipComments(false);
  parser_->SetKeepQuotes(true);
  // Keeps the recorded lines right after a literal that spans several lines.
  parser_->SetCountLinesInStrings(true);
  // Statements run as written: keywords keep their case.
  parser_->SetUpperKeywords(false);
}

void TDAScriptProcessor::MarkStatementStart() {
  TDAScriptPositions& positions = owner_.ScriptPositions();
  // Start and end are set together, so a statement begins as an empty range; MarkStatementEnd then
  // moves the end alone.
  positions.StartPos = positions.EndPos = parser_->CurrentPosition();
  positions.StartLine = positions.EndLine = parser_->CurrentLine();
  positions.StartCol = positions.EndCol = parser_->CurrentColumn();
}

void TDAScriptProcessor::MarkStatementEnd() {
  TDAScriptPositions& positions = owner_.ScriptPositions();
  positions.EndPos = parser_->CurrentPosition();
  positions.EndLine = parser_->CurrentLine();
  positions.EndCol = parser_->CurrentColumn();
}

bool TDAScriptProcessor::IsDelimiter(const AnsiString& lexem, const AnsiString& previous) const {
  if (lexem == delimiter_) return true;
  // The parser may return a two-character delimiter as two lexemes. With ";;" the first ";" has
  // become `previous`, and the second completes the match.
  return delimiter_.size() == 2 && previous.size() == 1 && previous[0] == delimiter_[0] && lexem.size() == 1 &&
         lexem[0] == delimiter_[1];
}

// A slash ends a statement whatever the delimiter is, but only at the start of a line with nothing
// except blanks after it.
bool TDAScriptProcessor::EndsAtSlash(const AnsiString& lexem) {
  if (lexem != "/" || parser_->PreviousColumn() != 0) return false;
  AnsiString next;
  const Integer code = parser_->GetNext(next);
  if (code == lcEnd) return true;
  if (code == lcBlank && next.find_first_of("\r\n") != AnsiString::npos) return true;
  // The lexeme read ahead goes back to the parser, so a line such as "/ 2" stays part of an
  // expression.
  parser_->Back();
  return false;
}

bool TDAScriptProcessor::ParseNextStatement() {
  if (!parser_) CreateParser();

  std::optional<bool> dataSetDebug;
  TCustomDADataSet* dataSet = owner_.ScriptDataSet();
  if (dataSet) {
    dataSetDebug = dataSet->Debug();
    dataSet->SetDebug(owner_.ScriptCommand().Debug());
  }
  // The dataset takes over the script command's debug setting for this step only; its own value
  // returns on each way out, exceptions included.
  TScopeExit restoreDebug([&] {
    if (dataSetDebug) dataSet->SetDebug(*dataSetDebug);
  });

  TDAScriptPositions& positions = owner_.ScriptPositions();
  Integer statementType = stScriptOrdinary;
  bool omit = false;
  AnsiString previous;  // the last lexeme that was neither blank nor comment
  auto startStatement = [&] {
    statement_->SetLength(0);
    statementType = stScriptOrdinary;
    omit = false;
    previous.clear();
    MarkStatementStart();
  };
  startStatement();
  // Called for each statement parsed, not once per script.
  BeginScript();

  AnsiString lexem;
  for (;;) {
    const Integer code = parser_->GetNext(lexem);
    bool specific = false;
    bool atDelimiter = false;
    bool ends = code == lcEnd;
    // Such a lexeme ends the statement without a delimiter, and its flag lets even an empty text
    // go on to ExecuteStatement.
    if (!ends && IsSpecificSQL(code)) ends = specific = true;
    // A string literal cannot end a statement, whatever it contains.
    if (!ends && code != lcString) {
      // A type that ignores the delimiter keeps it as text; a lone slash or the end of the script
      // still closes the statement.
      atDelimiter = IsDelimiter(lexem, previous) && !IgnoreDelimiter(statementType);
      ends = atDelimiter || EndsAtSlash(lexem);
    }

    if (!ends) {
      // Must come before the append: CheckLexem sees from the empty builder that a comment opens
      // the statement.
      CheckLexem(code, statementType, omit);
      if (code == lcBlank && statement_->Length() == 0) {
        // Leading blanks are not stored; the start moves past them, so the recorded position is
        // that of the first real lexeme.
        MarkStatementStart();
      } else {
        statement_->Append(lexem);
        MarkStatementEnd();
      }
      if (code != lcBlank && code != lcComment) previous = lexem;
      continue;
    }

    AnsiString sql = statement_->ToString();
    // A two-character delimiter read as two lexemes left its first character in the text. Only
    // then: a statement that merely ends in that character ("... from log" with "go") keeps it.
    const bool splitDelimiter = atDelimiter && lexem != delimiter_;
    if (splitDelimiter && delimiter_.size() == 2 && !sql.empty() && sql.back() == delimiter_[0]) {
      sql.pop_back();
      // The end was marked after the delimiter's first character, so it moves back with the text:
      // for "select a;;" from column 0, EndCol goes from 9 to 8.
      --positions.EndPos;
      --positions.EndCol;
    }
    // Nothing but blanks stood before the delimiter, so the loop goes on to the next statement
    // within the same call. At the end of the script the parser is dropped, and a later call reads
    // from the beginning.
    if (!specific && Trim(sql).empty()) {
      if (code == lcEnd) {
        parser_.reset();
        // The statements still collected belong to the script: dropping them at its end would
        // report a script as run that was not.
        bool stop = false;
        ExecuteBatch(stop);
        return false;
      }
      startStatement();
      continue;
    }

    bool stop = false;
    ExecuteStatement(sql, statementType, nullptr, stop, omit);
    if (stop && !omit) return false;
    // A last statement without a delimiter also returns true; the next call then finds only the
    // end and returns false.
    positions.CurrentPos = parser_->CurrentPosition();
    MarkStatementStart();
    return true;
  }
}

void TDAScriptProcessor::ExecuteStatement(const AnsiString& sql, Integer statementType, TDAParams* params, bool& stop,
                                          bool& omit) {
  stop = false;
  // Recording runs nothing and expands no macros: it keeps the type, the flag and the positions.
  if (recording_) {
    const TDAScriptPositions& positions = owner_.ScriptPositions();
    CreateStatement(statementType, omit, positions.StartPos, positions.EndPos, positions.StartLine, positions.EndLine,
                    positions.StartCol, positions.EndCol);
    return;
  }
  if (sql.empty()) return;

  AnsiString text = sql;
  // The handler sees the text with its macros expanded and may change it or set omit.
  // CheckStatement comes after it and can still omit the statement.
  owner_.ScriptMacros().Expand(text);
  owner_.ScriptBeforeExecute(text, omit);
  CheckStatement(text, statementType, omit);
  if (omit) return;
  try {
    if (owner_.ScriptBatchMode()) {
      // When the text does not fit, the collected batch is sent first and the text begins a new
      // one.
      if (!CanBatch(text, statementType)) ExecuteBatch(stop);
      AnsiStringBuilder& batch = owner_.ScriptBatchSQL();
      if (batch.Length() > 0) {
        // The delimiter goes between statements, not after the last: "a" and "b" with ";" become
        // "a;", CR LF, "b".
        batch.Append(owner_.ScriptDelimiter());
        batch.Append("\r\n");
      }
      batch.Append(text);
    } else {
      ExecuteSQL(text, params, stop);
    }
  } catch (...) {
    // Runs for a failed statement too, before the error goes on; ScriptAfterExecute is then
    // skipped.
    AfterStatement(text, statementType);
    throw;
  }
  AfterStatement(text, statementType);
  // Also reached when ExecuteSQL settled an error without raising it again.
  owner_.ScriptAfterExecute(text);
}

void TDAScriptProcessor::ExecuteBatch(bool& stop) {
  AnsiStringBuilder& batch = owner_.ScriptBatchSQL();
  // With nothing collected this does nothing, so the end of a script can call it whether or not
  // batch mode is on.
  if (batch.Length() == 0) return;
  // Emptied first: a batch that fails is not joined to the next statements and run again.
  const AnsiString text = batch.ToString();
  batch.SetLength(0);
  ExecuteSQL(text, nullptr, stop);
}

void TDAScriptProcessor::ExecuteSQL(const AnsiString& sql, TDAParams* params, bool& stop) {
  try {
    if (TCustomDADataSet* dataSet = owner_.ScriptDataSet()) {
      dataSet->SQL().SetText(sql);
      if (params) dataSet->Params().AssignValues(*params);
      dataSet->Execute();
    } else {
      TCustomDASQL& command = owner_.ScriptCommand();
      command.SQL().SetText(sql);
      if (params) command.Params().AssignValues(*params);
      command.Execute();
    }
  } catch (const EAbort&) {
    // An abort goes straight to the caller, past the error hook and the error handler.
    throw;
  } catch (Exception& error) {
    owner_.ScriptErrorHook(error);
    // Stands when the handler does not choose an action.
    TErrorAction action = eaException;
    owner_.ScriptError(error, Trim(sql), action);
    switch (action) {
      case eaAbort:
        // The flag travels back through ExecuteStatement and makes ExecuteNext return false.
        stop = true;
        break;
      case eaFail:
        throw;
      case eaException:
        // With no application handler to report to, the error goes to the caller; otherwise it is
        // reported there and the script goes on.
        if (!ApplicationExceptionHandlerInstalled()) throw;
        HandleApplicationException(this);
        break;
      case eaContinue:
        break;
    }
  }
}

void TDAScriptProcessor::CreateStatement(Integer statementType, bool omit, Int64 startPos, Int64 endPos,
                                         Int64 startLine, Int64 endLine, Int64 startCol, Int64 endCol) {
  TDAStatements* statements = owner_.ScriptStatements();
  Assert(statements != nullptr, kScriptModule, __LINE__, "The script has no statement list");
  // The cast holds because TDAStatements creates its items as TDAStatement.
  auto* statement = static_cast<TDAStatement*>(statements->Add());
  statement->Omit = omit;
  statement->StatementType = statementType;
  statement->StartPos = startPos;
  statement->EndPos = endPos;
  statement->StartLine = startLine;
  statement->EndLine = endLine;
  statement->StartCol = startCol;
  statement->EndCol = endCol;
}

// The next parsed statement makes a new parser from the owner's source as it is then.
void TDAScriptProcessor::Reset() { parser_.reset(); }

void TDAScriptProcessor::BeginScript() {}

void TDAScriptProcessor::CheckLexem(Integer code, Integer& statementType, bool& /*omit*/) {
  if (code == lcComment) {
    if (statement_->Length() == 0) statementType = stScriptComments;
  } else if (code != lcBlank && statementType == stScriptComments) {
    statementType = stScriptOrdinary;
  }
}

bool TDAScriptProcessor::IsSpecificSQL(Integer /*code*/) { return false; }

bool TDAScriptProcessor::IgnoreDelimiter(Integer statementType) { return statementType == stScriptNoDelimiter; }

bool TDAScriptProcessor::CanBatch(const AnsiString& sql, Integer /*statementType*/) {
  // The joint (delimiter and line break) counts too, so no batch reaches the limit.
  const Integer batchLength = owner_.ScriptBatchSQL().Length();
  // An empty batch needs no joint. With 100 characters held, a one-character delimiter and 50 new
  // ones, the sum is 100 + 3 + 50 = 153.
  const Int64 joint = batchLength > 0 ? static_cast<Int64>(owner_.ScriptDelimiter().size()) + 2 : 0;
  return static_cast<Int64>(batchLength) + joint + static_cast<Int64>(sql.size()) < MaxBatchLength;
}

bool TDAScriptProcessor::IsDelimiterCommandEnd() { return false; }

void TDAScriptProcessor::CheckStatement(const AnsiString& /*sql*/, Integer statementType, bool& omit) {
  // Text made only of comments is not sent. Recording does not come here, so such a statement is
  // listed with its type and omitted on replay.
  if (statementType == stScriptComments) omit = true;
}

void TDAScriptProcessor::AfterStatement(const AnsiString& /*sql*/, Integer /*statementType*/) {}

bool TDAScriptProcessor::SetProp(TPropId id, const Variant& /*value*/) { UnknownPropId(id, kScriptModule, __LINE__); }

bool TDAScriptProcessor::GetProp(TPropId id, Variant& /*value*/) { UnknownPropId(id, kScriptModule, __LINE__); }

}  // namespace tervane
