// Arbitrary bytes as a server value in text or binary form, read into a record slot of every data
// type the type map gives: the first byte chooses the form (bit 6 binary), the connection's settings
// (unicode, hex bytea, client encoding, integer date-times in bit 7) and trimming, the second the
// declared length of character slots, the rest is the value. Each slot is allocated to its exact
// size, so AddressSanitizer sees any write beyond it; every read must take exactly the value's bytes
// and leave a wide text without half a surrogate pair. A binary read takes exactly its bytes even
// when it refuses them, and a binary value read into an object is written back with a length that
// matches its bytes. The value is also parsed as numeric text.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "data/memory/store/Blob.h"
#include "data/postgresql/protocol/PgMessageBuffer.h"
#include "data/postgresql/server/PgBinaryConverter.h"
#include "data/postgresql/server/PgTextConverter.h"
#include "data/postgresql/types/PgDataTypes.h"
#include "platform/core/Exceptions.h"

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

// Binary forms that depend on the sub type: numerics, float4, zones.
constexpr struct {
  Word dataType;
  Word subType;
} kBinarySubTypes[] = {
    {dtInt16, dtPgNumeric}, {dtInt32, dtPgNumeric}, {dtInt64, dtPgNumeric}, {dtFloat, dtPgNumeric},
    {dtFloat, dtPgSingle},  {dtInt32, dtOID},       {dtTime, dtPgTimeTZ},   {dtDateTime, dtPgTimeStampTZ},
    {dtPgTime, dtPgTimeTZ}, {dtPgTimeStamp, dtPgTimeStampTZ},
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

// A written value: int32 -1 alone, or an int32 length that counts the bytes after it.
void CheckFraming(const std::string& written) {
  Check(written.size() >= 4);
  LongWord length = 0;
  for (std::size_t i = 0; i < 4; ++i) length = (length << 8) | static_cast<Byte>(written[i]);
  if (static_cast<Integer>(length) == -1)
    Check(written.size() == 4);
  else
    Check(length == written.size() - 4);
}

class TWrittenTransport : public TCRVio {
 public:
  std::string Sent;
  Integer GetTimeout() const override { return 0; }
  void SetTimeout(Integer) override {}
  void Close() override {}
  Integer ReadNoWait(void*, Integer, Integer) override { return 0; }
  Integer WriteNoWait(const void* buffer, Integer offset, Integer count) override {
    Sent.append(static_cast<const char*>(buffer) + offset, static_cast<std::size_t>(count));
    return count;
  }
};

void WriteBack(TSharedObject* object, Word dataType, Word subType, const TPgConnectionSettings& settings) {
  TPgSQLNet net;
  auto transport = std::make_unique<TWrittenTransport>();
  TWrittenTransport* sent = transport.get();
  net.SetVio(std::move(transport));
  try {
    TPgBinaryConverter::WriteValue(VarFromObject(object), net, settings, nullptr, subType, dataType);
  } catch (const EAssertionFailed&) {
    std::abort();
  } catch (const Exception&) {
    // A value the server could not hold (a time stamp beyond its range): the length is patched.
  }
  net.Flush();
  CheckFraming(sent->Sent);
}

void ReadOne(const std::string& value, Word dataType, Word subType, const TPgConnectionSettings& settings, bool trim,
             Integer length, bool binary) {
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
  try {
    if (binary)
      TPgBinaryConverter::ReadValue(net, static_cast<Integer>(value.size()), settings, trim, subType, dataType,
                                    slot.get(), size);
    else
      TPgTextConverter::ReadValue(net, static_cast<Integer>(value.size()), settings, trim, subType, dataType,
                                  slot.get(), size);
  } catch (const EAssertionFailed&) {
    std::abort();
  } catch (const Exception&) {
    // A refused value; the record set drops the rest of the answer. A binary value is refused
    // after all its bytes are taken.
    if (binary) Check(net.ReadByte() == kSentinel);
    return;
  }
  Check(net.ReadByte() == kSentinel);
  if (binary && object && dataType != dtBlob && dataType != dtMemo && dataType != dtWideMemo)
    WriteBack(object.Get(), dataType, subType, settings);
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

Word TextSubType(Word dataType) {
  return dataType == dtPgTimeTZ ? dtPgTimeTZ : dataType == dtPgTimeStampTZ ? dtPgTimeStampTZ : dataType;
}

void ParseNumeric(const std::string& value) {
  NumericValue numeric;
  try {
    TPgBinaryConverter::ParseNumericText(value, numeric);
  } catch (const EConvertError&) {
    return;
  } catch (const Exception&) {
    std::abort();
  }
  Check(numeric.DigitCount >= 0 && numeric.DigitCount <= NumericValue::MaxDigits);
  for (Integer i = 0; i < numeric.DigitCount; ++i) Check(numeric.Digit(i) <= 9999);
  TPgBinaryConverter::StripNumeric(numeric);
  Check(numeric.DigitCount == 0 || (numeric.Digit(0) != 0 && numeric.Digit(numeric.DigitCount - 1) != 0));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const Byte flags = data[0];
  const Integer length = data[1];
  const std::string value(reinterpret_cast<const char*>(data) + 2, size - 2);
  const bool binary = (flags & 0x40) != 0;
  TPgConnectionSettings settings;
  settings.UseUnicode = (flags & 1) != 0;
  settings.ByteaHex = (flags & 2) != 0;
  settings.ClientEncoding = kEncodings[(flags >> 3) & 7];
  settings.IntegerDateTimes = (flags & 0x80) != 0;
  // Money is 8 bytes from 8.3 on, 4 before.
  settings.MajorVersion = (flags & 2) != 0 ? 15 : 8;
  settings.MinorVersion = (flags & 2) != 0 ? 0 : 2;
  const bool trim = (flags & 4) != 0;
  for (Word dataType : kDataTypes) ReadOne(value, dataType, TextSubType(dataType), settings, trim, length, binary);
  if (binary) {
    for (const auto& pair : kBinarySubTypes) ReadOne(value, pair.dataType, pair.subType, settings, trim, length, true);
    ParseNumeric(value);
  }
  return 0;
}
