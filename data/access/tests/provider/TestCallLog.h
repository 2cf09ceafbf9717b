#pragma once
// What an object of the test provider was asked to do: every call it receives, in order, with its
// arguments, so a test can check what the component layer sent.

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
  void Record(AnsiString operation, std::vector<Variant> arguments = {});
  void Clear() { calls_.clear(); }

  const std::vector<TTestCall>& Calls() const { return calls_; }
  // The calls as text, in order.
  std::vector<AnsiString> Texts() const;
  // Only the calls of one operation, as text.
  std::vector<AnsiString> Texts(const AnsiString& operation) const;
  Integer Count(const AnsiString& operation) const;

 private:
  std::vector<TTestCall> calls_;
};

}  // namespace tervane::testing
