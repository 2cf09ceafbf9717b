#include "data/access/transport/IOHandler.h"

#include <algorithm>

#include "platform/core/Exceptions.h"

namespace tervane {

namespace {

constexpr const char* kModule = "CRVio";
constexpr const char* NotOverridden = "Not overriden in an inherited class";

}  // namespace

// ---- TCRIOHandler ------------------------------------------------------------------------------

TCRIOHandler::~TCRIOHandler() {
  TCriticalSectionGuard guard(transportsLock_);
  for (TCRVioHandler* transport : transports_) transport->HandlerDestroyed();
  transports_.clear();
}

void TCRIOHandler::AddTransport(TCRVioHandler* transport) {
  TCriticalSectionGuard guard(transportsLock_);
  transports_.push_back(transport);
}

void TCRIOHandler::RemoveTransport(TCRVioHandler* transport) {
  TCriticalSectionGuard guard(transportsLock_);
  std::erase(transports_, transport);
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
  handler_->AddTransport(this);
}

TCRVioHandler::~TCRVioHandler() {
  if (handler_) handler_->RemoveTransport(this);
}

void TCRVioHandler::HandlerDestroyed() {
  handler_ = nullptr;
  handle_ = nullptr;
}

Integer TCRVioHandler::GetTimeout() const { return handle_ ? handler_->GetTimeout(handle_) : timeout_; }

void TCRVioHandler::SetTimeout(Integer seconds) {
  if (handle_)
    handler_->SetTimeout(handle_, seconds);
  else
    timeout_ = seconds;
}

void TCRVioHandler::Connect() {
  TCRVio::Connect();
  Assert(handle_ == nullptr, kModule, __LINE__);
  if (!handler_) throw Exception("The I/O handler of the connection has been destroyed");
  handle_ = handler_->Connect(host_, port_, keyFile_, certFile_, caFile_);
  if (handle_ && timeout_ > 0) handler_->SetTimeout(handle_, timeout_);
}

void TCRVioHandler::Close() {
  if (!handle_) return;
  TCRIOHandle handle = handle_;
  handle_ = nullptr;
  handler_->Disconnect(handle);
}

Integer TCRVioHandler::ReadNoWait(void* buffer, Integer offset, Integer count) {
  if (!handle_) return 0;
  return handler_->ReadNoWait(handle_, buffer, offset, count);
}

Integer TCRVioHandler::WriteNoWait(const void* /*buffer*/, Integer /*offset*/, Integer /*count*/) {
  Assert(false, kModule, __LINE__, "Not implemented");
  return 0;
}

Integer TCRVioHandler::Read(void* buffer, Integer offset, Integer count) {
  if (!handle_) return 0;
  return TCRVio::Read(buffer, offset, count);
}

Integer TCRVioHandler::Write(const void* buffer, Integer offset, Integer count) {
  if (!handle_) return 0;
  return std::clamp(handler_->Write(handle_, buffer, offset, count), 0, std::max(count, 0));
}

bool TCRVioHandler::WaitForData(Integer timeout) {
  if (!handle_) return false;
  return handler_->WaitForData(handle_, timeout);
}

void TCRVioHandler::SetIsSecure(bool value) {
  if (handle_) handler_->SetIsSecure(handle_, value);
}

}  // namespace tervane
