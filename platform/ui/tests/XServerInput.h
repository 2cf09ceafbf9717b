#pragma once
// Drives windows through the X server Wine draws on, as a remote viewer (VNC) or xdotool does: the
// X server picks the X window under its own pointer and Wine turns the event into a Win32 message
// for the window that X window belongs to. Input given through the system's queue (SystemInput.h)
// is hit-tested by Wine's own window tree instead, so only this road shows where the two disagree.
//
// Each call runs xdotool (a Unix program, started through Wine) on the display of this process and
// returns once it has ended; call it from a watcher thread while the windows' thread pumps.

#include <string>

#include "platform/ui/windows/Controls.h"

namespace tervane::test {

// Whether xdotool can be run (it is installed and the process has an X display).
bool XServerInputAvailable();

// xdotool's own command line, e.g. "mousemove 10 20 click 3" or "key Escape".
bool RunXdotool(const std::string& arguments);

void XMoveTo(TPoint screen);
void XClickAt(TPoint screen, int button = 1);
void XRightClickAt(TPoint screen);
// A right click wherever the X pointer is, without moving it.
void XRightClickHere();
// Presses the left button at `from`, moves to `to` in a few steps and lets go there.
void XDrag(TPoint from, TPoint to);
// xdotool's key names: "Tab", "Return", "Escape", "shift+Tab", "alt+space".
void XKey(const std::string& keys);
// ASCII text, typed key by key.
void XType(const std::string& text);

}  // namespace tervane::test
