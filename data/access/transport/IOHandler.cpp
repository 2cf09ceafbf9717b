#include "data/access/transport/IOHandler.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <utility>

#include "platform/core/Exceptions.h"

namespace tervane {

namespace {

constexpr const char* kModule = "CRVio";
constexpr const char* NotOverridden = "Not overriden in an inherited class";

// The lock of every handler's transports, and the signal that a transport's calls are over. Never
// destroyed: a transport may still take it while a handler goes.
struct THandlerLock {
  std::mutex Lock;
  std::condition_variable CallsEnded;
};

THandlerLock& HandlerLock() {
  static THandlerLock* const lock = new THandlerLock;
  return *lock;
}

}  // namespace

// One call into the handler of a transport: the handler and the handle as they stand, counted
// while the call runs; empty when the transport has no handler (or handle) any more.
class TCRVioHandler::TUse {
 public:
  TUse(TCRVioHandler& transport, bool needsHandle) : transport_(transport) {
    std::lock_guard<std::mutex> guard(HandlerLock().Lock);
    if (!transport.handler_ || (needsHandle && !transport.handle_)) return;
    Handler = transport.handler_;
    Handle = transport.handle_;
    ++transport.callsUnderWay_;
  }
  TUse(const TUse&) = delete;
  TUse& operator=(const TUse&) = delete;
  ~TUse() {
    if (!Handler) return;
    std::lock_guard<std::mutex> guard(HandlerLock().Lock);
    if (--transport_.callsUnderWay_ == 0) HandlerLock().CallsEnded.notify_all();
  }

  TCRIOHandler* Handler = nullptr;
  TCRIOHandle Handle = nullptr;

