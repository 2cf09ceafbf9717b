#pragma once
// TPgCursor: the cursor of a PostgreSQL command: the protocol statement of a prepared command and
// its state. It is shared by reference count between the command and a parameter or field that
// holds it (a reference cursor derives from it).

#include <memory>

#include "data/access/server/ServerCommand.h"
#include "data/access/server/ServerCursor.h"
#include "data/postgresql/protocol/PgProtocol.h"

namespace tervane {

class TPgCursor : public TCRCursor {
  TERVANE_CLASS(TPgCursor, TCRCursor)

 public:
  TPgCursor() = default;

  // States 1 to 9: prepared, executed or partly fetched.
  bool CanFetch() const override { return state_ >= 1 && state_ <= 9; }
  TCommandCursorState State() const { return state_; }
  virtual void SetState(TCommandCursorState state) { state_ = state; }

  // A new protocol statement in place of the old one.
  TPgSQLStatement& CreateStatement();
  void FreeStatement() { statement_.reset(); }
  TPgSQLStatement* Statement() const { return statement_.get(); }

 protected:
  ~TPgCursor() override = default;

 private:
  std::unique_ptr<TPgSQLStatement> statement_;
  TCommandCursorState state_ = csInactive;
};

inline TPgSQLStatement& TPgCursor::CreateStatement() {
  statement_ = std::make_unique<TPgSQLStatement>();
  return *statement_;
}

}  // namespace tervane
