#pragma once
// Options of an HTTP tunnel: its URL and credentials, and the proxy it goes through. A server
// connection owns one THttpOptions and compares them when it matches pooled connections.

#include <memory>

#include "platform/classes/Persistent.h"
#include "platform/core/Types.h"

namespace tervane {

class TProxyOptions : public TPersistent {
  TERVANE_CLASS(TProxyOptions, TPersistent)

 public:
  const AnsiString& Hostname() const { return hostname_; }
  void SetHostname(AnsiString value) { hostname_ = std::move(value); }
  Integer Port() const { return port_; }
  void SetPort(Integer value) { port_ = value; }
  const AnsiString& Username() const { return username_; }
  void SetUsername(AnsiString value) { username_ = std::move(value); }
  const AnsiString& Password() const { return password_; }
  void SetPassword(AnsiString value) { password_ = std::move(value); }

 protected:
  // Copies every property into another TProxyOptions; any other class is an assignment error.
  void AssignTo(TPersistent* dest) const override;

 private:
  AnsiString hostname_;
  Integer port_ = 0;
  AnsiString username_;
  AnsiString password_;
};

class THttpOptions : public TPersistent {
  TERVANE_CLASS(THttpOptions, TPersistent)

 public:
  THttpOptions();
  THttpOptions(const THttpOptions&) = delete;
  THttpOptions& operator=(const THttpOptions&) = delete;
  ~THttpOptions() override;

  const AnsiString& Url() const { return url_; }
  void SetUrl(AnsiString value) { url_ = std::move(value); }
  const AnsiString& Username() const { return username_; }
  void SetUsername(AnsiString value) { username_ = std::move(value); }
  const AnsiString& Password() const { return password_; }
  void SetPassword(AnsiString value) { password_ = std::move(value); }

  // Owned and never replaced: setting copies the given options into it.
  TProxyOptions* ProxyOptions() const { return proxyOptions_.get(); }
  void SetProxyOptions(const TProxyOptions* value) { proxyOptions_->Assign(value); }

  // Same URL, credentials and proxy settings, texts compared exactly. False for null.
  bool Equals(const THttpOptions* other) const;

 protected:
  // Copies every property into another THttpOptions (the proxy into its own proxy object).
  void AssignTo(TPersistent* dest) const override;

 private:
  AnsiString url_;
  AnsiString username_;
  AnsiString password_;
  std::unique_ptr<TProxyOptions> proxyOptions_;
};

}  // namespace tervane
