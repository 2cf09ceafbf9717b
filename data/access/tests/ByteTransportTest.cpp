/*
 * Checks how TCRVio buffers reads and repeats sends, using a scripted transport in place of a
 * network. A test queues chunks in Incoming or counts in SendAnswers, calls Read or Write, and
 * compares both the bytes delivered and the recorded calls. Those records build up over a
 * transport's life, so tests with a table of cases create a new transport for each one.
 */
#include "data/access/transport/ByteTransport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/access/tests/ScriptedTransport.h"
#include "platform/core/Exceptions.h"

namespace tervane {
namespace {

using testing::TScriptedTransport;

// The letters repeat every 23 bytes ('a' to 'w' by default). As 23 shares no factor with powers of
// two, data shifted by such a block size does not match: 4096 bytes, for example, shift the
// pattern by 2 letters.
std::string Pattern(std::size_t length, char first = 'a') {
  std::string text(length, '\0');
  for (std::size_t i = 0; i < length; ++i) text[i] = static_cast<char>(first + i % 23);
  return text;
}

class ByteTransport : public ::testing::Test {
 protected:
  void SetUp() override { vio.Connect(); }

  // Reads `count` bytes into a fresh buffer at offset 3 and answers what was delivered.
  std::string Read(Integer count) {
    // The offset of 3 shows whether Read honours it. The buffer is a member so that a test can
    // compare a receive's target address with it afterwards.
    buffer.assign(static_cast<std::size_t>(count) + 3, '\0');
    Integer got = vio.Read(buffer.data(), 3, count);
    return buffer.substr(3, static_cast<std::size_t>(got));
  }

