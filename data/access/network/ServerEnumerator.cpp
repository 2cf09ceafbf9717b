/*
 * Neutral defaults beneath a provider's server list: both property calls end in UnknownPropId, and
 * listing leaves the caller's strings empty.
 */
#include "data/access/network/ServerEnumerator.h"

namespace tervane {

namespace {

constexpr const char* kModule = "DBAccess";

}  // namespace

bool TCRServerEnumerator::SetProp(TPropId id, const Variant&) { UnknownPropId(id, kModule, __LINE__); }

bool TCRServerEnumerator::GetProp(TPropId id, Variant&) { UnknownPropId(id, kModule, __LINE__); }

void TCRServerEnumerator::GetServerList(TStrings& list) { list.Clear(); }

}  // namespace tervane
