#pragma once
// The instruction set extensions of the processor the program runs on, read once, for the code
// that has a faster path where they are present. Only the x86 extensions our code uses are read;
// on other processors every flag is false.

namespace tervane {

struct TCpuFeatures {
  bool Ssse3 = false;
  bool Sse41 = false;
  bool Aes = false;  // AES-NI
  bool Sha = false;  // the SHA extensions
};

// What the processor has, less whatever a TCpuFeatureMask hides at the moment.
const TCpuFeatures& CpuFeatures();

// Hides extensions for its lifetime, so that tests can run the generic code on a processor that
// has the instructions (and compare both on the same inputs). Not for use while other threads
// consult the features.
class TCpuFeatureMask {
 public:
  explicit TCpuFeatureMask(const TCpuFeatures& allowed);
  ~TCpuFeatureMask();
  TCpuFeatureMask(const TCpuFeatureMask&) = delete;
  TCpuFeatureMask& operator=(const TCpuFeatureMask&) = delete;

 private:
  TCpuFeatures saved_;
};

}  // namespace tervane
