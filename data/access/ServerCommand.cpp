/*
 * Answers base classes as defaults for commands that hide neither, but has no default parser.
 */
#include "data/access/ServerCommand.h"

#include "platform/Exceptions.h"

namespace tervane {

namespace {
constexpr const char* kModule = "CRAccess";
}

TSQLInfoClass TCRCommand::GetSQLInfoClass() { return TSQLInfoClass::Of<TSQLInfo>(); }

TSQLParserClass TCRCommand::GetParserClass() {
  Assert(false, kModule, __LINE__, "Must be overriden");
  // Needed for the return type; the failed assertion raises first.
  return TSQLParserClass::Of<TSQLParser>();
}

TCRMapRulesClass TCRCommand::GetMapRulesClass() { return TCRMapRulesClass::Of<TCRMapRules>(); }

}  // namespace tervane
