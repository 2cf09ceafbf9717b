#include "platform/internet/HttpClient.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/system/Threads.h"
#include "platform/core/Win32.h"

#include <wininet.h>

namespace tervane {

namespace {

// Requests that bypass every cache on the way and leave nothing in the local one: a stale version
// list must never stop an update.
constexpr DWORD kRequestFlags =
    INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_PRAGMA_NOCACHE | INTERNET_FLAG_NO_UI;

constexpr DWORD kPieceSize = 64 * 1024;

// WSAETIMEDOUT: Wine's WinINet reports a receive time-out as the socket's error.
constexpr DWORD kSocketTimedOut = 10060;

// The system's own receive time-out runs this much past the transfer's bound, so that the bound
// decides and the system's time-out only ends a worker left behind (see TTransfer).
constexpr DWORD kReceiveTimeoutMargin = 2000;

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
    case kSocketTimedOut:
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

// The network side of one request, on a thread of its own. The worker publishes what it learns
// (the status line and headers, then the body piece by piece) under the lock, and the caller
// takes it from there on its own thread.
//
// A caller that gives up (a bound passed, a Disconnect) closes the handles and does not wait: on
// Windows closing them ends the worker's blocking call, but Wine's WinINet keeps a call in
// progress alive until the socket's own receive time-out (just past the transfer's bound). So the
// state is shared, and a worker that outlives its caller ends by itself and frees it.
class TTransfer {
 public:
  struct TSettings {
    AnsiString Url;
    TIdHTTPRequest Request;
    bool AllowCookies = true;
    DWORD ReceiveTimeout = 0;
    DWORD ConnectTimeout = 0;
  };

  // What the caller has not taken yet.
  struct TNews {
    bool HeadersKnown = false;  // the headers arrived with this news
    DWORD Status = 0;
    AnsiString StatusText;
    AnsiString Version;
    Int64 ContentLength = -1;
    std::vector<Byte> Body;
    bool Finished = false;
    std::exception_ptr Error;
  };

  explicit TTransfer(TSettings settings) : shared_(std::make_shared<TShared>(std::move(settings))) {
    worker_ = std::thread([shared = shared_] { shared->Run(); });
  }
  TTransfer(const TTransfer&) = delete;
  TTransfer& operator=(const TTransfer&) = delete;
  ~TTransfer() {
    if (shared_->Abort())
      worker_.join();
    else
      worker_.detach();
  }

  // Waits up to `milliseconds` for something new and takes it.
  TNews Take(int milliseconds) { return shared_->Take(milliseconds); }

 private:
  class TShared {
   public:
    explicit TShared(TSettings settings) : settings_(std::move(settings)) {}

    TNews Take(int milliseconds) {
      std::unique_lock lock(mutex_);
      changed_.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return HasNews(); });
      TNews news;
      if (headersKnown_ && !headersTaken_) {
        headersTaken_ = true;
        news.HeadersKnown = true;
        news.Status = status_;
        news.StatusText = statusText_;
        news.Version = version_;
        news.ContentLength = contentLength_;
      }
      news.Body.swap(body_);
      news.Finished = finished_;
      news.Error = error_;
      return news;
    }

    // Stops the worker's use of the network; answers whether it has finished already.
    bool Abort() {
      std::lock_guard lock(mutex_);
      aborted_ = true;
      CloseHandles();
      return finished_;
    }

    void Run() {
      try {
        Transfer();
      } catch (...) {
        std::lock_guard lock(mutex_);
        error_ = std::current_exception();
      }
      std::lock_guard lock(mutex_);
      finished_ = true;
      CloseHandles();
      changed_.notify_all();
    }

   private:
    bool HasNews() const { return (headersKnown_ && !headersTaken_) || !body_.empty() || finished_; }

    // Under the lock; innermost first.
    void CloseHandles() {
      for (HINTERNET* handle : {&request_, &connection_, &session_}) {
        if (*handle) ::InternetCloseHandle(*handle);
        *handle = nullptr;
      }
    }

    // Keeps a handle the worker made, unless the caller has given up meanwhile.
    HINTERNET Keep(HINTERNET& slot, HINTERNET handle) {
      std::lock_guard lock(mutex_);
      if (aborted_) {
        if (handle) ::InternetCloseHandle(handle);
        throw EIdClosedSocket("Disconnected");
      }
      slot = handle;
      return handle;
    }

