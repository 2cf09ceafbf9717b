/*
 * Scans into a local list first, so the caller's list is replaced only after the scan has
 * returned.
 */
#include "data/postgresql/universal/PgServerEnumerator.h"

#include "data/access/module/DataAccessModule.h"
#include "data/access/network/NetManager.h"
#include "platform/classes/Strings.h"

namespace tervane {

void TPgServerEnumerator::GetServerList(TStrings& list) {
  TStringList found;
  NetManager().GetServerList(found, "postgresql", 120, 1);
  list.Assign(&found);
}

}  // namespace tervane
