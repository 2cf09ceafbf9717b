#pragma once
// Failover: after a lost connection was reconnected, EFailOver asks whoever started the
// interrupted operation in the component layer to repeat it. The cause says which operation; a
// connection keeps the operations in progress on a stack to know it, and its OnConnectionLost
// event chooses the retry mode.

#include <vector>

#include "platform/core/Exceptions.h"
#include "platform/core/Types.h"

namespace tervane {

// The operation during which a connection was lost.
enum TConnLostCause : Byte {
  clUnknown = 0,
  clExecute = 1,
  clOpen = 2,
  clRefresh = 3,
  clApply = 4,
  clServiceQuery = 5,
  clTransStart = 6,
  clConnectionApply = 7,
  clConnect = 8,
};

// What the connection does after it lost its server: raise the error, reconnect, or reconnect
// and repeat the interrupted operation.
enum TRetryMode : Byte {
  rmRaise = 0,
  rmReconnect = 1,
  rmReconnectExecute = 2,
};

// One operation in progress on a connection: what it is, whether it may be repeated after a
// reconnect, and how many repeats it was granted so far.
struct TFailOverOperation {
  TConnLostCause Cause;
  bool AllowFailOver;
  Integer Repeats = 0;
};

// How many times one operation is repeated after reconnects. A server that takes the connection
// and drops it again would otherwise make its caller loop for ever: the loss after the last repeat
// is raised to the caller.
inline constexpr Integer MaxFailOverRepeats = 3;

// The operations in progress on a connection, innermost last. Storage grows by 50 entries
// whenever it is full.
class TOperationsStack {
 public:
  static constexpr Integer GrowBy = 50;

  // Appends the entry and answers the index it was stored at.
  Integer Push(TConnLostCause cause, bool allowFailOver) {
    if (entries_.size() == entries_.capacity()) entries_.reserve(entries_.capacity() + GrowBy);
    entries_.push_back({cause, allowFailOver});
    return Count() - 1;
  }
  // Removes the innermost entry; nothing when empty.
  void Pop() {
    if (!entries_.empty()) entries_.pop_back();
  }

  Integer Count() const { return static_cast<Integer>(entries_.size()); }
  Integer Capacity() const { return static_cast<Integer>(entries_.capacity()); }
  const TFailOverOperation& Items(Integer index) const { return entries_[static_cast<std::size_t>(index)]; }
  // Counts one repeat granted to the entry at `index`.
  void CountRepeat(Integer index) { ++entries_[static_cast<std::size_t>(index)].Repeats; }

 private:
  std::vector<TFailOverOperation> entries_;
};

class EFailOver : public Exception {
  TERVANE_EXCEPTION(EFailOver, Exception)

 public:
  // The message stays empty: the exception is caught and acted on, never shown.
  explicit EFailOver(TConnLostCause cause) : cause_(cause) {}

  TConnLostCause ConnLostCause() const { return cause_; }

 private:
  TConnLostCause cause_;
};

}  // namespace tervane
