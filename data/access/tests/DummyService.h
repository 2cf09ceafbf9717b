#pragma once
// A Windows service registered in the test's prefix for the time of a test, never started:
// what a machine running a database server shows its service manager. Windows only.

#include <string>

namespace tervane::testing {

class TDummyService {
 public:
  // Registers the service (replacing one of the same name that a broken run left behind);
  // std::runtime_error when the service manager refuses.
  TDummyService(std::string name, std::string displayName);
  TDummyService(const TDummyService&) = delete;
  TDummyService& operator=(const TDummyService&) = delete;
  // Removes it again.
  ~TDummyService();

  const std::string& Name() const { return name_; }
  const std::string& DisplayName() const { return displayName_; }

 private:
  std::string name_;
  std::string displayName_;
};

}  // namespace tervane::testing
