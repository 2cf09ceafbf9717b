#pragma once
// The hand-off to a skin editor (Windows). A program started with "/acpreview" as its first
// argument hands the window of its main form, once, to a running skin editor, found by its window
// title; the editor then sends the skin it edits to that window (WM_COPYDATA), and the form
// skinner passes it to the skin manager. The editor is another process: it is asked with a
// time-out and never waited for longer.

#include "platform/core/Win32.h"

namespace tervane {

// The title of the editor's top-level window.
inline constexpr const char* kSkinEditorTitle = "Tervane Skin Editor";
// The message by which the program hands its window to the editor (wParam 3, lParam the window);
// the editor answers 1 when it took it. The editor sends the same number to the form with its
// commands.
inline constexpr UINT kSkinEditorMessage = 0xA400;
inline constexpr WPARAM kHandOverWindow = 3;
// How long one hand-off waits for the editor's answer.
inline constexpr UINT kPreviewAnswerTimeoutMs = 1000;
// How often the hand-off asks an editor that answers but does not take the window, and how long
// it may take in all: it runs while a form shows, and an editor answering slowly must not hold
// the interface for the attempts' time-outs added up.
inline constexpr int kPreviewAttempts = 101;
inline constexpr UINT kPreviewHandOffTotalMs = 2000;

// `PreviewMode`: the program was started for a skin editor's preview and has not handed a window
// over yet. Every form skinner sets it from the command line when it is made.
bool PreviewMode();
void SetPreviewMode(bool value);
// True when the program's first argument is exactly "/acpreview" (read once); tests say otherwise.
bool PreviewRequested();
void SetPreviewRequested(bool value);

// `PreviewHandle`: the window handed over (null before): the only window whose WM_COPYDATA is
// taken as the editor's skin.
HWND PreviewHandle();
// Forgets the window handed over (tests).
void ResetPreviewHandle();

// `SendPreviewHandle`: in preview mode, before any hand-off, hands `window` to the editor when it
// is the application's main form's window or there is no main form yet. Preview mode ends with
// the first attempt, whether an editor was found or not.
void SendPreviewHandle(HWND window);

}  // namespace tervane
