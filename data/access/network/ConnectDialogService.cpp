/*
 * Rejects every property id in the base class, so a provider with properties must override both
 * methods.
 */
#include "data/access/network/ConnectDialogService.h"

namespace tervane {

namespace {
constexpr const char* kModule = "DBAccess";
}

bool TConnectDialogService::SetProp(TPropId id, const Variant&) { UnknownPropId(id, kModule, __LINE__); }

bool TConnectDialogService::GetProp(TPropId id, Variant&) { UnknownPropId(id, kModule, __LINE__); }

}  // namespace tervane
