#pragma once
// TCRCursor: a cursor as a value. A provider's command reads rows through one; a parameter or a
// field holds one that names a cursor open on the server. It is shared between them by reference
// count; the universal layer's cursor wraps a provider's.

#include "data/memory/utilities/SharedObject.h"

namespace tervane {

class TCRCursor : public TSharedObject {
  TERVANE_CLASS(TCRCursor, TSharedObject)

 public:
  TCRCursor() = default;

  // The connection is gone (TSharedObject::Disconnect): a provider's cursor drops its server link.
  // Whether rows can still be read from the cursor; false in the base.
  virtual bool CanFetch() const { return false; }

 protected:
  ~TCRCursor() override = default;
};

}  // namespace tervane
