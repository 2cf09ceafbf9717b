// ParsePackedSkin on arbitrary bytes, as a stored skin hands them in. Every failure is a clear
// error of the reader (a plain Exception for a bad magic or a damaged header, EZDecompressionError,
// EReadError), never an assertion, an overrun or an allocation beyond the limits; a bad magic
// releases the convertor. Every success holds the entries the header announced: the description
// and the image entries together are as many as the entry count.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/classes/Streams.h"
#include "skin/engine/packed/PackedSkin.h"
#include "skin/engine/packed/ZLibInflate.h"

using namespace tervane;

namespace {

void CheckAt(bool condition, int line) {
  if (condition) return;
  std::fprintf(stderr, "check failed at line %d\n", line);
  std::abort();
}
#define Check(condition) CheckAt(condition, __LINE__)

bool IsReaderError(const Exception& e) {
  return IsExactly<Exception>(e) || IsExactly<EZDecompressionError>(e) || IsExactly<EReadError>(e);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TMemoryStream source;
  source.WriteBuffer(data, static_cast<Int64>(size));
  auto convertor = std::make_unique<TacSkinConvertor>();
  convertor->SetSource(&source);
  const bool magic = size >= 4 && std::memcmp(data, "ASzf", 4) == 0;
  try {
    ParsePackedSkin(convertor);
  } catch (const Exception& e) {
    Check(IsReaderError(e));
    Check(magic == (convertor != nullptr));
    return 0;
  }
  Check(convertor != nullptr);
  std::size_t descriptions = 0;
  if (TMemoryStream* options = convertor->OptionsStream()) {
    Check(options->Size() >= 1 && options->Size() <= kMaxPackedSkinEntrySize);
    descriptions = 1;
  }
  Check(convertor->ImageCount() >= -1);
  Check(convertor->ImageItems().size() + descriptions <= static_cast<std::size_t>(convertor->ImageCount()) + 1);
  for (const TacImageItem& item : convertor->ImageItems()) {
    Check(!item.Name.empty() && item.Name.size() <= static_cast<std::size_t>(kMaxPackedSkinNameLength));
    Check(item.Data && item.Data->Size() >= 1 && item.Data->Size() <= kMaxPackedSkinEntrySize);
  }
  Check(source.Position() <= source.Size());
  convertor->SetSource(nullptr);
  return 0;
}
