/*
 * Collects what clients send to a loopback port and turns it into messages and text lines that
 * tests can compare. A background thread accepts connections and appends their bytes to a list
 * guarded by a mutex. Callers take copies of that list and do the parsing on their own thread, so
 * a slow check never holds up receiving. The waiting methods poll such copies until a condition
 * holds or the time runs out.
 */
#include "data/access/tests/MonitorListener.h"

#include <chrono>

#include "platform/classes/Streams.h"
#include "platform/text/CodePage.h"
#include "platform/values/Clock.h"

namespace tervane::testing {

// Each read checks here before it moves position_, which therefore never passes the end, and the
// subtraction cannot wrap.
void TFrameReader::Need(std::size_t count) const {
  if (bytes_.size() - position_ < count) throw EReadError("Monitor frame ends too soon");
}

Byte TFrameReader::ReadByte() {
  Need(1);
  return static_cast<Byte>(bytes_[position_++]);
}

Integer TFrameReader::ReadInteger() {
  Need(4);
  LongWord value = 0;
  // High byte first: 00 00 01 02 gives 258. The cast to Byte keeps a char above 7F from being
  // sign-extended into the higher bits.
  for (int i = 0; i < 4; ++i) value = (value << 8) | static_cast<Byte>(bytes_[position_++]);
  return static_cast<Integer>(value);
}

WideString TFrameReader::ReadString() {
  // The length counts UTF-8 bytes, not characters.
  const Integer count = ReadInteger();
  if (count < 0) throw EReadError("Negative string length in a monitor frame");
  Need(static_cast<std::size_t>(count));
  std::string text = bytes_.substr(position_, static_cast<std::size_t>(count));
  position_ += static_cast<std::size_t>(count);
  return Utf8ToWide(text);
}

std::unique_ptr<TMonitorMessage> TFrameReader::ReadFrame() {
  const Integer type = ReadInteger();
  std::unique_ptr<TMonitorMessage> message = CreateMonitorMessage(type);
  // Frames carry no length of their own, so one of unknown type cannot be skipped.
  if (!message) throw EReadError("Unknown monitor frame type " + std::to_string(type));
  message->ReadFrom(*this);
  return message;
}

std::vector<std::unique_ptr<TMonitorMessage>> ReadFrames(const std::string& bytes) {
  TFrameReader reader(bytes);
  std::vector<std::unique_ptr<TMonitorMessage>> frames;
  while (!reader.AtEnd()) frames.push_back(reader.ReadFrame());
  return frames;
}

std::string FrameLine(const TMonitorMessage& message) {
  std::string line = std::to_string(message.MonitorMessageType());
  if (const auto* event = dynamic_cast<const TEventMessage*>(&message)) {
    line += ' ';
    line += std::to_string(event->EventKind);
    line += ' ';
    line += WideToUtf8(event->Description);
  }
  return line;
}

std::vector<std::string> FrameLines(const std::string& bytes) {
  std::vector<std::string> lines;
  for (const auto& frame : ReadFrames(bytes)) lines.push_back(FrameLine(*frame));
  return lines;
}

TMonitorListener::TMonitorListener(Word port) {
  StartupSockets();
  listener_ = ListenIPv4(TIPv4Address::Loopback(), port, 16);
  // Read back because port 0 leaves the choice to the system. The thread starts last, when the
  // socket is already listening and the members Run uses are set.
  port_ = LocalPort(listener_.Get());
  thread_ = std::thread([this] { Run(); });
}

TMonitorListener::~TMonitorListener() {
  // Must come before join, since Run loops until it sees the flag.
  stop_ = true;
  thread_.join();
}

void TMonitorListener::Run() {
  std::vector<TSocketHandle> sockets;  // parallel to connections_
  char buffer[65536];
  while (!stop_) {
    bool busy = false;
    // A timeout of 0 only polls, so one quiet socket delays neither the others nor the check of
    // stop_.
    if (listener_ && WaitReadable(listener_.Get(), 0) == 1) {
      TSocketHandle connection = Accept(listener_.Get());
      if (connection) {
        // Both lists grow together and no entry is removed, so an index means the same connection
        // for good; a closed one keeps its slot and its bytes.
        sockets.push_back(std::move(connection));
        std::lock_guard<std::mutex> guard(mutex_);
        connections_.emplace_back();
        busy = true;
      }
    }
    for (std::size_t i = 0; i < sockets.size(); ++i) {
      if (!sockets[i] || WaitReadable(sockets[i].Get(), 0) != 1) continue;
      busy = true;
      const Integer got = Receive(sockets[i].Get(), buffer, sizeof buffer);
      std::lock_guard<std::mutex> guard(mutex_);
      if (got > 0) {
        connections_[i].Bytes.append(buffer, static_cast<std::size_t>(got));
      } else {
        connections_[i].Closed = true;
        sockets[i].Close();
      }
    }
    if (!busy) Sleep(2);
  }
}

TMonitorListener::TConnections TMonitorListener::Connections() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return connections_;
}

bool TMonitorListener::WaitFor(const std::function<bool(const TConnections&)>& done, int timeoutMs) const {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    // Tested before the deadline, so the condition is tried at least once even with a timeout of
    // 0.
    if (done(Connections())) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    Sleep(2);
  }
}

bool TMonitorListener::WaitForFrames(std::size_t index, std::size_t count, int timeoutMs) const {
  return WaitFor(
      [&](const TConnections& connections) {
        if (connections.size() <= index) return false;
        try {
          return ReadFrames(connections[index].Bytes).size() >= count;
        } catch (const EReadError&) {
          return false;  // a frame still on its way
        }
      },
      timeoutMs);
}

std::vector<std::string> TMonitorListener::Lines(std::size_t index) const {
  TConnections connections = Connections();
  if (connections.size() <= index) return {};
  // Raises EReadError when the last frame is incomplete, so wait for the frames first.
  return FrameLines(connections[index].Bytes);
}

Word ClosedPort() {
  StartupSockets();
  TSocketHandle listener = ListenIPv4(TIPv4Address::Loopback(), 0, 1);
  // The port is read before the handle goes out of scope and gives it up.
  return LocalPort(listener.Get());
}

}  // namespace tervane::testing
