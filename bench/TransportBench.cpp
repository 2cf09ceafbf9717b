// Streaming over loopback through TCRVioTcp with 64 KiB reads, beside a plain blocking socket loop
// doing the same. The clock runs from the connection to the last byte of the stream: the end of
// the stream (the transport pauses 10 ms when the peer has closed) and the close are not timed.
// A second pair of lines shows 1-byte reads: TCRVioTcp serves them from its read-ahead buffer,
// while the plain loop makes one receive call per byte; that is no like-for-like comparison, and
// the plain loop streams less (one system call per byte would take minutes for the whole stream).

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "data/access/transport/TcpTransport.h"
#include "platform/system/Sockets.h"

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

// The bytes of one stream and the seconds from the connection to its last byte.
struct Transfer {
  long long bytes = 0;
  double seconds = 0;
};

// Reads until `expected` bytes have come (the timed part), then to the end of the stream.
template <class ReadSome>
Transfer Stream(long long expected, ReadSome&& readSome) {
  Transfer transfer;
  auto start = std::chrono::steady_clock::now();
  for (Integer got; transfer.bytes < expected && (got = readSome()) > 0;) transfer.bytes += got;
  std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  transfer.seconds = took.count();
  for (Integer got; (got = readSome()) > 0;) transfer.bytes += got;
  return transfer;
}

Transfer ThroughTransport(Word port, Integer readSize, long long expected) {
  TCRVioTcp vio("127.0.0.1", port);
  vio.SetTimeout(30);
  vio.Connect();
  std::vector<char> buffer(static_cast<std::size_t>(readSize));
  Transfer transfer = Stream(expected, [&] { return vio.Read(buffer.data(), 0, readSize); });
  vio.Close();
  return transfer;
}

Transfer ThroughPlainSocket(Word port, Integer readSize, long long expected) {
  TSocketHandle socket = CreateTcpSocket();
  if (ConnectIPv4(socket.Get(), TIPv4Address::Loopback(), port, NoSocketTimeout) != 0) return {};
  std::vector<char> buffer(static_cast<std::size_t>(readSize));
  return Stream(expected, [&] { return Receive(socket.Get(), buffer.data(), readSize); });
}

double MegabytesPerSecond(long long bytes, double seconds) { return bytes / 1e6 / seconds; }

}  // namespace

int main() {
  StartupSocket();
  TStreamer streamer;
  // The best of `runs` transfers of `bytes` each.
  auto best = [&](int runs, long long bytes, auto&& through) {
    streamer.SetBytes(bytes);
    double seconds = 1e300;
    for (int run = 0; run < runs; ++run) {
      Transfer transfer = through();
      if (transfer.bytes != bytes) {
        std::printf("short stream: %lld of %lld bytes\n", transfer.bytes, bytes);
        std::exit(1);
      }
      seconds = std::min(seconds, transfer.seconds);
    }
    return seconds;
  };

  const Word port = streamer.Port();
  double viaByte = best(2, StreamBytes, [&] { return ThroughTransport(port, 1, StreamBytes); });
  double plainByte = best(2, PlainByteStreamBytes, [&] { return ThroughPlainSocket(port, 1, PlainByteStreamBytes); });
  double viaChunk = 1e300;
  double plainChunk = 1e300;
  for (int run = 0; run < 9; ++run) {
    viaChunk = std::min(viaChunk, best(1, StreamBytes, [&] { return ThroughTransport(port, Chunk, StreamBytes); }));
    plainChunk = std::min(plainChunk, best(1, StreamBytes, [&] { return ThroughPlainSocket(port, Chunk, StreamBytes); }));
  }

  std::printf("stream: %lld MiB over 127.0.0.1, connection to last byte, best of 9 (one receive per byte: %lld MiB)\n",
              StreamBytes >> 20, PlainByteStreamBytes >> 20);
  std::printf("TCRVioTcp,  64 KiB reads:                %9.1f MB/s\n", MegabytesPerSecond(StreamBytes, viaChunk));
  std::printf("plain recv, 64 KiB reads:                %9.1f MB/s\n", MegabytesPerSecond(StreamBytes, plainChunk));
  std::printf("TCRVioTcp,  1-byte reads (read-ahead):   %9.1f MB/s\n", MegabytesPerSecond(StreamBytes, viaByte));
  std::printf("plain recv, one receive call per byte:   %9.1f MB/s\n",
              MegabytesPerSecond(PlainByteStreamBytes, plainByte));
  std::printf("ratio: %.3f\n", viaChunk / plainChunk);
}
