// The HTTP client against the test server of tools/services (tools/http-test-server.py).

#include "platform/internet/HttpClient.h"

#include <gtest/gtest.h>
#include <winsock2.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/classes/Streams.h"
#include "platform/ui/windows/Application.h"
#include "platform/core/Win32.h"

namespace tervane {
namespace {

AnsiString BaseUrl() {
  const char* port = std::getenv("TERVANE_HTTP_PORT");
  return AnsiString("http://127.0.0.1:") + (port && *port ? port : "5580");
}

// A loopback port with nothing listening: one the system just handed out and took back.
int ClosedPort() {
  WSADATA data;
  ::WSAStartup(MAKEWORD(2, 2), &data);
  SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
  int length = sizeof address;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
  ::closesocket(s);
  ::WSACleanup();
  return ntohs(address.sin_port);
}

// The server's test pattern: byte i is (i * 7 + i / 251) & 0xFF.
std::string Pattern(std::size_t n) {
  std::string bytes(n, '\0');
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return bytes;
}

std::string Contents(TMemoryStream& stream) {
  return std::string(static_cast<const char*>(stream.Memory()), static_cast<std::size_t>(stream.Size()));
}

// Records the progress events of one fetch.
struct Progress {
  std::vector<Int64> begins;
  std::vector<Int64> counts;
  int ends = 0;
  bool pumpMessages = false;

  void WorkBegin(TObject*, TWorkMode mode, Int64 max) {
    EXPECT_EQ(mode, TWorkMode::wmRead);
    begins.push_back(max);
  }
  void Work(TObject*, TWorkMode, Int64 count) {
    counts.push_back(count);
    if (pumpMessages) Application->ProcessMessages();
  }
  void WorkEnd(TObject*, TWorkMode) { ++ends; }

  void Attach(TIdHTTP& http) {
    http.OnWorkBegin = TWorkBeginEvent(this, &Progress::WorkBegin);
    http.OnWork = TWorkEvent(this, &Progress::Work);
    http.OnWorkEnd = TWorkEndEvent(this, &Progress::WorkEnd);
  }

