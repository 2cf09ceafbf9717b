// Conversions of fixed-size values run for every fetched row: their successful path must not touch
// the heap. Counts operator new calls in this test program.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "data/memory/mapping/DataConverters.h"
#include "data/memory/store/DataTypes.h"
#include "platform/values/Bcd.h"
#include "platform/values/DateTime.h"

namespace {
std::atomic<long> allocations{0};
}  // namespace

void* operator new(std::size_t size) {
  ++allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace tervane {
namespace {

TEST(ConverterAllocation, FixedSizeConversionsAllocateNothing) {
  const TBcd bcd = StrToBcd("12345.678");
  const TSQLTimeStamp stamp{2024, 2, 29, 13, 45, 30, 250};
  alignas(8) Byte source[64] = {};
  alignas(8) Byte dest[64] = {};
  struct Pair {
    Word from, to;
  };
  const Pair pairs[] = {{dtInt32, dtInt16},  {dtInt64, dtCurrency}, {dtFloat, dtInt64},     {dtCurrency, dtBcd},
                        {dtBcd, dtCurrency}, {dtBcd, dtInt32},      {dtBcd, dtBcd},         {dtInt16, dtBcd},
                        {dtBcd, dtFloat},    {dtBoolean, dtUInt8},  {dtDateTime, dtSQLTimeStamp},
                        {dtSQLTimeStamp, dtDate}, {dtDate, dtDateTime}, {dtInt32, dtVarBytes}, {dtBytes, dtInt32}};
  for (const Pair& p : pairs) {
    std::memset(source, 0, sizeof source);
    if (p.from == dtBcd) std::memcpy(source, &bcd, sizeof bcd);
    if (p.from == dtSQLTimeStamp) std::memcpy(source, &stamp, sizeof stamp);
    if (p.from == dtDateTime) {
      const double ms = 63844897530250.0;
      std::memcpy(source, &ms, sizeof ms);
    }
    if (p.from == dtDate) {
      const Integer day = 738945;
      std::memcpy(source, &day, sizeof day);
    }
    TDataConvertProc proc = TDataConverters::Find(p.from, p.to);
    ASSERT_NE(proc, nullptr);
    const long before = allocations.load();
    proc(nullptr, source, 4, 0, dest, 20, 4, true);
    EXPECT_EQ(allocations.load(), before) << p.from << " -> " << p.to;
  }
}

}  // namespace
}  // namespace tervane
