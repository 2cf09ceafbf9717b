#include "platform/internet/HttpClient.h"

#include <memory>
#include <string>
#include <vector>

#include "platform/Win32.h"

#include <wininet.h>

namespace tervane {

namespace {

struct InternetHandleCloser {
  void operator()(HINTERNET handle) const { ::InternetCloseHandle(handle); }
};
using InternetHandle = std::unique_ptr<void, InternetHandleCloser>;

// Requests that bypass every cache on the way and leave nothing in the local one: a stale version
// list must never stop an update.
constexpr DWORD kRequestFlags =
    INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_PRAGMA_NOCACHE | INTERNET_FLAG_NO_UI;

constexpr DWORD kPieceSize = 64 * 1024;

AnsiString HostOf(const AnsiString& url) {
  std::size_t start = url.find("://");
  start = start == AnsiString::npos ? 0 : start + 3;
  std::size_t end = url.find_first_of("/?#", start);
  return url.substr(start, end == AnsiString::npos ? AnsiString::npos : end - start);
}

// The error of a failed WinINet call, as an exception that names the cause.
[[noreturn]] void RaiseInternetError(DWORD error, const AnsiString& url) {
  AnsiString host = HostOf(url);
  AnsiString cause;
  switch (error) {
    case ERROR_INTERNET_NAME_NOT_RESOLVED:
      cause = "Host not found: " + host;
      break;
    case ERROR_INTERNET_CANNOT_CONNECT:
      cause = "Could not connect to " + host + ": connection refused";
      break;
    case ERROR_INTERNET_TIMEOUT:
      cause = "Read timed out from " + host;
      break;
    case ERROR_INTERNET_CONNECTION_ABORTED:
    case ERROR_INTERNET_CONNECTION_RESET:
      cause = "Connection to " + host + " was closed by the server";
      break;
    case ERROR_INTERNET_INVALID_URL:
    case ERROR_INTERNET_UNRECOGNIZED_SCHEME:
      cause = "Invalid URL: " + url;
      break;
    default:
      cause = "HTTP request to " + host + " failed";
      break;
  }
  throw EIdSocketError(cause + " (error " + std::to_string(error) + ")", error);
}

AnsiString QueryHeader(HINTERNET request, DWORD info) {
  char buffer[512];
  DWORD size = sizeof buffer;
  DWORD index = 0;
  if (!::HttpQueryInfoA(request, info, buffer, &size, &index)) return {};
  return AnsiString(buffer, size);
}

// The announced body length, or -1 when there is none or it does not read as a number.
Int64 ContentLengthOf(HINTERNET request) {
  AnsiString text = QueryHeader(request, HTTP_QUERY_CONTENT_LENGTH);
  if (text.empty() || text.size() > 18) return -1;
  Int64 length = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return -1;
    length = length * 10 + (c - '0');
  }
  return length;
}

// What a request needs of a URL: its host, port and object (path and query), and whether it is
// https.
struct UrlParts {
  AnsiString Host;
  INTERNET_PORT Port = INTERNET_DEFAULT_HTTP_PORT;
  AnsiString Object;
  bool Secure = false;
};

UrlParts CrackUrl(const AnsiString& url) {
  char host[INTERNET_MAX_HOST_NAME_LENGTH + 1] = {};
  std::vector<char> path(url.size() + 2);
  std::vector<char> extra(url.size() + 2);
  URL_COMPONENTSA components{};
  components.dwStructSize = sizeof components;
  components.lpszHostName = host;
  components.dwHostNameLength = sizeof host;
  components.lpszUrlPath = path.data();
  components.dwUrlPathLength = static_cast<DWORD>(path.size());
  components.lpszExtraInfo = extra.data();
  components.dwExtraInfoLength = static_cast<DWORD>(extra.size());
  if (!::InternetCrackUrlA(url.c_str(), static_cast<DWORD>(url.size()), 0, &components))
    RaiseInternetError(::GetLastError(), url);
  if (components.nScheme != INTERNET_SCHEME_HTTP && components.nScheme != INTERNET_SCHEME_HTTPS)
    RaiseInternetError(ERROR_INTERNET_UNRECOGNIZED_SCHEME, url);
  UrlParts parts;
  parts.Host.assign(host, components.dwHostNameLength);
  parts.Port = components.nPort;
  parts.Object.assign(path.data(), components.dwUrlPathLength);
  parts.Object.append(extra.data(), components.dwExtraInfoLength);
  if (parts.Object.empty()) parts.Object.push_back('/');
  parts.Secure = components.nScheme == INTERNET_SCHEME_HTTPS;
  return parts;
}

// "text/html, */*" as the list of media types a request accepts.
std::vector<AnsiString> AcceptTypes(const AnsiString& accept) {
  std::vector<AnsiString> types;
  std::size_t start = 0;
  while (start <= accept.size()) {
    std::size_t end = accept.find(',', start);
    if (end == AnsiString::npos) end = accept.size();
    std::size_t first = accept.find_first_not_of(' ', start);
    std::size_t last = accept.find_last_not_of(' ', end == 0 ? 0 : end - 1);
    if (first != AnsiString::npos && first < end && last != AnsiString::npos && last >= first)
      types.push_back(accept.substr(first, last - first + 1));
    start = end + 1;
  }
  return types;
}

// Puts a stream back as it was before a failed fetch wrote to it.
class StreamRollback {
 public:
  explicit StreamRollback(TStream& stream) : stream_(stream), position_(stream.Position()), size_(stream.Size()) {}
  ~StreamRollback() {
    if (armed_) {
      try {
        stream_.SetSize(size_);
        stream_.SetPosition(position_);
      } catch (...) {
        // A stream that cannot shrink keeps what it has; the fetch's own error is the one raised.
      }
    }
  }
  void Commit() { armed_ = false; }

