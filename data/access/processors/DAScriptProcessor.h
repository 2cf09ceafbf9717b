#pragma once
// TDAScriptProcessor: splits an SQL script into statements at a delimiter and runs them one at a
// time through its script's statement component (or dataset), or records where each statement
// lies without running it. The lexer that finds the statement boundaries is the provider's: a
// provider's processor names its class (GetParserClass); the base has none.
//
// The script component that owns the processor (its text, options, events and recorded
// statements) is described by IDAScriptOwner. It calls ExecuteNext until the answer is false
// (each call is one statement), or sets Recording and does the same to fill its statement list;
// Reset starts over.
//
// Splitting: blanks and comments are lexemes of their own and a quoted string is one lexeme, so a
// delimiter inside a string or a comment never splits. A statement ends at the delimiter (a
// two-character delimiter may come as two lexemes), at a "/" alone at the start of a line, or at
// the end of the text. Leading blanks are no part of a statement; a statement of comments only is
// omitted; an empty statement is skipped.
//
// A source stream is read by its byte-order mark: FF FE as UTF-16, EF BB BF as UTF-8, anything
// else as 8-bit text; the mark itself is no part of the script.

#include <memory>

#include "data/access/common/PropIds.h"
#include "data/access/sql/DAParams.h"
#include "data/memory/sql/Parser.h"
#include "platform/classes/Collection.h"
#include "platform/classes/Strings.h"
#include "platform/core/ClassInfo.h"
#include "platform/core/Types.h"
#include "platform/values/Variant.h"

namespace tervane {

class AnsiStringBuilder;
class Exception;
class TCriticalSection;
class TCustomDADataSet;
class TCustomDASQL;
class TDAScriptProcessor;
class TDAStatements;
class TMacros;
class TStream;

// Statement kinds.
constexpr Integer stScriptOrdinary = 0;
// Made only of comments: omitted when it would run.
constexpr Integer stScriptComments = 2;
// The delimiter does not end it (a dialect's own statements).
constexpr Integer stScriptNoDelimiter = 0x8000;

// What happens after a statement failed: stop the script quietly after it, raise the error,
// hand it to the application's exception handler (raise it when none is installed), or go on.
enum TErrorAction { eaAbort, eaFail, eaException, eaContinue };

// Where the current statement lies in the script, and how far the parse has come: 0-based
// offsets, lines and columns; the end column is just past the statement's last character.
struct TDAScriptPositions {
  Int64 StartPos = 0;
  Int64 StartLine = 0;
  Int64 StartCol = 0;
  Int64 EndPos = 0;
  Int64 EndLine = 0;
  Int64 EndCol = 0;
  Int64 CurrentPos = 0;
};

// What the processor asks of the script component that owns it.
class IDAScriptOwner {
 public:
  virtual ~IDAScriptOwner() = default;

  // The script text, one line per item; recorded statements are rebuilt from it.
  virtual TStrings& ScriptSQL() = 0;
  // Read instead of the text when given; null: none.
  virtual TStream* ScriptStream() = 0;
  // The statement component that runs the statements, and a dataset that runs them instead
  // (null: none).
  virtual TCustomDASQL& ScriptCommand() = 0;
  virtual TCustomDADataSet* ScriptDataSet() = 0;
  // Expanded in every statement before it runs.
  virtual TMacros& ScriptMacros() = 0;
  virtual AnsiString ScriptDelimiter() = 0;
  // The recorded statements; null while the script has not been parsed.
  virtual TDAStatements* ScriptStatements() = 0;
  // Both batch options set: statements are joined into batches collected in ScriptBatchSQL.
  virtual bool ScriptBatchMode() = 0;
  virtual AnsiStringBuilder& ScriptBatchSQL() = 0;
  // Held for each step.
  virtual TCriticalSection& ScriptLock() = 0;
  virtual TDAScriptPositions& ScriptPositions() = 0;

  // Before a statement runs: the text may be changed and the statement omitted.
  virtual void ScriptBeforeExecute(AnsiString& sql, bool& omit) = 0;
  virtual void ScriptAfterExecute(const AnsiString& sql) = 0;
  // A statement failed: the script's error hook is told first; then its error event, when
  // assigned, gets the trimmed text and may change the action.
  virtual void ScriptErrorHook(Exception& error) = 0;
  virtual void ScriptError(Exception& error, const AnsiString& sql, TErrorAction& action) = 0;
};

// One recorded statement: its kind, whether it is omitted, where it lies in the script and its
// parameters.
class TDAStatement : public TCollectionItem {
  TERVANE_CLASS(TDAStatement, TCollectionItem)

 public:
  explicit TDAStatement(TCollection* collection);
  ~TDAStatement() override;

  bool Omit = false;
  Integer StatementType = stScriptOrdinary;
  Int64 StartPos = 0;
  Int64 EndPos = 0;
  Int64 StartLine = 0;
  Int64 EndLine = 0;
  Int64 StartCol = 0;
  Int64 EndCol = 0;

