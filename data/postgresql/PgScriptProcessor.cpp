/*
 * Hands the script processor the PostgreSQL parser class to read scripts with.
 */
#include "data/postgresql/PgScriptProcessor.h"

#include "data/postgresql/PgParser.h"

namespace tervane {

TParserClass TPgScriptProcessor::GetParserClass() { return TParserClass::Of<TPgParser>(); }

}  // namespace tervane
