#pragma once
// The runtime's arithmetic error classes: integer range errors and floating-point errors. Value
// conversions raise them when a result cannot be represented (a currency beyond its 64-bit range,
// a decimal beyond 64 digits), never a clipped or wrapped value.

#include "platform/core/Exceptions.h"

namespace tervane {

class EIntError : public Exception {
  TERVANE_EXCEPTION(EIntError, Exception)
 public:
  using Exception::Exception;
};

class ERangeError : public EIntError {
  TERVANE_EXCEPTION(ERangeError, EIntError)
 public:
  using EIntError::EIntError;
};

// An integer division by zero ("Division by zero"), raised where input could lead to one.
class EDivByZero : public EIntError {
  TERVANE_EXCEPTION(EDivByZero, EIntError)
 public:
  using EIntError::EIntError;
};

class EIntOverflow : public EIntError {
  TERVANE_EXCEPTION(EIntOverflow, EIntError)
 public:
  using EIntError::EIntError;
};

class EMathError : public Exception {
  TERVANE_EXCEPTION(EMathError, Exception)
 public:
  using Exception::Exception;
};

class EInvalidOp : public EMathError {
  TERVANE_EXCEPTION(EInvalidOp, EMathError)
 public:
  using EMathError::EMathError;
};

class EZeroDivide : public EMathError {
  TERVANE_EXCEPTION(EZeroDivide, EMathError)
 public:
  using EMathError::EMathError;
};

class EOverflow : public EMathError {
  TERVANE_EXCEPTION(EOverflow, EMathError)
 public:
  using EMathError::EMathError;
};

}  // namespace tervane
