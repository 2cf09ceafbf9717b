// The monitor component's outputs: the COM lines (recorded by a client of the tests' own, or the
// real COM route under Windows), the network events read back from a listener, and OnSQL.

#include "data/access/monitor/DASQLMonitor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "data/access/monitor/DBMonitorClient.h"
#include "data/access/monitor/MonitoredObjects.h"
#include "data/access/monitor/SQLMonitorComClient.h"
#include "data/access/sql/DAParams.h"
#include "data/access/tests/MonitorListener.h"
#include "platform/text/CodePage.h"

namespace tervane {
namespace {

using testing::ReadFrames;
using testing::TMonitorListener;
using Lines = std::vector<std::string>;

// Sends traces through a monitor class and compares what reaches three outputs: recorded COM
// lines, messages read back from a network listener, and OnSQL calls. The trace calls go to the
// class value MonitorClass rather than to an instance; the active instance is the one held in
// TTestSQLMonitor::Current. CreateMonitor builds that instance inside a simulated form load,
// because host, port and options have to be in place before it becomes active. Current, Client,
// RealComRoute, DialogCalls and the dialog hook are shared between tests, so the fixture or the
// test that sets one puts it back or resets it.
class TRecordingComClient : public TSQLMonitorComClient {
 public:
  explicit TRecordingComClient(std::vector<AnsiString>& lines) : lines_(lines) {}
  void AddStatement(const AnsiString& line) override { lines_.push_back(line); }

 private:
  // Bound to the monitor's ComLines, so a test reads the lines from the monitor, and clearing that
  // vector discards what was recorded so far.
  std::vector<AnsiString>& lines_;
};

// A monitor class as the universal layer's: the first instance is the class's active monitor.
// Its COM lines go to a recording client unless the real route is asked for, and its network
// output to the client the test gives it.
class TTestSQLMonitor : public TCustomDASQLMonitor {
  TERVANE_CLASS(TTestSQLMonitor, TCustomDASQLMonitor)

 public:
  // Null stands for "no monitor of this class": the first test relies on that, and the destructor
  // restores it for the next test.
  static inline TTestSQLMonitor* Current = nullptr;
  // DBMonitorClient() dereferences this without a check, so it has to be set before a monitor uses
  // its network output and stay set until the monitor is gone.
  static inline TDBMonitor* Client = nullptr;
  // Read when the COM client is registered, so a test has to set it before CreateMonitor. The
  // fixture's destructor switches it off again.
  static inline bool RealComRoute = false;

  // AfterConstruction runs from this constructor's body, where virtual calls already resolve to
  // this class; called from the base constructor they would not reach these overrides.
  explicit TTestSQLMonitor(TComponent* owner) : TCustomDASQLMonitor(owner) { AfterConstruction(); }
  ~TTestSQLMonitor() override {
    // A second instance that was never registered must not empty the slot when it is destroyed,
    // hence the comparison.
    if (Current == this) Current = nullptr;
  }

  static TCustomDASQLMonitor* GetMonitor() { return Current; }
  static void RegisterMonitor(TCustomDASQLMonitor* monitor) {
    // First come, first kept: later instances are ignored while one is registered. The cast is
    // unchecked and relies on instances of this class being the ones registered here.
    if (!Current) Current = static_cast<TTestSQLMonitor*>(monitor);
  }
  static AnsiString GetCaption() { return "Test"; }

  std::vector<AnsiString> ComLines;

 protected:
  TDASQLMonitorClass MonitorClass() const override { return TDASQLMonitorClass::Of<TTestSQLMonitor>(); }
  TDBMonitor& DBMonitorClient() override { return *Client; }
  void RegisterWithSQLMonitor() override {
    // The real route may leave the monitor without a COM client, as the last test expects; the
    // recorder makes the COM lines observable on any host.
    if (RealComRoute)
      TCustomDASQLMonitor::RegisterWithSQLMonitor();
    else
      SetSQLMonitorClient(std::make_unique<TRecordingComClient>(ComLines));
  }
};

// Entry point for the traces in these tests. It names a class, not an instance, so it can be used
// before a monitor exists and after it has gone.
const TDASQLMonitorClass MonitorClass = TDASQLMonitorClass::Of<TTestSQLMonitor>();

class TTestConnection : public TComponent, public IMonitoredConnection {
  TERVANE_CLASS(TTestConnection, TComponent)

