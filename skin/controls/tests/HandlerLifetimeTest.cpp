// The handlers' bookkeeping without windows: the order of hooking, unhooking with and without a
// later party on top, and freeing a handler from inside its own dispatch (the object outlives the
// dispatch; AddressSanitizer reports any use after the free).

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "skin/controls/hooking/HandlerLifetime.h"

namespace tervane::test {
namespace {

using TLog = std::vector<std::string>;

// A window's routing as a list of steps; `onTop` and `alive` are what the window would say.
class TFakeRoute : public TacHandlerRoute {
 public:
  TFakeRoute(TLog& log, bool& onTop, bool& alive) : log_(log), onTop_(onTop), alive_(alive) {}
  void SetProperty() override { log_.push_back("property set"); }
  void RemoveProperty() override { log_.push_back("property removed"); }
  void Install() override { log_.push_back("routine installed"); }
  bool OnTop() const override { return onTop_; }
  bool WindowAlive() const override { return alive_; }
  void Restore() override { log_.push_back(onTop_ ? "routine restored" : "left as forwarder"); }
  void CallPrevious(TMessage& message) override {
    log_.push_back("previous " + std::to_string(message.Msg));
    message.Result = 7;
  }

 private:
  TLog& log_;
  bool& onTop_;
  bool& alive_;
};

class TProbeHandler : public TacHandlerCore {
 public:
  TProbeHandler(TLog& log, bool& onTop, bool& alive) : log_(log) {
    Hook(std::make_unique<TFakeRoute>(log, onTop, alive));
  }
  // Runs for each message inside WndProc, then the handler writes to itself again.
  std::function<void(TMessage&)> during;
  int handled = 0;

 protected:
  ~TProbeHandler() override { log_.push_back("destroyed"); }
  void WndProc(TMessage& message) override {
    log_.push_back("begin " + std::to_string(message.Msg));
    if (during) during(message);
    ++handled;  // a member written after the release: must still be alive
    log_.push_back("end " + std::to_string(message.Msg));
  }
  void BeforeRelease() override {
    log_.push_back("released");
    if (onRelease) onRelease();
  }

 public:
  // Runs while the handler lets go (a handler giving the window its look back sends it messages).
  std::function<void()> onRelease;

 private:
  TLog& log_;
};

class HandlerLifetimeTest : public ::testing::Test {
 protected:
  TLog log;
  bool onTop = true;
  bool alive = true;
  TacHandlerPtr<TProbeHandler> handler{new TProbeHandler(log, onTop, alive)};

