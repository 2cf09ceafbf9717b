/*
 * Writes calls into the log's ring and reads them back as text or counts. Both Record overloads
 * fill the slot NextEntry hands out, while the readers walk Calls(), which starts at the oldest
 * entry, so wrapping never shows in their order. Overwritten calls are missing from texts and
 * counts alike.
 */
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

TTestCall& TTestCallLog::NextEntry() {
  if (entries_.size() < KeptCalls) return entries_.emplace_back();
  // Full: call 10001 overwrites index 0 and moves oldest_ to 1; after index 9999 it returns to 0.
  TTestCall& entry = entries_[oldest_];
  if (++oldest_ == entries_.size()) oldest_ = 0;
  ++dropped_;
  return entry;
}

void TTestCallLog::Record(std::string_view operation, std::initializer_list<Variant> arguments) {
  TTestCall& entry = NextEntry();
  // The slot may still hold an older call, so both parts are replaced, even by an empty argument
  // list.
  entry.Operation.assign(operation);
  entry.Arguments.assign(arguments);
}

void TTestCallLog::Record(std::string_view operation, const std::vector<Variant>& arguments) {
  TTestCall& entry = NextEntry();
  entry.Operation.assign(operation);
  entry.Arguments.assign(arguments.begin(), arguments.end());
}

std::vector<AnsiString> TTestCallLog::Texts() const {
  std::vector<AnsiString> texts;
  for (const TTestCall& call : Calls()) texts.push_back(call.Text());
  return texts;
}

std::vector<AnsiString> TTestCallLog::Texts(const AnsiString& operation) const {
  std::vector<AnsiString> texts;
  for (const TTestCall& call : Calls())
    if (call.Operation == operation) texts.push_back(call.Text());
  return texts;
}

Integer TTestCallLog::Count(const AnsiString& operation) const {
  Integer count = 0;
  for (const TTestCall& call : Calls())
    if (call.Operation == operation) ++count;
  return count;
}

}  // namespace tervane::testing
