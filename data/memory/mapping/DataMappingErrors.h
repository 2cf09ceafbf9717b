#pragma once
// The errors of data type mapping: rules that name a type that cannot be mapped, mappings without
// a converter, and values that a converter cannot carry over.

#include "platform/core/Exceptions.h"

namespace tervane {

class EDataTypeMappingError : public Exception {
  TERVANE_EXCEPTION(EDataTypeMappingError, Exception)
 public:
  using Exception::Exception;
};

// The database side of a rule is not acceptable.
class EInvalidDBTypeMapping : public EDataTypeMappingError {
  TERVANE_EXCEPTION(EInvalidDBTypeMapping, EDataTypeMappingError)
 public:
  using EDataTypeMappingError::EDataTypeMappingError;
};

// The field side of a rule is not acceptable.
class EInvalidFieldTypeMapping : public EDataTypeMappingError {
  TERVANE_EXCEPTION(EInvalidFieldTypeMapping, EDataTypeMappingError)
 public:
  using EDataTypeMappingError::EDataTypeMappingError;
};

// No converter exists between the two types.
class EUnsupportedDataTypeMapping : public EDataTypeMappingError {
  TERVANE_EXCEPTION(EUnsupportedDataTypeMapping, EDataTypeMappingError)
 public:
  using EDataTypeMappingError::EDataTypeMappingError;
};

// A value that a converter cannot carry into its destination.
class EDataMappingError : public EDataTypeMappingError {
  TERVANE_EXCEPTION(EDataMappingError, EDataTypeMappingError)
 public:
  using EDataTypeMappingError::EDataTypeMappingError;
};

}  // namespace tervane