 public:
  using TComponent::TComponent;
  // User and server appear as "scott@db1" in the traced line and as "Username=scott\r\nServer=db1"
  // in the SQL of the network event.
  AnsiString MonitorUsername() const override { return "scott"; }
  AnsiString MonitorServer() const override { return "db1"; }
};

class TTestTransaction : public TComponent, public IMonitoredTransaction {
  TERVANE_CLASS(TTestTransaction, TComponent)

 public:
  TTestTransaction(TComponent* owner, TComponent* connection) : TComponent(owner), connection_(connection) {}
  // The connection returned here becomes the parent of the traced object in network events, which
  // is how a savepoint event comes to carry the parent name Conn1.
  TComponent* MonitorConnection() const override { return connection_; }

 private:
  TComponent* connection_;
};

class TTestQuery : public TComponent, public IMonitoredDataSet {
  TERVANE_CLASS(TTestQuery, TComponent)

 public:
  TTestQuery(TComponent* owner, TComponent* connection) : TComponent(owner), connection_(connection) {}
  TComponent* MonitorConnection() const override { return connection_; }
  Integer MonitorRowsAffected() const override { return RowsAffected; }
  // With moCustom among the monitor's options, this decides whether a trace of the query reaches
  // the dialog hook.
  bool MonitorDebug() const override { return Debug; }

  Integer RowsAffected = 0;
  bool Debug = false;

 private:
  TComponent* connection_;
};

// Derives from TObject rather than TComponent, so it has no name to trace; object information
// about it consists of the address alone.
class TTestPool : public TObject, public IMonitoredPool {
  TERVANE_CLASS(TTestPool, TObject)

 public:
  TObject* MonitorManager() const override { return nullptr; }
  Integer MonitorConnectionCount() const override { return 2; }
  AnsiString MonitorConnectionParameters() const override { return "Server=db1"; }
};

struct TSQLCall {
  TObject* Sender;
  AnsiString Text;
  TDATraceFlag Flag;
};

// Gives the low 32 bits of an address as eight upper-case digits, so 0x7F12345678AB becomes
// "345678AB". The cast to 32 bits keeps a 64-bit address within eight digits, and the ninth byte
// of the buffer holds the terminator.
AnsiString Hex8(const void* object) {
  char text[9];
  std::snprintf(text, sizeof text, "%08X",
                static_cast<unsigned>(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(object))));
  return text;
}

// Members are built in the order declared and destroyed in reverse. The listener therefore
// outlives the client that connects to it, and the connection exists before the query and the
// transaction that take its address.
class SQLMonitorTest : public ::testing::Test {
 protected:
  SQLMonitorTest() {
    connection.SetName("Conn1");
    query.SetName("Query1");
    transaction.SetName("Trans1");
    // The one parameter that Execute passes along; it is the source of the ":ID(Integer,IN)=5"
    // text expected in many tests.
    params.CreateParam(ftInteger, "ID", ptInput)->SetAsInteger(5);
    TTestSQLMonitor::Client = &client;
  }
  ~SQLMonitorTest() override {
    // The monitor goes first, while Client still points at the network client it uses.
    monitor.reset();
    TTestSQLMonitor::Client = nullptr;
    TTestSQLMonitor::RealComRoute = false;
  }

  // A monitor read from a form: its options are set before it becomes active.
  TTestSQLMonitor& CreateMonitor(std::function<void(TTestSQLMonitor&)> configure = nullptr) {
    TComponentLoader loader;
    // Loading starts before the monitor is created, which keeps it inactive while its options are
    // set; the check two lines below confirms it.
    form.BeginLoading();
    monitor.reset(loader.Add(new TTestSQLMonitor(&form)));
    EXPECT_FALSE(monitor->Active());
    monitor->DBMonitorOptions().SetHost("127.0.0.1");
    monitor->DBMonitorOptions().SetPort(listener.Port());
    if (configure) configure(*monitor);
    // Attached after configure has run, so a test's configuration cannot displace the recorder,
    // and before loading ends, so no trace of the active monitor is missed.
    monitor->OnSQL = TOnSQLEvent(this, &SQLMonitorTest::RecordSQL);
    loader.Finish();
    form.EndLoading();
    return *monitor;
  }
  void RecordSQL(TObject* sender, const AnsiString& text, TDATraceFlag flag) { calls.push_back({sender, text, flag}); }

