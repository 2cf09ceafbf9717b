/*
 * Base login step: a missing connection raises a database error, otherwise the answer is false.
 */
#include "data/access/ConnectDialog.h"

#include "data/access/DataAccessText.h"
#include "platform/DatabaseError.h"

namespace tervane {

bool TCustomConnectDialog::Execute() {
  if (!connection_) DatabaseError(AnsiString(da_text::SConnectionNotDefined));
  return false;
}

}  // namespace tervane
