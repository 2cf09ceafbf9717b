/*
 * Supplies owners for the script and dump processors, which reach their component through the
 * IDAScriptOwner and IDADumpOwner interfaces. A test fills the public fields first, lets a
 * processor run against the owner, and then reads the recorded vectors. The accessors hand out the
 * fields themselves or pointers to them, so what a processor changes there is visible to the test.
 * Both owners work over a connection that belongs to the caller.
 */
#pragma once
// A script component and a dump component as the processors see them, over a connection of the
// test provider: what a test sets (text, stream, options, events) and what they were told.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "data/access/components/DADataSet.h"
#include "data/access/components/DASQL.h"
#include "data/access/components/Macros.h"
#include "data/access/processors/DADumpProcessor.h"
#include "data/access/processors/DAScriptProcessor.h"
#include "data/memory/utilities/StringBuilders.h"
#include "platform/classes/Streams.h"
#include "platform/classes/Strings.h"
#include "platform/core/Exceptions.h"
#include "platform/system/Threads.h"
#include "platform/text/NumberText.h"

namespace tervane::testing {

class TTestScript : public IDAScriptOwner {
 public:
  explicit TTestScript(TCustomDAConnection& connection) : command(nullptr), macros(nullptr) {
    command.SetConnection(&connection);
  }

  TStrings& ScriptSQL() override { return sql; }
  // Null until the test assigns a stream; the owner keeps the ownership and the caller gets a
  // plain pointer. ScriptDataSet and ScriptStatements work the same way.
  TStream* ScriptStream() override { return stream.get(); }
  TCustomDASQL& ScriptCommand() override { return command; }
  TCustomDADataSet* ScriptDataSet() override { return dataSet.get(); }
  TMacros& ScriptMacros() override { return macros; }
  AnsiString ScriptDelimiter() override { return delimiter; }
  TDAStatements* ScriptStatements() override { return statements.get(); }
  bool ScriptBatchMode() override { return batchMode; }
  AnsiStringBuilder& ScriptBatchSQL() override { return batchSQL; }
  TCriticalSection& ScriptLock() override { return lock; }
  TDAScriptPositions& ScriptPositions() override { return positions; }

  // Without a hook the text and the omit flag stay as the processor passed them; a hook may change
  // both through the references.
  void ScriptBeforeExecute(AnsiString& text, bool& omit) override {
    if (beforeExecute) beforeExecute(text, omit);
  }
  void ScriptAfterExecute(const AnsiString& text) override { executed.push_back(text); }
  void ScriptErrorHook(Exception& error) override { hooked.push_back(error.Message()); }
  // With no errorAction set nothing is recorded and the action keeps the value the caller gave it.
  // This is how a test plays a component without an on-error event.
  void ScriptError(Exception& error, const AnsiString& text, TErrorAction& action) override {
    if (!errorAction) return;
    errors.push_back(text + ": " + error.Message());
    action = *errorAction;
  }

  TStringList sql;
  std::unique_ptr<TStream> stream;
  TCustomDASQL command;
  std::unique_ptr<TCustomDADataSet> dataSet;
  TMacros macros;
  AnsiString delimiter = ";";
  std::unique_ptr<TDAStatements> statements;
  bool batchMode = false;
  AnsiStringBuilder batchSQL{256};
  TCriticalSection lock;
  TDAScriptPositions positions;

  std::function<void(AnsiString&, bool&)> beforeExecute;
  // The on-error event: unassigned when empty; otherwise it records the text and the error and
  // answers this action.
  std::optional<TErrorAction> errorAction;

  std::vector<AnsiString> executed;
  // Messages from ScriptErrorHook, kept whether or not errorAction is set, unlike the entries in
  // errors.
  std::vector<AnsiString> hooked;
  std::vector<AnsiString> errors;
};

class TTestDump : public IDADumpOwner {
 public:
  // Keeps a reference, so the connection must outlive the dump owner.
  explicit TTestDump(TCustomDAConnection& connection) : connection_(connection) {}

  TCustomDAConnection* DumpConnection() override { return &connection_; }
  TStrings& DumpSQL() override { return sql; }
  TStream* DumpStream() override { return stream.get(); }
  TDADumpOptions DumpOptions() override { return options; }
  TStrings& DumpTableNames() override { return tableNames; }
  AnsiString DumpHeaderText() override { return header; }
  // The flag only answers the question whether progress is wanted. DumpBackupProgress does not
  // look at it, so a call made while it is false would still show up in the progress vector.
  bool DumpHasBackupProgress() override { return recordProgress; }
  void DumpBackupProgress(const AnsiString& objectName, Integer objectNum, Integer objectCount,
                          Integer percent) override {
    // One line per call: object "T", number 1 of 3 at 50 percent gives "T 1/3 50".
    progress.push_back(objectName + " " + IntToStr(objectNum) + "/" + IntToStr(objectCount) + " " +
                       IntToStr(percent));
  }

  TStringList sql;
  std::unique_ptr<TStream> stream;
  TDADumpOptions options;
  TStringList tableNames;
  AnsiString header;
  bool recordProgress = true;
  std::vector<AnsiString> progress;

 private:
  TCustomDAConnection& connection_;
};

}  // namespace tervane::testing
