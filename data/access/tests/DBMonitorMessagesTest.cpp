// The monitor's frames as they arrive on a real socket, read back by the tests' receiving side.

#include "data/access/monitor/DBMonitorMessages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/access/monitor/SocketMessagePacker.h"
#include "data/access/tests/MonitorListener.h"
#include "data/access/tests/TestPeer.h"
#include "platform/classes/Streams.h"
#include "platform/values/Clock.h"

namespace tervane {
namespace {

using testing::ReadFrames;
using testing::TMonitorListener;

// The bytes a listener receives for `messages`, sent one after another over one connection.
std::string SentBytes(const std::vector<const TMonitorMessage*>& messages) {
  TMonitorListener listener;
  TSocketMessagePacker packer;
  packer.SetHost("127.0.0.1");
  packer.SetPort(listener.Port());
  EXPECT_TRUE(packer.Connect());
  for (const TMonitorMessage* message : messages) packer.SendMessage(*message);
  // The wait below is for a closed connection, because only then are the received bytes known to
  // be complete.
  packer.Close();
  // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function returning a
  // string does not allow.
  EXPECT_TRUE(listener.WaitFor([](const auto& connections) { return !connections.empty() && connections[0].Closed; }));
  auto connections = listener.Connections();
  // With no connection the caller gets an empty string and fails on its comparison, instead of
  // indexing an empty list here.
  return connections.empty() ? std::string() : connections[0].Bytes;
}

// Takes int because a braced list of char would reject constants such as 0xFF as narrowing where
// char is signed. Each value is cut to one byte.
std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (int value : values) bytes.push_back(static_cast<char>(value));
  return bytes;
}

// An event frame is type, process, kind and description, in that order. For the first case: type
// 1, process 1234 as 00 00 04 D2, kind 1, then the count 2 and the two letters. The count is in
// bytes and not characters, so the single Hangul syllable is preceded by 3.
TEST(DBMonitorMessages, FramesCarryBigEndianIntegersAndCountedUtf8Strings) {
  struct Case {
    const char* what;
    std::unique_ptr<TMonitorMessage> message;
    std::string bytes;
  };
  // Filled with push_back because the cases own their messages through unique_ptr, and an
  // initializer list would have to copy them.
  std::vector<Case> cases;
  cases.push_back({"event with a two-letter description", std::make_unique<TEventMessage>(1234, 1, u"ab"),
                   Bytes({0, 0, 0, 1, 0, 0, 0x04, 0xD2, 0, 0, 0, 1, 0, 0, 0, 2, 0x61, 0x62})});
  cases.push_back({"a Hangul syllable is three UTF-8 bytes", std::make_unique<TEventMessage>(1234, 1, u"\uD55C"),
                   Bytes({0, 0, 0, 1, 0, 0, 0x04, 0xD2, 0, 0, 0, 1, 0, 0, 0, 3, 0xED, 0x95, 0x9C})});
  cases.push_back({"negative numbers in two's complement, an empty text is the count 0",
                   std::make_unique<TEventMessage>(-2, 10, u""),
                   Bytes({0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFE, 0, 0, 0, 10, 0, 0, 0, 0})});
  cases.push_back({"startup adds the executable path", std::make_unique<TStartupMessage>(7, u"x", u"p"),
                   Bytes({0, 0, 0, 2, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0, 1, 'x', 0, 0, 0, 1, 'p'})});
  cases.push_back({"the probe is its type alone", std::make_unique<TConnectionProbeMessage>(), Bytes({0, 0, 0, 6})});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets its own listener and connection, so the bytes compared hold this one frame
    // and nothing from the case before.
    EXPECT_EQ(SentBytes({c.message.get()}), c.bytes);
  }
}