  // The frames of the first connection once `count` have arrived.
  std::vector<std::unique_ptr<TMonitorMessage>> Frames(std::size_t count) {
    // Frames arrive asynchronously, so wait before reading. A timeout is recorded as a failure but
    // still returns what came, possibly nothing; callers assert the size before they index.
    EXPECT_TRUE(listener.WaitForFrames(0, count));
    auto connections = listener.Connections();
    return connections.empty() ? std::vector<std::unique_ptr<TMonitorMessage>>() : ReadFrames(connections[0].Bytes);
  }

  // Traces one execution as a statement does: a call before and a call after, sharing messageID.
  // The first call stores the event's ID there, and the second uses it to send an end event that
  // belongs to that start.
  void Execute(const AnsiString& sql, Integer& messageID) {
    MonitorClass.SQLExecute(&query, sql, true, messageID, "", &params);
    MonitorClass.SQLExecute(&query, sql, false, messageID, "", &params);
  }

  TMonitorListener listener;
  TDBMonitor client;
  TTestConnection connection{nullptr};
  TTestQuery query{nullptr, &connection};
  TTestTransaction transaction{nullptr, &connection};
  TDAParams params;
  TComponent form{nullptr};
  std::unique_ptr<TTestSQLMonitor> monitor;  // owned by the form, deleted before it
  std::vector<TSQLCall> calls;
};

// At namespace scope because the hook is a plain function pointer and cannot capture a counter; a
// test sets it to zero before counting.
int DialogCalls = 0;
void CountingDialogHook(TComponent*, const AnsiString&, const AnsiString&, const TDAParams*) { ++DialogCalls; }

TEST_F(SQLMonitorTest, WithoutAMonitorTracesProduceNothingButTheDialogHookOnStart) {
  Integer messageID = 0;
  EXPECT_FALSE(MonitorClass.HasMonitor());
  EXPECT_NO_THROW(Execute("select 1", messageID));
  EXPECT_NO_THROW(MonitorClass.ConnectEvent(&connection, messageID, true));
  EXPECT_NO_THROW(MonitorClass.ErrorEvent(EDatabaseError("boom")));
  // A default-made class value refers to no monitor class at all, and tracing through it has to be
  // as harmless as tracing without an instance.
  EXPECT_NO_THROW(TDASQLMonitorClass().SQLPrepare(&query, "select 1", true, messageID, nullptr));
  // With nobody to number the events, the caller's ID keeps its initial value.
  EXPECT_EQ(messageID, 0);

  TraceDialogHook = &CountingDialogHook;
  DialogCalls = 0;
  // Three traces follow with the hook set: the start of an execute, its end, and the end of a
  // prepare. One call is expected, so ends do not open the dialog.
  Execute("select 1", messageID);
  MonitorClass.SQLPrepare(&query, "select 1", false, messageID, nullptr);
  TraceDialogHook = nullptr;
  EXPECT_EQ(DialogCalls, 1);
  EXPECT_TRUE(listener.Connections().empty());
}

TEST_F(SQLMonitorTest, TheCustomisedDialogShowsOnlyComponentsInDebugMode) {
  TTestSQLMonitor& m = CreateMonitor();
  ASSERT_TRUE(m.Options().Contains(moCustom));
  TraceDialogHook = &CountingDialogHook;
  DialogCalls = 0;
  Integer messageID = 0;
  // The three runs in turn: moCustom set and Debug off gives no dialog; Debug on gives one;
  // moCustom removed gives one although Debug is off again. That makes two dialogs, while OnSQL
  // fires in all three.
  Execute("select 1", messageID);
  query.Debug = true;
  Execute("select 2", messageID);
  m.SetOptions(m.Options() - moCustom);
  query.Debug = false;
  Execute("select 3", messageID);
  TraceDialogHook = nullptr;
  EXPECT_EQ(DialogCalls, 2);
  EXPECT_EQ(calls.size(), 3u);
}

TEST_F(SQLMonitorTest, DefaultOptionsGiveOneComLineAStartAndAnEndEventAndOneOnSQLCall) {
  TTestSQLMonitor& m = CreateMonitor();
  EXPECT_TRUE(m.Active());
  // Compares the set as a word, so it notices a flag that changed its bit position as well as one
  // that was added or removed.
  EXPECT_EQ(TraceFlagsToWord(m.TraceFlags()), 1643);
  EXPECT_TRUE(m.Options() == TCustomDASQLMonitor::DefaultOptions);
  EXPECT_TRUE(MonitorClass.HasMonitor());

  Integer messageID = 0;
  query.RowsAffected = 3;
  // The blanks and line break at the end of the text are there to be trimmed: none of the outputs
  // below shows them.
  Execute("select * from t where id = :ID \r\n  ", messageID);

  const AnsiString sql = "select * from t where id = :ID";
  // The COM client receives the statement and its parameter as two lines, whereas OnSQL gets them
  // in one text joined by CR LF.
  EXPECT_EQ(m.ComLines, (std::vector<AnsiString>{"SQL Execute: " + sql, ":ID(Integer,IN)=5"}));
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].Sender, &query);
  EXPECT_EQ(calls[0].Text, sql + "\r\n:ID(Integer,IN)=5");
  EXPECT_EQ(calls[0].Flag, tfQExecute);

  // Frame 0 announces the monitor, frame 2 is the start event and frame 4 the end event. Frames 1
  // and 3 are the ones that read back as "6" in the tests comparing whole line lists.
  const auto frames = Frames(5);
  ASSERT_EQ(frames.size(), 5u);
  EXPECT_EQ(testing::FrameLine(*frames[0]), "2 0 Test monitoring is started");
  // Casting to a reference throws std::bad_cast when the frame is of another kind, so a wrong
  // frame fails the test instead of being misread.
  const auto& start = dynamic_cast<const TEventStartMessage&>(*frames[2]);
  EXPECT_EQ(start.EventKind, mekExecute);
  EXPECT_EQ(start.Description, u"SQL Execute: select * from t where id = :ID\r\n:ID(Integer,IN)=5");
  EXPECT_EQ(start.SQL, u"select * from t where id = :ID");
  EXPECT_EQ(start.ObjectID, MonitorObjectID(&query));
  EXPECT_EQ(start.ObjectName, u"Query1");
  EXPECT_EQ(start.ObjectType, motDataSet);
  EXPECT_EQ(start.ObjectTypeName, u"TTestQuery");
  EXPECT_EQ(start.ParentID, MonitorObjectID(&connection));
  EXPECT_EQ(start.ParentName, u"Conn1");
  EXPECT_EQ(start.ParentType, motConnection);
  EXPECT_EQ(start.ParentTypeName, u"TTestConnection");
  EXPECT_EQ(start.Params, (TMsgSQLParams{{u"ID", u"Integer", u"IN", u"5"}}));
  // The ID went back to the caller through the reference argument; the end event below carries the
  // same one.
  EXPECT_EQ(messageID, start.EventID);
  const auto& end = dynamic_cast<const TEventEndMessage&>(*frames[4]);
  EXPECT_EQ(end.EventKind, mekExecute);
  EXPECT_EQ(end.EventID, start.EventID);
  EXPECT_EQ(end.RowsAffected, 3);
  EXPECT_FALSE(end.Failed);
}

