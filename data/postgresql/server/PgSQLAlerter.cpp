/*
 * Sends events with NOTIFY and receives them through the notifications handler of the alerter's
 * connection. Start registers the event names with two procedures bound to this object, Callback
 * for arrivals and Lost for dropped ones, and Stop unregisters with the same object as the key.
 * Stop reads the names afresh, so the list has to stay as it was at Start while the alerter is
 * active.
 */
#include "data/postgresql/server/PgSQLAlerter.h"

#include "data/postgresql/server/PgSQLConnection.h"
#include "data/postgresql/server/PgTextConverter.h"
#include "platform/core/Exceptions.h"
#include "platform/text/NumberText.h"

namespace tervane {

namespace {
constexpr const char* kAlerterModule = "PgAlerter";

TPgSQLConnection& AlerterConnection(const TCRAlerter& alerter) {
  auto* connection = static_cast<TPgSQLConnection*>(alerter.GetConnection());
  Assert(connection != nullptr, kAlerterModule, __LINE__, "Connection not set");
  return *connection;
}
}  // namespace

TPgSQLAlerter::~TPgSQLAlerter() {
  if (!IsActive()) return;
  try {
    Stop();
  } catch (...) {
    // A destructor reports nothing.
  }
}

std::vector<AnsiString> TPgSQLAlerter::Names() const {
  std::vector<AnsiString> names;
  for (Integer i = 0; i < EventNames().Count(); ++i) names.push_back(EventNames().Strings(i));
  return names;
}

void TPgSQLAlerter::SendEvent(const AnsiString& eventName, const AnsiString& message) {
  TPgSQLConnection& connection = AlerterConnection(*this);
  // Keyed as the listener keys it, so the quoted name still meets its LISTEN.
  AnsiString channel = PgQuotedChannel(connection.GetSQLInfo().NormalizeName(eventName, false, true));
  if (connection.VersionIsEqualOrHigher(9, 0))
    connection.ExecSQL("NOTIFY " + channel + ", " + TPgTextConverter::EscapeText(message, true, true, false, false));
  else
    connection.ExecSQL("NOTIFY " + channel);
}

void TPgSQLAlerter::Start() {
  if (IsActive()) return;
  TPgSQLNotificationsHandler& handler = AlerterConnection(*this).GetNotificationsHandler();
  handler.RegisterEvents(Names(), TPgSQLNotificationHandlerProc(this, &TPgSQLAlerter::Callback), this,
                         TPgSQLNotificationsLostProc(this, &TPgSQLAlerter::Lost));
  handler_ = &handler;
  // Set last: when the registration throws, the alerter stays inactive and a later Start tries
  // again.
  SetActive(true);
}

void TPgSQLAlerter::Stop() {
  if (!IsActive()) return;
  // The flag and handler_ are cleared before the handler is called, so after a failed
  // unregistering a second Stop, or the one in the destructor, returns at once.
  SetActive(false);
  TPgSQLNotificationsHandler* handler = handler_;
  handler_ = nullptr;
  handler->UnregisterEvents(Names(), this);
}

void TPgSQLAlerter::Callback(const AnsiString& name, Integer pid, const AnsiString& message) {
  if (OnEvent) OnEvent(name, message);
  if (OnNotification) OnNotification(name, pid, message);
}

void TPgSQLAlerter::Lost(Integer lost) {
  // Without an OnError handler a loss goes unreported; the count comes from the notifications
  // handler.
  if (!OnError) return;
  Exception error(IntToStr(lost) + " notifications were dropped: more arrived than the queue holds (" +
                  IntToStr(MaxQueuedNotifications) + ") before the program took them");
  OnError(error);
}

}  // namespace tervane
