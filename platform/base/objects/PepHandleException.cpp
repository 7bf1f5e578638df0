/*
 * Passes a failure code on unchanged and puts a generic exception in a slot that holds none yet.
 */
#include "platform/base/objects/PepHandleException.h"

#include <string>

int PepHandleException(int code, ROCParam** result) {
  if (result && (!*result || !(*result)->IsType(ROC_EXCEPTION))) {
    deleteROCParam(*result);
    *result = newROCParam();
    (*result)->SetException("PepException", {"Script call failed with code " + std::to_string(code)});
  }
  return code;
}
