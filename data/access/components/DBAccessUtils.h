#pragma once
// TDBAccessUtils: how the framework's other parts reach the components' non-public state: the
// server objects behind a connection, a dataset or a statement component, and the operations that
// both kinds of statement holder (TCustomDADataSet and TCustomDASQL) have under their own names.
// The dataset updater works on its update components through it, whichever kind they are.
//
// An operation that takes either kind dispatches on the class; any other class, or none, fails an
// internal assertion "Obj is <class name>" (EAssertionFailed). Nothing else is raised here.

#include "data/access/monitor/DASQLMonitor.h"
#include "data/access/server/ServerCommand.h"
#include "platform/core/ClassInfo.h"
#include "platform/core/Types.h"

namespace tervane {

class TCRConnection;
class TCRCursor;
class TCRRecordSet;
class TCRTablesInfo;
class TCustomDAConnection;
class TCustomDADataSet;
class TComponent;
class TDAParams;
class TDATransaction;
class TStrings;

class TDBAccessUtils {
 public:
  TDBAccessUtils() = delete;

  // Connects on demand, not counted.
  static void CheckConnection(TCustomDADataSet* dataSet);
  static void SetAutoCommit(TComponent* obj, bool value);
  static TCRConnection* GetIConnection(TCustomDAConnection* connection);
  static TCRTablesInfo* GetTablesInfo(TCustomDADataSet* dataSet);
  static void CountedDisconnect(TCustomDAConnection* connection);
  static TCustomDAConnection* GetTransactionConnection(TDATransaction* transaction, Integer index);
  // Stops the component from tracing its own statements to the SQL monitor.
  static void SetTraceSuppressed(TComponent* obj, bool value);
  static TDASQLMonitorClass SQLMonitorClass(TCustomDAConnection* connection);
  static TStrings& GetSQL(TComponent* obj);
  static void GetFinalSQL(TComponent* obj, AnsiString& text);
  // Sets the statement component's text (a dataset's: its statement object's) with the macro scan
  // skipped when `skipMacroScan` and the parameters kept as they are when `keepParams`; both flags
  // are cleared afterwards, also when the text change fails.
  static void SetSQLText(TComponent* obj, const AnsiString& text, bool skipMacroScan, bool keepParams);
  static TDAParams& GetParams(TComponent* obj);
  static void Execute(TComponent* obj);
  static Integer GetRowsAffected(TComponent* obj);
  static TCRRecordSet* GetIRecordSet(TCustomDADataSet* dataSet);
  static TCRCommand* GetICommand(TCustomDADataSet* dataSet);
  static TCRCommand* GetSQLICommand(TComponent* obj);
  static void SetCursor(TCustomDADataSet* dataSet, TCRCursor* cursor);
  // ReadOnly of a dataset that does not publish it (a helper's own query).
  static void SetReadOnly(TCustomDADataSet* dataSet, bool value);
};

}  // namespace tervane
