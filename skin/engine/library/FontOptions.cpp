/*
 * Keeps one process-wide flag, initially false, behind a getter and a setter, without any locking.
 */
#include "skin/engine/library/FontOptions.h"

namespace tervane {

namespace font_options {

bool defaultCharset = false;

}  // namespace font_options

bool DefaultCharsetOption() { return font_options::defaultCharset; }
void SetDefaultCharsetOption(bool on) { font_options::defaultCharset = on; }

}  // namespace tervane
