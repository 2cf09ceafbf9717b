#include "data/access/tests/provider/TestCallLog.h"

namespace tervane::testing {

AnsiString TTestCall::Text() const {
  if (Arguments.empty()) return Operation;
  AnsiString text = Operation + "(";
  for (std::size_t i = 0; i < Arguments.size(); ++i) {
    if (i > 0) text += ", ";
    text += VarToStr(Arguments[i]);
  }
  return text + ")";
}

void TTestCallLog::Record(AnsiString operation, std::vector<Variant> arguments) {
  if (calls_.size() == 2 * KeptCalls) {
    // The older half goes at once, so dropping costs a constant per call.
    calls_.erase(calls_.begin(), calls_.begin() + static_cast<std::ptrdiff_t>(KeptCalls));
    dropped_ += KeptCalls;
  }
  calls_.push_back(TTestCall{std::move(operation), std::move(arguments)});
}

std::vector<AnsiString> TTestCallLog::Texts() const {
  std::vector<AnsiString> texts;
  for (const TTestCall& call : calls_) texts.push_back(call.Text());
  return texts;
}

std::vector<AnsiString> TTestCallLog::Texts(const AnsiString& operation) const {
  std::vector<AnsiString> texts;
  for (const TTestCall& call : calls_)
    if (call.Operation == operation) texts.push_back(call.Text());
  return texts;
}

Integer TTestCallLog::Count(const AnsiString& operation) const {
  Integer count = 0;
  for (const TTestCall& call : calls_)
    if (call.Operation == operation) ++count;
  return count;
}

}  // namespace tervane::testing
