#pragma once

// The room's whiteboards: the boards' records, their announcements to the
// others (UPDATE_BOARD_MSG), the boards others announce, and the routing of
// the boards' annotation messages (UPDATE_ANNOTATION_MSG) to each board's
// annotation layer. Public calls run on the caller's thread under the
// board lock; received messages are handled one by one, in arrival order,
// on the module's work thread; listener events go to its signal thread.

#include <stdint.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "nyx/nyx_whiteboard.h"
#include "room_cmd_2.1.0.pb.h"
#include "src/room/roommoduleinternal.h"

namespace rtcimp {

class AnnotationImp;
class AnnotationInternalImp;
class WhiteBoardTransferFile;

class WhiteboardModuleImp
    : public RoomModuleInternal<vexo::nyx::IMWhiteboardModule> {
 public:
  WhiteboardModuleImp();
  ~WhiteboardModuleImp() override;

  void Init(RoomModuleHost* room,
            rtcbase::RtThread* workThread,
            rtcbase::RtThread* signalThread);
  void UnInit();
  void DispatchData(int type,
                    int priority,
                    int srcNodeId,
                    int dstNodeId,
                    const std::string& body) override;
  // Handles one received message now, on the calling thread (the work
  // thread runs what DispatchData queued through it).
  void HandleMessage(int type, int srcNodeId, const std::string& body);
  // After every join: announces again the boards the local user owns.
  void DistributWhiteInfo();

  // vexo::nyx::IMWhiteboardModule.
  int setListener(IListener* listener) override;
  int createBoard(vexo::nyx::Whiteboard& board) override;
  int shareBoard(vexo::nyx::BoardId boardId) override;
  int removeBoard(vexo::nyx::BoardId boardId) override;
  int closeBoard(vexo::nyx::BoardId boardId) override;
  int updateBoard(vexo::nyx::BoardId boardId,
                  vexo::nyx::Whiteboard& board) override;
  int getWhiteBoards(std::vector<vexo::nyx::Whiteboard>& boards) override;
  int getSharedWhiteBoards(std::vector<vexo::nyx::Whiteboard>& boards) override;
  int setBackground(vexo::nyx::BoardId boardId,
                    uint8_t red,
                    uint8_t green,
                    uint8_t blue,
                    uint8_t alpha) override;
  int setBackground(vexo::nyx::BoardId boardId, std::string file) override;
  int setWidth(vexo::nyx::BoardId boardId, int32_t width) override;
  int setHeight(vexo::nyx::BoardId boardId, int32_t height) override;
  int attachBoard(vexo::nyx::BoardId boardId,
                  vexo::nyx::WindowId parent) override;
  int detachBoard(vexo::nyx::BoardId boardId) override;
  vexo::nyx::IMAnnotationInternal* getAnnotationInternal() override;
  vexo::nyx::IMAnnotation* getAnnotation(vexo::nyx::BoardId boardId) override;

  // From a board's annotation layer: the user closed the board's window;
  // a snapshot of the board was saved (|result| 0) under |path|.
  int closeBoardInner(const std::string& boardId);
  void onSaveResult(int result, const std::string& path);

  // From the transfer object.
  void updateBkgroud(const std::string& boardId,
                     const std::string& file,
                     bool broadcast);
  void applyBackgroundFile(const std::string& boardId, const std::string& file);
  std::string lastBackgroundFile();
  WhiteBoardTransferFile* transfer() { return transfer_.get(); }

  // Boards larger than the primary screen are shown at most 1200 wide or
  // 800 high, in their proportions.
  static void FitToScreen(vexo::nyx::Whiteboard& board,
                          int screenWidth,
                          int screenHeight);

 private:
  struct BoardEntry {
    vexo::nyx::Whiteboard board;
    int32_t nodeId = 0;
    std::string userId;
    bool removed = false;
    bool shared = false;
    bool windowOwned = false;
  };

  bool Owned(const vexo::nyx::Whiteboard& board);
  AnnotationInternalImp* Manager();
  void SendBoard(uint32_t operType,
                 const std::string& boardId,
                 const vexo::nyx::Whiteboard* board);
  // Under the board lock.
  void OpenRecord(BoardEntry& entry, vexo::nyx::Whiteboard& board);
  void StartWhiteBoard(BoardEntry& entry);
  void HandleAnnotationData(int srcNodeId, const std::string& body);
  void HandleBoardData(int srcNodeId, const std::string& body);
  void addWhiteInfo(vexo::nyx::Whiteboard board);
  void CloseNotification(const std::string& boardId);
  template <class F>
  void PostEvent(const F& event);
  void Trace(const std::string& text, int level);

  std::recursive_mutex boards_lock_;
  std::map<std::string, std::unique_ptr<BoardEntry>> boards_;
  IListener* listener_ = nullptr;  // under m_lock
  bool skip_next_create_ = false;  // under boards_lock_
  bool skip_next_share_ = false;
  std::unique_ptr<WhiteBoardTransferFile> transfer_;
  std::string last_background_file_;  // under boards_lock_
};

// The text form of a board in the module's records.
std::string DescribeBoard(const vexo::nyx::Whiteboard& board);

}  // namespace rtcimp