TEST_F(SQLMonitorTest, WithoutTfParamsTheComLineAndOnSQLLeaveTheParametersOutButTheEventKeepsThem) {
  // Flags are changed in the configure step, before activation. The exclusion reaches the COM
  // lines and OnSQL, but the network event still describes the parameters.
  TTestSQLMonitor& m = CreateMonitor([](TTestSQLMonitor& m) { m.SetTraceFlags(m.TraceFlags().Exclude(tfParams)); });
  Integer messageID = 0;
  Execute("select :ID", messageID);
  EXPECT_EQ(m.ComLines, (std::vector<AnsiString>{"SQL Execute: select :ID"}));
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].Text, "select :ID");
  // Three frames are enough here: the start event is the third, and the end event is not examined.
  const auto frames = Frames(3);
  ASSERT_GE(frames.size(), 3u);
  EXPECT_EQ(dynamic_cast<const TEventStartMessage&>(*frames[2]).Description,
            u"SQL Execute: select :ID\r\n:ID(Integer,IN)=5");
}

TEST_F(SQLMonitorTest, ParametersTraceAsNameTypeDirectionAndValue) {
  TTestSQLMonitor& m = CreateMonitor();
  struct Case {
    TFieldType type;
    TParamType direction;
    std::function<void(TDAParam&)> set;
    AnsiString expected;
  };
  // The bracketed number is the length of the value, so "abc" gives String[3] and null gives
  // String[0]. An unknown direction is left out, and binary values show their byte count, not
  // their content. The Korean text counts two wide characters but is written as four bytes, two
  // for each syllable in code page 949.
  const std::vector<Case> cases = {
      {ftInteger, ptInput, [](TDAParam& p) { p.SetAsInteger(5); }, ":P(Integer,IN)=5"},
      {ftString, ptInput, [](TDAParam& p) { p.SetAsString("abc"); }, ":P(String[3],IN)='abc'"},
      {ftString, ptInput, [](TDAParam& p) { p.Clear(); }, ":P(String[0],IN)=<NULL>"},
      {ftInteger, ptUnknown, [](TDAParam& p) { p.SetAsInteger(5); }, ":P(Integer)=5"},
      {ftInteger, ptOutput, [](TDAParam& p) { p.Clear(); }, ":P(Integer,OUT)=<NULL>"},
      {ftInteger, ptInputOutput, [](TDAParam& p) { p.SetAsInteger(-1); }, ":P(Integer,IN/OUT)=-1"},
      {ftInteger, ptResult, [](TDAParam& p) { p.SetAsInteger(0); }, ":P(Integer,RESULT)=0"},
      {ftWideString, ptInput, [](TDAParam& p) { p.SetAsWideString(u"\uD55C\uAE00"); },
       ":P(WideString[2],IN)='\xC7\xD1\xB1\xDB'"},
      {ftFixedWideChar, ptInput, [](TDAParam& p) { p.SetAsWideString(u"ab"); }, ":P(FixedWideChar[2],IN)='ab'"},
      {ftVarBytes, ptInput, [](TDAParam& p) { p.SetAsBytes(TBytes{1, 2, 3}); }, ":P(VarBytes,IN)=<BLOB:3>"},
      {ftBlob, ptInput, [](TDAParam& p) { p.SetAsBlob("12345"); }, ":P(Blob,IN)=<BLOB:5>"},
      {ftCursor, ptOutput, [](TDAParam& p) { p.SetValue(Variant(1)); }, ":P(Cursor,OUT)=<CURSOR>"},
  };
  for (const Case& c : cases) {
    TDAParams list;
    TDAParam& param = *list.CreateParam(c.type, "P", c.direction);
    c.set(param);
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(m.FormatTraceParam(param), c.expected);
  }

  TDAParams two;
  two.CreateParam(ftInteger, "A", ptInput)->SetAsInteger(1);
  two.CreateParam(ftString, "B", ptInput)->SetAsString("x");
  // Parameters are separated by a blank and a line break, with nothing after the last one. That
  // differs from the plain CR LF between a statement and its parameters.
  EXPECT_EQ(m.BuildParamsText(&two), ":A(Integer,IN)=1 \r\n:B(String[1],IN)='x'");
  EXPECT_EQ(m.BuildParamsText(nullptr), "");
}

