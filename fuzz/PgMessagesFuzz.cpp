// Arbitrary server bytes through the PostgreSQL message reader and the protocol's dispatch: a
// whole session (startup, a simple query with rows, a prepared statement with a row limit, a
// wait for notifications) against a transport that answers with the input, cut into receives of
// the size the first byte chooses, then a second query on the same connection after whatever the
// session left behind (a refused value, an error, statements freed before their answer ended).
// Only the provider's own errors and the reader's refusals may come out; AddressSanitizer watches
// every read and allocation.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "data/postgresql/protocol/PgProtocol30.h"
#include "platform/core/Exceptions.h"

using namespace tervane;

namespace {

class TInputTransport : public TCRVio {
 public:
  TInputTransport(const std::uint8_t* data, std::size_t size, Integer chunk) : data_(data), size_(size), chunk_(chunk) {}
  Integer GetTimeout() const override { return 0; }
  void SetTimeout(Integer) override {}
  void Connect() override { TCRVio::Connect(); }
  void Close() override {}
  Integer ReadNoWait(void* buffer, Integer offset, Integer count) override {
    std::size_t n = std::min({static_cast<std::size_t>(count), static_cast<std::size_t>(chunk_), size_ - at_});
    if (n == 0) {
      SetLastError("end of input");
      return 0;
    }
    std::memcpy(static_cast<Byte*>(buffer) + offset, data_ + at_, n);
    at_ += n;
    return static_cast<Integer>(n);
  }
  Integer WriteNoWait(const void*, Integer, Integer count) override { return count; }
  bool WaitForData(Integer) override { return true; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  Integer chunk_;
  std::size_t at_ = 0;
};

class TFuzzProtocol : public TPgSQLProtocol30 {
 public:
  TFuzzProtocol(const std::uint8_t* data, std::size_t size, Integer chunk) : data_(data), size_(size), chunk_(chunk) {}

 protected:
  std::unique_ptr<TCRVio> CreateVio(UInt64) override {
    // Every connection attempt reads the input from its start.
    return std::make_unique<TInputTransport>(data_, size_, chunk_);
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  Integer chunk_;
};

// Reads values the way the record set does: into a bounded buffer, text or binary; a text that
// starts with "x" is refused, as a number the record set cannot convert.
void ReadValue(void*, TPgSQLNet& buffer, Integer length, Integer field, Integer, void*) {
  if (length <= 0) return;
  if (field % 3 == 0) {
    AnsiString text = buffer.ReadString(length);
    if (!text.empty() && text[0] == 'x') throw EConvertError("not a number");
  } else if (field % 3 == 1 && length == 8) {
    buffer.ReadInt64();
  } else {
    char target[64];
    Integer n = std::min<Integer>(length, 63);
    buffer.ReadStringToBuffer(target, n, true);
    buffer.SkipBytes(length - n);
  }
}

void WriteParam(void*, TPgSQLNet& buffer, Integer index, const TPgSQLItemDesc&) {
  buffer.BeginMessage();
  buffer.WriteInt32(index);
  buffer.EndMessage(false);
}

void Session(TFuzzProtocol& protocol) {
  protocol.Connect("server", 5432, 5, "db", "user", "password", "fuzz");
  TPgSQLStatement simple;
  try {
    protocol.SimpleQuery(simple, "SELECT 1", true);
    for (int i = 0; i < 1000 && !simple.Eof; ++i) protocol.FetchRows(simple, 25, &ReadValue, nullptr, nullptr);
  } catch (const EPgError& e) {
    if (e.IsFatal()) throw;
  }
  TPgSQLStatement prepared;
  try {
    protocol.PrepareStatement(prepared, "SELECT $1", {23}, 0);
    prepared.FetchAll = false;
    prepared.FetchRows = 5;
    protocol.BindExecuteStatement(prepared, &WriteParam, nullptr);
    for (int i = 0; i < 1000 && !prepared.Eof; ++i) protocol.FetchRows(prepared, 5, &ReadValue, nullptr, nullptr);
    protocol.UnprepareStatement(prepared);
  } catch (const EPgError& e) {
    if (e.IsFatal()) throw;
  }
  protocol.ProcessMessages(0, false, true);
}

void SecondQuery(TFuzzProtocol& protocol) {
  TPgSQLStatement statement;
  protocol.SimpleQuery(statement, "SELECT 2", true);
  for (int i = 0; i < 1000 && !statement.Eof; ++i) protocol.FetchRows(statement, 25, &ReadValue, nullptr, nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  // Receives of 1 to 16 bytes, or whole (64 KB) receives.
  Integer chunk = data[0] < 128 ? 1 + (data[0] & 15) : 65536;
  TFuzzProtocol protocol(data + 1, size - 1, chunk);
  try {
    Session(protocol);
  } catch (const Exception&) {
    // EPgError, assertions and conversion errors are the answers to bad input.
  }
  try {
    SecondQuery(protocol);
  } catch (const Exception&) {
  }
  return 0;
}
