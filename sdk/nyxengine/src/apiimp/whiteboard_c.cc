// The whiteboard module's C functions, the adapter of its listener and the
// converters of the board record.

#define NYX_CAPI_SOURCE "../../src/apiimp/whiteboard_c.cc"

#include "nyx/nyx_capi_whiteboard.h"

#include <stddef.h>
#include <string.h>

#include <string>
#include <vector>

#include "nyx/nyx_annotation.h"
#include "nyx/nyx_room.h"
#include "nyx/nyx_whiteboard.h"
#include "src/apiimp/capi_frame.h"

static_assert(sizeof(NYXWhiteboard) == 584, "the board record is 584 bytes");
static_assert(offsetof(NYXWhiteboard, id) == 4 &&
                  offsetof(NYXWhiteboard, ownerId) == 132 &&
                  offsetof(NYXWhiteboard, width) == 556 &&
                  offsetof(NYXWhiteboard, winId) == 572 &&
                  offsetof(NYXWhiteboard, toolbar) == 580,
              "the board record's layout");

namespace rtcimp {

using vexo::nyx::IMWhiteboardModule;
using vexo::nyx::Whiteboard;

void WhiteboardCpp2C(const Whiteboard& from, NYXWhiteboard& to) {
  CopyTextField(from.id, to.id);
  CopyTextField(from.ownerId, to.ownerId);
  CopyTextField(from.title, to.title);
  CopyTextField(from.description, to.description);
  CopyTextField(from.backgroundFile, to.extendData);
  to.width = from.width;
  to.height = from.height;
  to.displayHeight = from.displayHeight;
  to.displayWidth = from.displayWidth;
  const uint32_t colour = from.bgColor.value;
  to.bgRed = static_cast<uint8_t>(colour & 0xFF);
  to.bgGreen = static_cast<uint8_t>((colour >> 8) & 0xFF);
  to.bgBlue = static_cast<uint8_t>((colour >> 16) & 0xFF);
  to.bgAlpha = static_cast<uint8_t>((colour >> 24) & 0xFF);
  // X window ids fit 32 bits.
  to.winId = static_cast<uint32_t>(from.winId.id());
  to.parentId = static_cast<uint32_t>(from.parentId.id());
  to.toolbar = from.showToolbar;
}

void WhiteboardC2Cpp(const NYXWhiteboard& from, Whiteboard& to) {
  to.id = TextOfField(from.id);
  to.ownerId = TextOfField(from.ownerId);
  to.title = TextOfField(from.title);
  to.description = TextOfField(from.description);
  to.backgroundFile = TextOfField(from.extendData);
  to.width = from.width;
  to.height = from.height;
  to.displayHeight = from.displayHeight;
  to.displayWidth = from.displayWidth;
  to.bgColor = rtcimp::tagColor(from.bgRed, from.bgGreen, from.bgBlue,
                                from.bgAlpha);
  to.winId = vexo::nyx::WindowId(
      static_cast<vexo::nyx::NativeWindowHandle>(from.winId));
  to.parentId = vexo::nyx::WindowId(
      static_cast<vexo::nyx::NativeWindowHandle>(from.parentId));
  to.showToolbar = from.toolbar;
}

class WhiteBoardListener : public IMWhiteboardModule::IListener,
                           public CapiAdapter<NYXWhiteboardCallback> {
 public:
  WhiteBoardListener(const NYXWhiteboardCallback* table,
                     IMWhiteboardModule* whiteboard)
      : CapiAdapter<NYXWhiteboardCallback>(table, whiteboard) {}
  ~WhiteBoardListener() override {}

  void onCreateBoardNotify(Whiteboard board) override {
    deliver(table_.onCreateBoardNotify, board);
  }
  void onRemoveBoardNotify(vexo::nyx::BoardId boardId) override {
    if (table_.onRemoveBoardNotify)
      table_.onRemoveBoardNotify(handle_, boardId.c_str());
  }
  void onUpdateBoardNotify(Whiteboard board) override {
    deliver(table_.onUpdateBoardNotify, board);
  }
  void onShareBoardNotify(Whiteboard board) override {
    deliver(table_.onShareBoardNotify, board);
  }
  void onCloseBoardNotify(vexo::nyx::BoardId boardId) override {
    if (table_.onCloseBoardNotify)
      table_.onCloseBoardNotify(handle_, boardId.c_str());
  }
  void onSaveResultNotify(vexo::nyx::Result result,
                          std::string text) override {
    if (table_.onSaveResultNotify)
      table_.onSaveResultNotify(handle_, static_cast<int>(result),
                                text.c_str());
  }

  // The boards as the last count call of each list found them.
  std::vector<Whiteboard> boards;
  std::vector<Whiteboard> shared;

 private:
  void deliver(void (*entry)(NYXHandle, NYXWhiteboard),
               const Whiteboard& board) {
    if (!entry)
      return;
    NYXWhiteboard record;
    memset(&record, 0, sizeof(record));
    WhiteboardCpp2C(board, record);
    entry(handle_, record);
  }
};

namespace {

AdapterRegistry<WhiteBoardListener>& Whiteboards() {
  static AdapterRegistry<WhiteBoardListener>* registry =
      new AdapterRegistry<WhiteBoardListener>;
  return *registry;
}

IMWhiteboardModule* BoardsOf(NYXHandle whiteboard) {
  return static_cast<IMWhiteboardModule*>(whiteboard);
}

using Snapshot = std::vector<Whiteboard> WhiteBoardListener::*;
using Lister = int (IMWhiteboardModule::*)(std::vector<Whiteboard>&);

int Refresh(NYXHandle whiteboard, Snapshot snapshot, Lister list) {
  if (!whiteboard)
    return 0;
  WhiteBoardListener* adapter = Whiteboards().find(whiteboard);
  if (!adapter)
    return 0;
  std::vector<Whiteboard>& held = adapter->*snapshot;
  held.clear();
  (BoardsOf(whiteboard)->*list)(held);
  return static_cast<int>(held.size());
}

int OneOf(NYXHandle whiteboard,
          Snapshot snapshot,
          unsigned int index,
          NYXWhiteboard* record) {
  WhiteBoardListener* adapter = Whiteboards().find(whiteboard);
  if (!adapter || index >= (adapter->*snapshot).size())
    return kCapiIllegalArgument;
  WhiteboardCpp2C((adapter->*snapshot)[index], *record);
  return kCapiOk;
}

int AllOf(NYXHandle whiteboard,
          Snapshot snapshot,
          unsigned int* count,
          NYXWhiteboard* items) {
  WhiteBoardListener* adapter = Whiteboards().find(whiteboard);
  if (!adapter)
    return kCapiIllegalArgument;
  return CopyArrayOut(adapter->*snapshot, count, items, WhiteboardCpp2C);
}

}  // namespace

}  // namespace rtcimp