TEST_F(SQLMonitorTest, AnErrorIsOneFailedEndEventAttachedToTheLatestStartedEvent) {
  TTestSQLMonitor& m = CreateMonitor();
  Integer messageID = 0;
  MonitorClass.SQLExecute(&query, "select 1", true, messageID, "", nullptr);
  // The error call takes no event ID. The monitor attaches it to the event started last, here the
  // execute above, whose end was not traced.
  MonitorClass.ErrorEvent(EDatabaseError("boom"));
  EXPECT_EQ(m.ComLines.back(), "Error: boom");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].Text, "Error: boom");
  EXPECT_EQ(calls[1].Flag, tfError);

  // Announcement, start and error end, with the "6" frames between them, make five. A separate
  // start event for the error would shift the last index.
  const auto frames = Frames(5);
  ASSERT_EQ(frames.size(), 5u);
  const auto& error = dynamic_cast<const TEventEndMessage&>(*frames[4]);
  EXPECT_EQ(error.EventKind, mekError);
  EXPECT_EQ(error.Description, u"Error: boom");
  EXPECT_TRUE(error.Failed);
  EXPECT_EQ(error.ErrorText, u"boom");
  EXPECT_EQ(error.EventID, messageID);
}

TEST_F(SQLMonitorTest, ASavepointCalledBeforeAndAfterGivesOneLineOneCallAndTwoEvents) {
  TTestSQLMonitor& m = CreateMonitor();
  Integer messageID = 0;
  MonitorClass.SavepointEvent(&transaction, "SP1", true, messageID);
  MonitorClass.SavepointEvent(&transaction, "SP1", false, messageID);
  EXPECT_EQ(m.ComLines, (std::vector<AnsiString>{"Savepoint SP1 "}));
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].Flag, tfTransact);
  EXPECT_EQ(testing::FrameLines(listener.WaitForFrames(0, 5) ? listener.Connections()[0].Bytes : ""),
            (Lines{"2 0 Test monitoring is started", "6", "4 7 Savepoint SP1 ", "6", "5 7 Savepoint SP1 "}));
  const auto frames = Frames(5);
  ASSERT_EQ(frames.size(), 5u);
  const auto& start = dynamic_cast<const TEventStartMessage&>(*frames[2]);
  EXPECT_EQ(start.ObjectType, motTransaction);
  EXPECT_EQ(start.ParentName, u"Conn1");
}

