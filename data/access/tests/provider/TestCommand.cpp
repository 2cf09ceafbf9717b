#include "data/access/tests/provider/TestCommand.h"

#include <algorithm>

#include "data/access/tests/provider/TestConnection.h"
#include "data/memory/mapping/ConverterManager.h"
#include "platform/Exceptions.h"

namespace tervane::testing {

TConverterManager* TTestMapRules::GetConverterManager() const {
  static TConverterManager manager;
  return &manager;
}

TTestCommand::TTestCommand() : TCRCommand(TCRCommandClass::Of<TTestCommand>()) {}

TSQLParserClass TTestCommand::GetParserClass() { return TSQLParserClass::Of<TSQLParser>(); }

TCRMapRulesClass TTestCommand::GetMapRulesClass() { return TCRMapRulesClass::Of<TTestMapRules>(); }

TTestConnection& TTestCommand::Connection() {
  auto* connection = dynamic_cast<TTestConnection*>(GetConnection());
  Assert(connection != nullptr, "TestProvider", __LINE__, "The command has no test connection");
  return *connection;
}

void TTestCommand::LookUpResult() {
  TTestServer* server = Connection().SessionServer();
  result_ = server ? server->Result(NativeSQL()) : nullptr;
}

void TTestCommand::Prepare() {
  log_.Record("Prepare", {NativeSQL()});
  Connection().ServerCall("Prepare");
  LookUpResult();
  prepared_ = true;
  TCRCommand::Prepare();
}

void TTestCommand::Unprepare() {
  log_.Record("Unprepare");
  prepared_ = false;
  TCRCommand::Unprepare();
}

void TTestCommand::Execute(Integer iterations) {
  std::vector<Variant> arguments{NativeSQL(), iterations};
  for (Integer i = 0; i < GetParamCount(); ++i) arguments.push_back(GetParam(i)->GetValue());
  log_.Record("Execute", std::move(arguments));
  SetExecuting(true);
  try {
    Connection().ServerCall("Execute");
  } catch (...) {
    SetExecuting(false);
    if (OnAfterExecute) OnAfterExecute(false);
    throw;
  }
  SetExecuting(false);
  LookUpResult();
  const std::size_t start = result_ ? std::min<std::size_t>(static_cast<std::size_t>(std::max(startRow_, 0)),
                                                            result_->Rows.size())
                                    : 0;
  firstFetched_ = nextFetched_ = start;
  cursorState_ = result_ ? csExecuted : csInactive;
  if (OnAfterExecute) OnAfterExecute(true);
}

std::vector<const TTestCommand::TRow*> TTestCommand::FetchRows(Integer count, bool backward) {
  log_.Record("FetchRows", {count, backward});
  Connection().ServerCall("Fetch");
  std::vector<const TRow*> rows;
  if (!result_) return rows;
  const std::size_t wanted = static_cast<std::size_t>(std::max(count, 0));
  if (backward) {
    const std::size_t first = firstFetched_ - std::min(wanted, firstFetched_);
    for (std::size_t i = first; i < firstFetched_; ++i) rows.push_back(&result_->Rows[i]);
    firstFetched_ = first;
    return rows;
  }
  const std::size_t end = std::min(nextFetched_ + wanted, result_->Rows.size());
  for (std::size_t i = nextFetched_; i < end; ++i) rows.push_back(&result_->Rows[i]);
  nextFetched_ = end;
  if (rows.size() < wanted)
    cursorState_ = csFetched;
  else if (cursorState_ != csFetchingAll)
    cursorState_ = csFetching;
  return rows;
}

AnsiString TTestCommand::CreateProcCall(const AnsiString& name, bool needDescribe, Integer overload) {
  log_.Record("CreateProcCall", {name, needDescribe, overload});
  return "CALL " + name;
}

bool TTestCommand::SetProp(TPropId id, const Variant& value) {
  log_.Record("SetProp", {id, value});
  return TCRCommand::SetProp(id, value);
}

bool TTestCommand::GetProp(TPropId id, Variant& value) {
  log_.Record("GetProp", {id});
  return TCRCommand::GetProp(id, value);
}

void TTestCommand::BreakExec() { log_.Record("BreakExec"); }

}  // namespace tervane::testing