    void SetReceiveTimeout(HINTERNET handle) {
      DWORD receiveTimeout = settings_.ReceiveTimeout;
      ::InternetSetOptionA(handle, INTERNET_OPTION_RECEIVE_TIMEOUT, &receiveTimeout, sizeof receiveTimeout);
    }

    void Transfer() {
      const AnsiString& url = settings_.Url;
      HINTERNET session = Keep(session_, ::InternetOpenA(settings_.Request.UserAgent.c_str(),
                                                         INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0));
      if (!session) RaiseInternetError(::GetLastError(), url);
      SetReceiveTimeout(session);
      if (settings_.ConnectTimeout > 0) {
        DWORD connectTimeout = settings_.ConnectTimeout;
        ::InternetSetOptionA(session, INTERNET_OPTION_CONNECT_TIMEOUT, &connectTimeout, sizeof connectTimeout);
      }

      // The accepted types go through the request itself: as an extra header they would follow
      // the library's own "Accept: */*", and the server would read that one.
      const UrlParts parts = CrackUrl(url);
      HINTERNET connection = Keep(connection_, ::InternetConnectA(session, parts.Host.c_str(), parts.Port, nullptr,
                                                                  nullptr, INTERNET_SERVICE_HTTP, 0, 0));
      if (!connection) RaiseInternetError(::GetLastError(), url);
      SetReceiveTimeout(connection);
      const std::vector<AnsiString> acceptTypes = AcceptTypes(settings_.Request.Accept);
      std::vector<const char*> acceptList;
      for (const AnsiString& type : acceptTypes) acceptList.push_back(type.c_str());
      acceptList.push_back(nullptr);
      DWORD flags = kRequestFlags | (settings_.AllowCookies ? 0 : INTERNET_FLAG_NO_COOKIES) |
                    (parts.Secure ? INTERNET_FLAG_SECURE : 0);
      HINTERNET request = Keep(request_, ::HttpOpenRequestA(connection, "GET", parts.Object.c_str(), nullptr, nullptr,
                                                            acceptList.data(), flags, 0));
      if (!request) RaiseInternetError(::GetLastError(), url);
      // The request's own time-out is the one its reads use.
      SetReceiveTimeout(request);
      AnsiString headers = "Content-Type: ";
      headers.append(settings_.Request.ContentType).append("\r\n");
      if (!::HttpSendRequestA(request, headers.c_str(), static_cast<DWORD>(headers.size()), nullptr, 0))
        RaiseInternetError(::GetLastError(), url);

      DWORD status = 0;
      DWORD size = sizeof status;
      if (!::HttpQueryInfoA(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr))
        RaiseInternetError(::GetLastError(), url);
      {
        std::lock_guard lock(mutex_);
        status_ = status;
        statusText_ = QueryHeader(request, HTTP_QUERY_STATUS_TEXT);
        version_ = QueryHeader(request, HTTP_QUERY_VERSION);
        contentLength_ = ContentLengthOf(request);
        headersKnown_ = true;
        changed_.notify_all();
      }
      if (status >= 400) return;

      std::vector<Byte> buffer(kPieceSize);
      for (;;) {
        // Read what has arrived rather than waiting for a full buffer, so progress follows the wire.
        DWORD available = 0;
        if (!::InternetQueryDataAvailable(request, &available, 0, 0)) RaiseInternetError(::GetLastError(), url);
        if (available == 0) break;
        DWORD wanted = available < kPieceSize ? available : kPieceSize;
        DWORD read = 0;
        if (!::InternetReadFile(request, buffer.data(), wanted, &read)) RaiseInternetError(::GetLastError(), url);
        if (read == 0) break;
        std::lock_guard lock(mutex_);
        if (aborted_) return;
        body_.insert(body_.end(), buffer.begin(), buffer.begin() + read);
        changed_.notify_all();
      }
    }

    const TSettings settings_;
    std::mutex mutex_;  // guards what follows
    std::condition_variable changed_;
    HINTERNET session_ = nullptr;
    HINTERNET connection_ = nullptr;
    HINTERNET request_ = nullptr;
    bool aborted_ = false;
    bool headersKnown_ = false;
    bool headersTaken_ = false;
    DWORD status_ = 0;
    AnsiString statusText_;
    AnsiString version_;
    Int64 contentLength_ = -1;
    std::vector<Byte> body_;
    bool finished_ = false;
    std::exception_ptr error_;
  };

  std::shared_ptr<TShared> shared_;
  std::thread worker_;
};

// How long the calling thread sleeps between looks at the transfer (and runs of the wait hook).
constexpr int kWaitSlice = 20;

