#include "launcher/WebAddress.h"

namespace tervane {

AnsiString ProductUrl(const AnsiString& host, const AnsiString& path) {
  AnsiString url = !host.empty() && host[0] == '1' ? "http://" : "http://www.";
  url.append(host).append(path);
  return url;
}

}  // namespace tervane
