#pragma once
// Pluggable I/O handlers. An application places a TCRIOHandler on a form and assigns it to a
// connection's IOHandler; the provider then sends its byte stream through TCRVioHandler, which
// hands every operation to the handler, instead of opening its own socket. Only the base class
// exists here: a handler (a tunnel, an encryption layer) is the application's.
//
// A handler keeps its per-connection state behind the handles its Connect answers, so one
// handler component can serve several connections at once.

#include <vector>

#include "data/access/transport/ByteTransport.h"
#include "platform/classes/Component.h"
#include "platform/core/Types.h"
#include "platform/system/Threads.h"

namespace tervane {

// A connection of a handler: pointer-sized and opaque; null means none.
using TCRIOHandle = void*;

class TCRVioHandler;

class TCRIOHandler : public TComponent {
  TERVANE_CLASS(TCRIOHandler, TComponent)

 public:
  explicit TCRIOHandler(TComponent* owner) : TComponent(owner) {}
  // The transports over this handler forget it and their handles (the handler's own destructor has
  // ended them) before the connections hear that it goes: a connection that closes then must not
  // call into a handler that is already half destroyed. See ReleaseTransports.
  ~TCRIOHandler() override;

  // A connection component starts or stops using this handler. The base does nothing.
  virtual void RegisterClient(TComponent* client);
  virtual void UnRegisterClient(TComponent* client);
  // Switches the handle's connection to TLS. The base does nothing.
  virtual void SetIsSecure(TCRIOHandle handle, bool value);
  virtual bool GetIsSecure(TCRIOHandle handle);
  // The handler's kind. "ssl" means a handler that only adds TLS: the provider uses it only for
  // connections that ask for TLS. The base answers the empty text.
  virtual AnsiString GetHandlerType() const;

  // Opens a connection and answers its handle.
  virtual TCRIOHandle Connect(const AnsiString& host, Integer port, const AnsiString& keyFile,
                              const AnsiString& certFile, const AnsiString& caFile) = 0;
  // The per-connection operations. The base raises EAssertionFailed "Not overriden in an
  // inherited class": a handler must implement each one it is used for.
  virtual void Disconnect(TCRIOHandle handle);
  virtual Integer ReadNoWait(TCRIOHandle handle, void* buffer, Integer offset, Integer count);
  virtual Integer Read(TCRIOHandle handle, void* buffer, Integer offset, Integer count);
  virtual Integer Write(TCRIOHandle handle, const void* buffer, Integer offset, Integer count);
  virtual bool WaitForData(TCRIOHandle handle, Integer timeout);
  virtual Integer GetTimeout(TCRIOHandle handle);
  virtual void SetTimeout(TCRIOHandle handle, Integer seconds);

 protected:
  // Cuts the transports over this handler loose: calls already under way on other threads end
  // first (this waits for them), later ones find no handler. The base destructor calls it; a
  // handler whose calls need its own members calls it first in its own destructor, before they go.
  void ReleaseTransports();

 private:
  friend class TCRVioHandler;
  void AddTransport(TCRVioHandler* transport);
  void RemoveTransport(TCRVioHandler* transport);

  // Transports are made and used on the connections' threads; the list is guarded by the lock of
  // the handler transports, which outlives every handler.
  std::vector<TCRVioHandler*> transports_;
};

// What a connection component calls when its IOHandler changes or when it is destroyed.
class TCRIOHandlerUtils {
 public:
  static void RegisterClient(TCRIOHandler* handler, TComponent* client);
  static void UnRegisterClient(TCRIOHandler* handler, TComponent* client);
};

// The transport over a handler: open exactly while Handle() is not null.
class TCRVioHandler : public TCRVio {
  TERVANE_CLASS(TCRVioHandler, TCRVio)

 public:
  // The handler is not owned and must not be null. The three file names go to the handler's
  // Connect unchanged.
  TCRVioHandler(AnsiString host, Integer port, TCRIOHandler* handler, AnsiString keyFile, AnsiString certFile,
                AnsiString caFile);
  ~TCRVioHandler() override;

  TCRIOHandle Handle() const;
  // Null once the handler has been destroyed; the transport is then closed for good.
  TCRIOHandler* Handler() const;

  // Closed: the stored time-out, applied to the handle right after Connect (when above 0).
  // Open: the handler's own time-out of the handle.
  Integer GetTimeout() const override;
  void SetTimeout(Integer seconds) override;
  void Connect() override;
  void Close() override;
  Integer ReadNoWait(void* buffer, Integer offset, Integer count) override;
  // Handler transports write through Write only: raises EAssertionFailed "Not implemented".
  Integer WriteNoWait(const void* buffer, Integer offset, Integer count) override;
  Integer Read(void* buffer, Integer offset, Integer count) override;
  // One call of the handler's Write, without the base's retries (the handler does its own).
  Integer Write(const void* buffer, Integer offset, Integer count) override;
  bool WaitForData(Integer timeout) override;

  // Switches the open connection to TLS once the server has agreed; nothing while closed.
  void SetIsSecure(bool value);

 private:
  friend class TCRIOHandler;
  class TUse;

  // The handler and the handle, and the calls into the handler under way, are guarded by one
  // process-wide lock: a handler may be destroyed on another thread while a connection uses it.
  TCRIOHandler* handler_;
  TCRIOHandle handle_ = nullptr;
  Integer callsUnderWay_ = 0;
  AnsiString host_;
  Integer port_;
  Integer timeout_ = 0;
  AnsiString keyFile_;
  AnsiString certFile_;
  AnsiString caFile_;
};

}  // namespace tervane
