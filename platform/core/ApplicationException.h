#pragma once
// Hands an exception to the application's handler. Code below the application layer (window
// procedures of non-visual components, dataset events run from a message) catches what its
// handlers raise and passes it on here instead of letting it unwind through the system's code.
//
// The application installs its handler when it exists (TApplication::HandleException); without
// one the message is shown plainly: a system message box under Windows, standard error elsewhere.
// EAbort is silent either way.

#include "platform/core/Delegate.h"

namespace tervane {

// Called inside a catch block; reads the current exception.
using TApplicationExceptionHandler = TDelegate<void(TObject* sender)>;

// Call inside a catch block: hands the current exception to the installed handler, or shows it.
// Never throws.
void HandleApplicationException(TObject* sender);

// Installs `handler` (empty: none) for every thread and answers the one it replaces.
TApplicationExceptionHandler SetApplicationExceptionHandler(TApplicationExceptionHandler handler);

// Whether an application installed its handler (components that raise an error again when there
// is none ask this).
bool ApplicationExceptionHandlerInstalled();

}  // namespace tervane
