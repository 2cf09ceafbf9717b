#pragma once
// TResourceStream: a read-only stream over a data resource (RCDATA) of a module, found by name.
// Under Windows these are the resources compiled into a program (tervane_add_rcdata in CMake);
// other systems have no resources, so every lookup there raises EResNotFound.

#include "platform/classes/Streams.h"

namespace tervane {

// A resource that the module does not hold: "Resource <name> not found".
class EResNotFound : public Exception {
  TERVANE_EXCEPTION(EResNotFound, Exception)
 public:
  using Exception::Exception;
};

class TResourceStream : public TCustomMemoryStream {
  TERVANE_CLASS(TResourceStream, TCustomMemoryStream)

 public:
  // The RCDATA resource `name` of the module `instance` (an HINSTANCE; null for the program),
  // names comparing without case as the system does. The stream reads the module's own memory.
  TResourceStream(void* instance, const AnsiString& name);

  // Raises EStreamError: the resource cannot change.
  Integer Write(const void* buffer, Integer count) override;
};

}  // namespace tervane
