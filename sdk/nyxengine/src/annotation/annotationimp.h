#pragma once

// One annotation layer of a room: a drawing controller bound to a shared
// screen, a render of someone else's screen or a whiteboard board. It
// forwards the application's tool and style settings to the controller,
// carries the local user's objects to the others as room messages
// (ANNOTATION_MSG to a screen's owner, UPDATE_ANNOTATION_MSG to the whole
// room for a board) and applies the ones that arrive.

#include <stdint.h>

#include <atomic>
#include <string>
#include <vector>

#include "nyx/nyx_annotation.h"
#include "nyx/nyx_module.h"
#include "nyx/nyx_video_render.h"
#include "room_cmd_2.1.0.pb.h"
#include "src/nyxbase/annotation/annotationcapture.h"
#include "src/room/roommoduleinternal.h"

namespace rtcimp {

class WhiteboardModuleImp;

class AnnotationImp : public AnnotationCapture::Listener,
                      public vexo::nyx::DestroyNotify::IListener,
                      public RoomModuleInternal<vexo::nyx::IModule>,
                      public vexo::nyx::IMAnnotation {
 public:
  // The annotation-internal module: what others change on a board. The
  // objects handed over are valid during the call only.
  class Listener {
   public:
    virtual void onAnnotationAddNotifiy(std::string boardId,
                                        AnnotationObject* object) = 0;
    virtual void onAnnotationDelNotifiy(std::string boardId,
                                        const std::string& objectId) = 0;
    virtual void onAnnotationUpdateNotifiy(std::string boardId,
                                           const std::string& objectId,
                                           AnnotationObject* object) = 0;
    virtual void onAnnotationAddNotifiyStr(std::string boardId,
                                           const std::string& json) = 0;
    virtual void onAnnotationUpdateNotifiyStr(std::string boardId,
                                              const std::string& objectId,
                                              const std::string& json) = 0;
    virtual void onAnnotaionClearNotfiy(std::string boardId,
                                        std::string userId) = 0;
    // Whether anybody hears the notifications now: when not, the layer
    // spares their copies and JSON texts (and still applies the change).
    virtual bool relaying() { return true; }

   protected:
    virtual ~Listener() {}
  };

  // The controller is made with its windows (AnnotationCapture::create).
  AnnotationImp(bool showToolbar, bool ownerTools);
  // Over a controller the caller made (tests); takes it.
  explicit AnnotationImp(AnnotationCapture* capture);
  ~AnnotationImp() override;

  // AnnotationCapture::Listener.
  void onAddAnnotationObject(AnnotationObject* object) override;
  void onAddAnnotationObjectEx(AnnotationObject* object) override;
  void onDelAnnotationObjectEx(AnnotationObject* object) override;
  void onReserved(uintptr_t, uintptr_t) override {}
  bool isAnnotationOwner() override;
  std::string getUserName(const std::string& userId) override;
  std::string getSelfUserName() override;

  // DestroyNotify::IListener: the remembered render went away.
  void OnDestroy(vexo::nyx::DestroyNotify* source) override;

  // Its own operations.
  virtual void setWhiteBoardTitle(vexo::nyx::WindowId window, std::string title);
  virtual void setWhiteboardModule(WhiteboardModuleImp* module);
  virtual void setListener(Listener* listener);
  virtual int removeAnnotation(std::string objectId);
  virtual int updateAnnotaion(std::string objectId);

  // vexo::nyx::IMAnnotation.
  void setBoardId(std::string boardId) override;
  std::string getBoardId() override;
  int start() override;
  void stop() override;
  vexo::nyx::WindowId createWhiteBoardWnd(int x,
                                          int y,
                                          int width,
                                          int height,
                                          vexo::nyx::WindowId parent) override;
  void setWhiteBoardBkground(tagColor color) override;
  void setWhiteBoardBkgroundfilename(std::string file, bool stretch) override;
  int setApplicationWindow(const vexo::nyx::WindowId& window,
                           bool isWhiteboard) override;
  int setZoomMode(bool zoom) override;
  int setDesktop(const vexo::nyx::DesktopId& desktop) override;
  int setCurrentType(vexo::nyx::AnnotationToolType type) override;
  int setLineWidth(int width) override;
  int setLineArrow(vexo::nyx::LineArrowType arrow) override;
  int setLineColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a) override;
  int setFillColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a) override;
  int undo() override;
  int redo() override;
  int save() override;
  int clear(vexo::nyx::ClearType type) override;
  std::string getAnnotationId() override;
  void setAnnotationId(std::string id) override;
  std::string getOwnerUserId() override;
  void setOwnerUserId(std::string userId) override;
  void setAnnotationSize(int width, int height) override;
  void setVideoRender(vexo::nyx::IVideoRender* render) override;
  int OnWhiteBoardClosed() override;
  void OnSaveBmpResult(int result, std::string path) override;
  int getMessageWindowId(vexo::nyx::WindowId& window) override;
  int getDisplayWindowId(vexo::nyx::WindowId& window) override;
  vexo::nyx::IToolbar* getToolbar() override;

  // What the screen, whiteboard and annotation-internal modules call.
  // stop() with its result: 1005 without a controller, else the
  // controller's (0 when it was not started).
  int Stop();
  int redrawAll();
  int clearOthers(std::string userId, vexo::nyx::ClearType type);
  int clearMy();
  virtual void setIsWhiteboard(bool isWhiteboard);
  bool isWhiteboard() const { return whiteboard_.load(); }
  virtual void setDisplayRect(const tagRect& rect);
  // Binds the layer to its room and threads.
  virtual void bindRoom(RoomModuleHost* room,
                        rtcbase::RtThread* workThread,
                        rtcbase::RtThread* signalThread) {
    initRoomModule(room, workThread, signalThread);
  }
  void unbindRoom() { uninitRoomModule(); }
  AnnotationCapture* capture() { return annotation_capture_; }
  vexo::nyx::AnnotationToolType currentTool() const {
    return static_cast<vexo::nyx::AnnotationToolType>(current_tool_.load());
  }

  // ANNOTATION_MSG from |srcNodeId| (the server's stamp of the sender).
  void DispatchData(int type,
                    int priority,
                    int srcNodeId,
                    int dstNodeId,
                    const std::string& body) override;
  // UPDATE_ANNOTATION_MSG of this board from |srcNodeId|.
  void HandleWhiteBoardAnnotation(const room_pdu::UpdateAnnotationMsg& msg,
                                  int srcNodeId);
  // The object of a received board change; null when none is made.
  AnnotationObject* UpdateAnnotaion(const room_pdu::UpdateAnnotationMsg& msg,
                                    int toolBit);

  // For the annotation-internal module.
  bool collectObjectsAsJson(std::string boardId, std::vector<std::string>& out);
  // Fills |object| from |json|, broadcasts it and keeps it as the local
  // user's (takes it); the send result, 1000 for a text that does not
  // fit the object or a shape that cannot be sent.
  int addObjectFromJson(AnnotationObject* object, std::string json);
  int removeObject(std::string objectId);
  int broadcastUpdate(const room_pdu::UpdateAnnotationMsg& msg);
  bool rebroadcastAll(std::string boardId);

  enum HighlightKind { kHighlightPoint, kHighlightText };
  void delHightPoint(HighlightKind kind);

  // Wire tool type n (1..14) of tool bit 2^(n-1); 1 for anything else.
  static uint32_t WireToolType(int toolBit);
  // The tool bit of a received wire type; mouse outside 2..14.
  static int ToolBitOfWire(uint32_t wire);
  // Tools drawn from two points (the highlights among them), whose objects
  // are Annotation2Point.
  static bool IsTwoPointTool(int tool);

 private:
  AnnotationImp(const AnnotationImp&) = delete;
  AnnotationImp& operator=(const AnnotationImp&) = delete;

  bool NeedsCapture(const char* operation);
  bool NeedsStarted();
  // Sends the add of |object| to the whole room (a board's own change);
  // false when nothing was sent.
  bool BroadcastAdd(AnnotationObject* object);
  void BroadcastDelete(const std::string& annotationId);
  void SendToOwner(uint32_t msgType, const std::string* shape);
  void Trace(const std::string& text, int level);

  AnnotationCapture* annotation_capture_;
  // The strings, pointers and remembered highlights below are read on the
  // window thread, the room's thread and the application's: under m_lock.
  std::string annotation_id_;
  std::string owner_user_id_;
  vexo::nyx::IVideoRender* video_render_ = nullptr;
  std::string board_id_;
  WhiteboardModuleImp* whiteboard_module_ = nullptr;
  std::atomic<bool> whiteboard_{false};
  Listener* listener_ = nullptr;
  room_pdu::UpdateAnnotationMsg last_highlight_point_;
  room_pdu::UpdateAnnotationMsg last_highlight_text_;
  std::atomic<int> current_tool_{0};
};

}  // namespace rtcimp
