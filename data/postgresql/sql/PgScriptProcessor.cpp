/*
 * Gives the base script processor TPgParser as its parser class.
 */
#include "data/postgresql/sql/PgScriptProcessor.h"

#include "data/postgresql/sql/PgParser.h"

namespace tervane {

TParserClass TPgScriptProcessor::GetParserClass() { return TParserClass::Of<TPgParser>(); }

}  // namespace tervane
