#include "data/postgresql/protocol/PgMessageBuffer.h"

#include <gtest/gtest.h>

#include <memory>

#include "data/access/tests/ScriptedTransport.h"
#include "data/access/transport/TcpTransport.h"
#include "platform/values/Clock.h"
#include "data/postgresql/protocol/PgErrors.h"
#include "data/postgresql/tests/PgTestSupport.h"

namespace tervane {
namespace pg_message_buffer_test {
namespace {

using testing::Int32;
using testing::Msg;
using testing::Str;
using testing::TScriptedTransport;

// A scripted transport that reports a socket error text when it runs dry or refuses a send.
class TTextTransport : public TScriptedTransport {
 public:
  Integer ReadNoWait(void* buffer, Integer offset, Integer count) override {
    Integer n = TScriptedTransport::ReadNoWait(buffer, offset, count);
    if (n == 0) SetLastError("Socket error 10054");
    return n;
  }
  Integer WriteNoWait(const void* buffer, Integer offset, Integer count) override {
    Integer n = TScriptedTransport::WriteNoWait(buffer, offset, count);
    if (n == 0) SetLastError("Socket error 10053");
    return n;
  }
};

struct BufferFixture : ::testing::Test {
  TPgSQLNet net;
  TTextTransport* vio = nullptr;

