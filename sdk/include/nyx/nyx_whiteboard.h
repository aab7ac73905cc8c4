#pragma once

// The whiteboards of a room: boards created, shared, updated, closed and
// removed by their owners, announced to the others, each drawn through an
// annotation layer of its own.

#include <stdint.h>

#include <string>
#include <vector>

#include "nyx/nyx_annotation.h"
#include "nyx/nyx_common.h"
#include "nyx/nyx_geometry.h"
#include "nyx/nyx_module.h"
#include "nyx/nyx_types.h"
#include "nyx_export.h"

namespace vexo {
namespace nyx {

class IRoom;

struct Whiteboard {
  BoardId id;
  UserId ownerId;
  std::string title;  // UTF-8
  std::string description;
  // A local file, or the address the meeting service gave an upload.
  std::string backgroundFile;
  int32_t width = 0;
  int32_t height = 0;
  // The window's size; 0 stands for the drawing size.
  int32_t displayHeight = 0;
  int32_t displayWidth = 0;
  rtcimp::tagColor bgColor;
  WindowId winId;
  WindowId parentId;
  uint8_t showToolbar = 1;
};

class IMWhiteboardModule : public IModule {
 public:
  // Posted to the SDK main thread, with copies of their arguments.
  class IListener {
   public:
    virtual void onCreateBoardNotify(Whiteboard board) = 0;
    virtual void onRemoveBoardNotify(BoardId boardId) = 0;
    virtual void onUpdateBoardNotify(Whiteboard board) = 0;
    virtual void onShareBoardNotify(Whiteboard board) = 0;
    virtual void onCloseBoardNotify(BoardId boardId) = 0;
    virtual void onSaveResultNotify(Result result, std::string text) = 0;
    virtual ~IListener() {}
  };

  virtual int setListener(IListener* listener) = 0;
  virtual int createBoard(Whiteboard& board) = 0;
  virtual int shareBoard(BoardId boardId) = 0;
  virtual int removeBoard(BoardId boardId) = 0;
  virtual int closeBoard(BoardId boardId) = 0;
  virtual int updateBoard(BoardId boardId, Whiteboard& board) = 0;
  // Both append, in board-id order, without clearing |boards| first.
  virtual int getWhiteBoards(std::vector<Whiteboard>& boards) = 0;
  virtual int getSharedWhiteBoards(std::vector<Whiteboard>& boards) = 0;
  virtual int setBackground(BoardId boardId,
                            uint8_t red,
                            uint8_t green,
                            uint8_t blue,
                            uint8_t alpha) = 0;
  virtual int setBackground(BoardId boardId, std::string file) = 0;
  virtual int setWidth(BoardId boardId, int32_t width) = 0;
  virtual int setHeight(BoardId boardId, int32_t height) = 0;
  virtual int attachBoard(BoardId boardId, WindowId parent) = 0;
  virtual int detachBoard(BoardId boardId) = 0;
  virtual IMAnnotationInternal* getAnnotationInternal() = 0;
  virtual IMAnnotation* getAnnotation(BoardId boardId) = 0;

  // The room's module; null for a null room.
  NYXENGINE_API static IMWhiteboardModule* getWhiteboard(IRoom* room);
};

}  // namespace nyx
}  // namespace vexo
