/* The library's header is a C header: this file only has to compile as C
   (its layout asserts run here as _Static_assert too). */
#include "mxsdk/mxsdk.h"

int mxsdk_header_c_check(void);
int mxsdk_header_c_check(void) {
  MXMatchKey key = 0;
  return (int)(sizeof(MXMessageInfo) + key);
}
