#pragma once
// TCRVio: the byte stream a provider's wire protocol talks to its server over. A transport
// connects, closes, reads and writes with and without waiting, and waits for incoming data under
// one time-out. The base adds a read-ahead buffer, so a protocol may read a message a few bytes at
// a time without one system call per read.
//
// Buffer arguments are a byte address, an offset into it and a count; results are byte counts.
// Transports never raise for a failed receive or send: they answer 0 and keep the failure's text
// in LastError, and Read and Write pass a shortfall on as a smaller count.

#include "platform/core/Bytes.h"
#include "platform/core/ClassInfo.h"
#include "platform/core/Types.h"

namespace tervane {

class TCRVio : public TObject {
  TERVANE_CLASS(TCRVio, TObject)

 public:
  // Size of the read-ahead buffer, and the request size from which Read bypasses it.
  static constexpr Integer ReadAheadSize = 16384;
  static constexpr Integer DirectReadSize = 2048;
  // Pause after a receive or send that made no progress.
  static constexpr LongWord RetryPauseMs = 10;
  // A Write gives up at this many sends without progress.
  static constexpr int WriteAttempts = 3;

  TCRVio() = default;
  TCRVio(const TCRVio&) = delete;
  TCRVio& operator=(const TCRVio&) = delete;

  // The text of the last failed receive, send, wait or connect; cleared as each receive, send and
  // wait begins. Protocol layers copy it into their own errors.
  const AnsiString& LastError() const { return lastError_; }
  // The last failure was a time-out: a receive or send that waited out its time-out. A protocol
  // reports every time-out in one text, whatever the transport said.
  bool TimedOut() const { return timedOut_; }

  virtual Integer GetTimeout() const = 0;  // seconds
  virtual void SetTimeout(Integer seconds) = 0;
  // The receive time-out alone, in milliseconds (0: none), for a caller that bounds an exchange
  // by a deadline. A transport whose unit is the second (the base) rounds it up to whole seconds.
  virtual void SetReceiveTimeoutMs(Integer ms) { SetTimeout(ms <= 0 ? 0 : (ms - 1) / 1000 + 1); }
  // The same for sending: a Write as a whole ends within it. The base's one time-out serves both.
  virtual void SetSendTimeoutMs(Integer ms) { SetReceiveTimeoutMs(ms); }
  // Every transport calls the base first: it starts a fresh, empty read-ahead buffer (bytes read
  // ahead and not consumed are dropped).
  virtual void Connect();
  virtual void Close() = 0;
  // One receive call: may block until a byte arrives or the receive time-out passes. 0: nothing
  // arrived (peer closed, time-out or error; LastError tells an error).
  virtual Integer ReadNoWait(void* buffer, Integer offset, Integer count) = 0;
  // One send call. 0: failure, with LastError set.
  virtual Integer WriteNoWait(const void* buffer, Integer offset, Integer count) = 0;
  // Delivers `count` bytes, from the read-ahead buffer first. Smaller reads refill the buffer
  // with one receive of up to ReadAheadSize; larger ones receive straight into `buffer`. Answers
  // fewer bytes only when a receive answered 0, after one RetryPauseMs pause.
  virtual Integer Read(void* buffer, Integer offset, Integer count);
  // Sends `count` bytes, resending the rest after partial sends; gives up at the WriteAttempts-th
  // send that made no progress (pausing RetryPauseMs before each retry) and answers what was sent.
  virtual Integer Write(const void* buffer, Integer offset, Integer count);
  // True when data can be read within `timeout` seconds. Every transport overrides it; the base
  // raises EAssertionFailed.
  virtual bool WaitForData(Integer timeout);

 protected:
  void SetLastError(AnsiString text, bool timedOut = false) {
    lastError_ = std::move(text);
    timedOut_ = timedOut;
  }
  void ClearLastError() {
    lastError_.clear();
    timedOut_ = false;
  }

 private:
  // Copies what the read-ahead buffer holds, up to `count`, and advances the arguments.
  Integer ServeReadAhead(Byte* target, Integer& offset, Integer& count);
  // A receive's or send's answer, checked: nothing negative, never more than asked.
  static Integer CheckedCount(Integer result, Integer asked, int line);

  AnsiString lastError_;
  bool timedOut_ = false;
  TBytes readAhead_;
  Integer fillCount_ = 0;
  Integer readPosition_ = 0;  // 0 <= readPosition_ <= fillCount_; both 0 once all is consumed
};

}  // namespace tervane