TEST_F(SQLMonitorTest, EachTraceHasItsLineAndFlag) {
  TTestSQLMonitor& m = CreateMonitor([](TTestSQLMonitor& m) {
    // Leaves the network output and the dialog out of this test; OnSQL is expected to fire even
    // so.
    m.SetOptions({moSQLMonitor});
    m.SetTraceFlags(TraceFlagsFromWord(0xFFFF));
  });
  TTestPool pool;
  // Has no name, so the destroy trace falls back to class name and address, as in "TTestConnection
  // ($0012ABCD)".
  TTestConnection unnamed(nullptr);
  struct Case {
    std::function<void()> trace;
    AnsiString line;  // the OnSQL text
    TDATraceFlag flag;
    AnsiString comLine = "";  // when it differs from the OnSQL text
  };
  Integer id = 0;
  // A connection adds "scott@db1" after the colon, while a transaction leaves that place empty.
  // The before flag and the ID change places between methods, so check the order when adding a
  // case. The lambdas capture locals by reference and must run within this test.
  const std::vector<Case> cases = {
      {[&] { MonitorClass.SQLPrepare(&query, "select 1", true, id, &params); }, "Prepare: select 1\r\n:ID(Integer,IN)=5",
       tfQPrepare, "SQL Prepare: select 1"},
      {[&] { MonitorClass.SQLUnprepare(&query, "select 1", true, id, nullptr); }, "Unprepare: select 1", tfQPrepare,
       "SQL Unprepare: select 1"},
      {[&] { MonitorClass.ConnectEvent(&connection, id, true); }, "Connect: scott@db1", tfConnect},
      {[&] { MonitorClass.DisconnectEvent(&connection, id, true); }, "Disconnect: scott@db1", tfConnect},
      {[&] { MonitorClass.TransactionStartEvent(&connection, true, id); }, "Start: scott@db1", tfTransact},
      {[&] { MonitorClass.TransactionStartEvent(&transaction, true, id); }, "Start: ", tfTransact},
      {[&] { MonitorClass.CommitEvent(&connection, true, id); }, "Commit: scott@db1", tfTransact},
      {[&] { MonitorClass.RollbackEvent(&transaction, true, id); }, "Rollback: ", tfTransact},
      {[&] { MonitorClass.CommitRetainingEvent(&transaction, id, true); }, "CommitRetaining: ", tfTransact},
      {[&] { MonitorClass.RollbackRetainingEvent(&transaction, id, true); }, "RollbackRetaining: ", tfTransact},
      {[&] { MonitorClass.RollbackToSavepointEvent(&transaction, "S", true, id); }, "Rollback to savepoint S ",
       tfTransact},
      {[&] { MonitorClass.ReleaseSavepointEvent(&transaction, "S", true, id); }, "Release savepoint S ", tfTransact},
      {[&] { MonitorClass.ObjectDestroyedEvent(&query); }, "Object destroyed: Query1", tfObjDestroy},
      {[&] { MonitorClass.ObjectDestroyedEvent(&unnamed); },
       "Object destroyed: TTestConnection ($" + Hex8(&unnamed) + ")", tfObjDestroy},
      {[&] { MonitorClass.PoolEvent(&pool, "Connection taken", false, true); },
       "Connection taken. Pool has 2 connection(s)", tfPool},
      {[&] { MonitorClass.PoolEvent(&pool, "Pool cleared", true, false); }, "Pool cleared", tfPool},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // Both recordings are emptied so that the count of one below refers to this case alone.
    calls.clear();
    m.ComLines.clear();
    c.trace();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].Text, c.line);
    EXPECT_EQ(calls[0].Flag, c.flag);
    ASSERT_FALSE(m.ComLines.empty());
    // Just the first COM line is compared, because a trace with parameters, such as the prepare,
    // adds further lines.
    EXPECT_EQ(m.ComLines[0], c.comLine.empty() ? c.line : c.comLine);
  }

  // A flag that is not set silences its traces.
  m.SetTraceFlags(TraceFlagsFromWord(0xFFFF).Exclude(tfConnect));
  calls.clear();
  MonitorClass.ConnectEvent(&connection, id, true);
  EXPECT_TRUE(calls.empty());
}

