#pragma once
// EDAError: the error every server and provider failure travels as. Providers derive their own
// error from it and answer the two tests for their server's codes.

#include "platform/core/Exceptions.h"
#include "platform/core/Types.h"

namespace tervane {

class TComponent;

class EDAError : public EDatabaseError {
  TERVANE_EXCEPTION(EDAError, EDatabaseError)

 public:
  EDAError(Integer errorCode, AnsiString message) : EDatabaseError(std::move(message)), errorCode_(errorCode) {}

  // The server's or provider's error number; 0 when there is none.
  Integer ErrorCode() const { return errorCode_; }

  // The component whose server call failed; set by the provider before the error is handled.
  // Not owned; may be null.
  TComponent* Component() const { return component_; }
  void SetComponent(TComponent* component) { component_ = component; }

  // The connection is lost or unusable after this error. The base answers false.
  virtual bool IsFatal() const { return false; }
  // The error is a unique-key violation. The base answers false.
  virtual bool IsKeyViolation() const { return false; }

 private:
  Integer errorCode_;
  TComponent* component_ = nullptr;
};

}  // namespace tervane