TMonitorEvent SampleEvent() {
  TMonitorEvent event;
  event.EventID = 41;
  event.EventKind = mekExecute;
  // The value does not fit a signed 32-bit integer and turns negative in the cast, so the round
  // trip also covers an identifier with its top bit set.
  event.ObjectID = static_cast<Integer>(0xDEADBEEF);
  event.ObjectName = u"Query1";
  event.ObjectType = motDataSet;
  event.ObjectTypeName = u"TUniQuery";
  event.ParentID = 0x1234;
  event.ParentName = u"\uC5F0\uACB0";  // Hangul
  event.ParentType = motConnection;
  event.ParentTypeName = u"TUniConnection";
  event.Description = u"SQL Execute: select 1\r\n:ID(Integer,IN)=5";
  event.SQL = u"select 1";
  // The second parameter has an empty direction and a non-ASCII value, so an empty string between
  // filled ones must not shift the fields after it.
  event.Params = {{u"ID", u"Integer", u"IN", u"5"}, {u"NAME", u"String[3]", u"", u"'\uD55C'"}};
  event.Failed = true;
  event.ErrorText = u"boom";
  event.RowsAffected = 7;
  event.CallStack = {u"first", u"second"};
  return event;
}

TEST(DBMonitorMessages, StartAndEndEventsReadBackFieldForField) {
  const TMonitorEvent event = SampleEvent();
  // The start message takes its event number from the event, while the end message is given 41 as
  // an argument of its own. The start tick has its top bit set: read as signed it would be -16.
  TEventStartMessage start(99, event, 0xFFFFFFF0u);
  TEventEndMessage end(99, event, 41, 12);
  const auto frames = ReadFrames(SentBytes({&start, &end}));
  ASSERT_EQ(frames.size(), 2u);

  // The pointer form of the cast gives null for a frame of another type, and the assertion then
  // ends the test before the fields are read.
  const auto* readStart = dynamic_cast<const TEventStartMessage*>(frames[0].get());
  ASSERT_NE(readStart, nullptr);
  EXPECT_EQ(readStart->ProcessID, 99);
  EXPECT_EQ(readStart->EventKind, mekExecute);
  EXPECT_EQ(readStart->Description, event.Description);
  EXPECT_EQ(readStart->EventID, 41);
  EXPECT_EQ(readStart->StartTick, 0xFFFFFFF0u);
  EXPECT_EQ(readStart->ObjectID, event.ObjectID);
  EXPECT_EQ(readStart->ObjectName, event.ObjectName);
  EXPECT_EQ(readStart->ObjectType, motDataSet);
  EXPECT_EQ(readStart->ObjectTypeName, event.ObjectTypeName);
  EXPECT_EQ(readStart->ParentID, 0x1234);
  EXPECT_EQ(readStart->ParentName, event.ParentName);
  EXPECT_EQ(readStart->ParentType, motConnection);
  EXPECT_EQ(readStart->ParentTypeName, event.ParentTypeName);
  EXPECT_EQ(readStart->SQL, event.SQL);
  EXPECT_EQ(readStart->Params, event.Params);
  EXPECT_EQ(readStart->CallStack, event.CallStack);

  const auto* readEnd = dynamic_cast<const TEventEndMessage*>(frames[1].get());
  ASSERT_NE(readEnd, nullptr);
  EXPECT_EQ(readEnd->ProcessID, 99);
  EXPECT_EQ(readEnd->EventID, 41);
  EXPECT_EQ(readEnd->EndTick, 12u);
  EXPECT_TRUE(readEnd->Failed);
  EXPECT_EQ(readEnd->ErrorText, u"boom");
  EXPECT_EQ(readEnd->Params, event.Params);
  EXPECT_EQ(readEnd->RowsAffected, 7);
}

// The failed field is found by its offset. The six fields before it take four bytes each, since
// the empty description is only its count: 6 * 4 = 24.
TEST(DBMonitorMessages, EndEventWritesFailedAsOneOrZero) {
  TMonitorEvent event;
  event.EventKind = mekCommit;
  TEventEndMessage ok(1, event, 3, 4);
  const std::string bytes = SentBytes({&ok});
  // type, process, kind, description, id, tick, then failed.
  EXPECT_EQ(bytes.substr(24, 4), Bytes({0, 0, 0, 0}));
  event.Failed = true;
  TEventEndMessage failed(1, event, 3, 4);
  EXPECT_EQ(SentBytes({&failed}).substr(24, 4), Bytes({0, 0, 0, 1}));
}

