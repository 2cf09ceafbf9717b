#pragma once
// Every handler the control hooks have, registered in one call (Windows): the control adapter's
// table (a factory for each kind of the skin manager's class lists), the dialog provider's slots
// (the dialog window and its child windows), the dialog hook's slot for popup-menu windows, the
// MDI client window's and the frame adapter's. Window skinning cannot reach a handler's header, so
// a program makes the handlers reachable here, without having to know their list.
//
// What gets skinned is still decided elsewhere: the adapter only hooks controls whose class a
// manager's class lists name, and the dialog hook only windows it is asked to skin.

namespace tervane {

void RegisterControlHandlers();
// Empties every table and slot again: windows skinned afterwards get no handler of these.
void UnregisterControlHandlers();

// Holds the registrations for its lifetime (main thread, one at a time).
class TacControlHandlers {
 public:
  TacControlHandlers() { RegisterControlHandlers(); }
  ~TacControlHandlers() { UnregisterControlHandlers(); }
  TacControlHandlers(const TacControlHandlers&) = delete;
  TacControlHandlers& operator=(const TacControlHandlers&) = delete;
};

}  // namespace tervane
