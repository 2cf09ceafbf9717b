#pragma once
// A random source that counts up from a start byte: envelopes become reproducible and their IV and
// padding checkable.

#include "data/crypto/RandomGenerator.h"

namespace tervane::test {

class CountingRandom : public TScRandom {
 public:
  explicit CountingRandom(Byte start = 0x10) : TScRandom(NoSeeding{}), next_(start) {}
  void Fill(void* buffer, Integer count) override {
    for (Integer i = 0; i < count; ++i) static_cast<Byte*>(buffer)[i] = next_++;
  }
  Byte next_;
};

}  // namespace tervane::test
