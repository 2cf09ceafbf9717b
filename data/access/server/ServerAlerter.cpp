/*
 * Keeps what alerters share (connection, transaction, event names, active flag) and supplies the
 * variant that refuses all event operations.
 */
#include "data/access/server/ServerAlerter.h"

#include "data/access/common/DataAccessText.h"
#include "platform/core/Exceptions.h"

namespace tervane {

namespace {
constexpr const char* kModule = "CRAccess";
}

TCRAlerter::TCRAlerter() : eventNames_(std::make_unique<TStringList>()) {}

TCRAlerter::~TCRAlerter() = default;

void TCRAlerter::SetConnection(TCRConnection* connection) { connection_ = connection; }

void TCRAlerter::SetTransaction(TCRTransaction* transaction) { transaction_ = transaction; }

bool TCRAlerter::SetProp(TPropId id, const Variant&) {
  // Accepted without being stored, so code that sets auto-commit on any server object need not
  // treat an alerter apart.
  if (id == prAutoCommit) return true;
  UnknownPropId(id, kModule, __LINE__);
}

bool TCRAlerter::GetProp(TPropId id, Variant&) { UnknownPropId(id, kModule, __LINE__); }

bool TCRAlerter::IsActive() const { return active_; }

void TCRDummyAlerter::SendEvent(const AnsiString&, const AnsiString&) {
  throw Exception(AnsiString(da_text::SEventsNotSupported));
}

// Raises before any SetActive call, so IsActive stays false for this class.
void TCRDummyAlerter::Start() { throw Exception(AnsiString(da_text::SEventsNotSupported)); }

void TCRDummyAlerter::Stop() { throw Exception(AnsiString(da_text::SEventsNotSupported)); }

}  // namespace tervane
