/* The C header compiles as strict C99 and declares every function of the
 * list: each one's address is taken. */
#include "nyx/nyx_capi_all.h"

typedef void (*AnyFunction)(void);

#define NYX_TAKE(f) (AnyFunction)(f),

const AnyFunction kAllFunctions[] = {
#include "capi_functions.inc"
    0};