TEST(DBMonitorMessages, TextsLongerThanTheBufferStreamThroughIt) {
  WideString description;
  // One-byte and three-byte characters are mixed, so a cut at a full buffer can fall inside a
  // character.
  for (int i = 0; i < 30000; ++i) description += (i % 7 == 0) ? u"\uD55C" : u"a";  // about 47000 UTF-8 bytes
  TEventMessage big(5, mekExecute, description);
  // Sent right after the long one: a byte lost or left over from the first frame would put the
  // reader out of step for this one.
  TEventMessage small(5, mekCommit, u"after");

  TMonitorListener listener;
  // Built by hand and not through SentBytes, because the packer's buffer size is checked before it
  // is closed.
  TSocketMessagePacker packer;
  packer.SetHost("127.0.0.1");
  packer.SetPort(listener.Port());
  ASSERT_TRUE(packer.Connect());
  packer.SendMessage(big);
  packer.SendMessage(small);
  EXPECT_EQ(packer.BufferSize(), TSocketMessagePacker::MaxBufferSize);
  packer.Close();
  ASSERT_TRUE(listener.WaitFor([](const auto& c) { return !c.empty() && c[0].Closed; }));

  const auto frames = ReadFrames(listener.Connections()[0].Bytes);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(dynamic_cast<const TEventMessage&>(*frames[0]).Description, description);
  EXPECT_EQ(dynamic_cast<const TEventMessage&>(*frames[1]).Description, u"after");
}

// The first frame is well formed up to its last four bytes: type 5, process 1, kind 5, empty
// description, event 1, tick 2, not failed, empty error text. Only then comes the count of -1, so
// the refusal is due to that count.
TEST(DBMonitorMessages, ReaderRefusesCountsNoSenderWrites) {
  // A parameter count of -1 in an end frame.
  std::string bytes = Bytes({0, 0, 0, 5, 0, 0, 0, 1, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 0,
                             0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF});
  EXPECT_THROW(ReadFrames(bytes), EReadError);
  EXPECT_THROW(ReadFrames(Bytes({0, 0, 0, 3})), EReadError);  // no such type
}

TEST(SocketMessagePacker, AnEmptyHostAndPortZeroBecomeLocalhostAndPort1000AndStaySo) {
  TSocketMessagePacker packer([] { return LongWord{0}; });
  packer.SetPort(0);
  // The defaults are filled in by the attempt itself and written back to the properties, whatever
  // its result.
  packer.Connect();  // whether something listens on port 1000 here does not matter
  EXPECT_EQ(packer.Host(), "localhost");
  EXPECT_EQ(packer.Port(), 1000);
  packer.Close();
}

TEST(SocketMessagePacker, ASendThatFailsClosesTheConnectionAndRaisesNothing) {
  testing::TTestPeer peer([](TSocketHandle& connection) { connection.ShutdownAndClose(); });
  TSocketMessagePacker packer;
  packer.SetHost("127.0.0.1");
  packer.SetPort(peer.Port());
  ASSERT_TRUE(packer.Connect());
  // Waits until the peer's function has returned, so the connection is already shut down on that
  // side before the first send.
  peer.Join();
  TEventMessage message(1, mekExecute, u"lost");
  // The first send after the peer went may still be accepted by the system; a later one fails.
  for (int i = 0; i < 3000 && packer.Connected(); ++i) {  // a minute at most
    EXPECT_NO_THROW(packer.SendMessage(message));
    if (packer.Connected()) Sleep(20);
  }
  EXPECT_FALSE(packer.Connected());
  EXPECT_FALSE(packer.CheckConnection());
}

TEST(SocketMessagePacker, ARefusedConnectAnswersFalseAndSuppressesAttemptsForTheInterval) {
  // Captured by reference, so assigning to it moves the packer's time. The refusal happens at 100:
  // at 5099 only 4999 have passed and no attempt is made, at 5100 the full 5000 have.
  LongWord now = 100;
  TSocketMessagePacker packer([&now] { return now; });
  packer.SetHost("127.0.0.1");
  packer.SetPort(testing::ClosedPort());
  EXPECT_FALSE(packer.Connect());
  // Opened on the port just refused, so the next false can only come from the suppression.
  TMonitorListener listener(static_cast<Word>(packer.Port()));
  now = 100 + 4999;
  EXPECT_FALSE(packer.Connect());  // not tried, though something listens now
  now = 100 + 5000;
  EXPECT_TRUE(packer.Connect());
}

}  // namespace
}  // namespace tervane
