/*
 * Runs a statement on a server command whose options, text and answers depend on the connection's
 * provider. While uniSQL_ is set the connection expands the final text, and the macro version
 * noted in SetICommand lets prepare and execute notice later changes and send the text again.
 * Parameters are paired with the command's descriptions through binding_, which WriteParams fills
 * by name, ReadOutParams reuses and ParamsChanged empties. The flags creatingParams_,
 * bindingLocked_ and destroying_ keep the class's own work on the parameters from emptying that
 * list halfway.
 */
#include "data/access/universal/UniSQL.h"

#include <algorithm>
#include <utility>

#include "data/access/common/DataAccessText.h"
#include "data/access/common/PropIds.h"
#include "data/access/components/DAConnection.h"
#include "data/access/provider/UniProvider.h"
#include "data/access/server/ParamDescs.h"
#include "data/access/server/ServerCommand.h"
#include "data/access/universal/UniConnection.h"
#include "data/memory/sql/SQLParser.h"
#include "data/memory/utilities/StringBuilders.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ScopeExit.h"
#include "platform/dataset/DatabaseError.h"
#include "platform/text/Locale.h"

namespace tervane {

// Existing statements keep the uniSQL_ they copied, but CheckMacros reads this on each call, so
// turning it off stops the resending of changed macros at once.
bool EnableUniSQL = true;

namespace {

constexpr const char* kUniSQLModule = "Uni";

// Sets a flag for the life of a scope and restores its old value.
class TUniFlagScope {
 public:
  TUniFlagScope(bool& flag, bool value) : flag_(flag), saved_(std::exchange(flag, value)) {}
  TUniFlagScope(const TUniFlagScope&) = delete;
  TUniFlagScope& operator=(const TUniFlagScope&) = delete;
  ~TUniFlagScope() { flag_ = saved_; }

