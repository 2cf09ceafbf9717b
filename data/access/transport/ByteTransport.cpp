#include "data/access/transport/ByteTransport.h"

#include <algorithm>
#include <cstring>

#include "platform/core/Exceptions.h"
#include "platform/values/Clock.h"

namespace tervane {

namespace {
constexpr const char* kModule = "CRVio";
}

void TCRVio::Connect() {
  readAhead_ = TBytes(static_cast<std::size_t>(ReadAheadSize));
  fillCount_ = 0;
  readPosition_ = 0;
}

Integer TCRVio::CheckedCount(Integer result, Integer asked, int line) {
  // A transport may sit on a handler component of the application: never trust it to stay
  // inside the buffer it was given.
  Assert(result <= asked, kModule, line);
  return std::max(result, 0);
}

Integer TCRVio::ServeReadAhead(Byte* target, Integer& offset, Integer& count) {
  Integer served = std::min(fillCount_ - readPosition_, count);
  if (served <= 0) return 0;
  std::memcpy(target + offset, readAhead_.Data() + readPosition_, static_cast<std::size_t>(served));
  offset += served;
  count -= served;
  readPosition_ += served;
  if (readPosition_ == fillCount_) {
    readPosition_ = 0;
    fillCount_ = 0;
  }
  return served;
}

Integer TCRVio::Read(void* buffer, Integer offset, Integer count) {
  Byte* target = static_cast<Byte*>(buffer);
  Integer result = ServeReadAhead(target, offset, count);
  if (count <= 0) return result;
  Assert(readPosition_ == 0 && fillCount_ == 0, kModule, __LINE__);

  if (count < DirectReadSize) {
    if (readAhead_.Length() < static_cast<std::size_t>(ReadAheadSize))
      readAhead_ = TBytes(static_cast<std::size_t>(ReadAheadSize));
    fillCount_ = CheckedCount(ReadNoWait(readAhead_.Data(), 0, ReadAheadSize), ReadAheadSize, __LINE__);
    if (fillCount_ == 0) {
      // Nothing came (peer closed, time-out, error): a second receive would only wait out the
      // time-out again.
      Sleep(RetryPauseMs);
      return result;
    }
    result += ServeReadAhead(target, offset, count);
  }

  while (count > 0) {
    Integer received = CheckedCount(ReadNoWait(target, offset, count), count, __LINE__);
    result += received;
    offset += received;
    count -= received;
    if (received == 0) {
      Sleep(RetryPauseMs);
      break;
    }
  }
  return result;
}

Integer TCRVio::Write(const void* buffer, Integer offset, Integer count) {
  Integer result = 0;
  int zeros = 0;
  while (count > 0) {
    Integer sent = CheckedCount(WriteNoWait(buffer, offset, count), count, __LINE__);
    if (sent > 0) {
      result += sent;
      offset += sent;
      count -= sent;
    } else {
      // Progress does not reset the count: a struggling peer costs at most two pauses per call.
      if (++zeros >= WriteAttempts) break;
      Sleep(RetryPauseMs);
    }
  }
  return result;
}

bool TCRVio::WaitForData(Integer /*timeout*/) {
  Assert(false, kModule, __LINE__);
  return false;
}

}  // namespace tervane