// Marks a client busy for the length of a Get.
class TransferringFlag {
 public:
  explicit TransferringFlag(bool& flag) : flag_(flag) { flag_ = true; }
  ~TransferringFlag() { flag_ = false; }
  TransferringFlag(const TransferringFlag&) = delete;
  TransferringFlag& operator=(const TransferringFlag&) = delete;

 private:
  bool& flag_;
};

}  // namespace

TIdHTTP::TIdHTTP(TComponent* owner) : TComponent(owner) {}

void TIdHTTP::Get(const AnsiString& url, TStream& stream) {
  // A handler that runs during a transfer must not start another on the same client.
  if (transferring_) throw EIdException("A transfer is already under way");
  TransferringFlag busy(transferring_);
  disconnectAsked_ = false;
  StreamRollback rollback(stream);
  Fetch(url, stream);
  rollback.Commit();
}

void TIdHTTP::Disconnect() {
  if (transferring_) disconnectAsked_ = true;
}

void TIdHTTP::Fetch(const AnsiString& url, TStream& stream) {
  using Clock = std::chrono::steady_clock;
  response_ = TIdHTTPResponse();
  const Integer bound = readTimeout_ > 0 ? readTimeout_ : stallLimit_;
  TTransfer::TSettings settings;
  settings.Url = url;
  settings.Request = request_;
  settings.AllowCookies = allowCookies_;
  settings.ReceiveTimeout = static_cast<DWORD>(bound) + kReceiveTimeoutMargin;
  settings.ConnectTimeout = connectTimeout_ > 0 ? static_cast<DWORD>(connectTimeout_) : 0;
  TTransfer transfer(std::move(settings));

  Int64 expected = -1;
  Int64 received = 0;
  auto lastNews = Clock::now();
  for (;;) {
    TTransfer::TNews news = transfer.Take(kWaitSlice);
    if (news.HeadersKnown || !news.Body.empty()) lastNews = Clock::now();
    if (news.HeadersKnown) {
      response_.ResponseCode = static_cast<Integer>(news.Status);
      response_.ResponseText = news.StatusText;
      response_.ContentLength = news.ContentLength;
      if (news.Status >= 400) {
        throw EIdHTTPProtocolException((news.Version.empty() ? AnsiString("HTTP/1.1") : news.Version) + " " +
                                           std::to_string(news.Status) + " " + response_.ResponseText,
                                       response_.ResponseCode);
      }
      expected = news.ContentLength;
      if (expected > maxBodySize_) {
        throw EIdReadLimit(HostOf(url) + " announced " + std::to_string(expected) + " bytes, more than the " +
                           std::to_string(maxBodySize_) + " accepted");
      }
      if (OnWorkBegin) OnWorkBegin(this, TWorkMode::wmRead, expected > 0 ? expected : 0);
    }
    if (!news.Body.empty()) {
      received += static_cast<Int64>(news.Body.size());
      if (received > maxBodySize_) {
        throw EIdReadLimit("The body from " + HostOf(url) + " is longer than the " + std::to_string(maxBodySize_) +
                           " bytes accepted");
      }
      if (expected >= 0 && received > expected) {
        throw EIdReadLimit("The body from " + HostOf(url) + " is longer than the " + std::to_string(expected) +
                           " bytes announced");
      }
      stream.WriteBuffer(news.Body.data(), static_cast<Int64>(news.Body.size()));
      if (OnWork) OnWork(this, TWorkMode::wmRead, received);
    }
    if (news.Error) std::rethrow_exception(news.Error);
    if (news.Finished) break;
    if (disconnectAsked_) throw EIdClosedSocket("Disconnected during the transfer from " + HostOf(url));
    if (Clock::now() - lastNews >= std::chrono::milliseconds(bound)) {
      throw EIdSocketError("Read timed out from " + HostOf(url) + ": nothing received for " + std::to_string(bound) +
                               " ms (error " + std::to_string(ERROR_INTERNET_TIMEOUT) + ")",
                           ERROR_INTERNET_TIMEOUT);
    }
    RunMainThreadWaitHook();
  }

  if (expected >= 0 && received < expected) {
    throw EIdConnClosedGracefully("Connection closed by " + HostOf(url) + " after " + std::to_string(received) +
                                  " of " + std::to_string(expected) + " bytes");
  }
  if (OnWorkEnd) OnWorkEnd(this, TWorkMode::wmRead);
}

}  // namespace tervane
