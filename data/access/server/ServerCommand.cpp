/*
 * Turns the user's SQL into native text and parameter descriptions, and keeps the options that a
 * provider's command reads when it runs. SetSQL and ReparseSQL both go through ParseSQL, which
 * walks the text with the dialect's lexer and hands each colon to ParseSQLParam. The dialect comes
 * from the connection if there is one, so the connection should be set before the text:
 * SetConnection does not parse again. Class-level choices go through commandClass_, which the
 * provider names in the constructor.
 */
#include "data/access/server/ServerCommand.h"

#include "data/access/server/ServerConnection.h"
#include "data/memory/utilities/StringBuilders.h"
#include "platform/core/Exceptions.h"

namespace tervane {

namespace {

constexpr const char* kModule = "CRAccess";

bool IsParserKeyword(const TSQLParser& parser, Integer code, const AnsiString& lexem) {
  return code > 0 && parser.KeywordList().Find(lexem) >= 0;
}

}  // namespace

TCRCommand::TCRCommand(const TCRCommandClass& commandClass) : commandClass_(commandClass) {}

TCRCommand::~TCRCommand() = default;

TCRTableInfoClass TCRCommand::GetTableInfoClass() { return TCRTableInfoClass::Of<TCRTableInfo>(); }

TSQLInfoClass TCRCommand::GetSQLInfoClass() { return TSQLInfoClass::Of<TSQLInfo>(); }

TSQLParserClass TCRCommand::GetParserClass() {
  // Reached when a provider's class has no GetParserClass of its own; the return below only
  // satisfies the signature.
  Assert(false, kModule, __LINE__, "Must be overriden");
  return TSQLParserClass::Of<TSQLParser>();
}

TCRMapRulesClass TCRCommand::GetMapRulesClass() { return TCRMapRulesClass::Of<TCRMapRules>(); }

std::unique_ptr<TSQLInfo> TCRCommand::CreateSQLInfo() {
  // Asked through commandClass_ because these operations are static: calling them directly here
  // would give the base's answers, not the provider's.
  return commandClass_.GetSQLInfoClass().Create(commandClass_.GetParserClass());
}

TSQLInfo& TCRCommand::GetSQLInfo() {
  if (connection_) return connection_->GetSQLInfo();
  if (!ownSQLInfo_) ownSQLInfo_ = CreateSQLInfo();
  return *ownSQLInfo_;
}

void TCRCommand::Prepare() { SetCursorState(csPrepared); }

void TCRCommand::Unprepare() { SetCursorState(csInactive); }

void TCRCommand::SetConnection(TCRConnection* connection) { connection_ = connection; }

void TCRCommand::SetTransaction(TCRTransaction* /*transaction*/) {}

void TCRCommand::SetSQL(const AnsiString& sql) {
  // Setting the same text again must keep the descriptions, since a new parse clears the list and
  // with it the values already assigned.
  if (sql == userSQL_) return;
  userSQL_ = sql;
  nativeSQL_ = disableParamScan_ ? sql : ParseSQL(sql, &params_, true, AnsiString());
}

// The list owns its descriptions, so pointers obtained from GetParam or AddParam before this call
// are no longer valid after it.
void TCRCommand::ReparseSQL(bool fromSetSQL) { nativeSQL_ = ParseSQL(userSQL_, &params_, fromSetSQL, AnsiString()); }

AnsiString TCRCommand::ParseSQL(const AnsiString& sql, TParamDescs* params, bool /*fromSetSQL*/,
                                const AnsiString& renamePrefix) {
  const TSQLInfo& info = GetSQLInfo();
  const AnsiChar leftQuote = info.LeftQuote();
  const AnsiChar rightQuote = info.RightQuote();
  const Integer length = static_cast<Integer>(sql.size());
  AnsiStringBuilder builder(length + length / 2);
  std::unique_ptr<TSQLParser> parser = commandClass_.GetParserClass().Create(sql);
  if (params) params->Clear();
  parser->SetSkipBlanks(false);
  parser->SetSkipComments(true);
  // Strings come back whole with their quotes, so text that makes no placeholder is written back
  // as it was; keywords keep their case, so ":select" names the parameter "select".
  parser->SetKeepQuotes(true);
  parser->SetUpperKeywords(false);
  parser->SetDecimalChar('.');
  parser->Reset();

  Int64 copied = 0;
  AnsiString lexem;
  for (Integer code = parser->GetNext(lexem); code != lcEnd; code = parser->GetNext(lexem)) {
    if (lexem != ":") continue;
    // The parser stands just past the colon. In "SELECT :id" the colon is at offset 7 and the
    // position is 8, so "SELECT " is copied first; the name is then read, "?" appended, and
    // copying resumes at offset 10. Text between placeholders is taken from the source, not from
    // lexems, so comments the lexer skips are kept.
    const Int64 colon = parser->CurrentPosition() - 1;
    builder.AppendSubstring(sql, static_cast<Integer>(copied), static_cast<Integer>(colon - copied));
    ParseSQLParam(builder, *parser, params, leftQuote, rightQuote, renamePrefix);
    copied = parser->CurrentPosition();
  }
  if (copied < length) builder.AppendSubstring(sql, static_cast<Integer>(copied), static_cast<Integer>(length - copied));
  return builder.ToString();
}

void TCRCommand::ParseSQLParam(AnsiStringBuilder& builder, TSQLParser& parser, TParamDescs* params,
                               AnsiChar leftQuote, AnsiChar rightQuote, const AnsiString& renamePrefix) {
  AnsiString lexem;
  Integer code = parser.GetNext(lexem);
  const bool at = lexem == "@";
  if (at) code = parser.GetNext(lexem);
  const bool isName = code == lcIdent || code == lcNumber || IsParserKeyword(parser, code, lexem);
  // With neither a list nor a prefix, every placeholder is written back as it was. In "a::int" the
  // lexem after the first colon is the second one: both are written here and the loop goes on
  // behind them, so "int" never becomes a parameter.
  if (!(params || !renamePrefix.empty()) || !isName) {
    builder.AppendChar(':');
    if (at) builder.AppendChar('@');
    builder.Append(lexem);
    return;
  }
  AnsiString name = at ? "@" + lexem : lexem;
  // The size test keeps a lone quote character from counting as both ends. With double quotes as
  // the dialect's, a quoted name of 7 characters gives substr(1, 5).
  if (name.size() >= 2 && name.front() == leftQuote && name.back() == rightQuote) name = name.substr(1, name.size() - 2);
  if (params) {
    // Into the list being filled, which need not be the command's own.
    std::unique_ptr<TParamDesc> param = GetParamDescClass().Create();
    param->SetName(name);
    params->Add(std::move(param));
    builder.AppendChar('?');
  } else {
    // The colon is dropped: with the prefix "p_", ":id" becomes "p_id".
    builder.Append(renamePrefix);
    builder.Append(name);
  }
}

TParamDescClass TCRCommand::GetParamDescClass() const { return TParamDescClass::Of<TParamDesc>(); }

TParamDesc* TCRCommand::AddParam() {
  std::unique_ptr<TParamDesc> param = GetParamDescClass().Create();
  TParamDesc* added = param.get();
  params_.Add(std::move(param));
  return added;
}

TCRCursor* TCRCommand::GetCursor() { return nullptr; }

void TCRCommand::SetCursor(TCRCursor* /*cursor*/) { throw Exception("Operation is not supported by the database"); }

void TCRCommand::BreakExec() {}

bool TCRCommand::SetProp(TPropId id, const Variant& value) {
  switch (id) {
    case prAutoCommit:
      autoCommit_ = value.AsBoolean();
      return true;
    case prScanParams: {
      const bool scan = value.AsBoolean();
      if (scan == scanParams_) return true;
      scanParams_ = scan;
      // Only a change from off to on parses again, and only when there is a text; switching off
      // just stores the flag.
      if (scan && !userSQL_.empty()) ReparseSQL(false);
      return true;
    }
    case prCompressBlobMode:
      compressBlobMode_ = static_cast<Byte>(value.AsInteger());
      return true;
    case prDisableParamScan:
      disableParamScan_ = value.AsBoolean();
      return true;
    // Accepted and ignored here, so setting them on a command that has no use for them raises
    // nothing.
    case prStatementOption33:
    case prOutParamsPending:
    case prStoredProcCall:
      return true;
    case prQuoteNames:
      quoteNames_ = value.AsBoolean();
      return true;
    case prEnableBCD:
      enableBCD_ = value.AsBoolean();
      return true;
    case prEnableFMTBCD:
      enableFMTBCD_ = value.AsBoolean();
      return true;
    default:
      UnknownPropId(id, kModule, __LINE__);
  }
}

bool TCRCommand::GetProp(TPropId id, Variant& value) {
  switch (id) {
    case prExecuting:
      value = executing_;
      return true;
    case prOutParamsPending:
      // A fixed answer, whatever SetProp was given for this id.
      value = true;
      return true;
    case prRowsAffectedKnown:
    case prParamsDescribed:
      value = false;
      return true;
    default:
      UnknownPropId(id, kModule, __LINE__);
  }
}

}  // namespace tervane
