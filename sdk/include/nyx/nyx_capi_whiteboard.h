/* Whiteboards of a room: create, share, update, close and remove boards,
 * their background and size, a board in a native window, the redraw of
 * every board's annotations, and the lists of boards. Apart from init and
 * uninit the functions carry no family prefix. The application ends the
 * family itself (nyx_room_uninit does not). */
#ifndef NYX_CAPI_WHITEBOARD_H_
#define NYX_CAPI_WHITEBOARD_H_

#include <stdint.h>

#include "nyx/nyx_capi.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A board (584 bytes). Window ids are X11 ids, which fit 32 bits. */
typedef struct NYXWhiteboard {
  uint8_t bgRed;
  uint8_t bgGreen;
  uint8_t bgBlue;
  uint8_t bgAlpha;
  char id[128];
  char ownerId[40];
  char title[128];
  char description[128];
  char extendData[128];
  int32_t width;
  int32_t height;
  int32_t displayHeight;
  int32_t displayWidth;
  uint32_t winId;
  uint32_t parentId;
  uint8_t toolbar;
} NYXWhiteboard;

/* Events of a room's whiteboards; a null entry drops its event. Boards come
 * by value; texts are valid only during the call. */
typedef struct NYXWhiteboardCallback {
  void (*onCreateBoardNotify)(NYXHandle whiteboard, NYXWhiteboard board);
  void (*onRemoveBoardNotify)(NYXHandle whiteboard, const char* boardId);
  void (*onUpdateBoardNotify)(NYXHandle whiteboard, NYXWhiteboard board);
  void (*onShareBoardNotify)(NYXHandle whiteboard, NYXWhiteboard board);
  void (*onCloseBoardNotify)(NYXHandle whiteboard, const char* boardId);
  void (*onSaveResultNotify)(NYXHandle whiteboard, int result,
                             const char* text);
} NYXWhiteboardCallback;

/* The whiteboard module of |room| into *whiteboard; the first table stays
 * in force until nyx_whitebord_uninit. */
NYX_C_API int nyx_whitebord_init(NYXHandle room,
                                 const NYXWhiteboardCallback* cb,
                                 NYXHandle* whiteboard);
/* 1015 while the engine is not working (the table stays in force). */
NYX_C_API int nyx_whitebord_uninit(NYXHandle whiteboard);
NYX_C_API int nyx_createBoard(NYXHandle whiteboard,
                              const NYXWhiteboard* board);
NYX_C_API int nyx_shareBoard(NYXHandle whiteboard, const char* boardId);
NYX_C_API int nyx_removeBoard(NYXHandle whiteboard, const char* boardId);
NYX_C_API int nyx_closeBoard(NYXHandle whiteboard, const char* boardId);
NYX_C_API int nyx_updateBoard(NYXHandle whiteboard, const char* boardId,
                              const NYXWhiteboard* board);
/* Lists: the count function takes a snapshot and returns its size (0 for
 * a null handle or before nyx_whitebord_init); the index and array
 * functions read that snapshot (1008 past its end). */
NYX_C_API int nyx_getWhiteBoardCount(NYXHandle whiteboard);
NYX_C_API int nyx_getWhiteBoard(NYXHandle whiteboard, unsigned int index,
                                NYXWhiteboard* board);
NYX_C_API int nyx_getWhiteBoards(NYXHandle whiteboard, unsigned int* count,
                                 NYXWhiteboard** items);
NYX_C_API int nyx_getSharedWhiteCount(NYXHandle whiteboard);
NYX_C_API int nyx_getSharedWhiteBoard(NYXHandle whiteboard,
                                      unsigned int index,
                                      NYXWhiteboard* board);
NYX_C_API int nyx_getSharedWhiteBoards(NYXHandle whiteboard,
                                       unsigned int* count,
                                       NYXWhiteboard** items);
/* An image file as the background. */
NYX_C_API int nyx_setBackground(NYXHandle whiteboard, const char* boardId,
                                const char* fileName);
NYX_C_API int nyx_setBackgroundColor(NYXHandle whiteboard,
                                     const char* boardId, unsigned char red,
                                     unsigned char green, unsigned char blue,
                                     unsigned char alpha);
NYX_C_API int nyx_setWidth(NYXHandle whiteboard, const char* boardId,
                           int width);
NYX_C_API int nyx_setHeight(NYXHandle whiteboard, const char* boardId,
                            int height);
NYX_C_API int nyx_attachBoard(NYXHandle whiteboard, const char* boardId,
                              int window);
NYX_C_API int nyx_detachBoard(NYXHandle whiteboard, const char* boardId);
/* Redraws the annotations of every board; 1015 when the module has no
 * room. */
NYX_C_API int nyx_redrawall(NYXHandle whiteboard);

#ifdef __cplusplus
}
#endif

#endif /* NYX_CAPI_WHITEBOARD_H_ */