  TScriptedTransport vio;
  std::string buffer;
};

TEST_F(ByteTransport, ReadOfNothingMakesNoReceive) {
  vio.Incoming = {"abc"};
  EXPECT_EQ(Read(0), "");
  EXPECT_TRUE(vio.Receives.empty());
}

TEST_F(ByteTransport, SmallReadsAreServedFromOneReceiveOfTheWholeReadAheadBuffer) {
  std::string data = Pattern(100);
  vio.Incoming = {data, "next"};

  EXPECT_EQ(Read(1), data.substr(0, 1));
  ASSERT_EQ(vio.Receives.size(), 1u);
  // One byte was wanted, yet the receive asks for the full buffer size.
  EXPECT_EQ(vio.Receives[0].count, TCRVio::ReadAheadSize);

  // The rest of the chunk comes without another receive, across reads of several sizes.
  EXPECT_EQ(Read(4), data.substr(1, 4));
  EXPECT_EQ(Read(90), data.substr(5, 90));
  // 1 + 4 + 90 + 5 uses up exactly the 100 bytes of the first chunk.
  EXPECT_EQ(Read(5), data.substr(95, 5));
  EXPECT_EQ(vio.Receives.size(), 1u);

  // Used up: the next read receives again.
  EXPECT_EQ(Read(4), "next");
  EXPECT_EQ(vio.Receives.size(), 2u);
}

TEST_F(ByteTransport, ReadsFromTheThresholdOnGoStraightIntoTheCallersBuffer) {
  struct Case {
    Integer count;
    bool direct;
  };
  // The first two cases sit on either side of the threshold; the third is larger than the
  // read-ahead buffer itself.
  for (Case c : {Case{TCRVio::DirectReadSize - 1, false}, Case{TCRVio::DirectReadSize, true},
                 Case{TCRVio::ReadAheadSize * 2, true}}) {
    SCOPED_TRACE(c.count);
    TScriptedTransport fresh;
    fresh.Connect();
    std::string data = Pattern(static_cast<std::size_t>(c.count));
    fresh.Incoming = {data};
    std::string target(static_cast<std::size_t>(c.count) + 8, '\0');

    EXPECT_EQ(fresh.Read(target.data(), 8, c.count), c.count);
    EXPECT_EQ(target.substr(8), data);
    ASSERT_EQ(fresh.Receives.size(), 1u);
    if (c.direct) {
      // Equal addresses prove that no copy through the read-ahead buffer took place. `target` is
      // not resized after the read, so its address is still the one passed in.
      EXPECT_EQ(fresh.Receives[0].target, target.data() + 8);
      EXPECT_EQ(fresh.Receives[0].count, c.count);
    } else {
      EXPECT_NE(fresh.Receives[0].target, target.data() + 8);
      EXPECT_EQ(fresh.Receives[0].count, TCRVio::ReadAheadSize);
    }
  }
}

TEST_F(ByteTransport, ReadCarriesOnUntilTheCountIsComplete) {
  // A small read whose refill brings only part of it receives the rest directly.
  vio.Incoming = {"abc", "defgh"};
  EXPECT_EQ(Read(8), "abcdefgh");
  ASSERT_EQ(vio.Receives.size(), 2u);
  EXPECT_EQ(vio.Receives[0].count, TCRVio::ReadAheadSize);
  EXPECT_EQ(vio.Receives[1].count, 5);
  // The 3 bytes of the refill are in place after the offset of 3, so the missing 5 go to position
  // 6, directly even though 5 is a small count.
  EXPECT_EQ(vio.Receives[1].target, buffer.data() + 3 + 3);

  // Bytes left in the buffer are served first; a large read receives only what is missing.
  std::string big = Pattern(5000);
  // Read(1) refills with ten digits and leaves nine. The large read takes those, then asks for
  // 4991 and, after 3000 arrive, for the last 1991. Indexes 3 and 4 follow the two receives above
  // and this refill.
  vio.Incoming = {"0123456789", big.substr(9, 3000), big.substr(3009)};
  EXPECT_EQ(Read(1), "0");
  EXPECT_EQ(Read(5000), "123456789" + big.substr(9));
  ASSERT_EQ(vio.Receives.size(), 5u);
  EXPECT_EQ(vio.Receives[3].count, 5000 - 9);
  EXPECT_EQ(vio.Receives[4].count, 5000 - 9 - 3000);
}

TEST_F(ByteTransport, ReadStopsAtTheFirstEmptyReceive) {
  struct Case {
    const char* name;
    Integer count;
    std::deque<std::string> incoming;
    std::string expected;
    std::size_t receives;
  };
  std::string half = Pattern(3000);
  std::vector<Case> cases = {
      // Nothing came for the refill: no second receive that would wait out the time-out again.
      {"closed before a small read", 10, {}, "", 1},
      {"closed in a small read", 10, {"abcd", ""}, "abcd", 2},
      {"closed before a large read", 5000, {}, "", 1},
      {"closed in a large read", 5000, {half, ""}, half, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TScriptedTransport fresh;
    fresh.Connect();
    fresh.Incoming = c.incoming;
    std::string target(static_cast<std::size_t>(c.count), '\0');
    Integer got = fresh.Read(target.data(), 0, c.count);
    EXPECT_EQ(target.substr(0, static_cast<std::size_t>(got)), c.expected);
    // The count shows that Read gave up at once: "abcd" answers the refill, the empty chunk
    // answers the second receive, and no third one follows.
    EXPECT_EQ(fresh.Receives.size(), c.receives);
  }
}

TEST_F(ByteTransport, ConnectDropsBytesReadAhead) {
  vio.Incoming = {"abcdef", "xyz"};
  EXPECT_EQ(Read(1), "a");
  // "bcdef" is still buffered here. If it outlived the new connection, the next read would return
  // "bcd" without a receive.
  vio.Connect();
  EXPECT_EQ(Read(3), "xyz");
  EXPECT_EQ(vio.Receives.size(), 2u);
}

TEST_F(ByteTransport, AReceiveAnsweringMoreThanAskedIsRefused) {
  vio.Incoming = {"abc"};
  // Accepting such an answer would count bytes as received that lie beyond the space offered.
  vio.AnswerBeyondRequest = TCRVio::ReadAheadSize;
  EXPECT_THROW(Read(1), EAssertionFailed);
}

// `offered` lists the byte count passed to each send. In "progress between stalls" the answers 0,
// 4, 0, 3, 0 leave 10, 6, 6, 3 and 3 bytes; the third 0 ends the write at 7, and the final answer
// is not used. When the script has run out, a send counts as one without progress.
TEST_F(ByteTransport, WriteResendsTheRestAndGivesUpAtTheThirdSendWithoutProgress) {
  struct Case {
    const char* name;
    std::deque<Integer> answers;
    Integer expected;
    std::vector<Integer> offered;
  };
  std::vector<Case> cases = {
      {"whole at once", {10}, 10, {10}},
      {"in parts", {3, 3, 4}, 10, {10, 7, 4}},
      {"stalls after a part", {5, 0, 0, 0, 5}, 5, {10, 5, 5, 5}},
      // Progress does not reset the count of empty sends.
      {"progress between stalls", {0, 4, 0, 3, 0, 3}, 7, {10, 10, 6, 6, 3}},
      {"never sends", {}, 0, {10, 10, 10}},
  };
  std::string data = Pattern(10);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TScriptedTransport fresh;
    fresh.SendAnswers = c.answers;
    EXPECT_EQ(fresh.Write(data.data(), 0, 10), c.expected);
    EXPECT_EQ(fresh.Sends, c.offered);
    EXPECT_EQ(fresh.Sent, data.substr(0, static_cast<std::size_t>(c.expected)));
  }
}

TEST_F(ByteTransport, WaitForDataIsLeftToTheTransport) {
  // Caught by hand because the test also checks the module name that the exception carries.
  try {
    vio.WaitForData(0);
    FAIL() << "WaitForData returned";
  } catch (const EAssertionFailed& e) {
    EXPECT_EQ(e.Module(), "CRVio");
  }
}

}  // namespace
}  // namespace tervane
