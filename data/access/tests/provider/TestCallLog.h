#pragma once
// What an object of the test provider was asked to do: every call it receives, in order, with its
// arguments, so a test can check what the component layer sent. The log keeps the latest calls
// only: a connection that lives through a long run (a pooled one lent and returned millions of times)
// must not grow without bound. No test looks that far back.

#include <vector>

#include "platform/core/Types.h"
#include "platform/values/Variant.h"

namespace tervane::testing {

struct TTestCall {
  AnsiString Operation;
  std::vector<Variant> Arguments;

  // "Operation" without arguments, else "Operation(a, b)" with the arguments as text.
  AnsiString Text() const;
};

class TTestCallLog {
 public:
  // The log holds at least this many of the latest calls, and at most twice as many.
  static constexpr std::size_t KeptCalls = 10000;

  void Record(AnsiString operation, std::vector<Variant> arguments = {});
  void Clear() {
    calls_.clear();
    dropped_ = 0;
  }
  // The oldest calls dropped to keep the log bounded.
  std::size_t Dropped() const { return dropped_; }

  const std::vector<TTestCall>& Calls() const { return calls_; }
  // The calls as text, in order.
  std::vector<AnsiString> Texts() const;
  // Only the calls of one operation, as text.
  std::vector<AnsiString> Texts(const AnsiString& operation) const;
  Integer Count(const AnsiString& operation) const;

 private:
  std::vector<TTestCall> calls_;
  std::size_t dropped_ = 0;
};

}  // namespace tervane::testing
