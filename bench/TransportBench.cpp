// Streaming over loopback through TCRVioTcp, with 64 KiB and with 1-byte reads, beside a plain
// blocking socket loop doing the same. The plain loop's 1-byte run streams less: one system call
// per byte would take minutes for the whole stream.

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchTimer.h"
#include "data/access/TcpTransport.h"
#include "platform/Sockets.h"

using namespace tervane;

namespace {

constexpr Integer Chunk = 64 * 1024;
constexpr long long StreamBytes = 256ll << 20;
constexpr long long PlainByteStreamBytes = 4ll << 20;

// Accepts connections and streams `bytes` to each, then closes it; stops when told to.
class TStreamer {
 public:
  TStreamer() : listener_(ListenIPv4(TIPv4Address::Loopback(), 0, 8)), port_(LocalPort(listener_.Get())) {
    thread_ = std::thread([this] { Run(); });
  }
  ~TStreamer() {
    stop_ = true;
    TSocketHandle wake = CreateTcpSocket();
    ConnectIPv4(wake.Get(), TIPv4Address::Loopback(), port_, 1000);
    thread_.join();
  }
  Word Port() const { return port_; }
  // The size of the next stream.
  void SetBytes(long long bytes) { bytes_ = bytes; }

 private:
  void Run() {
    std::vector<char> data(Chunk, 'x');
    for (;;) {
      TSocketHandle connection = Accept(listener_.Get());
      if (stop_ || !connection) return;
      for (long long left = bytes_; left > 0;) {
        Integer sent = Send(connection.Get(), data.data(), static_cast<Integer>(std::min<long long>(left, Chunk)));
        if (sent <= 0) break;
        left -= sent;
      }
      connection.ShutdownAndClose();
    }
  }

  TSocketHandle listener_;
  Word port_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<long long> bytes_{StreamBytes};
};

long long ThroughTransport(Word port, Integer readSize) {
  TCRVioTcp vio("127.0.0.1", port);
  vio.SetTimeout(30);
  vio.Connect();
  std::vector<char> buffer(static_cast<std::size_t>(readSize));
  long long total = 0;
  for (Integer got; (got = vio.Read(buffer.data(), 0, readSize)) > 0;) total += got;
  vio.Close();
  return total;
}

long long ThroughPlainSocket(Word port, Integer readSize) {
  TSocketHandle socket = CreateTcpSocket();
  if (ConnectIPv4(socket.Get(), TIPv4Address::Loopback(), port, NoSocketTimeout) != 0) return 0;
  std::vector<char> buffer(static_cast<std::size_t>(readSize));
  long long total = 0;
  for (Integer got; (got = Receive(socket.Get(), buffer.data(), readSize)) > 0;) total += got;
  return total;
}

double MegabytesPerSecond(long long bytes, double seconds) { return bytes / 1e6 / seconds; }

}  // namespace

int main() {
  StartupSocket();
  TStreamer streamer;
  long long received = 0;
  auto check = [&](long long expected) {
    if (received != expected) {
      std::printf("short stream: %lld of %lld bytes\n", received, expected);
      std::exit(1);
    }
  };

  streamer.SetBytes(StreamBytes);
  double viaByte = bench::BestSeconds(2, [&] { received = ThroughTransport(streamer.Port(), 1); });
  check(StreamBytes);
  streamer.SetBytes(PlainByteStreamBytes);
  double plainByte = bench::BestSeconds(2, [&] { received = ThroughPlainSocket(streamer.Port(), 1); });
  check(PlainByteStreamBytes);

  streamer.SetBytes(StreamBytes);
  double viaChunk = 1e300;
  double plainChunk = 1e300;
  for (int run = 0; run < 9; ++run) {
    viaChunk = std::min(viaChunk, bench::BestSeconds(1, [&] { received = ThroughTransport(streamer.Port(), Chunk); }));
    check(StreamBytes);
    plainChunk =
        std::min(plainChunk, bench::BestSeconds(1, [&] { received = ThroughPlainSocket(streamer.Port(), Chunk); }));
    check(StreamBytes);
  }

  std::printf("stream: %lld MiB over 127.0.0.1 (plain 1-byte loop: %lld MiB)\n", StreamBytes >> 20,
              PlainByteStreamBytes >> 20);
  std::printf("TCRVioTcp,  1-byte reads: %9.1f MB/s\n", MegabytesPerSecond(StreamBytes, viaByte));
  std::printf("plain recv, 1-byte reads: %9.1f MB/s\n", MegabytesPerSecond(PlainByteStreamBytes, plainByte));
  std::printf("TCRVioTcp,  64 KiB reads: %9.1f MB/s\n", MegabytesPerSecond(StreamBytes, viaChunk));
  std::printf("plain recv, 64 KiB reads: %9.1f MB/s\n", MegabytesPerSecond(StreamBytes, plainChunk));
  std::printf("ratio: %.3f\n", viaChunk / plainChunk);
}
