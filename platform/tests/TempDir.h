#pragma once
// Test helpers: a temporary directory removed with its content at the end of a test, and file
// contents read and written with the C++ library, independent of the code under test.

#include <fstream>
#include <iterator>
#include <string>

#include "platform/classes/Files.h"

namespace tervane::testing {

class TempDir {
 public:
  TempDir() : path_(CreateTempDirectory("tervane-test")) {}
  ~TempDir() { RemoveDirectoryTree(path_); }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // With a trailing delimiter.
  const AnsiString& Path() const { return path_; }
  AnsiString operator/(const AnsiString& name) const { return path_ + name; }

 private:
  AnsiString path_;
};

// For ASCII paths (the temporary directories of the tests are).
inline std::string ReadFileBytes(const AnsiString& fileName) {
  std::ifstream file(fileName, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

inline void WriteFileBytes(const AnsiString& fileName, const std::string& bytes) {
  std::ofstream file(fileName, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace tervane::testing