TEST_F(SQLMonitorTest, TheEventOfAConnectCarriesUserAndServerAndAPoolMessageItsParameters) {
  // The default flags do not include tfPool; without this the pool call below would send nothing.
  CreateMonitor([](TTestSQLMonitor& m) { m.SetTraceFlags(m.TraceFlags().Include(tfPool)); });
  TTestPool pool;
  Integer messageID = 0;
  MonitorClass.ConnectEvent(&connection, messageID, true);
  MonitorClass.PoolEvent(&pool, "Pool cleared", true, false);
  // Seven frames: the announcement, the connect's start, the pool's start and the pool's end, with
  // a "6" frame between neighbours. The connect has no end here because its second call is not
  // made.
  const auto frames = Frames(7);
  ASSERT_EQ(frames.size(), 7u);
  const auto& connect = dynamic_cast<const TEventStartMessage&>(*frames[2]);
  EXPECT_EQ(connect.EventKind, mekConnect);
  EXPECT_EQ(connect.SQL, u"Username=scott\r\nServer=db1");
  EXPECT_EQ(connect.ObjectType, motConnection);
  // A pool sends its start and end together.
  const auto& poolStart = dynamic_cast<const TEventStartMessage&>(*frames[4]);
  EXPECT_EQ(poolStart.EventKind, mekConnectionPool);
  EXPECT_EQ(poolStart.ObjectType, motPool);
  EXPECT_EQ(poolStart.SQL, u"Server=db1");
  EXPECT_EQ(dynamic_cast<const TEventEndMessage&>(*frames[6]).EventID, poolStart.EventID);
}

TEST_F(SQLMonitorTest, HandledOptionAddsObjectAndConnectionNamesWithTheirAddresses) {
  TTestSQLMonitor& m = CreateMonitor([](TTestSQLMonitor& m) { m.SetOptions(m.Options() | moHandled); });
  // The blanks around the brackets belong to the text. They are why the full line at the end of
  // the test has a blank before its colon.
  const AnsiString info = " [Query1$" + Hex8(&query) + "; Conn1$" + Hex8(&connection) + "] ";
  EXPECT_EQ(m.ObjectInfo(&query), info);
  TTestPool pool;
  EXPECT_EQ(m.ObjectInfo(&pool), " [$" + Hex8(&pool) + "] ");
  Integer messageID = 0;
  MonitorClass.SQLExecute(&query, "select 1", true, messageID, "Refresh", nullptr);
  EXPECT_EQ(m.ComLines, (std::vector<AnsiString>{"SQL Execute [Refresh]" + info + ": select 1"}));
}