  bool CountsNeverDecrease() const {
    for (std::size_t i = 1; i < counts.size(); ++i)
      if (counts[i] < counts[i - 1]) return false;
    return true;
  }
};

TEST(TIdHTTP, StoresTheFormsRequestSettingsByDefault) {
  TIdHTTP http(nullptr);
  EXPECT_EQ(http.Request().UserAgent, "Mozilla/3.0 (compatible; Tervane Updater)");
  EXPECT_EQ(http.Request().Accept, "text/html, */*");
  EXPECT_EQ(http.Request().ContentType, "text/html");
  EXPECT_EQ(http.ReadTimeout(), 0);
  EXPECT_TRUE(http.AllowCookies());
  // A read time-out of 0 is bounded: a minute of silence, a body of 256 MB.
  EXPECT_EQ(http.StallLimit(), 60000);
  EXPECT_EQ(http.MaxBodySize(), Int64(256) * 1024 * 1024);
}

TEST(TIdHTTP, SendsItsUserAgentAndAcceptHeaders) {
  TIdHTTP http(nullptr);
  TMemoryStream stream;
  http.Get(BaseUrl() + "/headers", stream);
  // One Accept line, the form's (the library's own "*/*" would come first and count).
  EXPECT_EQ(Contents(stream), "Accept: text/html, */*\r\nUser-Agent: Mozilla/3.0 (compatible; Tervane Updater)\r\n");
}

TEST(TIdHTTP, FetchesALargeFileWithItsLengthAsProgress) {
  constexpr std::size_t kSize = 5 * 1024 * 1024;
  TIdHTTP http(nullptr);
  Progress progress;
  progress.Attach(http);
  TMemoryStream stream;
  http.Get(BaseUrl() + "/data/" + std::to_string(kSize), stream);

  EXPECT_EQ(http.ResponseCode(), 200);
  ASSERT_EQ(stream.Size(), static_cast<Int64>(kSize));
  EXPECT_TRUE(Contents(stream) == Pattern(kSize)) << "body differs from the served file";
  ASSERT_EQ(progress.begins.size(), 1u);
  EXPECT_EQ(progress.begins[0], static_cast<Int64>(kSize));
  ASSERT_FALSE(progress.counts.empty());
  EXPECT_EQ(progress.counts.back(), static_cast<Int64>(kSize));
  EXPECT_TRUE(progress.CountsNeverDecrease());
  EXPECT_EQ(progress.ends, 1);
}

TEST(TIdHTTP, FetchesAChunkedBodyWholeWithWorkBeginZero) {
  constexpr std::size_t kSize = 300000;
  TIdHTTP http(nullptr);
  Progress progress;
  progress.Attach(http);
  TMemoryStream stream;
  http.Get(BaseUrl() + "/chunked/" + std::to_string(kSize), stream);

  EXPECT_TRUE(Contents(stream) == Pattern(kSize));
  ASSERT_EQ(progress.begins.size(), 1u);
  EXPECT_EQ(progress.begins[0], 0);
  EXPECT_EQ(progress.counts.back(), static_cast<Int64>(kSize));
  EXPECT_TRUE(progress.CountsNeverDecrease());
}

TEST(TIdHTTP, FailuresRaiseWithTheirCauseAndLeaveTheStreamAsItWas) {
  struct Case {
    const char* name;
    AnsiString url;
    const char* expectedText;
  };
  const Case cases[] = {
      {"not found", BaseUrl() + "/missing/file.txt", "404"},
      {"refused", "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/data/10", "connection refused"},
      {"unresolvable", "http://tervane-test-host.invalid/data/10", "Host not found"},
      {"closed halfway", BaseUrl() + "/halfway/200000", "after 100000 of 200000 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TIdHTTP http(nullptr);
    TMemoryStream stream;
    stream.WriteBuffer("kept", 4);
    try {
      http.Get(c.url, stream);
      ADD_FAILURE() << "no exception";
    } catch (const EIdException& e) {
      EXPECT_NE(e.Message().find(c.expectedText), AnsiString::npos) << e.Message();
    }
    EXPECT_EQ(Contents(stream), "kept");
    EXPECT_EQ(stream.Position(), 4);
  }
}

TEST(TIdHTTP, ErrorStatusIsAProtocolExceptionWithTheCode) {
  TIdHTTP http(nullptr);
  TMemoryStream stream;
  try {
    http.Get(BaseUrl() + "/missing", stream);
    FAIL() << "no exception";
  } catch (const EIdHTTPProtocolException& e) {
    EXPECT_EQ(e.ErrorCode(), 404);
    EXPECT_NE(e.Message().find("404 Not Found"), AnsiString::npos) << e.Message();
  }
}

TEST(TIdHTTP, ACachedCopyNeverAnswers) {
  // The server marks the answer cacheable for an hour and changes it on every request.
  TIdHTTP http(nullptr);
  TMemoryStream first, second;
  http.Get(BaseUrl() + "/counter", first);
  http.Get(BaseUrl() + "/counter", second);
  EXPECT_EQ(Contents(first).rfind("version ", 0), 0u);
  EXPECT_NE(Contents(first), Contents(second));
}

// Pumps the calling thread's messages until `condition` holds (at most `seconds`).
template <typename Condition>
bool WaitForTrue(Condition condition, int seconds = 60) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    Application->ProcessMessages();
    ::Sleep(10);
  }
  return true;
}

// What a window timer of this thread does on each tick (it ticks only where the loop runs).
std::function<void()> onTick;
void CALLBACK RunTick(HWND, UINT, UINT_PTR, DWORD) {
  if (onTick) onTick();
}

// The download form's way: the work handler lets the application process pending messages.
TEST(TIdHTTP, ProgressEventsLetTheMessageLoopRunDuringASlowFetch) {
  // The server sends 64 KiB in 16 pieces with a pause between them (about 0.6 s in all).
  TIdHTTP http(nullptr);
  Progress progress;
  progress.pumpMessages = true;
  progress.Attach(http);
  // The progress events seen by the first tick: a progress event after it says that the loop ran
  // while the fetch went on, not only once it was over.
  std::optional<std::size_t> progressAtTheFirstTick;
  onTick = [&] {
    if (!progressAtTheFirstTick) progressAtTheFirstTick = progress.counts.size();
  };
  UINT_PTR timer = ::SetTimer(nullptr, 0, 20, RunTick);
  ASSERT_NE(timer, 0u);
  TMemoryStream stream;
  http.Get(BaseUrl() + "/slow/65536", stream);
  ::KillTimer(nullptr, timer);
  onTick = nullptr;

  EXPECT_TRUE(Contents(stream) == Pattern(65536));
  EXPECT_GE(progress.counts.size(), 2u) << "progress only at the end";
  EXPECT_TRUE(progressAtTheFirstTick && *progressAtTheFirstTick < progress.counts.size())
      << "the timer did not tick while the fetch ran";
}

// A server on a loopback port of its own that answers one request with `answer` (nothing, or
// headers and the start of a body) and then stays silent until the client goes.
class TSilentServer {
 public:
  explicit TSilentServer(std::string answer) : answer_(std::move(answer)) {
    WSADATA data;
    ::WSAStartup(MAKEWORD(2, 2), &data);
    listener_ = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    int length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    ::listen(listener_, 1);
    thread_ = std::thread([this] { Serve(); });
  }
  ~TSilentServer() {
    ::closesocket(listener_);
    const SOCKET client = client_;
    if (client != INVALID_SOCKET) ::shutdown(client, SD_BOTH);
    thread_.join();
    if (client != INVALID_SOCKET) ::closesocket(client);
    ::WSACleanup();
  }
  TSilentServer(const TSilentServer&) = delete;
  TSilentServer& operator=(const TSilentServer&) = delete;

