/*
 * Copies a server field descriptor and turns its actual name into SQL text, cached per quote mode.
 */
#include "data/access/server/ServerFieldDesc.h"

#include "data/access/sql/SQLInfo.h"
#include "platform/core/Exceptions.h"

namespace tervane {

namespace {
constexpr const char* kModule = "CRAccess";
}

void TCRFieldDesc::Assign(const TFieldDesc& source) {
  const auto* server = dynamic_cast<const TCRFieldDesc*>(&source);
  // Checked before the base copy, so a refused source leaves this descriptor unchanged.
  Assert(server != nullptr, kModule, __LINE__, "The source is no server field descriptor");
  TFieldDesc::Assign(source);
  dbType_ = server->dbType_;
  dbLength_ = server->dbLength_;
  dbScale_ = server->dbScale_;
  mapRule_ = server->mapRule_;
  mappedLength_ = server->mappedLength_;
  mappedScale_ = server->mappedScale_;
  converter_ = server->converter_;
}

AnsiString TCRFieldDesc::GetActualName(const TSQLInfo& info, Integer quoteMode) {
  // The mode indexes the three-element cache below, so the range check must come first; qmAlways
  // and qmExpression both quote unconditionally but fill separate slots.
  Assert(quoteMode >= qmWhenNeeded && quoteMode <= qmExpression, kModule, __LINE__, "Unknown quote mode");
  std::optional<AnsiString>& cached = quotedNames_[static_cast<std::size_t>(quoteMode)];
  if (!cached) cached = quoteMode == qmWhenNeeded ? info.QuoteIfNeed(ActualName()) : info.QuoteName(ActualName());
  return *cached;
}

}  // namespace tervane
