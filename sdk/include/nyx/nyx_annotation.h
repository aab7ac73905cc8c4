#pragma once

// The annotation module of a room as render objects see it: drawing over a
// video, sized to the video's picture.

#include <stdint.h>

#include <string>
#include <vector>

#include "nyx/nyx_common.h"
#include "nyx/nyx_geometry.h"
#include "nyx/nyx_types.h"
#include "nyx_export.h"

namespace rtcimp {
class AnnotationObject;
}  // namespace rtcimp

namespace vexo {
namespace nyx {

class IRoom;
class IToolbar;
class IVideoRender;

typedef std::string BoardId;
typedef std::string AnnotationId;

class IMAnnotation {
 public:
  // Ends the annotation drawing.
  virtual void stop() = 0;
  // The picture size of the video the annotation is drawn over.
  virtual void setAnnotationSize(int width, int height) = 0;
  // From the drawing layer: its whiteboard window was closed; a snapshot
  // was saved (|result| 0) or not, under the file name |path|.
  virtual int OnWhiteBoardClosed() { return 0; }
  virtual void OnSaveBmpResult(int result, std::string path) {
    (void)result;
    (void)path;
  }

  // What the drawing toolbar chooses: the tool, the pen, the colours, and
  // the history and snapshot commands. The toolbar ignores the results.
  virtual int setCurrentType(AnnotationToolType type) {
    (void)type;
    return 0;
  }
  virtual int setLineWidth(int width) {
    (void)width;
    return 0;
  }
  virtual int setLineArrow(LineArrowType arrow) {
    (void)arrow;
    return 0;
  }
  virtual int setLineColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    (void)r, (void)g, (void)b, (void)a;
    return 0;
  }
  virtual int setFillColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    (void)r, (void)g, (void)b, (void)a;
    return 0;
  }
  virtual int undo() { return 0; }
  virtual int redo() { return 0; }
  virtual int clear(ClearType type) {
    (void)type;
    return 0;
  }
  virtual int save() { return 0; }

  // The room's annotation layer over a shared screen, a render or a
  // board (the engine's module answers these; 1004 elsewhere). Started
  // from the thread that is to own its windows, which dispatches window
  // messages; the other calls come from that thread too.
  virtual void setBoardId(std::string boardId) { (void)boardId; }
  virtual std::string getBoardId() { return std::string(); }
  virtual int start() { return 1004; }
  virtual WindowId createWhiteBoardWnd(int x,
                                       int y,
                                       int width,
                                       int height,
                                       WindowId parent) {
    (void)x, (void)y, (void)width, (void)height, (void)parent;
    return WindowId();
  }
  virtual void setWhiteBoardBkground(rtcimp::tagColor color) { (void)color; }
  virtual void setWhiteBoardBkgroundfilename(std::string file, bool stretch) {
    (void)file, (void)stretch;
  }
  virtual int setApplicationWindow(const WindowId& window, bool isWhiteboard) {
    (void)window, (void)isWhiteboard;
    return 1004;
  }
  virtual int setZoomMode(bool zoom) {
    (void)zoom;
    return 1004;
  }
  virtual int setDesktop(const DesktopId& desktop) {
    (void)desktop;
    return 1004;
  }
  virtual std::string getAnnotationId() { return std::string(); }
  virtual void setAnnotationId(std::string id) { (void)id; }
  virtual std::string getOwnerUserId() { return std::string(); }
  virtual void setOwnerUserId(std::string userId) { (void)userId; }
  virtual bool isAnnotationOwner() { return false; }
  virtual void setVideoRender(IVideoRender* render) { (void)render; }
  virtual int getMessageWindowId(WindowId& window) {
    (void)window;
    return 1004;
  }
  virtual int getDisplayWindowId(WindowId& window) {
    (void)window;
    return 1004;
  }
  virtual IToolbar* getToolbar() { return nullptr; }

  // Whether the drawing layer has the tool (of the engine: nyxengine
  // answers it).
  NYXENGINE_API static bool isSupported(AnnotationToolType tool);
  // An annotation layer of the engine, with the drawing toolbar when
  // |showToolbar| (and the owner's tools on it when |ownerTools|); the
  // caller owns it and frees it with destoryAnnotaion (null is ignored).
  NYXENGINE_API static IMAnnotation* create(bool showToolbar, bool ownerTools);
  NYXENGINE_API static void destoryAnnotaion(IMAnnotation* annotation);

  virtual ~IMAnnotation() {}
};

// The room's whiteboard annotation objects, by board id. Objects handed to
// the listener belong to the notification: they are valid during the call
// only (copy what is needed).
class IMAnnotationInternal {
 public:
  class IListener {
   public:
    virtual void onAnnotationAddNotifiy(BoardId boardId,
                                        rtcimp::AnnotationObject* object) = 0;
    virtual void onAnnotationDelNotifiy(BoardId boardId,
                                        const AnnotationId& objectId) = 0;
    virtual void onAnnotationUpdateNotifiy(
        BoardId boardId,
        const AnnotationId& objectId,
        rtcimp::AnnotationObject* object) = 0;
    virtual void onAnnotationAddNotifiyStr(BoardId boardId,
                                           const std::string& json) = 0;
    virtual void onAnnotationUpdateNotifiyStr(BoardId boardId,
                                              const AnnotationId& objectId,
                                              const std::string& json) = 0;
    virtual void onAnnotaionClearNotfiy(BoardId boardId, std::string userId) = 0;
    virtual ~IListener() {}
  };

  virtual int setListener(IListener* listener) = 0;
  // The object stays the caller's.
  virtual int addAnnotationObj(std::string boardId,
                               rtcimp::AnnotationObject* object) = 0;
  virtual int removeAnnotationObj(std::string boardId,
                                  const std::string& objectId) = 0;
  virtual int updateAnnotationObj(std::string boardId,
                                  rtcimp::AnnotationObject* object) = 0;
  virtual int addAnnotationStr(std::string boardId, const std::string& json) = 0;
  virtual int updateAnnotationStr(std::string boardId,
                                  const std::string& objectId,
                                  const std::string& json) = 0;
  virtual int getAnnotationList(std::string boardId,
                                std::vector<std::string>& list) = 0;
  virtual int setDisplayRect(std::string boardId, rtcimp::tagRect rect) = 0;
  virtual int undo(std::string boardId) = 0;
  virtual int redo(std::string boardId) = 0;
  virtual int clear(std::string boardId) = 0;
  virtual void redrawAll(std::string boardId) = 0;
  virtual ~IMAnnotationInternal() {}

  // The room's instance; null for a null room.
  NYXENGINE_API static IMAnnotationInternal* getAnnotationInternal(IRoom* room);
};

}  // namespace nyx
}  // namespace vexo
