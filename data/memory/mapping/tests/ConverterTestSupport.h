#pragma once
// Runs one conversion routine over raw buffers and reports what it wrote or the message it raised.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "data/memory/mapping/DataConverters.h"
#include "data/memory/mapping/DataMappingErrors.h"
#include "platform/core/Types.h"

namespace tervane::test {

struct ConvertResult {
  bool raised = false;
  std::string message;
  std::array<Byte, 128> dest{};
};

// `fill` is the destination's content before the call, so a test sees what a routine left alone.
inline ConvertResult RunConverter(Word source, Word dest, const void* value, Integer sourceLength,
                                  Integer destLength, Integer destScale, bool ignoreErrors, Byte fill = 0xCC) {
  ConvertResult result;
  result.dest.fill(fill);
  TDataConvertProc proc = TDataConverters::Find(source, dest);
  if (!proc) {
    ADD_FAILURE() << "no routine from " << source << " to " << dest;
    return result;
  }
  try {
    proc(nullptr, value, sourceLength, 0, result.dest.data(), destLength, destScale, ignoreErrors);
  } catch (const EDataMappingError& e) {
    result.raised = true;
    result.message = e.Message();
  }
  return result;
}

template <class T>
T As(const ConvertResult& r) {
  T value;
  std::memcpy(&value, r.dest.data(), sizeof(T));
  return value;
}

}  // namespace tervane::test
