#pragma once
// The address of a file on the product's web server, and what may name that server.

#include "platform/core/Types.h"

namespace tervane {

// A host that starts with "1" is taken as a dotted address and used as it is; any other host is
// a domain name whose web server is "www." + host. `path` starts with "/".
AnsiString ProductUrl(const AnsiString& host, const AnsiString& path);

// Whether `text` is a bare host: a dotted IPv4 address (four decimal parts 0..255) or a DNS name
// (labels of letters, digits and inner hyphens, 1..63 characters each, 253 at most in all). The
// host becomes the database server and the start of the URL the main application is fetched
// from, so anything that would change the URL's meaning (a port, a path, user information, a
// fragment, blanks) is refused.
bool IsHostName(const AnsiString& text);

}  // namespace tervane