 private:
  TStream& stream_;
  Int64 position_;
  Int64 size_;
  bool armed_ = true;
};

}  // namespace

TIdHTTP::TIdHTTP(TComponent* owner) : TComponent(owner) {}

void TIdHTTP::Get(const AnsiString& url, TStream& stream) {
  StreamRollback rollback(stream);
  Fetch(url, stream);
  rollback.Commit();
}

void TIdHTTP::Fetch(const AnsiString& url, TStream& stream) {
  response_ = TIdHTTPResponse();
  InternetHandle session(::InternetOpenA(request_.UserAgent.c_str(), INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0));
  if (!session) RaiseInternetError(::GetLastError(), url);

  DWORD receiveTimeout = readTimeout_ > 0 ? static_cast<DWORD>(readTimeout_) : INFINITE;
  ::InternetSetOptionA(session.get(), INTERNET_OPTION_RECEIVE_TIMEOUT, &receiveTimeout, sizeof receiveTimeout);
  if (connectTimeout_ > 0) {
    DWORD connectTimeout = static_cast<DWORD>(connectTimeout_);
    ::InternetSetOptionA(session.get(), INTERNET_OPTION_CONNECT_TIMEOUT, &connectTimeout, sizeof connectTimeout);
  }

  // The accepted types go through the request itself: as an extra header they would follow the
  // library's own "Accept: */*", and the server would read that one.
  const UrlParts parts = CrackUrl(url);
  InternetHandle connection(::InternetConnectA(session.get(), parts.Host.c_str(), parts.Port, nullptr, nullptr,
                                               INTERNET_SERVICE_HTTP, 0, 0));
  if (!connection) RaiseInternetError(::GetLastError(), url);
  const std::vector<AnsiString> acceptTypes = AcceptTypes(request_.Accept);
  std::vector<const char*> acceptList;
  for (const AnsiString& type : acceptTypes) acceptList.push_back(type.c_str());
  acceptList.push_back(nullptr);
  DWORD flags = kRequestFlags | (allowCookies_ ? 0 : INTERNET_FLAG_NO_COOKIES) | (parts.Secure ? INTERNET_FLAG_SECURE : 0);
  InternetHandle request(::HttpOpenRequestA(connection.get(), "GET", parts.Object.c_str(), nullptr, nullptr,
                                            acceptList.data(), flags, 0));
  if (!request) RaiseInternetError(::GetLastError(), url);
  AnsiString headers = "Content-Type: ";
  headers.append(request_.ContentType).append("\r\n");
  if (!::HttpSendRequestA(request.get(), headers.c_str(), static_cast<DWORD>(headers.size()), nullptr, 0))
    RaiseInternetError(::GetLastError(), url);

  DWORD status = 0;
  DWORD size = sizeof status;
  if (!::HttpQueryInfoA(request.get(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr))
    RaiseInternetError(::GetLastError(), url);
  response_.ResponseCode = static_cast<Integer>(status);
  response_.ResponseText = QueryHeader(request.get(), HTTP_QUERY_STATUS_TEXT);
  response_.ContentLength = ContentLengthOf(request.get());
  if (status >= 400) {
    AnsiString version = QueryHeader(request.get(), HTTP_QUERY_VERSION);
    throw EIdHTTPProtocolException((version.empty() ? AnsiString("HTTP/1.1") : version) + " " +
                                       std::to_string(status) + " " + response_.ResponseText,
                                   response_.ResponseCode);
  }

  Int64 expected = response_.ContentLength;
  if (OnWorkBegin) OnWorkBegin(this, TWorkMode::wmRead, expected > 0 ? expected : 0);

  std::vector<Byte> buffer(kPieceSize);
  Int64 received = 0;
  for (;;) {
    // Read what has arrived rather than waiting for a full buffer, so progress follows the wire.
    DWORD available = 0;
    if (!::InternetQueryDataAvailable(request.get(), &available, 0, 0)) RaiseInternetError(::GetLastError(), url);
    if (available == 0) break;
    DWORD wanted = available < kPieceSize ? available : kPieceSize;
    DWORD read = 0;
    if (!::InternetReadFile(request.get(), buffer.data(), wanted, &read)) RaiseInternetError(::GetLastError(), url);
    if (read == 0) break;
    stream.WriteBuffer(buffer.data(), read);
    received += read;
    if (OnWork) OnWork(this, TWorkMode::wmRead, received);
  }

  if (expected >= 0 && received < expected) {
    throw EIdConnClosedGracefully("Connection closed by " + HostOf(url) + " after " + std::to_string(received) +
                                  " of " + std::to_string(expected) + " bytes");
  }
  if (OnWorkEnd) OnWorkEnd(this, TWorkMode::wmRead);
}

}  // namespace tervane
