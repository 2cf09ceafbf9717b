// The PostgreSQL geometric text parsers over any text: nothing is read past the text, a path or
// polygon never holds more points than its text can name, and the text an accepted value gives
// reads back to the same text.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "data/postgresql/values/PgGeometric.h"
#include "platform/core/Exceptions.h"

using namespace tervane;

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

template <class T>
void Exercise(const std::string& text) {
  auto value = MakeSharedObject<T>();
  try {
    value->SetAsString(text);
  } catch (const EConvertError&) {
    return;
  }
  if constexpr (std::is_base_of_v<TPgPointsArray, T>) Check(static_cast<std::size_t>(value->GetCount()) <= text.size() / 2 + 1);
  AnsiString formatted = value->GetAsString();
  auto copy = MakeSharedObject<T>();
  copy->SetAsString(formatted);
  Check(copy->GetAsString() == formatted);
  auto assigned = MakeSharedObject<T>();
  assigned->Assign(*copy.Get());
  Check(assigned->GetAsString() == formatted);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (data[0] % 6) {
    case 0: Exercise<TPgPoint>(text); break;
    case 1: Exercise<TPgLSeg>(text); break;
    case 2: Exercise<TPgBox>(text); break;
    case 3: Exercise<TPgPath>(text); break;
    case 4: Exercise<TPgPolygon>(text); break;
    default: Exercise<TPgCircle>(text); break;
  }
  return 0;
}
