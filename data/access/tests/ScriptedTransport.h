#pragma once
// A transport whose receives and sends follow a script, recording every call: it shows what the
// read-ahead and retry logic of TCRVio asks of a transport, which a real peer cannot.

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "data/access/transport/ByteTransport.h"

namespace tervane::testing {

class TScriptedTransport : public TCRVio {
 public:
  struct ReceiveCall {
    const void* target;
    Integer count;
  };

  // Each receive delivers the next chunk (at most what is asked; the rest stays for the next
  // receive); an empty chunk, or an empty script, answers 0.
  std::deque<std::string> Incoming;
  // Each send accepts the next count of bytes (at most what is offered); an empty script accepts
  // nothing.
  std::deque<Integer> SendAnswers;

  std::vector<ReceiveCall> Receives;
  std::vector<Integer> Sends;  // the count offered to each send
  std::string Sent;            // the bytes accepted
  Integer AnswerBeyondRequest = 0;  // a broken transport: answer this much more than asked

  Integer GetTimeout() const override { return timeout_; }
  void SetTimeout(Integer seconds) override { timeout_ = seconds; }
  void Close() override {}

  Integer ReadNoWait(void* buffer, Integer offset, Integer count) override {
    Byte* target = static_cast<Byte*>(buffer) + offset;
    Receives.push_back({target, count});
    if (Incoming.empty()) return 0;
    std::string& chunk = Incoming.front();
    Integer delivered = std::min<Integer>(count, static_cast<Integer>(chunk.size()));
    std::memcpy(target, chunk.data(), static_cast<std::size_t>(delivered));
    chunk.erase(0, static_cast<std::size_t>(delivered));
    if (chunk.empty()) Incoming.pop_front();
    return delivered + AnswerBeyondRequest;
  }

  Integer WriteNoWait(const void* buffer, Integer offset, Integer count) override {
    Sends.push_back(count);
    Integer accepted = 0;
    if (!SendAnswers.empty()) {
      accepted = std::min(count, SendAnswers.front());
      SendAnswers.pop_front();
    }
    Sent.append(static_cast<const char*>(buffer) + offset, static_cast<std::size_t>(accepted));
    return accepted;
  }

 private:
  Integer timeout_ = 0;
};

}  // namespace tervane::testing
