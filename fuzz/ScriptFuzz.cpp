// The script processor's statement splitter over any bytes: as script text, or as a source stream
// read as 8-bit text, UTF-16 or UTF-8 (behind their byte-order marks), with the generic or the
// PostgreSQL lexer and a one- or two-character or word delimiter. The script ends in at most one
// step per character; no statement is empty; and a statement of the text, rebuilt from the script's
// lines at its recorded positions, is the text that was split off.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "data/access/components/DADataSet.h"
#include "data/access/components/DASQL.h"
#include "data/access/components/Macros.h"
#include "data/access/processors/DAScriptProcessor.h"
#include "data/memory/sql/SQLParser.h"
#include "data/memory/utilities/StringBuilders.h"
#include "data/postgresql/sql/PgParser.h"
#include "platform/classes/Streams.h"
#include "platform/classes/Strings.h"
#include "platform/core/Exceptions.h"
#include "platform/system/Threads.h"
#include "platform/text/StrUtils.h"

using namespace tervane;

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

class FuzzScript : public IDAScriptOwner {
 public:
  FuzzScript() : command_(nullptr), macros_(nullptr) {}

  TStrings& ScriptSQL() override { return sql; }
  TStream* ScriptStream() override { return stream.get(); }
  TCustomDASQL& ScriptCommand() override { return command_; }
  TCustomDADataSet* ScriptDataSet() override { return nullptr; }
  TMacros& ScriptMacros() override { return macros_; }
  AnsiString ScriptDelimiter() override { return delimiter; }
  TDAStatements* ScriptStatements() override { return statements.get(); }
  bool ScriptBatchMode() override { return false; }
  AnsiStringBuilder& ScriptBatchSQL() override { return batch_; }
  TCriticalSection& ScriptLock() override { return lock_; }
  TDAScriptPositions& ScriptPositions() override { return positions; }
  void ScriptBeforeExecute(AnsiString&, bool&) override {}
  void ScriptAfterExecute(const AnsiString&) override {}
  void ScriptErrorHook(Exception&) override {}
  void ScriptError(Exception&, const AnsiString&, TErrorAction&) override {}

  TStringList sql;
  std::unique_ptr<TStream> stream;
  AnsiString delimiter;
  std::unique_ptr<TDAStatements> statements;
  TDAScriptPositions positions;

 private:
  TCustomDASQL command_;
  TMacros macros_;
  AnsiStringBuilder batch_{16};
  TCriticalSection lock_;
};

// Collects the statements instead of running them, checking each against the script's lines.
class FuzzProcessor : public TDAScriptProcessor {
 public:
  FuzzProcessor(FuzzScript& script, bool postgres, bool textMode)
      : TDAScriptProcessor(script), script_(script), postgres_(postgres), textMode_(textMode) {}

  TParserClass GetParserClass() override {
    return postgres_ ? TParserClass::Of<TPgParser>() : TParserClass::Of<TSQLParser>();
  }

  void ExecuteStatement(const AnsiString& sql, Integer statementType, TDAParams* params, bool& stop,
                        bool& omit) override {
    if (Recording()) {
      TDAScriptProcessor::ExecuteStatement(sql, statementType, params, stop, omit);
      return;
    }
    stop = false;
    Check(!Trim(sql).empty());
    const TDAScriptPositions& positions = script_.ScriptPositions();
    Check(positions.StartPos < positions.EndPos);
    if (textMode_) {
      TDAStatements statements(script_);
      auto* statement = static_cast<TDAStatement*>(statements.Add());
      statement->StartLine = positions.StartLine;
      statement->StartCol = positions.StartCol;
      statement->EndLine = positions.EndLine;
      statement->EndCol = positions.EndCol;
      Check(statement->SQL() == sql);
    }
    texts.push_back(sql);
  }

  std::vector<AnsiString> texts;

 private:
  FuzzScript& script_;
  bool postgres_;
  bool textMode_;
};

// Steps until the end: at most one statement per character (and the final answer false).
void RunToEnd(TDAScriptProcessor& processor, std::size_t length) {
  for (std::size_t step = 0;; ++step) {
    Check(step <= length + 1);
    try {
      if (!processor.ExecuteNext()) return;
    } catch (const Exception&) {
      return;  // a byte the lexer does not know
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  static const char* const delimiters[] = {";", "^^", "go", "/"};
  const std::uint8_t options = data[0];
  const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  const int source = options & 3;  // text, 8-bit stream, UTF-16 stream, UTF-8 stream
  const bool postgres = (options & 4) != 0;

  FuzzScript script;
  script.delimiter = delimiters[(options >> 3) & 3];
  if (source == 0) {
    script.sql.SetText(bytes);
  } else {
    const char* marks[] = {"", "", "\xFF\xFE", "\xEF\xBB\xBF"};
    script.stream = std::make_unique<TStringStream>(marks[source] + bytes);
  }

  FuzzProcessor splitter(script, postgres, source == 0);
  RunToEnd(splitter, bytes.size() + 3);

  // Recorded, then every recorded statement rebuilt from the lines.
  script.statements = std::make_unique<TDAStatements>(script);
  FuzzProcessor recorder(script, postgres, source == 0);
  recorder.SetRecording(true);
  RunToEnd(recorder, bytes.size() + 3);
  Check(script.statements->Count() == static_cast<Integer>(splitter.texts.size()));
  for (Integer i = 0; i < script.statements->Count(); ++i) {
    const AnsiString rebuilt = script.statements->Items(i)->SQL();
    if (source == 0) Check(rebuilt == splitter.texts[static_cast<std::size_t>(i)]);
  }
  return 0;
}
