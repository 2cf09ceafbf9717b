#pragma once
// The skin library's font option, process-wide (main thread only).
//
// The default-charset option: text the skin writes in the system's caption font (a skinned form's
// caption) takes the default character set instead of the form font's. A program whose forms keep
// a font of one script while their captions come in another turns it on. Off until a program says
// otherwise.

namespace tervane {

bool DefaultCharsetOption();
void SetDefaultCharsetOption(bool on);

}  // namespace tervane