  void Send(TacHandlerCore* target, Cardinal msg) {
    TMessage message{msg, 0, 0, 0};
    target->Dispatch(message);
  }
};

TEST_F(HandlerLifetimeTest, ThePropertyIsSetBeforeTheRoutineChanges) {
  EXPECT_EQ(log, (TLog{"property set", "routine installed"}));
  EXPECT_TRUE(handler->Hooked());
  EXPECT_TRUE(TacHandlerCore::IsLiveHandler(handler.get()));
}

TEST_F(HandlerLifetimeTest, AHandlerFreedInsideItsOwnDispatchIsDestroyedAfterItReturns) {
  TacHandlerCore* raw = handler.get();
  handler->during = [&](TMessage&) { handler.reset(); };
  Send(raw, 0x10);
  EXPECT_EQ(handler, nullptr);
  EXPECT_EQ(log, (TLog{"property set", "routine installed", "begin 16", "released", "routine restored",
                       "property removed", "end 16", "destroyed"}));
  EXPECT_FALSE(TacHandlerCore::IsLiveHandler(raw));
}

TEST_F(HandlerLifetimeTest, ANestedDispatchThatFreesTheHandlerWaitsForTheOutermost) {
  TacHandlerCore* raw = handler.get();
  handler->during = [&](TMessage& message) {
    if (message.Msg == 1) Send(raw, 2);  // the routine sends a message to its own window
    if (message.Msg == 2) handler.reset();
  };
  Send(raw, 1);
  // Messages arriving after the release (from the nested sender) go straight to the previous
  // routine, and the object goes only when the outer dispatch has returned.
  EXPECT_EQ(log, (TLog{"property set", "routine installed", "begin 1", "begin 2", "released", "routine restored",
                       "property removed", "end 2", "end 1", "destroyed"}));
}

TEST_F(HandlerLifetimeTest, AMessageAfterTheReleaseGoesToThePreviousRoutine) {
  TacHandlerCore* raw = handler.get();
  handler->during = [&](TMessage& message) {
    if (message.Msg == 1) {
      handler.reset();
      TMessage late{3, 0, 0, 0};
      raw->Dispatch(late);
      EXPECT_EQ(late.Result, 7);
    }
  };
  Send(raw, 1);
  EXPECT_EQ(log, (TLog{"property set", "routine installed", "begin 1", "released", "routine restored",
                       "property removed", "previous 3", "end 1", "destroyed"}));
}

TEST_F(HandlerLifetimeTest, AMessageSentWhileLettingGoDoesNotFreeTheHandlerEarly) {
  TacHandlerCore* raw = handler.get();
  handler->onRelease = [&] { Send(raw, 0x85); };
  handler.reset();
  // The message reaches the previous routine; the object goes once, after it let go.
  EXPECT_EQ(log, (TLog{"property set", "routine installed", "released", "previous 133", "routine restored",
                       "property removed", "destroyed"}));
  EXPECT_FALSE(TacHandlerCore::IsLiveHandler(raw));
}

TEST_F(HandlerLifetimeTest, AFreedHandlerOutsideADispatchGoesAtOnce) {
  handler.reset();
  EXPECT_EQ(log, (TLog{"property set", "routine installed", "released", "routine restored", "property removed",
                       "destroyed"}));
}

TEST_F(HandlerLifetimeTest, UnhookingUnderALaterPartyKeepsTheChainAndStaysHooked) {
  onTop = false;
  log.clear();
  EXPECT_FALSE(handler->Unhook());
  EXPECT_FALSE(handler->Unhooked());
  EXPECT_EQ(log, (TLog{"property removed"}));

  // Once on top again the next unhook gives the routine back.
  onTop = true;
  log.clear();
  EXPECT_TRUE(handler->Unhook());
  EXPECT_TRUE(handler->Unhooked());
  EXPECT_EQ(log, (TLog{"routine restored", "property removed"}));
  // Unhooked handlers are not unhooked twice, and freeing one touches the window no more.
  log.clear();
  EXPECT_TRUE(handler->Unhook());
  handler.reset();
  EXPECT_EQ(log, (TLog{"released", "destroyed"}));
}

TEST_F(HandlerLifetimeTest, FreeingUnderALaterPartyLeavesAForwarder) {
  onTop = false;
  log.clear();
  handler.reset();
  EXPECT_EQ(log, (TLog{"released", "left as forwarder", "property removed", "destroyed"}));
}

TEST_F(HandlerLifetimeTest, AGoneWindowCountsAsUnhookedWhateverWasOnTop) {
  onTop = false;
  alive = false;
  log.clear();
  EXPECT_TRUE(handler->Unhook());
  EXPECT_TRUE(handler->Unhooked());
  EXPECT_EQ(log, (TLog{"left as forwarder", "property removed"}));
}

TEST_F(HandlerLifetimeTest, TheWindowsLastMessageUnhooksUnderALaterPartyToo) {
  onTop = false;
  log.clear();
  handler->WindowGoing();
  EXPECT_TRUE(handler->Unhooked());
  EXPECT_EQ(log, (TLog{"left as forwarder", "property removed"}));
}

TEST_F(HandlerLifetimeTest, ARaisingRoutineStillFreesAReleasedHandler) {
  TacHandlerCore* raw = handler.get();
  handler->during = [&](TMessage&) {
    handler.reset();
    throw std::runtime_error("raised");
  };
  EXPECT_THROW(Send(raw, 5), std::runtime_error);
  EXPECT_EQ(log.back(), "destroyed");
  EXPECT_FALSE(TacHandlerCore::IsLiveHandler(raw));
}

}  // namespace
}  // namespace tervane::test
