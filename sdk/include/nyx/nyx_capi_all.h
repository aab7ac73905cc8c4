/* Every family of the flat C interface of the engine. */
#ifndef NYX_CAPI_ALL_H_
#define NYX_CAPI_ALL_H_

#include "nyx/nyx_capi.h"

#endif /* NYX_CAPI_ALL_H_ */
