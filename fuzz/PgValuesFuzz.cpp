// Arbitrary bytes as a server value in text form, read into a record slot of every data type the
// type map gives: the first byte chooses the connection's settings (unicode, hex bytea, client
// encoding) and trimming, the second the declared length of character slots, the rest is the value.
// Each slot is allocated to its exact size, so AddressSanitizer sees any write beyond it; every
// read must take exactly the value's bytes and leave a wide text without half a surrogate pair.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "data/memory/store/Blob.h"
#include "data/postgresql/PgDataTypes.h"
#include "data/postgresql/PgMessageBuffer.h"
#include "data/postgresql/PgTextConverter.h"
#include "platform/Exceptions.h"

using namespace tervane;

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

class TValueTransport : public TCRVio {
 public:
  explicit TValueTransport(std::string bytes) : bytes_(std::move(bytes)) {}
  Integer GetTimeout() const override { return 0; }
  void SetTimeout(Integer) override {}
  void Close() override {}
  Integer ReadNoWait(void* buffer, Integer offset, Integer count) override {
    std::size_t n = std::min(static_cast<std::size_t>(count), bytes_.size() - at_);
    if (n == 0) SetLastError("end of input");
    std::memcpy(static_cast<Byte*>(buffer) + offset, bytes_.data() + at_, n);
    at_ += n;
    return static_cast<Integer>(n);
  }
  Integer WriteNoWait(const void*, Integer, Integer count) override { return count; }

 private:
  std::string bytes_;
  std::size_t at_ = 0;
};

constexpr Byte kSentinel = 0x5A;

constexpr Word kDataTypes[] = {
    dtString,  dtHeapString, dtWideString, dtHeapWideString, dtGuid,     dtInt16,         dtInt32,
    dtInt64,   dtFloat,      dtCurrency,   dtBcd,            dtMoney,    dtBoolean,       dtBlob,
    dtMemo,    dtWideMemo,   dtDate,       dtTime,           dtDateTime, dtPgDate,        dtPgTime,
    dtPgTimeTZ, dtPgTimeStamp, dtPgTimeStampTZ, dtPgInterval, dtPgPoint, dtPgLSeg,        dtPgBox,
    dtPgPath,  dtPgPolygon,  dtPgCircle,
};

const char* const kEncodings[] = {"UTF8", "UHC", "SJIS", "EUC_JP", "EUC_TW", "GB18030", "MULE_INTERNAL", "LATIN1"};

TSharedObject* MakeObject(Word dataType) {
  switch (dataType) {
    case dtBlob: case dtMemo: return new TBlob(false);
    case dtWideMemo: return new TBlob(true);
    case dtPgDate: return new TPgDate();
    case dtPgTime: case dtPgTimeTZ: return new TPgTime();
    case dtPgTimeStamp: case dtPgTimeStampTZ: return new TPgTimeStamp();
    case dtPgInterval: return new TPgInterval();
    case dtPgPoint: return new TPgPoint();
    case dtPgLSeg: return new TPgLSeg();
    case dtPgBox: return new TPgBox();
    case dtPgPath: return new TPgPath();
    case dtPgPolygon: return new TPgPolygon();
    case dtPgCircle: return new TPgCircle();
    default: return nullptr;
  }
}

// The record's slot, or a heap string's chunk.
Integer SlotSize(Word dataType, Integer length) {
  if (dataType == dtHeapString) return length + 1;
  if (dataType == dtHeapWideString) return 2 * length + 2;
  Integer size = FieldSizeOf(dataType, length);
  return size > 0 ? size : RefFieldSize;
}

void ReadOne(const std::string& value, Word dataType, const TPgConnectionSettings& settings, bool trim,
             Integer length) {
  TPgSQLNet net;
  net.SetVio(std::make_unique<TValueTransport>(value + static_cast<char>(kSentinel)));
  Integer size = SlotSize(dataType, length);
  std::unique_ptr<Byte[]> slot(new Byte[static_cast<std::size_t>(size)]);
  std::memset(slot.get(), 0xCD, static_cast<std::size_t>(size));
  TSharedRef<TSharedObject> object = TSharedRef<TSharedObject>::Adopt(MakeObject(dataType));
  if (object) {
    void* pointer = object.Get();
    std::memcpy(slot.get(), &pointer, sizeof pointer);
  }
  Word subType = dataType == dtPgTimeTZ ? dtPgTimeTZ : dataType == dtPgTimeStampTZ ? dtPgTimeStampTZ : dataType;
  try {
    TPgTextConverter::ReadValue(net, static_cast<Integer>(value.size()), settings, trim, subType, dataType,
                                slot.get(), size);
  } catch (const EAssertionFailed&) {
    std::abort();
  } catch (const Exception&) {
    return;  // a refused value; the record set drops the rest of the answer
  }
  Check(net.ReadByte() == kSentinel);
  if (dataType == dtWideString || dataType == dtHeapWideString) {
    Integer units = size / 2;
    std::vector<char16_t> text(static_cast<std::size_t>(units));
    std::memcpy(text.data(), slot.get(), static_cast<std::size_t>(units) * 2);
    Integer end = 0;
    while (end < units && text[static_cast<std::size_t>(end)] != 0) ++end;
    Check(end < units);
    Check(end == 0 || !(text[static_cast<std::size_t>(end) - 1] >= 0xD800 && text[static_cast<std::size_t>(end) - 1] <= 0xDBFF));
  } else if (dataType == dtString || dataType == dtHeapString || dataType == dtGuid) {
    Check(std::memchr(slot.get(), 0, static_cast<std::size_t>(size)) != nullptr);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const Byte flags = data[0];
  const Integer length = data[1];
  const std::string value(reinterpret_cast<const char*>(data) + 2, size - 2);
  TPgConnectionSettings settings;
  settings.UseUnicode = (flags & 1) != 0;
  settings.ByteaHex = (flags & 2) != 0;
  settings.ClientEncoding = kEncodings[(flags >> 3) & 7];
  const bool trim = (flags & 4) != 0;
  for (Word dataType : kDataTypes) ReadOne(value, dataType, settings, trim, length);
  return 0;
}
