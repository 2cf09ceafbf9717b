/*
 * Looks up two user32 entry points on first use and hands out the stored pointers from then on.
 */
#include "skin/engine/ui/LayeredWindows.h"

#include "platform/system/Library.h"

namespace tervane {

namespace {

struct TLayeredFunctions {
  // Must stay the first member: members initialise in declaration order, and both lookups below
  // need the loaded library.
  TDynamicLibrary User32{"user32.dll"};
  TUpdateLayeredWindow Update = User32.Symbol<TUpdateLayeredWindow>("UpdateLayeredWindow");
  TSetLayeredWindowAttributes SetAttributes =
      User32.Symbol<TSetLayeredWindowAttributes>("SetLayeredWindowAttributes");
};

const TLayeredFunctions& LayeredFunctions() {
  static const TLayeredFunctions functions;
  return functions;
}

}  // namespace

TUpdateLayeredWindow UpdateLayeredWindowFunction() { return LayeredFunctions().Update; }

TSetLayeredWindowAttributes SetLayeredWindowAttributesFunction() { return LayeredFunctions().SetAttributes; }

bool LayeredWindowsAvailable() { return UpdateLayeredWindowFunction() != nullptr; }

}  // namespace tervane
