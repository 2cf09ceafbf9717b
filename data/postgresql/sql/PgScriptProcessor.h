#pragma once
// TPgScriptProcessor: splits scripts with the PostgreSQL lexer (dollar quotes, E'' strings,
// nested comments); everything else is the base script processor's.

#include "data/access/processors/DAScriptProcessor.h"

namespace tervane {

class TPgScriptProcessor : public TDAScriptProcessor {
  TERVANE_CLASS(TPgScriptProcessor, TDAScriptProcessor)

 public:
  using TDAScriptProcessor::TDAScriptProcessor;
  TParserClass GetParserClass() override;
};

}  // namespace tervane
