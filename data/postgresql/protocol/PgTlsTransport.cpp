/*
 * Finds OpenSSL at run time, keeps its entry points in one process-wide table, and uses them to
 * run a client TLS session over a socket that is already connected. Constructing a transport loads
 * the libraries; StartTLS then initialises them once, builds a context and a session, and
 * completes the handshake. Until that succeeds, reads and writes go to the plain TCP base class,
 * and afterwards through the session. Handshake, read, write and close alert share one retry loop
 * that turns OpenSSL's "want read" and "want write" answers into timed socket waits. OpenSSL's
 * error queue is emptied after failures so that one call's errors are not blamed on a later one.
 */
#include "data/postgresql/protocol/PgTlsTransport.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "platform/core/Exceptions.h"
#include "platform/system/Library.h"
#include "platform/system/Sockets.h"
#include "platform/system/Threads.h"
#include "platform/text/NumberText.h"
#include "platform/text/StrUtils.h"
#include "platform/values/Clock.h"

namespace tervane {

namespace {

constexpr const char* kModule = "PgTlsTransport";
constexpr const char* kNotLinked = "SSL function is not linked. You should update SSL client library.";
constexpr const char* kNotLoaded =
    "OpenSSL client library couldn't be loaded. Please place libeay32.dll and ssleay32.dll (or libssl32.dll) to "
    "system folder (included to PATH) or to the folder with executable unit of main program.";

// These repeat the values of OpenSSL's own macros, because no OpenSSL header is included here.
constexpr int kFiletypePem = 1;
constexpr int kVerifyNone = 0;
constexpr int kVerifyPeer = 1;
constexpr std::uint64_t kInitLoadSslStrings = 0x00200000;
constexpr std::uint64_t kInitLoadCryptoStrings = 0x00000002;

// OpenSSL's handles are opaque here.
using Handle = void*;

// The entry points, null when the library lacks them.
struct TSslApi {
  // SSL library.
  int (*SSL_write)(Handle, const void*, int) = nullptr;
  int (*SSL_read)(Handle, void*, int) = nullptr;
  int (*SSL_get_error)(Handle, int) = nullptr;
  void (*SSL_free)(Handle) = nullptr;
  void (*SSL_load_error_strings)() = nullptr;
  // No single OpenSSL version need export all three of these; ClientMethod picks the first one
  // present.
  Handle (*TLSv1_client_method)() = nullptr;
  Handle (*TLS_client_method)() = nullptr;
  Handle (*SSLv23_client_method)() = nullptr;
  int (*SSL_library_init)() = nullptr;
  int (*OPENSSL_init_ssl)(std::uint64_t, const void*) = nullptr;
  Handle (*SSL_CTX_new)(Handle) = nullptr;
  void (*SSL_CTX_free)(Handle) = nullptr;
  int (*SSL_CTX_set_cipher_list)(Handle, const char*) = nullptr;
  Handle (*SSL_new)(Handle) = nullptr;
  int (*SSL_clear)(Handle) = nullptr;
  // Sets how long a session may be reused, in seconds; it does not limit any read or write.
  long (*SSL_SESSION_set_timeout)(Handle, long) = nullptr;
  Handle (*SSL_get_session)(Handle) = nullptr;
  int (*SSL_set_fd)(Handle, int) = nullptr;
  void (*SSL_set_connect_state)(Handle) = nullptr;
  int (*SSL_do_handshake)(Handle) = nullptr;
  void (*SSL_CTX_set_verify)(Handle, int, void*) = nullptr;
  int (*SSL_CTX_load_verify_locations)(Handle, const char*, const char*) = nullptr;
  int (*SSL_CTX_set_default_verify_paths)(Handle) = nullptr;
  int (*SSL_CTX_use_certificate_file)(Handle, const char*, int) = nullptr;
  int (*SSL_CTX_use_PrivateKey_file)(Handle, const char*, int) = nullptr;
  int (*SSL_CTX_check_private_key)(Handle) = nullptr;
  int (*SSL_pending)(Handle) = nullptr;
  int (*SSL_shutdown)(Handle) = nullptr;
  // Crypto library.
  void (*OPENSSL_add_all_algorithms_noconf)() = nullptr;
  unsigned long (*ERR_get_error)() = nullptr;
  void (*ERR_error_string_n)(unsigned long, char*, std::size_t) = nullptr;
  void (*ERR_clear_error)() = nullptr;
};

// The state behind every transport in the process. The lock covers loading, unloading, naming and
// initialising; the pointers in api are valid just while both libraries stay loaded.
struct TSslLibraries {
  TCriticalSection lock;
  TDynamicLibrary crypto;
  TDynamicLibrary ssl;
  AnsiString cryptoName;  // chosen by the caller; empty: the default lists
  AnsiString sslName;
  TSslApi api;
  bool initialised = false;  // library init and algorithm table done
};

// A function-local static is built on first use, and C++ makes that construction safe between
// threads, so the lock inside it exists before anyone can take it.
TSslLibraries& Libraries() {
  static TSslLibraries libraries;
  return libraries;
}

// Reads the table without the lock, relying on the transport's constructor having filled it
// through LoadSSLLibrary.
const TSslApi& Api() { return Libraries().api; }

// Calls an entry point, or raises when the library lacks it.
template <class Fn, class... Args>
auto Call(Fn* fn, Args... args) {
  // BindAll accepts missing symbols, since old and new OpenSSL export different sets. The check
  // therefore sits here, at the moment a function is really needed.
  if (!fn) throw Exception(kNotLinked);
  return fn(args...);
}

// Newest first, and the pointer size tells a 64-bit process from a 32-bit one, as the current
// Windows file names differ between the two.
std::vector<AnsiString> DefaultCryptoNames() {
#ifdef _WIN32
  if (sizeof(void*) == 8) return {"libcrypto-3-x64.dll", "libcrypto-1_1-x64.dll", "libeay32.dll"};
  return {"libcrypto-3.dll", "libcrypto-1_1.dll", "libeay32.dll"};
#else
  return {"libcrypto.so.3", "libcrypto.so.1.1", "libcrypto.so"};
#endif
}

// Keeps the versions in the same order as the crypto list: where just 1.1 is installed, both
// searches pass over their first entry and stop at the second.
std::vector<AnsiString> DefaultSslNames() {
#ifdef _WIN32
  if (sizeof(void*) == 8) return {"libssl-3-x64.dll", "libssl-1_1-x64.dll", "ssleay32.dll", "libssl32.dll"};
  return {"libssl-3.dll", "libssl-1_1.dll", "ssleay32.dll", "libssl32.dll"};
#else
  return {"libssl.so.3", "libssl.so.1.1", "libssl.so"};
#endif
}

bool LoadFirst(TDynamicLibrary& library, const std::vector<AnsiString>& names) {
  for (const AnsiString& name : names)
    if (library.Load(name, TLibrarySearch::AlteredPath)) return true;
  return false;
}

// Fn is deduced from the table's field, so the signature declared in TSslApi is the one the symbol
// will be called with. The compiler cannot check it against the library.
template <class Fn>
void Bind(const TDynamicLibrary& library, Fn*& target, const char* name) {
  target = library.Symbol<Fn>(name);
}

void BindAll(TSslLibraries& libs) {
  TSslApi& a = libs.api;
  const TDynamicLibrary& s = libs.ssl;
  const TDynamicLibrary& c = libs.crypto;
  Bind(s, a.SSL_write, "SSL_write");
  Bind(s, a.SSL_read, "SSL_read");
  Bind(s, a.SSL_get_error, "SSL_get_error");
  Bind(s, a.SSL_free, "SSL_free");
  Bind(s, a.SSL_load_error_strings, "SSL_load_error_strings");
  Bind(s, a.TLSv1_client_method, "TLSv1_client_method");
  Bind(s, a.TLS_client_method, "TLS_client_method");
  Bind(s, a.SSLv23_client_method, "SSLv23_client_method");
  Bind(s, a.SSL_library_init, "SSL_library_init");
  Bind(s, a.OPENSSL_init_ssl, "OPENSSL_init_ssl");
  Bind(s, a.SSL_CTX_new, "SSL_CTX_new");
  Bind(s, a.SSL_CTX_free, "SSL_CTX_free");
  Bind(s, a.SSL_CTX_set_cipher_list, "SSL_CTX_set_cipher_list");
  Bind(s, a.SSL_new, "SSL_new");
  Bind(s, a.SSL_clear, "SSL_clear");
  Bind(s, a.SSL_SESSION_set_timeout, "SSL_SESSION_set_timeout");
  Bind(s, a.SSL_get_session, "SSL_get_session");
  Bind(s, a.SSL_set_fd, "SSL_set_fd");
  Bind(s, a.SSL_set_connect_state, "SSL_set_connect_state");
  Bind(s, a.SSL_do_handshake, "SSL_do_handshake");
  Bind(s, a.SSL_CTX_set_verify, "SSL_CTX_set_verify");
  Bind(s, a.SSL_CTX_load_verify_locations, "SSL_CTX_load_verify_locations");
  Bind(s, a.SSL_CTX_set_default_verify_paths, "SSL_CTX_set_default_verify_paths");
  Bind(s, a.SSL_CTX_use_certificate_file, "SSL_CTX_use_certificate_file");
  Bind(s, a.SSL_CTX_use_PrivateKey_file, "SSL_CTX_use_PrivateKey_file");
  Bind(s, a.SSL_CTX_check_private_key, "SSL_CTX_check_private_key");
  Bind(s, a.SSL_pending, "SSL_pending");
  Bind(s, a.SSL_shutdown, "SSL_shutdown");
  Bind(c, a.OPENSSL_add_all_algorithms_noconf, "OPENSSL_add_all_algorithms_noconf");
  // The second name is tried just when the first is absent; both fill the same field.
  if (!a.OPENSSL_add_all_algorithms_noconf) Bind(c, a.OPENSSL_add_all_algorithms_noconf, "OpenSSL_add_all_algorithms");
  Bind(c, a.ERR_get_error, "ERR_get_error");
  Bind(c, a.ERR_error_string_n, "ERR_error_string_n");
  Bind(c, a.ERR_clear_error, "ERR_clear_error");
}

// Library initialisation, once per process: the current call where the library has it, else the
// old calls.
void InitialiseLibrary() {
  TSslLibraries& libs = Libraries();
  TCriticalSectionGuard guard(libs.lock);
  // Tested under the lock, so two connections starting TLS together do not both initialise.
  if (libs.initialised) return;
  const TSslApi& a = libs.api;
  if (a.OPENSSL_init_ssl) {
    if (a.OPENSSL_init_ssl(kInitLoadSslStrings | kInitLoadCryptoStrings, nullptr) != 1)
      throw Exception("SSL library initialization failed");
  } else {
    if (Call(a.SSL_library_init) == 0) throw Exception("SSL library initialization failed");
    Call(a.OPENSSL_add_all_algorithms_noconf);
    Call(a.SSL_load_error_strings);
  }
  // Set last: if a step above raises, the flag stays false and the next StartTLS tries again.
  libs.initialised = true;
}

// The first two methods negotiate the highest version both sides support, the second in spite of
// its name. The last is fixed to TLS 1.0, hence its place at the end.
Handle ClientMethod() {
  const TSslApi& a = Api();
  if (a.TLS_client_method) return a.TLS_client_method();
  if (a.SSLv23_client_method) return a.SSLv23_client_method();
  return Call(a.TLSv1_client_method);
}

// The oldest entry of OpenSSL's error queue as text, and the queue emptied.
AnsiString TakeErrorQueue() {
  const TSslApi& a = Api();
  if (!a.ERR_get_error) return {};
  AnsiString text;
  for (unsigned long code = a.ERR_get_error(); code; code = a.ERR_get_error()) {
    // Once a text is taken the loop goes on just to drain the queue. SSL_get_error also looks at
    // this queue, so an entry left behind could change what it reports for a later call.
    if (!text.empty() || !a.ERR_error_string_n) continue;
    char buffer[256] = {};
    a.ERR_error_string_n(code, buffer, sizeof buffer);
    text = buffer;
  }
  return text;
}

}  // namespace

void LoadSSLLibrary() {
  TSslLibraries& libs = Libraries();
  TCriticalSectionGuard guard(libs.lock);
  if (libs.crypto.Loaded() && libs.ssl.Loaded()) return;
  // One name set is enough to leave the default lists for both libraries; each list then holds
  // just the caller's name.
  bool explicitNames = !libs.cryptoName.empty() || !libs.sslName.empty();
  std::vector<AnsiString> cryptoNames = explicitNames ? std::vector<AnsiString>{libs.cryptoName} : DefaultCryptoNames();
  std::vector<AnsiString> sslNames = explicitNames ? std::vector<AnsiString>{libs.sslName} : DefaultSslNames();
  // Crypto goes first because the SSL library depends on it, and the SSL library is not tried when
  // crypto fails.
  bool loaded = (libs.crypto.Loaded() || LoadFirst(libs.crypto, cryptoNames)) && LoadFirst(libs.ssl, sslNames);
  if (!loaded) {
    // Taken before the unloading below: afterwards crypto would count as not loaded even when the
    // SSL library was the one that failed.
    LongWord code = !libs.crypto.Loaded() ? libs.crypto.ErrorCode() : libs.ssl.ErrorCode();
    // Both are dropped, so a failed load leaves no half pair and the next attempt starts from the
    // beginning.
    libs.crypto.Unload();
    libs.ssl.Unload();
    throw EOSError(kNotLoaded, code);
  }
  BindAll(libs);
  // Newly loaded libraries need their own initialisation, whatever was done for an earlier pair.
  libs.initialised = false;
}

void SetSSLLibraryNames(const AnsiString& cryptoLibrary, const AnsiString& sslLibrary) {
  TSslLibraries& libs = Libraries();
  TCriticalSectionGuard guard(libs.lock);
  libs.cryptoName = cryptoLibrary;
  libs.sslName = sslLibrary;
}

void UnloadSSLLibrary() {
  TSslLibraries& libs = Libraries();
  TCriticalSectionGuard guard(libs.lock);
  // The table is cleared before the code it points into goes away, and the SSL library is released
  // before the crypto library it depends on.
  libs.api = TSslApi{};
  libs.ssl.Unload();
  libs.crypto.Unload();
  libs.initialised = false;
}

// The file names and cipher list are just stored here. They are first used in StartTLS, so a wrong
// path shows up there.
TCRVioTcpSSL::TCRVioTcpSSL(AnsiString host, Integer port, AnsiString keyFile, AnsiString certFile,
                           AnsiString caFile, AnsiString caPath, AnsiString cipherList)
    : TCRVioTcp(std::move(host), port),
      keyFile_(std::move(keyFile)),
      certFile_(std::move(certFile)),
      caFile_(std::move(caFile)),
      caPath_(std::move(caPath)),
      cipherList_(std::move(cipherList)) {
  LoadSSLLibrary();
}

TCRVioTcpSSL::~TCRVioTcpSSL() { FreeTls(); }

// Works on a half-built session and may be repeated, as the null tests and resets allow: StartTLS
// calls it before starting and on failure, and the destructor calls it again after Close. It sends
// no close alert; Close does that first.
void TCRVioTcpSSL::FreeTls() {
  const TSslApi& a = Api();
  if (tls_ && a.SSL_free) a.SSL_free(tls_);
  if (context_ && a.SSL_CTX_free) a.SSL_CTX_free(context_);
  tls_ = nullptr;
  context_ = nullptr;
  secure_ = false;
}

// The limit covers the whole operation, not each wait. With 5000 ms, if the first wait ends after
// 3000, the next gets at most 2000.
template <class TlsCall>
int TCRVioTcpSSL::Within(Integer timeoutMs, TlsCall call, bool& timedOut) {
  // OpenSSL's SSL_ERROR_WANT_READ and SSL_ERROR_WANT_WRITE: the call could not finish until the
  // socket is ready, and has to be made again.
  constexpr int kWantRead = 2;
  constexpr int kWantWrite = 3;
  const TSocket socket = GetSocket();
  const UInt64 deadline = timeoutMs < 0 ? 0 : GetTickCount64() + static_cast<UInt64>(timeoutMs);
  timedOut = false;
  for (;;) {
    // Called before the clock is looked at, so even a limit of 0 gives the operation one attempt.
    const int result = call();
    if (result > 0) return result;
    // A result of 0 is final and is returned without a retry. For SSL_shutdown it means that the
    // alert went out and the peer's has not arrived, so Close does not wait for the peer.
    const int error = result < 0 ? Call(Api().SSL_get_error, tls_, result) : 0;
    if (error != kWantRead && error != kWantWrite) return result;
    Integer left = NoSocketTimeout;
    if (timeoutMs >= 0) {
      const UInt64 now = GetTickCount64();
      // Compared before subtracting, because the unsigned difference would wrap to a huge wait
      // once the deadline has passed.
      left = now >= deadline ? 0 : static_cast<Integer>(deadline - now);
    }
    // The direction comes from OpenSSL, not from the operation: a read may have to wait for room
    // to write, and a write for incoming data.
    const Integer ready = error == kWantRead ? WaitReadable(socket, left) : WaitWritable(socket, left);
    if (ready == 0) {
      timedOut = true;
      TakeErrorQueue();
      return result;
    }
    // A failed wait: the call tells what became of the connection.
    if (ready < 0) return call();
  }
}

void TCRVioTcpSSL::StartTLS(bool enable, Integer timeoutMs) {
  Assert(enable, kModule, __LINE__);
  Assert(GetConnected(), kModule, __LINE__);
  const TSslApi& a = Api();
  // Drops the handles of an earlier session, so a repeated StartTLS neither leaks them nor stays
  // marked as secure while the new handshake runs.
  FreeTls();
  InitialiseLibrary();
  if (a.ERR_clear_error) a.ERR_clear_error();

  context_ = Call(a.SSL_CTX_new, ClientMethod());
  Assert(context_ != nullptr, kModule, __LINE__);
  try {
    // A list OpenSSL refuses is an error: ignored, the connection would run on ciphers the user
    // did not choose.
    if (!TrimmedView(cipherList_).empty() && Call(a.SSL_CTX_set_cipher_list, context_, cipherList_.c_str()) != 1) {
      AnsiString reason = TakeErrorQueue();
      throw Exception("SSL: the cipher list \"" + cipherList_ + "\" was refused" +
                      (reason.empty() ? AnsiString() : ": " + reason));
    }
    // Without a CA file there is nothing to check the server against; with one, a server whose
    // certificate it does not vouch for is refused.
    Call(a.SSL_CTX_set_verify, context_, caFile_.empty() ? kVerifyNone : kVerifyPeer, static_cast<void*>(nullptr));
    // With no key file named, the private key is looked for in the certificate's own PEM file. It
    // is loaded just after the certificate was accepted.
    if (!certFile_.empty()) {
      // A client certificate that does not load is not an error here: the server decides.
      const AnsiString& key = keyFile_.empty() ? certFile_ : keyFile_;
      if (Call(a.SSL_CTX_use_certificate_file, context_, certFile_.c_str(), kFiletypePem) == 1 &&
          Call(a.SSL_CTX_use_PrivateKey_file, context_, key.c_str(), kFiletypePem) == 1)
        Call(a.SSL_CTX_check_private_key, context_);
    }
    // OpenSSL takes a null pointer as "not given", so an unset name is passed as null rather than
    // as an empty path.
    const char* caFile = caFile_.empty() ? nullptr : caFile_.c_str();
    const char* caPath = caPath_.empty() ? nullptr : caPath_.c_str();
    if (!caFile && !caPath) {
      Assert(Call(a.SSL_CTX_set_default_verify_paths, context_) == 1, kModule, __LINE__);
    } else if (Call(a.SSL_CTX_load_verify_locations, context_, caFile, caPath) != 1) {
      // The system's authorities in place of the one named would accept servers the user did not.
      AnsiString reason = TakeErrorQueue();
      throw Exception("SSL: the CA certificate file \"" + (caFile ? caFile_ : caPath_) + "\" could not be loaded" +
                      (reason.empty() ? AnsiString() : ": " + reason));
    }
    // A client certificate that failed to load above may have left entries in the queue; they must
    // not colour the handshake's result.
    TakeErrorQueue();

    tls_ = Call(a.SSL_new, context_);
    if (!tls_) throw EAssertionFailed("SSL_new failure", kModule, __LINE__);
    Call(a.SSL_clear, tls_);
    // A new SSL object may have no session yet; null then skips the setting.
    if (Handle session = Call(a.SSL_get_session, tls_)) Call(a.SSL_SESSION_set_timeout, session, long{ReceiveTimeout()});
    Call(a.SSL_set_fd, tls_, static_cast<int>(GetSocket()));
    // The handshake call is the same for both roles, so the client role has to be chosen before
    // it.
    Call(a.SSL_set_connect_state, tls_);
    // The session runs on the transport's socket, which does not block: each call waits only
    // within its time.
    int result;
    bool timedOut = false;
    {
      TSignalFreeWrites quiet;
      result = Within(timeoutMs < 0 ? NoSocketTimeout : timeoutMs, [&] { return Call(a.SSL_do_handshake, tls_); },
                      timedOut);
    }
    // Raised as the handshake's other failures are: the connection's Connect reports each as the
    // open that failed.
    if (timedOut) throw Exception("SSL handshake timed out");
    if (result != 1) {
      // Read before the queue is emptied, because SSL_get_error uses the queue to classify the
      // failure.
      int error = Call(a.SSL_get_error, tls_, result);
      TakeErrorQueue();
      throw Exception("SSL_do_handshake = " + IntToStr(result) + "\r\nSSL_get_error(..., r2) = " + IntToStr(error) +
                      "\r\nr2 = " + IntToStr(result));
    }
  } catch (...) {
    // Any failure since the context was made leaves the transport without handles and not secure.
    // The socket itself is not closed here.
    FreeTls();
    throw;
  }
  // The switch for reads, writes and Close: set last, so none of them uses a session whose
  // handshake did not finish.
  secure_ = true;
}

void TCRVioTcpSSL::Close() {
  // The close alert within the send time-out: a server that does not read gets none.
  if (secure_ && tls_ && Api().SSL_shutdown) {
    // NoTimeLeft skips the alert altogether, while 0 means that no limit is set and is passed on
    // as NoSocketTimeout.
    if (const Integer left = SendTimeLeftMs(); left != NoTimeLeft) {
      TSignalFreeWrites quiet;
      bool timedOut = false;
      Within(left == 0 ? NoSocketTimeout : left, [this] { return Api().SSL_shutdown(tls_); }, timedOut);
      TakeErrorQueue();
    }
  }
  // The session goes before the socket, since the alert above still needs the open connection.
  FreeTls();
  TCRVioTcp::Close();
}

// Must follow the failed call directly, as SSL_get_error judges the given result together with the
// current queue. A failed read with code 5 and an empty queue gives "SSL read failed
// (SSL_get_error = 5)".
void TCRVioTcpSSL::SetTlsError(const char* operation, int result) {
  int error = Api().SSL_get_error ? Api().SSL_get_error(tls_, result) : 0;
  AnsiString text = TakeErrorQueue();
  AnsiString message = AnsiString("SSL ") + operation + " failed (SSL_get_error = " + IntToStr(error) + ")";
  if (!text.empty()) message += ": " + text;
  SetLastError(std::move(message));
}

Integer TCRVioTcpSSL::ReadNoWait(void* buffer, Integer offset, Integer count) {
  if (!secure_) return TCRVioTcp::ReadNoWait(buffer, offset, count);
  ClearLastError();
  TSignalFreeWrites quiet;  // a read may write too (key updates)
  // One receive waits at most the receive time-out in all, however many socket reads its record
  // takes: a server that spreads a record over time cannot hold it longer.
  const Integer timeoutMs = ReceiveTimeoutMs();
  bool timedOut = false;
  const int result = Within(timeoutMs == 0 ? NoSocketTimeout : timeoutMs, [&] {
    return Call(Api().SSL_read, tls_, static_cast<Byte*>(buffer) + offset, count);
  }, timedOut);
  // May be less than count: SSL_read returns what it has from the current record.
  if (result > 0) return result;
  if (timedOut)
    SetTimedOut("read");
  else
    SetTlsError("read", result);
  // The server's orderly close also ends here, since SSL_read then returns 0; the code in
  // LastError tells it from a broken connection.
  return 0;
}

Integer TCRVioTcpSSL::WriteNoWait(const void* buffer, Integer offset, Integer count) {
  if (!secure_) return TCRVioTcp::WriteNoWait(buffer, offset, count);
  ClearLastError();
  TSignalFreeWrites quiet;
  const Integer left = SendTimeLeftMs();
  // With the send time already used up, no TLS call is made and the write is reported as timed
  // out.
  bool timedOut = left == NoTimeLeft;
  int result = 0;
  if (!timedOut) {
    // OpenSSL wants an interrupted SSL_write repeated with the same data and length. The lambda
    // keeps buffer, offset and count unchanged over the retries.
    result = Within(left == 0 ? NoSocketTimeout : left, [&] {
      return Call(Api().SSL_write, tls_, static_cast<const Byte*>(buffer) + offset, count);
    }, timedOut);
  }
  if (result > 0) return result;
  if (timedOut)
    SetTimedOut("write");
  else
    SetTlsError("write", result);
  return 0;
}

bool TCRVioTcpSSL::WaitForData(Integer timeout) {
  // Asked before the socket, which may be silent while data is still at hand: if a record carried
  // 100 bytes and the caller read 5, the other 95 wait inside OpenSSL, and a socket wait alone
  // could run its full time-out.
  if (secure_ && Api().SSL_pending && Api().SSL_pending(tls_) > 0) return true;
  return TCRVioTcp::WaitForData(timeout);
}

}  // namespace tervane
