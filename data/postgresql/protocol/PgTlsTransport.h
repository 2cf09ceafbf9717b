#pragma once
// TCRVioTcpSSL: a TCP transport that switches to TLS once connected. PostgreSQL negotiates TLS
// inside its own protocol (the server answers "S" to an SSLRequest), so this transport is plain
// TCP until StartTLS, and reads and writes go through TLS from then on.
//
// OpenSSL is loaded at run time, once per process. The current library file names and entry
// points (OpenSSL 1.1 and 3) are tried first, then the old ones (libeay32.dll, ssleay32.dll or
// libssl32.dll, SSL_library_init, TLSv1_client_method): as old as the latter are, no OpenSSL of
// this decade exports them and no current server accepts TLS 1.0.

#include "data/access/transport/TcpTransport.h"
#include "platform/core/Types.h"

namespace tervane {

class TCRVioTcpSSL : public TCRVioTcp {
  TERVANE_CLASS(TCRVioTcpSSL, TCRVioTcp)

 public:
  // Loads OpenSSL when it is not loaded yet (LoadSSLLibrary): creating the transport already
  // fails when the libraries are missing.
  TCRVioTcpSSL(AnsiString host, Integer port, AnsiString keyFile, AnsiString certFile, AnsiString caFile,
               AnsiString caPath, AnsiString cipherList);
  ~TCRVioTcpSSL() override;

  // Runs the TLS handshake on the connected socket. Only enable = true is supported. The server's
  // certificate is checked only when a CA file is set. A failed handshake raises Exception
  // "SSL_do_handshake = r\r\nSSL_get_error(..., r2) = e\r\nr2 = r". With a time-out (milliseconds,
  // 0 or more) the handshake as a whole ends within it, however the server spreads its bytes;
  // past it raises Exception "SSL handshake timed out". The socket does not block (see
  // TCRVioTcp::Connect): each TLS call waits only for what is left of its time.
  void StartTLS(bool enable, Integer timeoutMs = -1);
  bool IsSecure() const { return secure_; }

  // Frees the TLS connection, then closes the socket.
  void Close() override;
  // TLS reads and writes once secure; a failure answers 0 with OpenSSL's text in LastError. A read
  // waits at most the receive time-out in all, a write what is left of the send time-out (see
  // TCRVioTcp::Write), however the server spreads or takes the bytes of a record; one that runs
  // out fails as a plain socket's receive or send does, with the same text and TimedOut set.
  Integer ReadNoWait(void* buffer, Integer offset, Integer count) override;
  Integer WriteNoWait(const void* buffer, Integer offset, Integer count) override;
  // Bytes that TLS has already decrypted count as data.
  bool WaitForData(Integer timeout) override;

 private:
  void FreeTls();
  // Runs a TLS call again after each wait for the socket it asks for, waiting in all at most
  // `timeoutMs` (NoSocketTimeout: no limit); answers the call's last result, with `timedOut` set
  // when the time ran out first.
  template <class TlsCall>
  int Within(Integer timeoutMs, TlsCall call, bool& timedOut);
  void SetTlsError(const char* operation, int result);

  bool secure_ = false;
  AnsiString keyFile_;
  AnsiString certFile_;
  AnsiString caFile_;
  AnsiString caPath_;
  AnsiString cipherList_;
  void* context_ = nullptr;  // SSL_CTX
  void* tls_ = nullptr;      // SSL
};

// Loads the crypto and SSL libraries under a process-wide lock; nothing when they are loaded.
// Raises EOSError "OpenSSL client library couldn't be loaded. ..." with the system's error code
// when either is missing. An entry point that is missing raises Exception "SSL function is not
// linked. You should update SSL client library." when it is first called.
void LoadSSLLibrary();

// The library files to load instead of the default lists (both empty: the defaults). Takes effect
// at the next load; with UnloadSSLLibrary, for tests and for programs that ship their own copy.
void SetSSLLibraryNames(const AnsiString& cryptoLibrary, const AnsiString& sslLibrary);
// Forgets the loaded libraries. Only while no TLS transport exists.
void UnloadSSLLibrary();

}  // namespace tervane
