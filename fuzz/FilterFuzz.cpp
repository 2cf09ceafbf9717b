// Filter expressions over any bytes: parsing ends in a tree or in an exception, never a crash, a
// hang or an overrun; a tree evaluates on records holding values and nulls, and evaluation either
// answers or raises.

#include <cstddef>
#include <cstdint>
#include <string>

#include "data/memory/memstore/FilterExpression.h"
#include "data/memory/store/tests/RecordStoreTestSupport.h"
#include "platform/core/Exceptions.h"

using namespace tervane;

namespace {

struct Store {
  Store()
      : data({{"NAME", dtString, 20},
              {"QTY", dtInt32},
              {"PRICE", dtFloat},
              {"BORN", dtDate},
              {"First Name", dtString, 20},
              {"WNAME", dtWideString, 10}}) {
    data.InitFields();
    data.Open();
  }
  test::TTestData data;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  static Store store;
  TData& data = store.data;
  if (size == 0) return 0;
  // The first byte picks the options.
  data.SetFilterCaseInsensitive(bytes[0] & 1);
  data.SetFilterNoPartialCompare(bytes[0] & 2);
  const AnsiString text(reinterpret_cast<const char*>(bytes + 1), size - 1);
  try {
    TFilterExpression expression(data, text);
    test::TestRecord empty(data);
    test::TestRecord filled(data);
    data.PutFieldAsVariant(1, filled, Variant("Kim*_%"), false);
    data.PutFieldAsVariant(2, filled, Variant(10), false);
    data.PutFieldAsVariant(3, filled, Variant(-1.5), false);
    data.PutFieldAsVariant(4, filled, VarFromDateTime(36000.0), false);
    data.PutFieldAsVariant(6, filled, Variant(u"\uAC00x"), false);
    for (void* record : {static_cast<void*>(empty), static_cast<void*>(filled)}) {
      try {
        expression.Eval(record);
      } catch (const Exception&) {
      }
    }
  } catch (const Exception&) {
  }
  return 0;
}
