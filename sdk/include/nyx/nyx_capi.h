/* The flat C interface of the engine: what every family shares.
 *
 * Handles are the addresses of the engine objects' own interfaces; the C
 * layer allocates nothing to stand for them. Every function returns 0 or a
 * code of the engine's error table (nyx_engine_getErrorMessage); argument
 * checks fail with NYX_ERR_ILLEGAL_ARGUMENT before any work is done.
 *
 * Texts out: the caller passes its buffer and, through |size|, its size in
 * bytes; the text is written terminated inside the buffer and |*size| is
 * set to the number of characters written. A buffer without room for the
 * text and its terminator gives NYX_ERR_NEED_MORE_BUFF and holds the text
 * cut to size - 1 characters.
 *
 * Record arrays out: |*count| is the capacity of the caller's array on the
 * way in and the number of records written on the way out. A list longer
 * than the array is cut silently with result 0: size the array with the
 * family's count function first.
 *
 * Callbacks run on the engine's main thread (the thread that initialised
 * the engine) while it pumps its host loop: a C host without an event loop
 * watches nyx_hostloop_getFd() and calls nyx_hostloop_pump(). Texts and
 * records handed to a callback are valid only during the callback. A null
 * callback table, or a null entry, drops the events.
 *
 * Compiles as C99. */
#ifndef NYX_CAPI_H_
#define NYX_CAPI_H_

#include <stdbool.h>
#include <stddef.h>

#if defined(__GNUC__)
#define NYX_C_API __attribute__((visibility("default")))
#else
#define NYX_C_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* An engine object: a room, a module, a device of a module. */
typedef void* NYXHandle;

enum NYXResult {
  NYX_OK = 0,
  NYX_ERR_NOT_IMPLEMENTED = 1004,
  NYX_ERR_MEMORY = 1007,
  NYX_ERR_ILLEGAL_ARGUMENT = 1008,
  NYX_ERR_WRONG_STATUS = 1015,
  NYX_ERR_NEED_MORE_BUFF = 1019
};

/* The host loop of the engine's main thread, for hosts without an event
 * loop of their own. The descriptor becomes readable when work waits. The
 * first call of either function before the engine's init makes the calling
 * thread the main thread, as the init would. */
NYX_C_API int nyx_hostloop_getFd(void);
/* Waits up to |timeoutMs| (0: not at all, negative: until work arrives)
 * for work and runs what is due, on the calling thread, which must be the
 * thread that initialised the engine. 0, or NYX_ERR_WRONG_STATUS on any
 * other thread. */
NYX_C_API int nyx_hostloop_pump(int timeoutMs);

#ifdef __cplusplus
}
#endif

#endif /* NYX_CAPI_H_ */