  TDAParams& Params() const { return *params_; }
  // Rebuilt from the script's lines: from the start line after StartCol characters to the end
  // line's first EndCol characters, lines joined by CR LF. Positions beyond the lines are cut to
  // them.
  AnsiString SQL() const;

 private:
  std::unique_ptr<TDAParams> params_;
};

// The statements of one script, in script order.
class TDAStatements : public TCollection {
  TERVANE_CLASS(TDAStatements, TCollection)

 public:
  explicit TDAStatements(IDAScriptOwner& script);

  IDAScriptOwner& Script() const { return script_; }
  TDAStatement* Items(Integer index) const { return static_cast<TDAStatement*>(TCollection::Items(index)); }
  TDAStatement* operator[](Integer index) const { return Items(index); }

 private:
  IDAScriptOwner& script_;
};

using TDAScriptProcessorClass = TMetaClass<TDAScriptProcessor, IDAScriptOwner&>;

class TDAScriptProcessor : public TObject {
  TERVANE_CLASS(TDAScriptProcessor, TObject)

 public:
  // Takes the owner's delimiter.
  explicit TDAScriptProcessor(IDAScriptOwner& owner);
  ~TDAScriptProcessor() override;
  TDAScriptProcessor(const TDAScriptProcessor&) = delete;
  TDAScriptProcessor& operator=(const TDAScriptProcessor&) = delete;

  IDAScriptOwner& Owner() const { return owner_; }
  // Set: statements are recorded in the owner's statement list instead of being run.
  bool Recording() const { return recording_; }
  void SetRecording(bool value) { recording_ = value; }
  // The recorded statement that runs next; -1 when recorded statements are not being run.
  Integer StatementIndex() const { return statementIndex_; }
  const AnsiString& Delimiter() const { return delimiter_; }

  // Introduced operations, in the order of their slots.
  // The provider's lexer class; the base has none ("Should be overriden").
  virtual TParserClass GetParserClass();
  // One statement: true when one was handled, false at the end of the script or when the
  // statement stopped it. Holds the owner's lock throughout.
  virtual bool ExecuteNext();
  // Records the statement, or runs it (see the source for the steps); `stop` tells the caller that
  // the script ends after it.
  virtual void ExecuteStatement(const AnsiString& sql, Integer statementType, TDAParams* params, bool& stop,
                                bool& omit);
  virtual void CreateStatement(Integer statementType, bool omit, Int64 startPos, Int64 endPos, Int64 startLine,
                               Int64 endLine, Int64 startCol, Int64 endCol);
  // Frees the lexer: the next step starts at the beginning of the script.
  virtual void Reset();
  // At the start of every parsing step; nothing in the base.
  virtual void BeginScript();
  // A comment at the start of a statement makes it a comment statement; any later lexeme other
  // than a comment or a blank makes it ordinary again.
  virtual void CheckLexem(Integer code, Integer& statementType, bool& omit);
  // Whether the lexeme ends a statement by itself; false in the base.
  virtual bool IsSpecificSQL(Integer code);
  // True for stScriptNoDelimiter.
  virtual bool IgnoreDelimiter(Integer statementType);
  // While the batch and the statement together stay below 65535 characters.
  virtual bool CanBatch(const AnsiString& sql, Integer statementType);
  // Part of a dialect's command that changes the delimiter; false in the base.
  virtual bool IsDelimiterCommandEnd();
  // A comment statement is omitted.
  virtual void CheckStatement(const AnsiString& sql, Integer statementType, bool& omit);
  // After each statement that was not omitted, also when it failed; nothing in the base.
  virtual void AfterStatement(const AnsiString& sql, Integer statementType);
  // The base knows no property: EAssertionFailed whose message is the id.
  virtual bool SetProp(TPropId id, const Variant& value);
  virtual bool GetProp(TPropId id, Variant& value);

  // The largest batch, in characters, is one less.
  static constexpr Integer MaxBatchLength = 0xFFFF;

 protected:
  TParser* Parser() const { return parser_.get(); }
  void SetDelimiter(const AnsiString& value) { delimiter_ = value; }

 private:
  bool ExecuteRecordedStatement();
  bool ParseNextStatement();
  void CreateParser();
  bool IsDelimiter(const AnsiString& lexem, const AnsiString& previous) const;
  // Whether a "/" just read stands alone at the start of its line: it must be followed by the end
  // of the text or by blanks holding a line break (another lexeme is put back).
  bool EndsAtSlash(const AnsiString& lexem);
  void MarkStatementStart();
  void MarkStatementEnd();
  // Runs the batch collected so far, if any, and empties it.
  void ExecuteBatch(bool& stop);
  // Runs the text through the owner's dataset or statement component, with the error actions.
  void ExecuteSQL(const AnsiString& sql, TDAParams* params, bool& stop);

  IDAScriptOwner& owner_;
  std::unique_ptr<TParser> parser_;
  AnsiString delimiter_;
  Integer statementIndex_ = -1;
  bool recording_ = false;
  std::unique_ptr<AnsiStringBuilder> statement_;
};

}  // namespace tervane
