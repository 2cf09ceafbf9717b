#pragma once
// Figures of a benchmark's interleaved rounds: the median, and the median with the lowest and
// highest beside it. Portable (the Windows benchmark uses it too).

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace tervane::bench {

// The middle value (the upper one of an even count).
inline double MedianOf(std::vector<double> values) {
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

// "median (lowest to highest)" of the values, each written with `format`.
inline std::string Spread(const std::vector<double>& values, const char* format) {
  char median[32], low[32], high[32];
  std::snprintf(median, sizeof median, format, MedianOf(values));
  std::snprintf(low, sizeof low, format, *std::min_element(values.begin(), values.end()));
  std::snprintf(high, sizeof high, format, *std::max_element(values.begin(), values.end()));
  return std::string(median) + " (" + low + " to " + high + ")";
}

}  // namespace tervane::bench
