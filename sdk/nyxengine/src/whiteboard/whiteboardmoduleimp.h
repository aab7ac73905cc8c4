#pragma once

// The room's whiteboards: the boards' records, their announcements to the
// others (UPDATE_BOARD_MSG) and the routing of the boards' annotation
// messages (UPDATE_ANNOTATION_MSG) to each board's annotation layer.
// Received messages are handled one by one on the module's work thread.

#include <string>

#include "src/room/roommoduleinternal.h"

namespace rtcimp {

class WhiteboardModuleImp : public RoomModuleInternal<vexo::nyx::IModule> {
 public:
  WhiteboardModuleImp();
  ~WhiteboardModuleImp() override;

  void Init(RoomImp* room,
            rtcbase::RtThread* workThread,
            rtcbase::RtThread* signalThread);
  void UnInit();
  void DispatchData(int type,
                    int priority,
                    int srcNodeId,
                    int dstNodeId,
                    const std::string& body) override;
  // Tells the room about the whiteboards this participant holds.
  void DistributWhiteInfo();

  // From a board's annotation layer: the user closed the board's window;
  // a snapshot of the board was saved (|result| 0) under |path|.
  int closeBoardInner(const std::string& boardId);
  void onSaveResult(int result, const std::string& path);

 private:
  void HandleAnnotationData(int srcNodeId, const std::string& body);
};

}  // namespace rtcimp
