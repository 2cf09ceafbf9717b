/*
 * Fills the caller's list with the servers the net manager finds for "postgresql", replacing what
 * it held.
 */
#include "data/postgresql/PgServerEnumerator.h"

#include "data/access/DataAccessModule.h"
#include "data/access/NetManager.h"
#include "platform/Strings.h"

namespace tervane {

void TPgServerEnumerator::GetServerList(TStrings& list) {
  TStringList found;
  NetManager().GetServerList(found, "postgresql", 120, 1);
  list.Assign(&found);
}

}  // namespace tervane