TEST_F(SQLMonitorTest, ActiveWrittenWhileLoadingWaitsForTheEndOfLoading) {
  TTestSQLMonitor& m = CreateMonitor();
  ASSERT_TRUE(m.Active());
  // Loading is entered a second time on a monitor that is already active. The written value is
  // held back and takes effect in EndLoading.
  m.BeginLoading();
  m.SetActive(false);
  EXPECT_TRUE(m.Active());
  m.EndLoading();
  EXPECT_FALSE(m.Active());

  // Inactive: nothing is traced.
  Integer messageID = 0;
  Execute("select 1", messageID);
  EXPECT_TRUE(calls.empty());
  // The network output saw the activation's startup and the deactivation's finish.
  ASSERT_TRUE(listener.WaitFor([](const auto& c) { return !c.empty() && c[0].Closed; }));
  EXPECT_EQ(listener.Lines(0), (Lines{"2 0 Test monitoring is started", "6", "1 1 Test monitoring is finished"}));
}

// The network client learns whether its monitor is being designed when the monitor takes it.
TEST_F(SQLMonitorTest, TheNetworkClientTakesTheMonitorsDesignState) {
  TTestSQLMonitor& m = CreateMonitor();
  EXPECT_FALSE(client.IsDesign());
  // Takes the output off so that putting it back below makes the monitor take the client anew,
  // this time with the design state set.
  m.SetOptions(m.Options() - moDBMonitor);
  m.SetDesigning(true);
  m.SetOptions(TMonitorOptions(m.Options()).Include(moDBMonitor));
  EXPECT_TRUE(client.IsDesign());
}

TEST_F(SQLMonitorTest, RemovingTheNetworkOutputWhileActiveSendsFinishedAndStopsTheEvents) {
  TTestSQLMonitor& m = CreateMonitor();
  Integer messageID = 0;
  Execute("select 1", messageID);
  m.SetOptions(m.Options() - moDBMonitor);
  Execute("select 2", messageID);
  // Waiting for the connection to close ensures that the final message has arrived before the
  // lines are compared.
  ASSERT_TRUE(listener.WaitFor([](const auto& c) { return !c.empty() && c[0].Closed; }));
  EXPECT_EQ(listener.Lines(0), (Lines{"2 0 Test monitoring is started", "6", "4 10 SQL Execute: select 1\r\n"
                                      ":ID(Integer,IN)=5",
                                      "6", "5 10 SQL Execute: select 1\r\n:ID(Integer,IN)=5", "6",
                                      "1 1 Test monitoring is finished"}));
  // The second execution is missing from the network lines but still reaches OnSQL: the option
  // affects the network output alone.
  EXPECT_EQ(calls.size(), 2u);
}

TEST_F(SQLMonitorTest, DBMonitorOptionsCopyOnlyBetweenThemselves) {
  TDBMonitorOptions source;
  source.SetHost("monitor");
  source.SetPort(2000);
  source.SetReconnectTimeout(1);
  source.SetSendTimeout(2);
  TDBMonitorOptions target;
  EXPECT_EQ(target.Port(), 1000);
  EXPECT_EQ(target.ReconnectTimeout(), 5000);
  EXPECT_EQ(target.SendTimeout(), 1000);
  target.Assign(&source);
  EXPECT_EQ(target.Host(), "monitor");
  EXPECT_EQ(target.Port(), 2000);
  EXPECT_EQ(target.ReconnectTimeout(), 1);
  EXPECT_EQ(target.SendTimeout(), 2);

  TPersistent other;
  // A plain TPersistent has nowhere to put these options; the assignment is ignored quietly
  // instead of raising a conversion error.
  EXPECT_NO_THROW(other.Assign(&source));
}

// Without a COM SQL-monitor server (under Wine, and on host builds, which have no COM route) the
// registration fails silently and the other outputs work.
TEST_F(SQLMonitorTest, WithoutACOMServerRegistrationFailsSilentlyAndTheOtherOutputsWork) {
  // Has to precede CreateMonitor, since registration happens as part of activation.
  TTestSQLMonitor::RealComRoute = true;
  TTestSQLMonitor& m = CreateMonitor();
  EXPECT_TRUE(m.Active());
  EXPECT_FALSE(m.SQLMonitorRegistered());
  Integer messageID = 0;
  EXPECT_NO_THROW(Execute("select 1", messageID));
  EXPECT_EQ(calls.size(), 1u);
  EXPECT_EQ(Frames(5).size(), 5u);
  // Deactivating and activating again tries again, as quietly.
  m.SetActive(false);
  m.SetActive(true);
  EXPECT_FALSE(m.SQLMonitorRegistered());
}

}  // namespace
}  // namespace tervane
