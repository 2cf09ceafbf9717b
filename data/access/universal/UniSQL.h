#pragma once
// The universal statement: a SQL statement component of a universal connection. What depends on
// the database comes from the connection's provider: the option lines of the statement applied to
// its server command, the field type map, the answers about procedure calls and output
// parameters. Every final text goes through the connection's expansion of macros and escapes, and
// a change of a connection macro reaches the server command before the next prepare or execute.
// Provider errors of prepare, execute and unprepare leave as EUniError.
//
// Parameters bind by name: a name written twice in the text is one parameter whose value goes to
// both places. The binding list pairs each parameter description of the server command with the
// parameter that supplies it; any change of a parameter empties it, so the next execute pairs them
// by name again. With ParamCheck off, and for a generated procedure call, parameters bind by
// position as in the base statement.
//
// Without a provider (a connection not yet told its provider, or none) the statement reads its
// parameters with a scanner of its own, so the list follows the text anyway.

#include <memory>
#include <vector>

#include "data/access/components/DASQL.h"
#include "data/access/provider/ProviderOptions.h"
#include "data/access/universal/UniParams.h"

namespace tervane {

class TUniConnection;
class TUniProvider;

// Whether statement texts are expanded by their connection (macros and escapes). Always on here;
// statements copy it when they are created.
extern bool EnableUniSQL;

class TUniSQL : public TCustomDASQL {
  TERVANE_CLASS(TUniSQL, TCustomDASQL)

 public:
  explicit TUniSQL(TComponent* owner);
  ~TUniSQL() override;

  // The connection as a universal one (null for none or another kind).
  TUniConnection* UniConnection() const;
  TUniParams& Params() const { return static_cast<TUniParams&>(TCustomDASQL::Params()); }
  // Option lines "Provider.Name=Value" for the server command; they reach it at its creation and
  // at the next start of a use of the connection after a change.
  TSpecificOptionsList& SpecificOptions() const { return specificOptions_->Values(); }
  void SetSpecificOptions(const TStrings& value) { specificOptions_->Values().Assign(&value); }
  TSpecificOptionsHolder& SpecificOptionsHolder() const { return *specificOptions_; }

  // The used connection's provider; "Connection is not defined" without a connection, the
  // connection's provider errors without a provider.
  TUniProvider* GetProvider() const;
  // The used connection as a universal one; null when there is none.
  TUniConnection* UsedUniConnection() const;

  // Off once the text has been generated for a stored procedure's call.
  bool UniSQLEnabled() const { return uniSQL_; }
  // Connection macro version the server command's text was made with.
  Cardinal MacroVersion() const { return macroVersion_; }
  // The binding list: per description of the server command, the parameter that supplies it (null
  // when none has its name). Empty until the next write of the parameters binds by name.
  const std::vector<TUniParam*>& ParamsBinding() const { return binding_; }

  // Scans `sql` for ":name" parameters with the universal scanner. With `params`, each name seen
  // first becomes a parameter of the collection and its places become "?"; without, each place
  // becomes `renamePrefix` followed by the name. Answers the scanned text. Casts ("::") and
  // assignments (":=") stay as they are; a name in double quotes loses them.
  static AnsiString ParseSQL(const AnsiString& sql, TDAParams* params, const AnsiString& renamePrefix);

  // When the connection's macros changed since the server command got its text, it gets the text
  // again (expanded with the new macros); whether the command's text changed.
  bool CheckMacros();
  // The parameters changed: the next write binds by name again.
  void ParamsChanged();

  // Replaced operations.
  void SetICommand(TCRCommand* command) override;
  TDAFieldTypeMapClass GetFieldTypeMapClass() override;
  // The statement's text, then expanded by the connection while the universal flag is set.
  AnsiString GetFinalSQL() override;
  void ScanParams() override;
  // The descriptions a prepare produced, one parameter per name; values of the names kept.
  void UpdateParamsFromDescs() override;
  void WriteParams(bool withValues) override;
  void ReadOutParams() override;
  // The last result parameter; one without a data type becomes an integer.
  TDAParam* FindResultParam() const override;
  void InternalCreateProcCall(const AnsiString& name, bool needDescription, bool isQuery) override;

 protected:
  void AssignTo(TPersistent* dest) const override;
  std::unique_ptr<TDAParams> CreateParamsObject() override;
  void BeginConnection(bool counted) override;
  void EndConnection() override;
  TDATransaction* UsedTransaction() const override;
  void InternalPrepare() override;
  void InternalUnPrepare() override;
  void InternalExecute(Integer iters) override;
  AnsiString ParseSQLParams(const AnsiString& sql, TDAParams& params, const AnsiString& renamePrefix) override;
  bool NeedRecreateProcCall() override;
  bool UnknownParamIsInOut() override;
  // Params rebuilt from the server command's descriptions: one parameter per name, bound to every
  // description of that name.
  void RecreateParams() override;

 private:
  // Ids of the statement's option lines to the server command.
  void ApplyOptions(bool initial);
  // Parameters bind by position: for a generated procedure call, and while one is built, and for
  // a text given with its parameters (a generated update statement).
  bool BindsByPosition() const;
  void CreateParamsFromDescs();

  std::unique_ptr<TSpecificOptionsHolder> specificOptions_;
  TDATransaction* usedTransaction_ = nullptr;
  bool procCallBinding_ = false;
  std::vector<TUniParam*> binding_;
  bool creatingParams_ = false;
  // Set while the statement itself writes or reads parameter values: that is no change of them.
  bool bindingLocked_ = false;
  bool destroying_ = false;
  Cardinal macroVersion_ = 0;
  bool uniSQL_ = true;
};

}  // namespace tervane
