// The random generators: their deterministic parts (feedback table, register step, seeding by
// data) and the behaviour of their output.

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "data/crypto/RandomGenerator.h"
#include "data/crypto/tests/CryptoTestSupport.h"
#include "platform/core/Exceptions.h"

namespace tervane {
namespace {

using test::Bytes;

// Opens the register to the tests.
class OpenLfsr : public TScRandom_LFSR {
 public:
  using TScRandom_LFSR::LfsrStep128;
  Word Table(Byte v) const { return table_[v]; }
  void SetRegister(const Bytes& bytes) {
    std::copy(bytes.begin(), bytes.end(), lfsr_);
    position_ = 0;
  }
  Bytes Register() const { return Bytes(lfsr_, lfsr_ + 16); }
};

TEST(RandomGenerator, FeedbackTable) {
  OpenLfsr generator;
  EXPECT_EQ(generator.RegisterSize(), 128);
  EXPECT_EQ(generator.Table(0), 0x0000);
  EXPECT_EQ(generator.Table(1), 0x0087);
  EXPECT_EQ(generator.Table(2), 0x010E);
  EXPECT_EQ(generator.Table(0x80), 0x4380);
  EXPECT_EQ(generator.Table(0xFF), 0x7D7D);  // 0x87 × 0xFF without carries
}

TEST(RandomGenerator, RegisterStepIsDeterministic) {
  OpenLfsr generator;
  generator.SetRegister(Bytes(16, 0));
  for (int i = 0; i < 40; ++i) EXPECT_EQ(generator.LfsrStep128(), 0);

  // One set bit: it leaves at position 0 and its feedback lands in bytes 0 and 15.
  Bytes start(16, 0);
  start[0] = 0x01;
  generator.SetRegister(start);
  EXPECT_EQ(generator.LfsrStep128(), 0x01);
  Bytes expected(16, 0);
  expected[0] = 0x87;
  expected[15] = 0x00;
  EXPECT_EQ(generator.Register(), expected);

  start[0] = 0x80;
  generator.SetRegister(start);
  generator.LfsrStep128();
  expected[0] = 0x80;
  expected[15] = 0x43;
  EXPECT_EQ(generator.Register(), expected);
}

TEST(RandomGenerator, FillWithNothingToFillTouchesNothing) {
  TScRandom_LFSR lfsr;
  TScRandom base;
  for (TScRandom* generator : {static_cast<TScRandom*>(&lfsr), &base}) {
    TBytes data{7, 7, 7};
    generator->Fill(data, 1, 0);
    generator->Fill(data, 1, -5);
    EXPECT_EQ(Bytes(data.begin(), data.end()), (Bytes{7, 7, 7})) << generator->ClassName();
    EXPECT_EQ(generator->OutputCount(), 0u);
    EXPECT_THROW(generator->Fill(data, 2, 2), EAssertionFailed);
  }
}

TEST(RandomGenerator, OutputLooksRandomAndDiffersBetweenGenerators) {
  TScRandom_LFSR a;
  TScRandom_LFSR b;
  Bytes x(4096), y(4096);
  a.Fill(x.data(), 4096);
  b.Fill(y.data(), 4096);
  EXPECT_NE(x, y);
  EXPECT_EQ(a.OutputCount(), 4096u);

  // Each byte value about 16 times; a stuck or short-cycled output would be far off.
  int counts[256] = {};
  for (Byte v : x) ++counts[v];
  for (int count : counts) EXPECT_LT(count, 60);

  Bytes next(4096);
  a.Fill(next.data(), 4096);
  EXPECT_NE(next, x);
}

TEST(RandomGenerator, SameDataSeedAndSameCipherGiveTheSameOutput) {
  // The cipher's key is random, so equality can only be checked within one generator.
  TScRandom_LFSR generator;
  const Bytes seed = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  Bytes first(64), second(64);
  generator.Seed(seed.data(), 0, 9);
  generator.Fill(first.data(), 64);
  generator.Seed(seed.data(), 0, 9);
  generator.Fill(second.data(), 64);
  EXPECT_EQ(first, second);

  generator.Seed(nullptr, 0, -1);  // the clock and the system's source
  generator.Fill(second.data(), 64);
  EXPECT_NE(first, second);
}

TEST(RandomGenerator, BaseGeneratorFills) {
  TScRandom generator;
  EXPECT_EQ(generator.RegisterSize(), 32);
  Bytes x(100, 0), y(100, 0);
  generator.Fill(x.data(), 100);
  generator.Fill(y.data(), 100);
  EXPECT_NE(x, Bytes(100, 0));
  EXPECT_NE(x, y);
}

TEST(RandomGenerator, CodingBuffersIsNotProvided) {
  TScRandom_LFSR generator;
  Byte data[8] = {};
  EXPECT_THROW(generator.Code(data, 8, TProtectionAction::Encipher), EAssertionFailed);
}

TEST(RandomGenerator, SharedGeneratorServesSeveralThreads) {
  TScRandom& shared = SharedRandomGenerator();
  EXPECT_EQ(&shared, &SharedRandomGenerator());
  const LongWord before = shared.OutputCount();
  std::vector<Bytes> outputs(8, Bytes(2000));
  std::vector<std::thread> threads;
  for (auto& out : outputs) {
    threads.emplace_back([&shared, &out] {
      for (int i = 0; i < 100; ++i) shared.Fill(out.data() + 20 * i, 20);
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(shared.OutputCount() - before, 8u * 2000u);
  for (std::size_t i = 1; i < outputs.size(); ++i) EXPECT_NE(outputs[i], outputs[0]);
}

}  // namespace
}  // namespace tervane
