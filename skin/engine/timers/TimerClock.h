#pragma once
// The time a threaded timer's worker waits by, and what the timer asks of the application.
//
// A worker waits on a TacTimerEvent with the timer's interval as the time-out: a wait that times
// out is a tick, setting the event ends the worker. The system clock's events wait in real time;
// its application is the program's (terminating once Application.Terminate was called; a program
// without an application never terminates), and an exception from a tick handler goes to the
// application's exception display, as for window timers. Tests install a clock of their own so
// that each wait ends when they say: timers and what is built on them step by step.

#include <memory>

#include "platform/core/ClassInfo.h"
#include "platform/system/Threads.h"

namespace tervane {

class TacTimerEvent {
 public:
  TacTimerEvent() = default;
  TacTimerEvent(const TacTimerEvent&) = delete;
  TacTimerEvent& operator=(const TacTimerEvent&) = delete;
  virtual ~TacTimerEvent() = default;

  // Ends the wait under way, and every later one until ResetEvent, as signalled. Any thread.
  virtual void SetEvent() = 0;
  virtual void ResetEvent() = 0;
  // wrSignaled once the event is set, wrTimeout when `timeout` milliseconds passed first.
  virtual TWaitResult WaitFor(LongWord timeout) = 0;
};

class TacTimerClock {
 public:
  TacTimerClock() = default;
  TacTimerClock(const TacTimerClock&) = delete;
  TacTimerClock& operator=(const TacTimerClock&) = delete;
  virtual ~TacTimerClock() = default;

  // A new event, not set.
  virtual std::unique_ptr<TacTimerEvent> NewEvent() = 0;
  // Main thread only.
  virtual bool ApplicationTerminating() = 0;
  // Called on the main thread inside the catch block of a tick whose handler raised; `timer` is
  // null when the handler freed its timer. Rethrowing ends the timer's worker.
  virtual void HandleTickException(TObject* timer) = 0;
};

// The clock that timers created from now on take: the one set last, else the system's. Main
// thread only; a clock set here must outlive the timers made while it was set.
TacTimerClock& ThreadedTimerClock();
// Null gives the system's back.
void SetThreadedTimerClock(TacTimerClock* clock);

}  // namespace tervane
