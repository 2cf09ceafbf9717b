/*
 * Keeps the live servers in a registry shared by the whole process and plays the failures scripted
 * for each. The registry has its own lock; a server's scripts, counters and sessions are under
 * that server's mutex. A session is an id that OpenSession hands out and CloseSession ends, and
 * each Call in between is counted before it can fail. A lost session stays among the open ones,
 * marked as lost, until it is closed.
 */
#include "data/access/tests/provider/TestServer.h"

namespace tervane::testing {

namespace {

std::mutex& RegistryLock() {
  static std::mutex lock;
  return lock;
}

std::map<AnsiString, TTestServer*>& Registry() {
  static std::map<AnsiString, TTestServer*> servers;
  return servers;
}

}  // namespace

TTestServer::TTestServer(AnsiString name) : name_(std::move(name)) {
  std::lock_guard<std::mutex> guard(RegistryLock());
  // A throw here leaves the constructor, so the destructor does not run and the entry of the
  // server already running stays in place.
  if (!Registry().emplace(name_, this).second) throw Exception("A test server \"" + name_ + "\" is running already");
}

TTestServer::~TTestServer() {
  std::lock_guard<std::mutex> guard(RegistryLock());
  Registry().erase(name_);
}

TTestServer* TTestServer::Find(const AnsiString& name) {
  std::lock_guard<std::mutex> guard(RegistryLock());
  // The pointer is used after the lock is released, so the server must outlive whoever looked it
  // up.
  auto found = Registry().find(name);
  return found == Registry().end() ? nullptr : found->second;
}

void TTestServer::SetVersion(AnsiString version) {
  std::lock_guard<std::mutex> guard(mutex_);
  version_ = std::move(version);
}

void TTestServer::FailOn(const AnsiString& operation, Integer nth, const Exception& error) {
  std::lock_guard<std::mutex> guard(mutex_);
  // Keeps a copy, so the caller's error need not live on. The number counts from the server's
  // creation: after two StartTransaction calls, the next one is 3. A second script for the same
  // call replaces the first.
  scriptedErrors_[{operation, nth}] = error.Clone();
}

void TTestServer::LoseConnectionOn(const AnsiString& operation, Integer nth) {
  std::lock_guard<std::mutex> guard(mutex_);
  scriptedLosses_.insert({operation, nth});
}

void TTestServer::RefuseConnects(Integer count) {
  std::lock_guard<std::mutex> guard(mutex_);
  refusedConnects_ = count;
}

void TTestServer::SetDown(bool down) {
  std::lock_guard<std::mutex> guard(mutex_);
  down_ = down;
  // Bringing the server up again does not revive these sessions; a connection needs a new one.
  if (down) lostSessions_.insert(openSessions_.begin(), openSessions_.end());
}

void TTestServer::SetResult(const AnsiString& sql, TTestRows rows) {
  std::lock_guard<std::mutex> guard(mutex_);
  // A new result replaces the pointer, not the rows, so a reader holding the old result keeps it
  // unchanged.
  results_[sql] = std::make_shared<const TTestRows>(std::move(rows));
}

std::shared_ptr<const TTestRows> TTestServer::Result(const AnsiString& sql) const {
  std::lock_guard<std::mutex> guard(mutex_);
  auto found = results_.find(sql);
  return found == results_.end() ? nullptr : found->second;
}

void TTestServer::SetCatalog(TTestCatalog catalog) {
  std::lock_guard<std::mutex> guard(mutex_);
  catalog_ = std::make_shared<const TTestCatalog>(std::move(catalog));
}

std::shared_ptr<const TTestCatalog> TTestServer::Catalog() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return catalog_;
}

Integer TTestServer::CallCount(const AnsiString& operation) const {
  std::lock_guard<std::mutex> guard(mutex_);
  auto found = callCounts_.find(operation);
  return found == callCounts_.end() ? 0 : found->second;
}

Integer TTestServer::OpenSessionCount() const {
  std::lock_guard<std::mutex> guard(mutex_);
  Integer count = 0;
  for (TSessionId session : openSessions_)
    if (lostSessions_.count(session) == 0) ++count;
  return count;
}

TTestServer::TSessionId TTestServer::OpenSession() {
  std::lock_guard<std::mutex> guard(mutex_);
  // A refusal uses up a call number without looking at the scripts. After RefuseConnects(1), an
  // error scripted for "Connect" 1 is passed by, while one for 2 can strike the next attempt.
  if (down_ || refusedConnects_ > 0) {
    ++callCounts_["Connect"];
    if (refusedConnects_ > 0) --refusedConnects_;
    throw ETestServerError(ConnectRefused, "could not connect to server \"" + name_ + "\"", true);
  }
  const TSessionId session = ++lastSession_;
  CountAndRaiseScripted("Connect", session);
  // Reached only if no script raised, so a failed connect never counts as an open session.
  openSessions_.insert(session);
  return session;
}

void TTestServer::CloseSession(TSessionId session) {
  std::lock_guard<std::mutex> guard(mutex_);
  openSessions_.erase(session);
  lostSessions_.erase(session);
}

void TTestServer::Call(TSessionId session, const AnsiString& operation) {
  std::lock_guard<std::mutex> guard(mutex_);
  if (openSessions_.count(session) == 0 || lostSessions_.count(session) != 0) {
    ++callCounts_[operation];
    RaiseLost();
  }
  CountAndRaiseScripted(operation, session);
}

// The caller must hold the mutex. A loss wins over an error scripted for the same call.
void TTestServer::CountAndRaiseScripted(const AnsiString& operation, TSessionId session) {
  const Integer nth = ++callCounts_[operation];
  if (scriptedLosses_.erase({operation, nth}) != 0) {
    lostSessions_.insert(session);
    RaiseLost();
  }
  auto scripted = scriptedErrors_.find({operation, nth});
  if (scripted != scriptedErrors_.end()) {
    // Taken out before its entry is erased, so the error outlives the entry until it is raised,
    // and it is raised once.
    const std::unique_ptr<Exception> error = std::move(scripted->second);
    scriptedErrors_.erase(scripted);
    error->Raise();
  }
}

void TTestServer::RaiseLost() const {
  throw ETestServerError(ConnectionLost, "server closed the connection unexpectedly", true);
}

}  // namespace tervane::testing
