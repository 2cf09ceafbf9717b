// A parameter's stored type and a blob value read from any bytes: nothing is read past the input
// (AddressSanitizer); a damaged stored type leaves the type as it was, and a blob loaded from a
// whole stream holds exactly its bytes. Only stream read errors may be raised.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "data/access/sql/DAParams.h"
#include "platform/classes/Streams.h"

using namespace tervane;

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const AnsiString bytes(reinterpret_cast<const char*>(data), size);
  TDAParams params;
  TDAParam* param = params.CreateParam(ftMemo, "P", ptInput);
  {
    TStringStream stream(bytes);
    try {
      param->ReadExtDataType(stream);
    } catch (const EReadError&) {
      Check(param->DataType() == ftMemo);
    }
  }
  TStringStream stream(bytes);
  param->LoadFromStream(stream, ftBlob);
  Check(param->AsString() == bytes);
  return 0;
}
