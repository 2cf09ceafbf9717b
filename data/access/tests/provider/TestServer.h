#pragma once
// The scripted server behind the test provider. A test creates one under a name; a test
// connection whose Server names it opens a session on it when it connects, and every operation
// that would reach a real server calls it. The server counts the calls per operation and raises
// what the test scripted: a chosen error on the n-th call, a lost connection, refused connects.
//
//   TTestServer server;                           // registered as "test"
//   server.LoseConnectionOn("StartTransaction", 1);
//   server.RefuseConnects(1);                     // the first reconnection fails too
//
// A test double for the component layer: what a real server can show is tested against one.

#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "data/access/common/DataAccessError.h"
#include "data/access/tests/provider/TestCatalog.h"
#include "data/access/tests/provider/TestRows.h"
#include "data/access/tests/provider/TestStatement.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Types.h"

namespace tervane::testing {

// A server error of the test provider; a fatal one means the connection is lost.
class ETestServerError : public EDAError {
  TERVANE_EXCEPTION(ETestServerError, EDAError)

 public:
  ETestServerError(Integer errorCode, AnsiString message, bool fatal = false)
      : EDAError(errorCode, std::move(message)), fatal_(fatal) {}

  bool IsFatal() const override { return fatal_; }

 private:
  bool fatal_;
};

class TTestServer {
 public:
  using TSessionId = Integer;

  static constexpr const char* DefaultName = "test";
  // The error codes of the server's own failures.
  static constexpr Integer ConnectRefused = 1;
  static constexpr Integer ConnectionLost = 2;

  // Registers the server under its name; a second live server of the same name is an error.
  explicit TTestServer(AnsiString name = DefaultName);
  TTestServer(const TTestServer&) = delete;
  TTestServer& operator=(const TTestServer&) = delete;
  ~TTestServer();

  // The live server registered under `name`, or null.
  static TTestServer* Find(const AnsiString& name);

  const AnsiString& Name() const { return name_; }
  const AnsiString& Version() const { return version_; }
  void SetVersion(AnsiString version);

  // Scripting. Calls are counted per operation from the server's creation, the first being 1;
  // connects count as "Connect".
  // The nth call of `operation` raises a copy of `error`.
  void FailOn(const AnsiString& operation, Integer nth, const Exception& error);
  // The nth call of `operation` loses its session: it and every later call on that session raise
  // a fatal error, until the connection connects again.
  void LoseConnectionOn(const AnsiString& operation, Integer nth);
  // The next `count` connects are refused with a fatal error.
  void RefuseConnects(Integer count);
  // A server that is down refuses every connect and has lost every session.
  void SetDown(bool down);

  // What a statement (by the text the command sends) returns; a statement without rows returns
  // none.
  void SetResult(const AnsiString& sql, TTestRows rows);
  std::shared_ptr<const TTestRows> Result(const AnsiString& sql) const;
  // The tables, columns and indexes the metadata answers with; empty at first.
  void SetCatalog(TTestCatalog catalog);
  std::shared_ptr<const TTestCatalog> Catalog() const;
  // What a statement (by the text the command sends) or a stored procedure (by its name) does
  // besides returning rows: described parameters, output values, affected rows.
  void SetStatement(const AnsiString& sqlOrProcedure, TTestStatement statement);
  std::shared_ptr<const TTestStatement> Statement(const AnsiString& sqlOrProcedure) const;

  Integer CallCount(const AnsiString& operation) const;
  Integer OpenSessionCount() const;

  // What the provider's objects call.
  TSessionId OpenSession();
  void CloseSession(TSessionId session);
  void Call(TSessionId session, const AnsiString& operation);

 private:
  // Counts the call; raises the error scripted for it, if any.
  void CountAndRaiseScripted(const AnsiString& operation, TSessionId session);
  [[noreturn]] void RaiseLost() const;

  const AnsiString name_;
  mutable std::mutex mutex_;
  AnsiString version_ = "1.0";
  std::map<AnsiString, Integer> callCounts_;
  std::map<std::pair<AnsiString, Integer>, std::unique_ptr<Exception>> scriptedErrors_;
  std::set<std::pair<AnsiString, Integer>> scriptedLosses_;
  Integer refusedConnects_ = 0;
  bool down_ = false;
  TSessionId lastSession_ = 0;
  std::set<TSessionId> openSessions_;
  std::set<TSessionId> lostSessions_;
  std::map<AnsiString, std::shared_ptr<const TTestRows>> results_;
  std::shared_ptr<const TTestCatalog> catalog_ = std::make_shared<const TTestCatalog>();
  std::map<AnsiString, std::shared_ptr<const TTestStatement>> statements_;
};

}  // namespace tervane::testing
