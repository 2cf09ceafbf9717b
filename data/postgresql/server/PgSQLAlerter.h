#pragma once
// TPgSQLAlerter: events by NOTIFY, received through the connection's notifications handler on
// the main thread.

#include <vector>

#include "data/access/server/ServerAlerter.h"
#include "data/postgresql/server/PgSQLNotifications.h"

namespace tervane {

class TPgSQLNotificationsHandler;

class TPgSQLAlerter : public TCRAlerter {
  TERVANE_CLASS(TPgSQLAlerter, TCRAlerter)

 public:
  TPgSQLAlerter() = default;
  // An active alerter stops: the handler must not call into a freed alerter.
  ~TPgSQLAlerter() override;

  // NOTIFY on the alerter's connection; the message travels only to servers from 9.0 on. The
  // name and the message are quoted, so any text arrives unchanged.
  void SendEvent(const AnsiString& eventName, const AnsiString& message) override;
  void Start() override;
  void Stop() override;

  // After OnEvent, with the sending server process.
  TPgSQLNotificationHandlerProc OnNotification;

 private:
  void Callback(const AnsiString& name, Integer pid, const AnsiString& message);
  // Notifications for this alerter's connection were dropped (the queue was full): OnError hears
  // it, with the number lost.
  void Lost(Integer lost);
  std::vector<AnsiString> Names() const;

  TPgSQLNotificationsHandler* handler_ = nullptr;
};

}  // namespace tervane
