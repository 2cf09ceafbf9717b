// An object freed by code it calls: deleted at once outside its calls, by the outermost call on
// its way out otherwise (an exception included), and never twice.

#include "platform/core/DeferredDeletion.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tervane {
namespace {

// Runs a callback inside a call of its own; the callback may free it. The log outlives it.
class TSelfFreeing {
 public:
  explicit TSelfFreeing(std::vector<std::string>& log) : log_(log) {}

  // The owner's free: a plain delete when no call is under way.
  void Free() {
    if (!lifetime_.Defer()) delete this;
  }

  void Call(const std::function<void(TSelfFreeing&)>& code) {
    const TDeferredDeletion::TCallScope call(lifetime_);
    code(*this);
    // Still whole after the code, freed or not.
    log_.push_back(lifetime_.Pending() ? "after, finished" : "after");
  }

  TDeferredDeletion& Lifetime() { return lifetime_; }
  std::function<void()> OnDestroy;

 private:
  ~TSelfFreeing() {
    log_.push_back("deleted");
    if (OnDestroy) OnDestroy();
  }
  friend class ::tervane::TDeferredDeletion;

  std::vector<std::string>& log_;
  TDeferredDeletion lifetime_{this};
};

TEST(DeferredDeletion, AFreeOutsideAnyCallDeletesAtOnce) {
  std::vector<std::string> log;
  auto* object = new TSelfFreeing(log);
  object->Call([](TSelfFreeing&) {});
  object->Free();
  EXPECT_EQ(log, (std::vector<std::string>{"after", "deleted"}));
}

TEST(DeferredDeletion, AFreeDuringACallWaitsForTheOutermostCall) {
  std::vector<std::string> log;
  auto* object = new TSelfFreeing(log);
  object->Call([&log](TSelfFreeing& outer) {
    outer.Call([](TSelfFreeing& inner) { inner.Free(); });
    log.push_back("between");
    outer.Free();  // a second free is the same free
  });
  EXPECT_EQ(log, (std::vector<std::string>{"after, finished", "between", "after, finished", "deleted"}));
}

TEST(DeferredDeletion, AnExceptionLeavingTheOutermostCallStillDeletes) {
  std::vector<std::string> log;
  auto* object = new TSelfFreeing(log);
  EXPECT_THROW(object->Call([](TSelfFreeing& self) {
    self.Free();
    throw std::runtime_error("program code");
  }),
               std::runtime_error);
  EXPECT_EQ(log, (std::vector<std::string>{"deleted"}));
}

TEST(DeferredDeletion, CallsAndFreesDuringTheDeletionDeleteNothingMore) {
  // Whether the deletion was put off or done at once, the destructor's own calls (a window given
  // back sends messages) and frees find the object finished; AddressSanitizer sees a second delete.
  for (const bool duringCall : {true, false}) {
    SCOPED_TRACE(duringCall ? "freed during a call" : "freed outside calls");
    std::vector<std::string> log;
    auto* object = new TSelfFreeing(log);
    object->OnDestroy = [object, &log] {
      object->Call([](TSelfFreeing& self) { self.Free(); });
      log.push_back(object->Lifetime().Pending() ? "finished" : "live");
    };
    if (duringCall)
      object->Call([](TSelfFreeing& self) { self.Free(); });
    else
      object->Free();
    const std::vector<std::string> expected =
        duringCall ? std::vector<std::string>{"after, finished", "deleted", "after, finished", "finished"}
                   : std::vector<std::string>{"deleted", "after, finished", "finished"};
    EXPECT_EQ(log, expected);
  }
}

}  // namespace
}  // namespace tervane
