/* Compiled (syntax only) by the mingw-w64 i686 compiler: the values and
   layouts that AbiDump printed from our own headers must equal those of the
   system headers. */
#include <ddk/wdm.h>
#include <usb.h>
#include <usbioctl.h>

#define CHECK_EQ(name, value) _Static_assert((unsigned long)(name) == (value), #name);
#define CHECK_SIZE(type, size) _Static_assert(sizeof(type) == (size), "size of " #type);
#define CHECK_OFFSET(type, field, offset) _Static_assert(offsetof(type, field) == (offset), #type "." #field);
#define CHECK_CODE(name, value, function, method) \
  _Static_assert(CTL_CODE(FILE_DEVICE_UNKNOWN, function, method, FILE_ANY_ACCESS) == (value), #name);

#include "abi_values.h"
