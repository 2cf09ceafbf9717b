#include "data/access/tests/provider/TestCommand.h"

namespace tervane::testing {

TSQLParserClass TTestCommand::GetParserClass() { return TSQLParserClass::Of<TSQLParser>(); }

}  // namespace tervane::testing
