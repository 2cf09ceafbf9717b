#pragma once
// TIdHTTP: the blocking HTTP client of the internet components. Get(URL, stream) fetches a URL
// into a stream on the calling thread. Progress comes as events from the read loop: OnWorkBegin
// with the announced length (0 when the server sends none), OnWork with the count read so far
// after every piece, OnWorkEnd once the body is complete. A handler may run the message loop
// there, which is how a window stays alive during a transfer.
//
// Every fetch goes to the server: cached copies never answer, and nothing is cached.
//
// Failures raise: EIdHTTPProtocolException for a status of 400 or above, EIdSocketError when the
// name does not resolve, the connection is refused or breaks, EIdConnClosedGracefully when the
// body ends before its announced length. On failure the stream is put back as it was (size and
// position), so nothing partial looks complete.

#include "platform/Component.h"
#include "platform/Delegate.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"
#include "platform/Types.h"

namespace tervane {

class EIdException : public Exception {
  TERVANE_EXCEPTION(EIdException, Exception)
 public:
  using Exception::Exception;
};

// A failure below HTTP: name resolution, connecting, reading. Carries the system's error number.
class EIdSocketError : public EIdException {
  TERVANE_EXCEPTION(EIdSocketError, EIdException)
 public:
  EIdSocketError(AnsiString message, LongWord lastError) : EIdException(std::move(message)), lastError_(lastError) {}
  LongWord LastError() const { return lastError_; }

 private:
  LongWord lastError_;
};

class EIdConnClosedGracefully : public EIdException {
  TERVANE_EXCEPTION(EIdConnClosedGracefully, EIdException)
 public:
  using EIdException::EIdException;
};

// The server answered with an error status; the message is the status line.
class EIdHTTPProtocolException : public EIdException {
  TERVANE_EXCEPTION(EIdHTTPProtocolException, EIdException)
 public:
  EIdHTTPProtocolException(AnsiString message, Integer errorCode)
      : EIdException(std::move(message)), errorCode_(errorCode) {}
  Integer ErrorCode() const { return errorCode_; }

 private:
  Integer errorCode_;
};

enum class TWorkMode { wmRead, wmWrite };

using TWorkBeginEvent = TDelegate<void(TObject* sender, TWorkMode mode, Int64 workCountMax)>;
using TWorkEvent = TDelegate<void(TObject* sender, TWorkMode mode, Int64 workCount)>;
using TWorkEndEvent = TDelegate<void(TObject* sender, TWorkMode mode)>;

// The request settings a form stores.
struct TIdHTTPRequest {
  AnsiString UserAgent = "Mozilla/3.0 (compatible; Tervane Updater)";
  AnsiString Accept = "text/html, */*";
  AnsiString ContentType = "text/html";
};

// What the last response said.
struct TIdHTTPResponse {
  Integer ResponseCode = 0;
  AnsiString ResponseText;
  // -1 when the server announced no length (a chunked or close-delimited body).
  Int64 ContentLength = -1;
};

class TIdHTTP : public TComponent {
  TERVANE_CLASS(TIdHTTP, TComponent)

 public:
  explicit TIdHTTP(TComponent* owner);

  // Fetches `url` and writes the body to `stream` from its current position.
  void Get(const AnsiString& url, TStream& stream);

  TIdHTTPRequest& Request() { return request_; }
  const TIdHTTPResponse& Response() const { return response_; }
  Integer ResponseCode() const { return response_.ResponseCode; }

  // Milliseconds a read may wait for data; 0 waits for ever.
  Integer ReadTimeout() const { return readTimeout_; }
  void SetReadTimeout(Integer value) { readTimeout_ = value; }
  // Milliseconds the connect may take; 0 is the system's default.
  Integer ConnectTimeout() const { return connectTimeout_; }
  void SetConnectTimeout(Integer value) { connectTimeout_ = value; }
  bool AllowCookies() const { return allowCookies_; }
  void SetAllowCookies(bool value) { allowCookies_ = value; }

  TWorkBeginEvent OnWorkBegin;
  TWorkEvent OnWork;
  TWorkEndEvent OnWorkEnd;

 private:
  void Fetch(const AnsiString& url, TStream& stream);

  TIdHTTPRequest request_;
  TIdHTTPResponse response_;
  Integer readTimeout_ = 0;
  Integer connectTimeout_ = 0;
  bool allowCookies_ = true;
};

}  // namespace tervane
