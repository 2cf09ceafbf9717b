#pragma once
// The message of the exception an action raises, or "(no exception)": lets a table of cases
// compare messages in one expectation each.

#include <functional>

#include "platform/core/Exceptions.h"

namespace tervane::testing {

inline AnsiString RaisedMessage(const std::function<void()>& action) {
  try {
    action();
  } catch (const Exception& e) {
    return e.Message();
  }
  return "(no exception)";
}

}  // namespace tervane::testing
