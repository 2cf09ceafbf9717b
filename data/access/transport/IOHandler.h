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
  // The transports over this handler forget it and their handles before the connections hear that
  // it goes: a connection that closes then must not call into a handler that is already half
  // destroyed. Here the handler's own destructor has run, so its connections are not disconnected
  // (it has ended them): a handler that may have a call blocked in one calls ReleaseTransports.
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
  // Cuts the transports over this handler loose: later calls find no handler, each open handle is
  // disconnected (Disconnect, once), so that a read blocked in it ends with an error instead of
  // holding the handler's end for ever, and then the calls already under way on other threads end
  // (this waits for them). So a handler's Disconnect may run while a call on the same handle is
  // under way on another thread: it must make that call return and keep what the call still uses
  // until the handler goes. A transport made meanwhile finds no handler. A handler whose calls
  // need its own members calls it first in its own destructor, before they go.
  void ReleaseTransports() { Release(true); }

 private:
  friend class TCRVioHandler;
  void Release(bool disconnect);
  // Disconnects a handle the release took from its transport; a destructor reports nothing.
  void CutLoose(TCRIOHandle handle) noexcept;
  bool AddTransport(TCRVioHandler* transport);
  void RemoveTransport(TCRVioHandler* transport);

  // Transports are made and used on the connections' threads; the list and the flag are guarded by
  // the lock of the handler transports, which outlives every handler. A transport stays listed
  // until the release is done with it (or it goes first), so the release never reads one freed.
  std::vector<TCRVioHandler*> transports_;
  bool released_ = false;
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
  // The handler whose list holds this transport: kept while the handler's release waits, after
  // handler_ is cleared, so that a transport that goes meanwhile takes itself off the list.
  TCRIOHandler* listedBy_ = nullptr;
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