  void SetUp() override {
    auto transport = std::make_unique<TTextTransport>();
    vio = transport.get();
    net.SetVio(std::move(transport));
  }
  // The server's bytes, delivered in receives of `chunk` bytes.
  void Incoming(const std::string& bytes, std::size_t chunk = 65536) {
    for (std::size_t at = 0; at < bytes.size(); at += chunk) vio->Incoming.push_back(bytes.substr(at, chunk));
  }
  std::string Written() {
    vio->SendAnswers.push_back(1 << 20);
    net.Flush();
    return vio->Sent;
  }
};

TEST_F(BufferFixture, WritesBigEndianValuesAndFixedFields) {
  net.WriteInt16(-2);
  net.WriteWord(0x1234);
  net.WriteInt32(0x01020304);
  net.WriteInt64(256);
  net.WriteDouble(1.0);
  net.WriteSingle(-2.0f);
  net.WriteString("ab");
  net.WriteString("");
  std::string expected("\xFF\xFE\x12\x34\x01\x02\x03\x04\0\0\0\0\0\0\x01\x00\x3F\xF0\0\0\0\0\0\0\xC0\0\0\0ab\0\0", 32);
  EXPECT_EQ(Written(), expected);

  vio->Sent.clear();
  net.WriteFixedString("abc", 64);
  net.WriteFixedString(std::string(70, 'x'), 64);
  std::string fixed = Written();
  ASSERT_EQ(fixed.size(), 128u);
  EXPECT_EQ(fixed.substr(0, 64), "abc" + std::string(61, '\0'));
  EXPECT_EQ(fixed.substr(64), std::string(63, 'x') + '\0');
}

TEST_F(BufferFixture, NestedMessageLengthsCountThemselvesOrNot) {
  net.WriteChar('B');
  net.BeginMessage();
  net.WriteBytes("0123456789", 0, 10);
  net.BeginMessage();  // one parameter value: its length excludes itself
  net.WriteBytes("abcdefghij", 0, 10);
  net.EndMessage(false);
  net.EndMessage(true);
  std::string bytes = Written();
  ASSERT_EQ(bytes.size(), 29u);
  EXPECT_EQ(bytes.substr(1, 4), std::string("\0\0\0\x1C", 4));  // 4 + 10 + 4 + 10
  EXPECT_EQ(bytes.substr(15, 4), std::string("\0\0\0\x0A", 4));

  vio->Sent.clear();
  net.BeginMessage();
  net.WriteBytes("0123456789", 0, 10);
  net.EndMessage(true);
  EXPECT_EQ(Written().substr(0, 4), std::string("\0\0\0\x0E", 4));
}

TEST_F(BufferFixture, FlushSendsOnceAndOnlyWhenThereIsSomething) {
  EXPECT_FALSE(net.Flush());
  EXPECT_TRUE(vio->Sends.empty());
  net.WriteInt32(7);
  EXPECT_EQ(net.GetWriteBufferSize(), 4);
  vio->SendAnswers = {4};
  EXPECT_TRUE(net.Flush());
  EXPECT_EQ(vio->Sends.size(), 1u);
  EXPECT_EQ(net.GetWriteBufferSize(), 0);
}

TEST_F(BufferFixture, AShortWriteIsFatalAndKeepsTheBytes) {
  net.WriteString("SELECT 1");
  vio->SendAnswers = {3, 0, 0, 0};
  try {
    net.Flush();
    FAIL() << "no error";
  } catch (const EPgError& e) {
    EXPECT_TRUE(e.IsFatal());
    EXPECT_EQ(e.Message(), "Socket error 10053");
  }
  EXPECT_EQ(net.GetWriteBufferSize(), 9);
}

TEST_F(BufferFixture, ValuesSplitAcrossOneByteReceivesAreReadWhole) {
  Incoming(std::string("\0\0\0\0\0\0\x01\x00", 8) + std::string("hello\0\x80\x00", 8) + std::string("\x3F\xF0\0\0\0\0\0\0", 8) + "xyz" +
               std::string("\xEA\xB0\x80\0", 4),
           1);
  EXPECT_EQ(net.ReadInt64(), 256);
  EXPECT_EQ(net.ReadString(), "hello");
  EXPECT_EQ(net.ReadInt16(), -32768);
  EXPECT_EQ(net.ReadDouble(), 1.0);
  EXPECT_EQ(net.ReadString(3), "xyz");
  EXPECT_EQ(net.ReadWideString(-1), u"\uAC00");
}

// Looking ahead through what one receive brought reads nothing, skips the messages of other
// types and never goes past the received bytes, whatever they end in.
TEST(PgMessageBuffer, FindingAReceivedMessageLooksOnlyAtWhatHasArrived) {
  const std::string row = Msg('D', std::string("\0\1", 2) + Int32(1) + "7");
  const std::string notice = Msg('N', "SNOTICE\0\0");
  const std::string suspended = Msg('s', "");
  const std::string complete = Msg('C', Str("SELECT 3"));
  struct Case {
    const char* name;
    std::string received;  // from the first row's type byte on
    char found;
  };
  const Case cases[] = {
      {"suspended after rows", row + row + suspended + Msg('Z', "T"), 's'},
      {"complete behind a notice", row + notice + complete + Msg('Z', "T"), 'C'},
      {"an error", row + Msg('E', "SERROR\0\0"), 'E'},
      {"the end of the row", row, 0},
      {"only the type of the end", row + complete.substr(0, 1), 'C'},
      {"within a notice's length", row + notice.substr(0, 3), 0},
      {"within the row's length", row.substr(0, 3), 0},
      {"a length shorter than itself", row + 'N' + Int32(2) + complete, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TPgSQLNet net;
    auto transport = std::make_unique<TTextTransport>();
    transport->Incoming.push_back(c.received);
    net.SetVio(std::move(transport));
    ASSERT_EQ(net.ReadChar(), 'D');
    EXPECT_EQ(net.FindReceivedMessage("sCE"), c.found);
    // Nothing was consumed: the row's length comes next.
    if (c.received.size() >= 5) {
      EXPECT_EQ(net.ReadInt32(), static_cast<Integer>(row.size()) - 1);
    }
  }
}

TEST_F(BufferFixture, CountedStringsConsumeExactlyTheirCount) {
  Incoming(std::string("abc\0def", 7) + "NEXT" + "tail", 7);
  EXPECT_EQ(net.ReadString(0), "");
  EXPECT_EQ(net.GetReadAvailable(), 0);  // nothing was received for it
  // A zero byte ends the text, but the rest of the value is not left in the stream.
  EXPECT_EQ(net.ReadString(7), "abc");
  EXPECT_EQ(net.GetReadAvailable(), 0);  // the value ended exactly at the chunk's end
  EXPECT_EQ(net.ReadString(4), "NEXT");
  char buffer[8];
  EXPECT_EQ(net.ReadStringToBuffer(buffer, 4, true), 4);
  EXPECT_STREQ(buffer, "tail");
}

TEST_F(BufferFixture, WideStringsGoIntoCallerBuffers) {
  Incoming("h\xC3\xA9llo");
  char16_t buffer[8];
  EXPECT_EQ(net.ReadWideStringToBuffer(buffer, 6, true), 10);
  EXPECT_EQ(std::u16string(buffer), u"h\u00E9llo");
}

TEST_F(BufferFixture, ANothingReceivedIsFatalWithTheTransportText) {
  Incoming("ab");
  try {
    net.ReadInt32();
    FAIL() << "no error";
  } catch (const EPgError& e) {
    EXPECT_TRUE(e.IsFatal());
    EXPECT_EQ(e.Message(), "Socket error 10054");
  }
}

TEST_F(BufferFixture, TheReadLimitStopsReadsThatCrossIt) {
  Incoming(std::string("abcdefgh", 8) + std::string("no terminator here", 18));
  net.SetReadLimit(6);
  EXPECT_EQ(net.ReadInt32(), 0x61626364);
  EXPECT_THROW(net.ReadInt32(), EPgError);

  net.SetReadLimit(5);
  EXPECT_THROW(net.ReadString(), EPgError);  // the terminator is not within the message
  net.SetReadLimit(3);
  EXPECT_THROW(net.ReadString(10), EPgError);
  net.ClearReadLimit();
}

// The limit is checked before anything is received: the server may have nothing more to send.
TEST_F(BufferFixture, AReadAtTheEndOfAMessageReceivesNothing) {
  Incoming("SELE");
  net.SetReadLimit(4);
  try {
    net.ReadString();
    FAIL() << "no error";
  } catch (const EPgError& e) {
    EXPECT_EQ(e.Message(), "Server message is shorter than its content");
  }
  net.SetReadLimit(0);
  EXPECT_THROW(net.ReadByte(), EPgError);
  EXPECT_EQ(vio->Receives.size(), 1u);
}

TEST(PgMessageBuffer, AClosedConnectionSaysSo) {
  TPgSQLNet net;
  net.SetVio(std::make_unique<TScriptedTransport>());
  try {
    net.ReadByte();
    FAIL() << "no error";
  } catch (const EPgError& e) {
    EXPECT_TRUE(e.IsFatal());
    EXPECT_EQ(e.Message(), "The server closed the connection");
  }
}

// Under a deadline each receive and each send waits for what is left of it to the millisecond, not
// rounded up to a whole second (which let every receive overrun the deadline by up to a second).
TEST(PgMessageBuffer, AReceiveOrSendUnderADeadlineWaitsWhatIsLeftToTheMillisecond) {
  // Sends two bytes, then takes what comes until the client goes.
  testing::TTestPeer peer([](TSocketHandle& connection) {
    Send(connection.Get(), "xy", 2);
    testing::TTestPeer::Silent(connection);
  });
  auto transport = std::make_unique<TCRVioTcp>("127.0.0.1", peer.Port());
  TCRVioTcp* vio = transport.get();
  // Longer than the deadline: what the transport waits is the deadline's doing.
  vio->SetTimeout(120);
  vio->Connect();
  TPgSQLNet net;
  net.SetVio(std::move(transport));
  // A deadline far enough ahead that a starved machine still reads before it, and not a whole
  // number of seconds away: the receive's and the send's own time-outs are what is left of it,
  // never more (rounded up they would be 61 s).
  constexpr Integer kAheadMs = 60500;
  net.SetReadDeadline(GetTickCount64() + kAheadMs);
  EXPECT_EQ(net.ReadByte(), 'x');
  EXPECT_GT(vio->ReceiveTimeoutMs(), 0);
  EXPECT_LE(vio->ReceiveTimeoutMs(), kAheadMs);
  net.WriteByte('z');
  EXPECT_TRUE(net.Flush());
  EXPECT_GT(vio->SendTimeoutMs(), 0);
  EXPECT_LE(vio->SendTimeoutMs(), kAheadMs);
  net.SetReadDeadline(GetTickCount64() - 1);
  try {
    net.ReadByte();
    net.ReadByte();
    FAIL() << "no error";
  } catch (const EPgError& e) {
    EXPECT_TRUE(e.IsFatal());
    EXPECT_EQ(e.Message(), "Connection timed out");
  }
}

TEST_F(BufferFixture, UnframedStringsAreBounded) {
  Incoming(std::string(TPgSQLNet::MaxUnframedString + 10, 'x'));
  EXPECT_THROW(net.ReadString(), EPgError);
}

TEST_F(BufferFixture, WriteInt32AtKeepsThePosition) {
  net.WriteInt32(0);
  net.WriteByte('z');
  net.WriteInt32At(0x41424344, 0);
  net.WriteByte('!');
  EXPECT_EQ(Written(), "ABCDz!");
}

}  // namespace
}  // namespace pg_message_buffer_test
}  // namespace tervane
