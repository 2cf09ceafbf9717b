#pragma once
// The address of a file on the product's web server.

#include "platform/core/Types.h"

namespace tervane {

// A host that starts with "1" is taken as a dotted address and used as it is; any other host is
// a domain name whose web server is "www." + host. `path` starts with "/".
AnsiString ProductUrl(const AnsiString& host, const AnsiString& path);

}  // namespace tervane