  AnsiString Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/file"; }
  // Whether the client has closed its end.
  bool ClientGone() const { return clientGone_; }
  // Whether the request was read: the server sends its answer (if any) and is silent from then on.
  bool Answered() const { return answered_; }

 private:
  void Serve() {
    SOCKET client = ::accept(listener_, nullptr, nullptr);
    if (client == INVALID_SOCKET) return;
    client_ = client;
    std::string request;
    char buffer[4096];
    while (request.find("\r\n\r\n") == std::string::npos) {
      const int got = ::recv(client, buffer, sizeof buffer, 0);
      if (got <= 0) return;
      request.append(buffer, static_cast<std::size_t>(got));
    }
    answered_ = true;
    if (!answer_.empty()) ::send(client, answer_.data(), static_cast<int>(answer_.size()), 0);
    while (::recv(client, buffer, sizeof buffer, 0) > 0) {
    }
    clientGone_ = true;
  }

  std::string answer_;
  SOCKET listener_ = INVALID_SOCKET;
  std::atomic<SOCKET> client_{INVALID_SOCKET};
  int port_ = 0;
  std::atomic<bool> clientGone_{false};
  std::atomic<bool> answered_{false};
  std::thread thread_;
};

using Seconds = std::chrono::duration<double>;

// A silent server fails the transfer at the bound, whether it fell silent before its headers or
// after them; meanwhile the calling thread's message loop runs (the application's wait hook).
TEST(TIdHTTP, ASilentServerFailsAtTheBoundWhileTheMessageLoopRuns) {
  struct Case {
    const char* name;
    std::string answer;
  };
  const Case cases[] = {
      {"before the headers", ""},
      {"after the headers", "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n"},
      {"after part of the body", "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + std::string(3000, 'x')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TSilentServer server(c.answer);
    TIdHTTP http(nullptr);
    http.SetStallLimit(1000);
    TMemoryStream stream;
    stream.WriteBuffer("kept", 4);
    // A tick once the client holds all the server sent (its headers, the part of the body) and
    // the server is silent says that the loop ran during the wait.
    const std::size_t headersEnd = c.answer.find("\r\n\r\n");
    const Int64 bodySent = headersEnd == std::string::npos ? 0 : static_cast<Int64>(c.answer.size() - headersEnd - 4);
    bool tickedInTheWait = false;
    onTick = [&] {
      const bool allIn = server.Answered() && (headersEnd == std::string::npos || http.ResponseCode() == 200) &&
                         stream.Size() == 4 + bodySent;
      tickedInTheWait = tickedInTheWait || allIn;
    };
    UINT_PTR timer = ::SetTimer(nullptr, 0, 20, RunTick);
    const auto start = std::chrono::steady_clock::now();
    try {
      http.Get(server.Url(), stream);
      ADD_FAILURE() << "no exception";
    } catch (const EIdSocketError& e) {
      EXPECT_EQ(e.LastError(), 12002u) << e.Message();  // ERROR_INTERNET_TIMEOUT
      EXPECT_NE(e.Message().find("timed out"), AnsiString::npos) << e.Message();
    }
    const double seconds = Seconds(std::chrono::steady_clock::now() - start).count();
    ::KillTimer(nullptr, timer);
    onTick = nullptr;
    // Not before the bound; after it, however late a busy machine gets to it (the server is
    // silent until the client goes: a missing bound hangs here).
    EXPECT_GE(seconds, 0.95);
    EXPECT_LT(seconds, 60.0);
    EXPECT_TRUE(tickedInTheWait) << "the message loop did not run during the wait";
    EXPECT_EQ(Contents(stream), "kept");
    EXPECT_FALSE(http.Transferring());
    // The connection goes with the transfer (under Wine by the bound at the latest).
    EXPECT_TRUE(WaitForTrue([&] { return server.ClientGone(); })) << "the connection stayed open";
  }
}

TIdHTTP* disconnecting = nullptr;
void CALLBACK DisconnectTick(HWND, UINT, UINT_PTR timer, DWORD) {
  ::KillTimer(nullptr, timer);
  if (disconnecting) disconnecting->Disconnect();
}

// Disconnect from a handler that runs during the transfer (here a timer) ends it at once, long
// before the bound (whose end would raise a time-out instead of the closed socket).
TEST(TIdHTTP, DisconnectDuringATransferCancelsIt) {
  TSilentServer server("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\nabc");
  TIdHTTP http(nullptr);
  http.SetStallLimit(3000);
  disconnecting = &http;
  ::SetTimer(nullptr, 0, 300, DisconnectTick);
  TMemoryStream stream;
  EXPECT_THROW(http.Get(server.Url(), stream), EIdClosedSocket);
  disconnecting = nullptr;
  EXPECT_EQ(stream.Size(), 0);
  EXPECT_TRUE(WaitForTrue([&] { return server.ClientGone(); })) << "the connection stayed open";
  // Nothing under way: no effect.
  http.Disconnect();
  http.Get(BaseUrl() + "/data/10", stream);
  EXPECT_EQ(stream.Size(), 10);
}

// A body longer than the size bound fails, whether its length was announced or it came chunked;
// one of exactly the bound's size is fetched.
TEST(TIdHTTP, ABodyOverTheSizeBoundFails) {
  struct Case {
    const char* name;
    const char* path;
    Int64 bound;
    bool fails;
  };
  const Case cases[] = {
      {"announced, over", "/data/10000", 9999, true},
      {"announced, at the bound", "/data/10000", 10000, false},
      {"chunked, over", "/chunked/10000", 9999, true},
      {"chunked, at the bound", "/chunked/10000", 10000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TIdHTTP http(nullptr);
    http.SetMaxBodySize(c.bound);
    TMemoryStream stream;
    if (c.fails) {
      EXPECT_THROW(http.Get(BaseUrl() + c.path, stream), EIdReadLimit);
      EXPECT_EQ(stream.Size(), 0);
    } else {
      http.Get(BaseUrl() + c.path, stream);
      EXPECT_TRUE(Contents(stream) == Pattern(10000));
    }
  }
}

}  // namespace
}  // namespace tervane