extern "C" {

int nyx_whitebord_init(NYXHandle room,
                       const NYXWhiteboardCallback* cb,
                       NYXHandle* whiteboard) {
  NYX_CAPI_CHECK_HANDLE(room);
  NYX_CAPI_CHECK_POINT(whiteboard);
  vexo::nyx::IMWhiteboardModule* module =
      vexo::nyx::IMWhiteboardModule::getWhiteboard(
          static_cast<vexo::nyx::IRoom*>(room));
  NYX_CAPI_CHECK_HANDLE(module);
  return rtcimp::InitModuleAdapter(rtcimp::Whiteboards(), module, cb,
                                   whiteboard);
}

int nyx_whitebord_uninit(NYXHandle whiteboard) {
  NYX_CAPI_CHECK_HANDLE(whiteboard);
  return rtcimp::UninitModuleAdapter(rtcimp::Whiteboards(),
                                     rtcimp::BoardsOf(whiteboard));
}

int nyx_createBoard(NYXHandle whiteboard, const NYXWhiteboard* board) {
  NYX_CAPI_CHECK_HANDLE(whiteboard);
  NYX_CAPI_CHECK_POINT(board);
  vexo::nyx::Whiteboard engineBoard;
  rtcimp::WhiteboardC2Cpp(*board, engineBoard);
  return rtcimp::BoardsOf(whiteboard)->createBoard(engineBoard);
}

int nyx_shareBoard(NYXHandle whiteboard, const char* boardId) {
  NYX_CAPI_CHECK_HANDLE(whiteboard);
  return rtcimp::BoardsOf(whiteboard)->shareBoard(rtcimp::TextOf(boardId));
}

int nyx_removeBoard(NYXHandle whiteboard, const char* boardId) {
  NYX_CAPI_CHECK_HANDLE(whiteboard);
  return rtcimp::BoardsOf(whiteboard)->removeBoard(rtcimp::TextOf(boardId));
}

int nyx_closeBoard(NYXHandle whiteboard, const char* boardId) {
  NYX_CAPI_CHECK_HANDLE(whiteboard);
  return rtcimp::BoardsOf(whiteboard)->closeBoard(rtcimp::TextOf(boardId));
}

int nyx_updateBoard(NYXHandle whiteboard,
                    const char* boardId,
                    const NYXWhiteboard* board) {
  NYX_CAPI_CHECK_HANDLE(whiteboard);
  NYX_CAPI_CHECK_POINT(board);
  vexo::nyx::Whiteboard engineBoard;
  rtcimp::WhiteboardC2Cpp(*board, engineBoard);
  return rtcimp::BoardsOf(whiteboard)->updateBoard(rtcimp::TextOf(boardId),
                                                   engineBoard);
}

int nyx_getWhiteBoardCount(NYXHandle whiteboard) {
  return rtcimp::Refresh(whiteboard, &rtcimp::WhiteBoardListener::boards,
                         &vexo::nyx::IMWhiteboardModule::getWhiteBoards);
}

int nyx_getWhiteBoard(NYXHandle whiteboard,
                      unsigned int index,
                      NYXWhiteboard* board) {
  NYX_CAPI_CHECK_HANDLE(whiteboard);
  NYX_CAPI_CHECK_POINT(board);
  return rtcimp::OneOf(whiteboard, &rtcimp::WhiteBoardListener::boards, index,
                       board);
}

int nyx_getWhiteBoards(NYXHandle whiteboard,
                       unsigned int* count,
                       NYXWhiteboard** items) {
  NYX_CAPI_CHECK_HANDLE(whiteboard);
  NYX_CAPI_CHECK_POINT(items);
  NYX_CAPI_CHECK_POINT(*items);
  return rtcimp::AllOf(whiteboard, &rtcimp::WhiteBoardListener::boards, count,
                       *items);
}

int nyx_getSharedWhiteCount(NYXHandle whiteboard) {
  return rtcimp::Refresh(whiteboard, &rtcimp::WhiteBoardListener::shared,
                         &vexo::nyx::IMWhiteboardModule::getSharedWhiteBoards);
}

int nyx_getSharedWhiteBoard(NYXHandle whiteboard,
                            unsigned int index,
                            NYXWhiteboard* board) {
  NYX_CAPI_CHECK_HANDLE(whiteboard);
  NYX_CAPI_CHECK_POINT(board);
  return rtcimp::OneOf(whiteboard, &rtcimp::WhiteBoardListener::shared, index,
                       board);
}

int nyx_getSharedWhiteBoards(NYXHandle whiteboard,
                             unsigned int* count,
                             NYXWhiteboard** items) {
  NYX_CAPI_CHECK_HANDLE(whiteboard);
  NYX_CAPI_CHECK_POINT(items);
  NYX_CAPI_CHECK_POINT(*items);
  return rtcimp::AllOf(whiteboard, &rtcimp::WhiteBoardListener::shared, count,
                       *items);
}

int nyx_setBackground(NYXHandle whiteboard,
                      const char* boardId,
                      const char* fileName) {
  NYX_CAPI_CHECK_HANDLE(whiteboard);
  return rtcimp::BoardsOf(whiteboard)->setBackground(
      rtcimp::TextOf(boardId), rtcimp::TextOf(fileName));
}

int nyx_setBackgroundColor(NYXHandle whiteboard,
                           const char* boardId,
                           unsigned char red,
                           unsigned char green,
                           unsigned char blue,
                           unsigned char alpha) {
  NYX_CAPI_CHECK_HANDLE(whiteboard);
  return rtcimp::BoardsOf(whiteboard)->setBackground(
      rtcimp::TextOf(boardId), red, green, blue, alpha);
}

int nyx_setWidth(NYXHandle whiteboard, const char* boardId, int width) {
  NYX_CAPI_CHECK_HANDLE(whiteboard);
  return rtcimp::BoardsOf(whiteboard)->setWidth(rtcimp::TextOf(boardId),
                                                width);
}

int nyx_setHeight(NYXHandle whiteboard, const char* boardId, int height) {
  NYX_CAPI_CHECK_HANDLE(whiteboard);
  return rtcimp::BoardsOf(whiteboard)->setHeight(rtcimp::TextOf(boardId),
                                                 height);
}

int nyx_attachBoard(NYXHandle whiteboard, const char* boardId, int window) {
  NYX_CAPI_CHECK_HANDLE(whiteboard);
  // X window ids are 32-bit: taken as unsigned, then widened.
  const vexo::nyx::WindowId id(static_cast<vexo::nyx::NativeWindowHandle>(
      static_cast<uint32_t>(window)));
  return rtcimp::BoardsOf(whiteboard)->attachBoard(rtcimp::TextOf(boardId),
                                                   id);
}

int nyx_detachBoard(NYXHandle whiteboard, const char* boardId) {
  NYX_CAPI_CHECK_HANDLE(whiteboard);
  return rtcimp::BoardsOf(whiteboard)->detachBoard(rtcimp::TextOf(boardId));
}

int nyx_redrawall(NYXHandle whiteboard) {
  NYX_CAPI_CHECK_HANDLE(whiteboard);
  vexo::nyx::IMWhiteboardModule* module = rtcimp::BoardsOf(whiteboard);
  vexo::nyx::IMAnnotationInternal* annotation = module->getAnnotationInternal();
  // Without a room there is nothing to draw on.
  if (!annotation)
    return rtcimp::kCapiWrongStatus;
  std::vector<vexo::nyx::Whiteboard> boards;
  module->getWhiteBoards(boards);
  for (const vexo::nyx::Whiteboard& board : boards)
    annotation->redrawAll(board.id);
  return rtcimp::kCapiOk;
}

}  // extern "C"
