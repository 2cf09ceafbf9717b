#pragma once
// The published properties of the library's own classes, for code that reads and sets properties
// by name (platform/classes/PublishedProperties.h): the skinning code meets controls it does not know and
// asks them for "Color", "Font" and the like, skipping a control that lacks one.
//
// Each class publishes what a form designer would show for it: its position and size, look, text,
// behaviour switches, the objects it holds (Font, Constraints, Glyph, scroll bars) and its events.
// The application object registers them when it is made, before any program code runs; calling
// again does nothing.

namespace tervane {

void RegisterControlProperties();

}  // namespace tervane
