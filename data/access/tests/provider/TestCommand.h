#pragma once
// The test provider's command. So far only its class-level part: the generic SQL dialect.

#include "data/access/ServerCommand.h"

namespace tervane::testing {

class TTestCommand : public TCRCommand {
  TERVANE_CLASS(TTestCommand, TCRCommand)

 public:
  static TSQLParserClass GetParserClass();
};

}  // namespace tervane::testing