 private:
  TCRVioHandler& transport_;
};

// ---- TCRIOHandler ------------------------------------------------------------------------------

TCRIOHandler::~TCRIOHandler() { Release(false); }

void TCRIOHandler::Release(bool disconnect) {
  std::vector<TCRIOHandle> handles;
  std::unique_lock<std::mutex> lock(HandlerLock().Lock);
  released_ = true;
  // No call starts from here on; the open connections are cut first, so the calls under way in
  // them end, and those calls end before the handler goes.
  for (TCRVioHandler* transport : transports_) {
    transport->handler_ = nullptr;
    if (disconnect && transport->handle_) handles.push_back(std::exchange(transport->handle_, nullptr));
  }
  if (!handles.empty()) {
    lock.unlock();
    for (TCRIOHandle handle : handles) CutLoose(handle);
    lock.lock();
  }
  // The list changes while the lock is let go: a transport that goes takes itself off.
  while (!transports_.empty()) {
    TCRVioHandler* const transport = transports_.back();
    HandlerLock().CallsEnded.wait(lock, [this, transport] {
      return std::find(transports_.begin(), transports_.end(), transport) == transports_.end() ||
             transport->callsUnderWay_ == 0;
    });
    if (std::find(transports_.begin(), transports_.end(), transport) == transports_.end()) continue;
    std::erase(transports_, transport);
    transport->listedBy_ = nullptr;
    // A connect that was under way has left its handle.
    TCRIOHandle handle = std::exchange(transport->handle_, nullptr);
    if (disconnect && handle) {
      lock.unlock();
      CutLoose(handle);
      lock.lock();
    }
  }
}

void TCRIOHandler::CutLoose(TCRIOHandle handle) noexcept {
  try {
    Disconnect(handle);
  } catch (...) {
    // The handler goes all the same.
  }
}

bool TCRIOHandler::AddTransport(TCRVioHandler* transport) {
  // Under the lock of the handler transports, held by the transport.
  if (released_) return false;
  transports_.push_back(transport);
  return true;
}

void TCRIOHandler::RemoveTransport(TCRVioHandler* transport) {
  std::erase(transports_, transport);
  HandlerLock().CallsEnded.notify_all();
}

void TCRIOHandler::RegisterClient(TComponent* /*client*/) {}
void TCRIOHandler::UnRegisterClient(TComponent* /*client*/) {}
void TCRIOHandler::SetIsSecure(TCRIOHandle /*handle*/, bool /*value*/) {}
bool TCRIOHandler::GetIsSecure(TCRIOHandle /*handle*/) { return false; }
AnsiString TCRIOHandler::GetHandlerType() const { return {}; }

void TCRIOHandler::Disconnect(TCRIOHandle /*handle*/) { Assert(false, kModule, __LINE__, NotOverridden); }

Integer TCRIOHandler::ReadNoWait(TCRIOHandle /*handle*/, void* /*buffer*/, Integer /*offset*/, Integer /*count*/) {
  Assert(false, kModule, __LINE__, NotOverridden);
  return 0;
}

Integer TCRIOHandler::Read(TCRIOHandle /*handle*/, void* /*buffer*/, Integer /*offset*/, Integer /*count*/) {
  Assert(false, kModule, __LINE__, NotOverridden);
  return 0;
}

Integer TCRIOHandler::Write(TCRIOHandle /*handle*/, const void* /*buffer*/, Integer /*offset*/, Integer /*count*/) {
  Assert(false, kModule, __LINE__, NotOverridden);
  return 0;
}

bool TCRIOHandler::WaitForData(TCRIOHandle /*handle*/, Integer /*timeout*/) {
  Assert(false, kModule, __LINE__, NotOverridden);
  return false;
}

Integer TCRIOHandler::GetTimeout(TCRIOHandle /*handle*/) {
  Assert(false, kModule, __LINE__, NotOverridden);
  return 0;
}

void TCRIOHandler::SetTimeout(TCRIOHandle /*handle*/, Integer /*seconds*/) {
  Assert(false, kModule, __LINE__, NotOverridden);
}

// ---- TCRIOHandlerUtils -------------------------------------------------------------------------

void TCRIOHandlerUtils::RegisterClient(TCRIOHandler* handler, TComponent* client) {
  if (handler) handler->RegisterClient(client);
}

void TCRIOHandlerUtils::UnRegisterClient(TCRIOHandler* handler, TComponent* client) {
  if (handler) handler->UnRegisterClient(client);
}

// ---- TCRVioHandler -----------------------------------------------------------------------------

TCRVioHandler::TCRVioHandler(AnsiString host, Integer port, TCRIOHandler* handler, AnsiString keyFile,
                             AnsiString certFile, AnsiString caFile)
    : handler_(handler), host_(std::move(host)), port_(port), keyFile_(std::move(keyFile)),
      certFile_(std::move(certFile)), caFile_(std::move(caFile)) {
  Assert(handler_ != nullptr, kModule, __LINE__);
  std::lock_guard<std::mutex> guard(HandlerLock().Lock);
  // A handler on its way out takes no new transport: this one is closed for good.
  if (handler_->AddTransport(this))
    listedBy_ = handler_;
  else
    handler_ = nullptr;
}

TCRVioHandler::~TCRVioHandler() {
  std::lock_guard<std::mutex> guard(HandlerLock().Lock);
  if (listedBy_) listedBy_->RemoveTransport(this);
}

Integer TCRVioHandler::GetTimeout() const {
  TUse use(const_cast<TCRVioHandler&>(*this), true);
  return use.Handler ? use.Handler->GetTimeout(use.Handle) : timeout_;
}

void TCRVioHandler::SetTimeout(Integer seconds) {
  TUse use(*this, true);
  if (use.Handler)
    use.Handler->SetTimeout(use.Handle, seconds);
  else
    timeout_ = seconds;
}

void TCRVioHandler::Connect() {
  TCRVio::Connect();
  TUse use(*this, false);
  Assert(use.Handle == nullptr, kModule, __LINE__);
  if (!use.Handler) throw Exception("The I/O handler of the connection has been destroyed");
  TCRIOHandle handle = use.Handler->Connect(host_, port_, keyFile_, certFile_, caFile_);
  {
    std::lock_guard<std::mutex> guard(HandlerLock().Lock);
    handle_ = handle;
  }
  if (handle && timeout_ > 0) use.Handler->SetTimeout(handle, timeout_);
}

void TCRVioHandler::Close() {
  TUse use(*this, true);
  if (!use.Handler) return;
  {
    std::lock_guard<std::mutex> guard(HandlerLock().Lock);
    if (handle_ != use.Handle) return;  // closed meanwhile
    handle_ = nullptr;
  }
  use.Handler->Disconnect(use.Handle);
}

Integer TCRVioHandler::ReadNoWait(void* buffer, Integer offset, Integer count) {
  TUse use(*this, true);
  if (!use.Handler) return 0;
  return use.Handler->ReadNoWait(use.Handle, buffer, offset, count);
}

Integer TCRVioHandler::WriteNoWait(const void* /*buffer*/, Integer /*offset*/, Integer /*count*/) {
  Assert(false, kModule, __LINE__, "Not implemented");
  return 0;
}

Integer TCRVioHandler::Read(void* buffer, Integer offset, Integer count) {
  if (!Handle()) return 0;
  return TCRVio::Read(buffer, offset, count);
}

Integer TCRVioHandler::Write(const void* buffer, Integer offset, Integer count) {
  TUse use(*this, true);
  if (!use.Handler) return 0;
  return std::clamp(use.Handler->Write(use.Handle, buffer, offset, count), 0, std::max(count, 0));
}

bool TCRVioHandler::WaitForData(Integer timeout) {
  TUse use(*this, true);
  if (!use.Handler) return false;
  return use.Handler->WaitForData(use.Handle, timeout);
}

void TCRVioHandler::SetIsSecure(bool value) {
  TUse use(*this, true);
  if (use.Handler) use.Handler->SetIsSecure(use.Handle, value);
}

TCRIOHandle TCRVioHandler::Handle() const {
  std::lock_guard<std::mutex> guard(HandlerLock().Lock);
  return handle_;
}

TCRIOHandler* TCRVioHandler::Handler() const {
  std::lock_guard<std::mutex> guard(HandlerLock().Lock);
  return handler_;
}

}  // namespace tervane