 private:
  bool& flag_;
  bool saved_;
};

// A name may also be a number or a word on the parser's keyword list, so ":1" gives the parameter
// "1" and a reserved word after a colon is still a name.
bool IsUniParamNameLexem(const TSQLParser& parser, Integer code, const AnsiString& lexem) {
  return code == lcIdent || code == lcNumber || (code > 0 && parser.KeywordList().Find(lexem) >= 0);
}

}  // namespace

TUniSQL::TUniSQL(TComponent* owner)
    : TCustomDASQL(owner),
      specificOptions_(std::make_unique<TSpecificOptionsHolder>(TGetProviderFunc(this, &TUniSQL::GetProvider))) {
  // A base constructor cannot reach this class's CreateParamsObject, so the collection is made
  // again here; Params() casts it to TUniParams unchecked.
  RecreateParamsObject();
  uniSQL_ = EnableUniSQL;
}

TUniSQL::~TUniSQL() {
  // Unprepared here, while the remembered transaction and the overrides are still this class's.
  try {
    // An exception leaving a destructor would end the program, so a failed unprepare is swallowed
    // and destruction goes on.
    UnPrepare();
  } catch (...) {
  }
  destroying_ = true;
  binding_.clear();
}

// Provider and connection -------------------------------------------------------------------------

TUniConnection* TUniSQL::UniConnection() const { return dynamic_cast<TUniConnection*>(TCustomDASQL::Connection()); }

TUniConnection* TUniSQL::UsedUniConnection() const { return dynamic_cast<TUniConnection*>(UsedConnection()); }

TUniProvider* TUniSQL::GetProvider() const {
  TUniConnection* connection = UsedUniConnection();
  if (!connection) DatabaseError(AnsiString(da_text::SConnectionNotDefined));
  return connection->GetProvider();
}

void TUniSQL::ApplyOptions(bool initial) {
  TCRCommand* command = Command();
  TUniConnection* connection = UsedUniConnection();
  if (!command || !connection || !connection->Provider()) return;
  connection->Provider()->SetObjectProps(*command, SpecificOptions(), initial);
}

TDAFieldTypeMapClass TUniSQL::GetFieldTypeMapClass() {
  TUniConnection* connection = UsedUniConnection();
  if (connection && connection->Provider())
    if (const TFieldTypeMapClass map = connection->Provider()->GetFieldTypeMapClass())
      return TDAFieldTypeMapClass::OfProviderMap(map);
  // A provider without a map of its own converts as the base does.
  return TCustomDASQL::GetFieldTypeMapClass();
}

bool TUniSQL::NeedRecreateProcCall() {
  TUniConnection* connection = UsedUniConnection();
  return connection && connection->Provider() ? connection->Provider()->NeedRecreateProcCall()
                                              : TCustomDASQL::NeedRecreateProcCall();
}

bool TUniSQL::UnknownParamIsInOut() {
  TUniConnection* connection = UsedUniConnection();
  return connection && connection->Provider() ? connection->Provider()->IsInOutParamSupported()
                                              : TCustomDASQL::UnknownParamIsInOut();
}

void TUniSQL::AssignTo(TPersistent* dest) const {
  TCustomDASQL::AssignTo(dest);
  if (auto* target = dynamic_cast<TUniSQL*>(dest)) target->SpecificOptions().Assign(&SpecificOptions());
}

std::unique_ptr<TDAParams> TUniSQL::CreateParamsObject() { return std::make_unique<TUniParams>(this); }

// The command and its text ---------------------------------------------------------------------------

void TUniSQL::SetICommand(TCRCommand* command) {
  TCustomDASQL::SetICommand(command);
  // The list pairs with the old command's descriptions, so it is dropped even when the command is
  // being removed.
  binding_.clear();
  if (!command) return;
  ApplyOptions(true);
  // The text it got was expanded with the connection's current macros.
  if (TUniConnection* connection = UsedUniConnection()) macroVersion_ = connection->MacroVersion();
}

AnsiString TUniSQL::GetFinalSQL() {
  AnsiString text = TCustomDASQL::GetFinalSQL();
  if (uniSQL_)
    if (TUniConnection* connection = UsedUniConnection()) connection->ExpandMacros(text);
  return text;
}

bool TUniSQL::CheckMacros() {
  if (!EnableUniSQL) return false;
  TUniConnection* connection = UsedUniConnection();
  // The version only moves on: any difference means a newer one.
  if (!connection || connection->MacroVersion() == macroVersion_) return false;
  // Noted before the tests below, so one change is handled once: going from 3 to 5 sends the text
  // again a single time. A text that uses no changed macro comes out equal and keeps its binding.
  macroVersion_ = connection->MacroVersion();
  if (!Command()) return false;
  const AnsiString before = Command()->SQL();
  SendSQLToCommand();
  if (Command()->SQL() == before) return false;
  // The descriptions were made again from the new text.
  binding_.clear();
  return true;
}

// Parameters -------------------------------------------------------------------------------------------

bool TUniSQL::BindsByPosition() const {
  // A generated procedure call, or one being built from the current parameters. (The generated
  // flag is read directly: a new text clears it only after the parameters were scanned.)
  return procCallBinding_ || !StoredProcName().empty() || ParamsKeptWithText();
}

void TUniSQL::ParamsChanged() {
  // Changes made while the list is being built or walked are the statement's own; emptying it then
  // would pull entries from under the loops in WriteParams and ReadOutParams.
  if (destroying_ || creatingParams_ || bindingLocked_) return;
  binding_.clear();
}

// Copies the text in runs: "copied" marks the end of what the builder already covers, and each
// colon first flushes the run before it. With params, "a = :x or b = :X" becomes "a = ? or b = ?"
// with one parameter x, as names ignore case; without params and with the prefix "p_" it becomes
// "a = p_x or b = p_X".
AnsiString TUniSQL::ParseSQL(const AnsiString& sql, TDAParams* params, const AnsiString& renamePrefix) {
  const Integer length = static_cast<Integer>(sql.size());
  AnsiStringBuilder builder(length + length / 2);
  TSQLParser parser(sql);
  // Blanks must arrive as lexems, or a colon followed by a blank and a word would look like a
  // parameter. Quotes are kept so that a quoted name can be recognised and stripped below.
  parser.SetSkipBlanks(false);
  parser.SetSkipComments(true);
  parser.SetKeepQuotes(true);
  parser.SetUpperKeywords(false);
  parser.Reset();
  TStringList names;
  names.SetSorted(true);
  names.SetDuplicates(dupIgnore);
  names.SetCaseSensitive(false);

  Int64 copied = 0;
  AnsiString lexem;
  for (Integer code = parser.GetNext(lexem); code != lcEnd; code = parser.GetNext(lexem)) {
    if (lexem != ":") continue;
    const Int64 colon = parser.CurrentPosition() - 1;
    builder.AppendSubstring(sql, static_cast<Integer>(copied), static_cast<Integer>(colon - copied));
    code = parser.GetNext(lexem);
    const bool at = lexem == "@";
    if (at) code = parser.GetNext(lexem);
    if ((params || !renamePrefix.empty()) && IsUniParamNameLexem(parser, code, lexem)) {
      AnsiString name = at ? "@" + lexem : lexem;
      if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
      if (params) {
        if (names.IndexOf(name) < 0) {
          names.Add(name);
          params->CreateParam(ftUnknown, name, ptUnknown);
        }
        builder.AppendChar('?');
      } else {
        builder.Append(renamePrefix);
        builder.Append(name);
      }
    } else {
      // Not a parameter ("::", ":=", a colon before a blank or a string): the text stays.
      builder.AppendChar(':');
      if (at) builder.AppendChar('@');
      if (code != lcEnd) builder.Append(lexem);
    }
    copied = parser.CurrentPosition();
  }
  if (copied < length) builder.AppendSubstring(sql, static_cast<Integer>(copied), static_cast<Integer>(length - copied));
  return builder.ToString();
}

AnsiString TUniSQL::ParseSQLParams(const AnsiString& sql, TDAParams& params, const AnsiString& renamePrefix) {
  params.Clear();
  return ParseSQL(sql, &params, renamePrefix);
}

void TUniSQL::ScanParams() {
  TUniConnection* uni = UsedUniConnection();
  // The base scan also serves a connection of another kind; only a missing connection, or a
  // universal one without a provider, goes on to the scanner below.
  if (UsedConnection() && !(uni && !uni->Provider())) {
    TCustomDASQL::ScanParams();
    return;
  }
  // No provider to parse with: the universal scanner reads the names from the final text.
  if (!ParamCheck() && !ComponentState().Contains(csDesigning)) return;
  TUniParams scanned;
  ParseSQL(GetFinalSQL(), &scanned, AnsiString());
  scanned.AssignValues(Params());
  Params().Assign(&scanned);
}

void TUniSQL::RecreateParams() { CreateParamsFromDescs(); }

// Descriptions named a, b, a give two parameters and a binding of a, b, a, so one value serves
// both places. A description without a name gets a parameter of its own.
void TUniSQL::CreateParamsFromDescs() {
  TCRCommand* command = Command();
  Assert(command != nullptr, kUniSQLModule, __LINE__, "The statement has no command");
  TUniFlagScope creating(creatingParams_, true);
  TUniParams& params = Params();
  params.BeginUpdate();
  // Destroyed before the creating flag, so the closing update still finds creatingParams_ set and
  // does not empty the binding just built.
  TScopeExit endUpdate([&params] { params.EndUpdate(); });
  params.Clear();
  binding_.clear();
  const TParamDescs& descs = command->Params();
  for (Integer i = 0; i < descs.Count(); ++i) {
    const TParamDesc& desc = *descs.GetItem(i);
    // Params was emptied above: a parameter found by name was made in this pass.
    TUniParam* param = desc.GetName().empty() ? nullptr : static_cast<TUniParam*>(params.FindParam(desc.GetName()));
    if (!param) {
      param = static_cast<TUniParam*>(params.Add());
      AssignParamDesc(*param, desc);
    }
    binding_.push_back(param);
  }
}

void TUniSQL::UpdateParamsFromDescs() {
  TUniParams saved;
  saved.Assign(&Params());
  CreateParamsFromDescs();
  // Each parameter takes the value its name had, then the description's type and direction again.
  TUniFlagScope creating(creatingParams_, true);
  const TParamDescs& descs = Command()->Params();
  std::vector<TUniParam*> done;
  for (Integer i = 0; i < descs.Count(); ++i) {
    TUniParam* param = binding_[static_cast<std::size_t>(i)];
    // A parameter bound to several descriptions is handled at its first one; its type and
    // direction come from there.
    if (std::find(done.begin(), done.end(), param) != done.end()) continue;
    done.push_back(param);
    if (TDAParam* previous = saved.FindParam(param->Name())) {
      param->Assign(previous);
      AssignParamDesc(*param, *descs.GetItem(i));
    }
  }
}

void TUniSQL::WriteParams(bool withValues) {
  TUniParams& params = Params();
  // A watch in the Changed state forces the pairing by name even where binding goes by position;
  // the base write then follows at the end.
  const bool rebind = params.ChangeWatch() == TParamsChangeWatch::Changed;
  if ((!ParamCheck() || BindsByPosition()) && !rebind) {
    TCustomDASQL::WriteParams(withValues);
    return;
  }
  TCRCommand* command = Command();
  Assert(command != nullptr, kUniSQLModule, __LINE__, "The statement has no command");
  const Integer count = command->GetParamCount();
  // The size is the only test: a list emptied by ParamsChanged differs from a non-zero count and
  // is paired again, with null for a description whose name no parameter has.
  if (static_cast<Integer>(binding_.size()) != count) {
    binding_.clear();
    for (Integer i = 0; i < count; ++i)
      binding_.push_back(static_cast<TUniParam*>(params.FindParam(command->GetParam(i)->GetName())));
  }
  {
    TUniFlagScope locked(bindingLocked_, true);
    for (Integer i = 0; i < count; ++i) {
      TUniParam* param = binding_[static_cast<std::size_t>(i)];
      if (!param) continue;
      TParamDesc& desc = *command->GetParam(i);
      WriteParamDesc(desc, *param);
      if (withValues) WriteParamValue(desc, *param);
    }
  }
  if (!rebind) {
    params.SetChangeWatch(TParamsChangeWatch::Off);
    return;
  }
  // The list is kept only when the command and the collection agree in count and in names, place
  // by place. Descriptions a, b, a against parameters a, b fail at the count, 3 to 2, and the list
  // is emptied.
  bool sameOrder = count == params.Count();
  for (Integer i = 0; sameOrder && i < count; ++i)
    sameOrder = SameText(command->GetParam(i)->GetName(), params.Items(i)->Name());
  if (!sameOrder) binding_.clear();
  TCustomDASQL::WriteParams(withValues);
}

void TUniSQL::ReadOutParams() {
  if (!ParamCheck() || BindsByPosition()) {
    TCustomDASQL::ReadOutParams();
    return;
  }
  TCRCommand* command = Command();
  Assert(command != nullptr, kUniSQLModule, __LINE__, "Output parameters read without a command");
  Variant pending;
  command->GetProp(prOutParamsPending, pending);
  // The flag is cleared after the loop, so a second call returns here and does not overwrite
  // values set since the first.
  if (!pending.AsBoolean()) return;
  TUniFlagScope locked(bindingLocked_, true);
  const std::vector<TUniParam*>& binding = binding_;
  for (Integer i = 0; i < command->GetParamCount(); ++i) {
    TParamDesc& desc = *command->GetParam(i);
    // An empty list means no pairing is held, so the name is looked up afresh; with a filled but
    // shorter list the extra descriptions are passed over.
    TUniParam* param = binding.empty() ? static_cast<TUniParam*>(Params().FindParam(desc.GetName()))
                                       : (static_cast<std::size_t>(i) < binding.size() ? binding[static_cast<std::size_t>(i)] : nullptr);
    if (!param) continue;
    const TParamType direction = param->ParamType();
    if (direction == ptInput || (direction == ptUnknown && !UnknownParamIsInOut())) continue;
    ReadOutParam(*param, desc);
  }
  command->SetProp(prOutParamsPending, false);
}

TDAParam* TUniSQL::FindResultParam() const {
  TDAParam* result = TCustomDASQL::FindResultParam();
  if (result && result->DataType() == ftUnknown) result->SetDataType(ftInteger);
  return result;
}

void TUniSQL::InternalCreateProcCall(const AnsiString& name, bool needDescription, bool isQuery) {
  {
    // A call built from the current parameters binds them in their order.
    TUniFlagScope byPosition(procCallBinding_, !needDescription);
    TCustomDASQL::InternalCreateProcCall(name, needDescription, isQuery);
  }
  // The generated call is the provider's own text: no expansion from now on.
  uniSQL_ = false;
}

// Connection use ------------------------------------------------------------------------------------

void TUniSQL::BeginConnection(bool counted) {
  TCustomDASQL::BeginConnection(counted);
  // Done after the base has begun the use; clearing the mark keeps later uses from sending
  // unchanged options again.
  if (specificOptions_->IsModified()) {
    ApplyOptions(false);
    specificOptions_->SetIsModified(false);
  }
  // A transaction already remembered stays, so nested uses run in the one the first began with.
  if (!usedTransaction_) usedTransaction_ = TCustomDASQL::UsedTransaction();
}

void TUniSQL::EndConnection() {
  TCustomDASQL::EndConnection();
  // During an execution UsedTransaction must keep giving the same answer, so the remembered one is
  // not dropped yet.
  if (!Executing()) usedTransaction_ = nullptr;
}

TDATransaction* TUniSQL::UsedTransaction() const {
  return usedTransaction_ ? usedTransaction_ : TCustomDASQL::UsedTransaction();
}

// Prepare and execute -----------------------------------------------------------------------------

void TUniSQL::InternalPrepare() {
  // Comes first so that the base prepares the newly expanded text.
  CheckMacros();
  RaiseUniErrors([this] { TCustomDASQL::InternalPrepare(); });
}

void TUniSQL::InternalUnPrepare() {
  RaiseUniErrors([this] { TCustomDASQL::InternalUnPrepare(); });
}

void TUniSQL::InternalExecute(Integer iters) {
  // The parameters were written into the descriptions of the old text.
  if (CheckMacros()) WriteParams(true);
  RaiseUniErrors([this, iters] { TCustomDASQL::InternalExecute(iters); });
}

}  // namespace tervane
