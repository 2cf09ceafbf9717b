/*
 * Drives commands against a scripted test server and keeps the state that fetches and property
 * reads answer from. Each server operation is logged first, then run through the connection's
 * ServerCall, which throws on failure; only after it succeeds do the fields change. Execute finds
 * its rows by native SQL and sets an empty fetch window at the start row, and FetchRows then
 * widens that window at either end. Parameter descriptions, output values and affected rows come
 * from the statement scripted under the same SQL text.
 */
#include "data/access/tests/provider/TestCommand.h"

#include <algorithm>

#include "data/access/tests/provider/TestConnection.h"
#include "data/memory/mapping/ConverterManager.h"
#include "data/memory/store/Blob.h"
#include "platform/core/Exceptions.h"

namespace tervane::testing {

// One manager serves all instances of these rules. It is built on the first call and stays owned
// by this function, so a caller must not delete it.
TConverterManager* TTestMapRules::GetConverterManager() const {
  static TConverterManager manager;
  return &manager;
}

TTestCommand::TTestCommand() : TCRCommand(TCRCommandClass::Of<TTestCommand>()) {}

TSQLParserClass TTestCommand::GetParserClass() { return TSQLParserClass::Of<TSQLParser>(); }

TCRMapRulesClass TTestCommand::GetMapRulesClass() { return TCRMapRulesClass::Of<TTestMapRules>(); }

// A missing connection and one of another class both come out of the cast as null and fail the
// assertion, so callers can use the reference without a check.
TTestConnection& TTestCommand::Connection() {
  auto* connection = dynamic_cast<TTestConnection*>(GetConnection());
  Assert(connection != nullptr, "TestProvider", __LINE__, "The command has no test connection");
  return *connection;
}

// Overwrites the earlier result even when nothing is found, so rows of a previous statement can't
// be fetched under the new one.
void TTestCommand::LookUpResult() {
  TTestServer* server = Connection().SessionServer();
  result_ = server ? server->Result(NativeSQL()) : nullptr;
}

// The key is the native SQL for prepare and execute, but the bare procedure name when
// CreateProcCall describes a procedure.
std::shared_ptr<const TTestStatement> TTestCommand::ScriptedStatement(const AnsiString& key) {
  TTestServer* server = Connection().SessionServer();
  return server ? server->Statement(key) : nullptr;
}

// Clears the current descriptions first, so their values are lost and only name, type, direction
// and size are set anew. A caller that wants to keep current descriptions must copy them
// beforehand, as CreateProcCall does.
void TTestCommand::ReplaceParams(const std::vector<TTestParam>& params) {
  Params().Clear();
  for (const TTestParam& described : params) {
    TParamDesc* param = AddParam();
    param->SetName(described.Name);
    param->SetDataType(described.DataType);
    param->SetParamType(described.ParamType);
    param->SetSize(described.Size);
  }
}

bool TTestCommand::SetOutValues(const TTestStatement& statement) {
  for (const auto& [name, value] : statement.OutValues) {
    TParamDesc* param = FindParam(name);
    // A scripted name without a description, or one described as pure input, is skipped. The
    // method still returns true then, because the result tells whether values were scripted and
    // not whether one was placed.
    if (!param || param->GetParamType() == ptInput) continue;
    // A parameter that holds a blob by reference keeps that object and gets new contents, so other
    // holders of the blob see the output too. Other parameters have their value replaced.
    TBlob* blob = VarType(param->GetValue()) == varByRef ? dynamic_cast<TBlob*>(param->GetObject()) : nullptr;
    if (blob)
      blob->SetAsString(VarToStr(value));
    else
      param->SetValue(value);
  }
  return !statement.OutValues.empty();
}

void TTestCommand::Prepare() {
  log_.Record("Prepare", {NativeSQL()});
  // Throws on a scripted failure, before the result, the descriptions and the prepared flag are
  // touched.
  Connection().ServerCall("Prepare", GetComponent());
  LookUpResult();
  const std::shared_ptr<const TTestStatement> statement = ScriptedStatement(NativeSQL());
  // Worked out anew on each prepare. A statement without scripted parameters leaves the existing
  // descriptions as they are.
  paramsDescribed_ = statement && !statement->Params.empty();
  if (paramsDescribed_) ReplaceParams(statement->Params);
  prepared_ = true;
  TCRCommand::Prepare();
}

// Makes no server call, and keeps the result and the fetch window.
void TTestCommand::Unprepare() {
  log_.Record("Unprepare");
  prepared_ = false;
  paramsDescribed_ = false;
  TCRCommand::Unprepare();
}

void TTestCommand::Execute(Integer iterations) {
  std::vector<Variant> arguments{NativeSQL(), iterations};
  // The values are copied into the log entry before the run, so the entry shows what went in, not
  // the output values written later.
  for (Integer i = 0; i < GetParamCount(); ++i) arguments.push_back(GetParam(i)->GetValue());
  log_.Record("Execute", std::move(arguments));
  SetExecuting(true);
  try {
    Connection().ServerCall("Execute", GetComponent());
  } catch (...) {
    // Catches everything because ServerCall can also end in the silent abort that follows a
    // cleared `fail`. Without this the command would stay marked as executing.
    SetExecuting(false);
    if (OnAfterExecute) OnAfterExecute(false);
    throw;
  }
  SetExecuting(false);
  LookUpResult();
  // Clamps the start row to the rows there are. With 5 rows, -1 becomes 0, 2 stays 2, and 9
  // becomes 5, from where only a backward fetch finds rows.
  const std::size_t start = result_ ? std::min<std::size_t>(static_cast<std::size_t>(std::max(startRow_, 0)),
                                                            result_->Rows.size())
                                    : 0;
  firstFetched_ = nextFetched_ = start;
  cursorState_ = result_ ? csExecuted : csInactive;
  const std::shared_ptr<const TTestStatement> statement = ScriptedStatement(NativeSQL());
  rowsAffected_ = statement ? statement->RowsAffected : 0;
  outValuesScripted_ = statement && SetOutValues(*statement);
  // Set before the hook below runs, so a handler that reads property 43 sees true, and one that
  // clears it is not overwritten.
  outValuesPending_ = outValuesScripted_;
  if (outValuesScripted_ && OnReadParams) OnReadParams();
  if (OnAfterExecute) OnAfterExecute(true);
}

// The returned pointers lead into the rows held by `result_`, so don't use them past the next
// Prepare or Execute. A negative count fetches nothing, and without a result the cursor state
// stays unchanged.
std::vector<const TTestCommand::TRow*> TTestCommand::FetchRows(Integer count, bool backward) {
  log_.Record("FetchRows", {count, backward});
  Connection().ServerCall("Fetch", GetComponent());
  std::vector<const TRow*> rows;
  if (!result_) return rows;
  const std::size_t wanted = static_cast<std::size_t>(std::max(count, 0));
  if (backward) {
    // The inner minimum keeps the unsigned subtraction from wrapping. With the window starting at
    // 3, asking for 2 gives rows 1 and 2, and asking for 5 gives rows 0 to 2.
    const std::size_t first = firstFetched_ - std::min(wanted, firstFetched_);
    for (std::size_t i = first; i < firstFetched_; ++i) rows.push_back(&result_->Rows[i]);
    firstFetched_ = first;
    return rows;
  }
  const std::size_t end = std::min(nextFetched_ + wanted, result_->Rows.size());
  for (std::size_t i = nextFetched_; i < end; ++i) rows.push_back(&result_->Rows[i]);
  nextFetched_ = end;
  // Reading exactly to the end doesn't count as finished. With 5 rows and 3 passed, asking for 4
  // returns 2 and sets csFetched, while asking for 2 leaves csFetching until a later fetch comes
  // up short.
  if (rows.size() < wanted)
    cursorState_ = csFetched;
  else if (cursorState_ != csFetchingAll)
    cursorState_ = csFetching;
  return rows;
}

AnsiString TTestCommand::CreateProcCall(const AnsiString& name, bool needDescribe, Integer overload) {
  log_.Record("CreateProcCall", {name, needDescribe, overload});
  std::vector<TTestParam> params;
  if (needDescribe) {
    Connection().ServerCall("DescribeProc", GetComponent());
    // A procedure without a script leaves the list empty, which gives a call without parentheses
    // and clears the descriptions.
    if (const std::shared_ptr<const TTestStatement> procedure = ScriptedStatement(name)) params = procedure->Params;
  } else {
    for (Integer i = 0; i < GetParamCount(); ++i) {
      const TParamDesc& param = *GetParam(i);
      params.push_back({param.GetName(), param.GetDataType(), param.GetParamType(), param.GetSize()});
    }
  }
  AnsiString text = "CALL " + name;
  // For a procedure P with parameters A and B the loop adds "(:A" and then ", :B", and the closing
  // step makes it "CALL P(:A, :B)".
  for (std::size_t i = 0; i < params.size(); ++i) text += (i == 0 ? "(:" : ", :") + params[i].Name;
  if (!params.empty()) text += ")";
  SetSQL(text);
  // Comes after SetSQL so that these descriptions are the ones that remain, whatever setting the
  // text does to them.
  ReplaceParams(params);
  return text;
}

bool TTestCommand::SetProp(TPropId id, const Variant& value) {
  log_.Record("SetProp", {id, value});
  // The flag changes only after an execute with scripted output values; the base class receives
  // the property in either case.
  if (id == prOutParamsPending && outValuesScripted_) outValuesPending_ = value.AsBoolean();
  return TCRCommand::SetProp(id, value);
}

bool TTestCommand::GetProp(TPropId id, Variant& value) {
  log_.Record("GetProp", {id});
  switch (id) {
    case prRowsAffected:
      value = rowsAffected_;
      return true;
    case prParamsDescribed:
      value = paramsDescribed_;
      return true;
    case prOutParamsPending:
      // Without scripted output values the base class answers instead.
      if (!outValuesScripted_) break;
      value = outValuesPending_;
      return true;
    default:
      break;
  }
  return TCRCommand::GetProp(id, value);
}

void TTestCommand::BreakExec() { log_.Record("BreakExec"); }

}  // namespace tervane::testing
