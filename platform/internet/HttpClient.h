#pragma once
// TIdHTTP: the blocking HTTP client of the internet components. Get(URL, stream) fetches a URL
// into a stream and returns when the body is complete. Progress comes as events on the calling
// thread: OnWorkBegin with the announced length (0 when the server sends none), OnWork with the
// count read so far after every piece, OnWorkEnd once the body is complete.
//
// The network calls run on a thread of their own; the calling thread waits for them in short
// slices and, when it is the main thread, runs the main-thread wait hook between them (the
// application processes its messages there), so windows stay drawn, movable and closable during
// a slow or stalled transfer. A handler that runs meanwhile may call Disconnect to cancel it.
//
// Every fetch goes to the server: cached copies never answer, and nothing is cached.
//
// Bounds: a transfer that receives nothing for ReadTimeout milliseconds fails; a ReadTimeout of 0
// does not wait for ever but for StallLimit (60 s), so a server that stalls cannot hold the
// program. A body longer than MaxBodySize (256 MB, held whole in memory) or than the length the
// server announced fails too.
//
// Failures raise: EIdHTTPProtocolException for a status of 400 or above, EIdSocketError when the
// name does not resolve, the connection is refused, breaks or stalls, EIdConnClosedGracefully when
// the body ends before its announced length, EIdReadLimit for a body over its bounds,
// EIdClosedSocket after Disconnect. On failure the stream is put back as it was (size and
// position), so nothing partial looks complete.

#include "platform/classes/Component.h"
#include "platform/classes/Streams.h"
#include "platform/core/Delegate.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Types.h"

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

// The body is longer than the client accepts or than the server announced.
class EIdReadLimit : public EIdException {
  TERVANE_EXCEPTION(EIdReadLimit, EIdException)
 public:
  using EIdException::EIdException;
};

// The transfer was cancelled by Disconnect.
class EIdClosedSocket : public EIdException {
  TERVANE_EXCEPTION(EIdClosedSocket, EIdException)
 public:
  using EIdException::EIdException;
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

  // Milliseconds a transfer may go without receiving anything; 0 is StallLimit.
  Integer ReadTimeout() const { return readTimeout_; }
  void SetReadTimeout(Integer value) { readTimeout_ = value; }
  // The bound of a ReadTimeout of 0, in milliseconds.
  static constexpr Integer kDefaultStallLimit = 60000;
  Integer StallLimit() const { return stallLimit_; }
  void SetStallLimit(Integer value) { stallLimit_ = value > 0 ? value : kDefaultStallLimit; }
  // The longest body accepted, in bytes.
  static constexpr Int64 kDefaultMaxBodySize = Int64(256) * 1024 * 1024;
  Int64 MaxBodySize() const { return maxBodySize_; }
  void SetMaxBodySize(Int64 value) { maxBodySize_ = value > 0 ? value : kDefaultMaxBodySize; }
  // Milliseconds the connect may take; 0 is the system's default.
  Integer ConnectTimeout() const { return connectTimeout_; }
  void SetConnectTimeout(Integer value) { connectTimeout_ = value; }
  bool AllowCookies() const { return allowCookies_; }
  void SetAllowCookies(bool value) { allowCookies_ = value; }

  // Whether a Get is under way.
  bool Transferring() const { return transferring_; }
  // Cancels the Get under way (called from a handler that runs during it); its Get raises
  // EIdClosedSocket. No effect when nothing is being fetched.
  void Disconnect();

  TWorkBeginEvent OnWorkBegin;
  TWorkEvent OnWork;
  TWorkEndEvent OnWorkEnd;

 private:
  void Fetch(const AnsiString& url, TStream& stream);

  TIdHTTPRequest request_;
  TIdHTTPResponse response_;
  Integer readTimeout_ = 0;
  Integer stallLimit_ = kDefaultStallLimit;
  Int64 maxBodySize_ = kDefaultMaxBodySize;
  bool transferring_ = false;
  bool disconnectAsked_ = false;
  Integer connectTimeout_ = 0;
  bool allowCookies_ = true;
};

}  // namespace tervane
