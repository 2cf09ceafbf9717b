#pragma once
// The table through which the control adapter reaches the control hooks (Windows): for each kind
// of the skin manager's class lists (TacThirdPartyKind) the factory that makes that kind's handler,
// registered by the control hooks; a kind nobody registered makes no handler. The adapter knows a
// handler only as TacAdaptedHandler: whether it let go of its window, and how it is freed.

#include <memory>

#include "platform/core/Types.h"
#include "platform/ui/windows/Controls.h"
#include "skin/engine/commondata/CommonData.h"

namespace tervane {

class TacAdaptedHandler {
 public:
  // The handler gave its window up (the window was destroyed, or it was unhooked).
  virtual bool AdaptedUnhooked() const = 0;
  // Frees the handler (it lets go of its window first; a handler whose routine runs goes later).
  virtual void ReleaseAdapted() = 0;
  // The handler's skin data, for whoever made it for a bare window and learns its control later;
  // null from a handler that does not show it.
  virtual TsCommonData* AdaptedSkinData() const { return nullptr; }

 protected:
  ~TacAdaptedHandler() = default;
};

struct TacAdaptedHandlerRelease {
  void operator()(TacAdaptedHandler* handler) const {
    if (handler) handler->ReleaseAdapted();
  }
};
using TacAdaptedHandlerPtr = std::unique_ptr<TacAdaptedHandler, TacAdaptedHandlerRelease>;

// Makes the handler of a kind for a control (a windowed one with its window, or for the graphic
// road a speed button) with the adapter item's skin data, manager and section (possibly empty:
// the handler's default then applies).
using TacHandlerFactory = TacAdaptedHandlerPtr (*)(TControl& control, TsCommonData& skinData, TacSkinTables* manager,
                                                   const AnsiString& section);

// Registers (or, with null, removes) the factory of a kind; kinds outside the lists are ignored.
void RegisterHandlerKind(Integer kind, TacHandlerFactory factory);
// The factory of a kind, null when none is registered.
TacHandlerFactory HandlerFactoryOf(Integer kind);

}  // namespace tervane
