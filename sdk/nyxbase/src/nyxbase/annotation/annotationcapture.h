#pragma once

// The annotation controller: the target that is annotated, the current
// tool and style (through its drawing context), the tools, the history of
// drawn objects and a listener through which the local user's objects
// reach the engine. It turns pointer input into objects and applies other
// participants' objects. The windows are a subclass's: here their
// operations do nothing.

#include <stdint.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "nyx/nyx_annotation.h"
#include "nyx/nyx_common.h"
#include "nyx/nyx_room.h"
#include "nyx/nyx_types.h"
#include "nyx_export.h"
#include "src/nyxbase/annotation/annotationobject.h"
#include "src/nyxbase/annotation/annotationtypes.h"

namespace cricket {
class VideoCapturer;
}  // namespace cricket

namespace rtc {
class CriticalSection;
}  // namespace rtc

namespace vexo {
namespace nyx {
class IToolbar;
}  // namespace nyx
}  // namespace vexo

namespace rtcimp {

class DrawToolMap;
class NYXContext;
class ObjectHistory;

class NYXBASE_API AnnotationCapture {
 public:
  // The engine's annotation module. The objects handed over stay the
  // controller's; copy what is needed during the call.
  class Listener {
   public:
    virtual void onAddAnnotationObject(AnnotationObject* object) = 0;
    virtual void onAddAnnotationObjectEx(AnnotationObject* object) = 0;
    virtual void onDelAnnotationObjectEx(AnnotationObject* object) = 0;
    virtual void onReserved(uintptr_t, uintptr_t) {}
    virtual bool isAnnotationOwner() = 0;
    virtual std::string getUserName(const std::string& userId) = 0;
    virtual std::string getSelfUserName() = 0;

   protected:
    virtual ~Listener() {}
  };

  // |module| and |room| may be null; neither is owned.
  explicit AnnotationCapture(vexo::nyx::IMAnnotation* module = nullptr,
                             vexo::nyx::IRoom* room = nullptr);
  virtual ~AnnotationCapture();

  // The controller with its windows, what the engine makes. |showToolbar|
  // gives it a toolbar, with the laser-pointer button when |ownerTools|.
  static AnnotationCapture* create(vexo::nyx::IMAnnotation* module,
                                   bool showToolbar,
                                   bool ownerTools,
                                   vexo::nyx::IRoom* room);

  virtual void setListener(Listener* listener);
  virtual int start();
  virtual int stop();
  virtual vexo::nyx::WindowId CreateWhiteBoardWnd(int x,
                                                  int y,
                                                  int width,
                                                  int height,
                                                  vexo::nyx::WindowId parent);
  virtual void SetWhiteBoardTitle(vexo::nyx::WindowId window,
                                  std::string title);
  virtual void SetWhiteBoardBkground(tagColor color);
  virtual void SetWhiteBoardBkgroundfilename(std::string file, bool stretch);
  virtual void SetBoardId(std::string boardId);
  virtual int setApplicationWindow(const vexo::nyx::WindowId& window,
                                   bool isWhiteboard);
  virtual int setDesktop(const vexo::nyx::DesktopId& desktop);
  virtual int setZoomMode(bool zoom);
  virtual int updateWindowSize();
  virtual int setCurrentType(vexo::nyx::AnnotationToolType type);
  virtual vexo::nyx::AnnotationToolType getCurrentType();
  virtual int setLineWidth(int width);
  virtual int setLineArrow(vexo::nyx::LineArrowType arrow);
  virtual int setLineColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
  virtual int setFillColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
  virtual int undo();
  virtual int redo();
  virtual int save();
  virtual int clear(vexo::nyx::ClearType type);
  virtual int clearOthers(std::string userId, vexo::nyx::ClearType type);
  virtual int getMessageWindowId(vexo::nyx::WindowId& window);
  virtual int getDisplayWindowId(vexo::nyx::WindowId& window);
  virtual vexo::nyx::IToolbar* getToolbar();
  virtual bool isStarted();
  virtual int removeAnnotation(std::string annotationId);
  virtual int updateAnnotaion(std::string annotationId);
  virtual int removeOtherAnnotation(std::string userId,
                                    std::string annotationId);
  // Takes |object|.
  virtual int addmyAnnotation(AnnotationObject* object);
  virtual int removemyAnnotation(std::string annotationId);
  // Takes |object| (another participant's).
  virtual void addOthersAnnotationObject(AnnotationObject* object);
  virtual void setAnnotationSize(int width, int height);
  virtual void setAnnotationOffset(int x, int y);
  virtual void setAnnotationRect(const tagRect& rect);
  virtual void setDisplayRect(const tagRect& rect);
  virtual void ShowHighlightText(const tagPoint& start,
                                 const tagPoint& end,
                                 const tagColor& color,
                                 const std::string& text);
  virtual void HideHighlightText();
  virtual void ShowHighlightPoint(const tagPoint& point, bool moving);
  virtual void HideHighlightPoint();
  virtual void OnCloeseWitehBoard();
  virtual void OnSaveBmpResult(int result, std::string path);
  // Before a frame of the shared screen is captured, on the capturer's
  // thread: every object is painted into it.
  virtual void OnPreCaptured(void* window, void* target);
  virtual void redrawAll();
  virtual void InitializeWindow();
  virtual void UninitializeWindow();
  virtual void RepaintWindow();
  virtual void SelectMode();
  virtual void DrawMode();
  virtual tagRect GetWindowDisplayRect();
  virtual int TouchDown(const tagPoint& point);
  virtual int TouchUp(const tagPoint& point);
  virtual int MoveTo(const tagPoint& point);

  void setIsWhiteboard(bool isWhiteboard);
  int undolast();
  int redolast();
  int getMyAnnoObj(std::vector<AnnotationObject*>& out);
  int getOtherAnnoObj(std::vector<AnnotationObject*>& out);
  int otherUndo(const std::string& userId);
  int otherRedo(const std::string& userId);

  // Lets go of the capturer held before and holds |capturer| (null: none)
  // with a reference of its own, so the capture factory's sweep cannot
  // stop a capturer the drawing still uses; while started, its pre-capture
  // signal paints the objects. Returns 0.
  int SetScreenCapture(cricket::VideoCapturer* capturer);
  cricket::VideoCapturer* screenCapture() const;
  NYXContext* GetContext();

  // The AnnotationToolType bits the drawing layer supports: all fourteen.
  static int32_t supportAnnotationToolTypes();
  // Whether |toolType| (an AnnotationToolType, possibly several bits) has a
  // bit in common with the supported set.
  static bool isSupported(int32_t toolType);

 protected:
  // The windows' subclass gives the controller its two contexts: the main
  // one and the one of captured frames (either may be null).
  void SetContexts(std::unique_ptr<NYXContext> context,
                   std::unique_ptr<NYXContext> captureContext);
  NYXContext* GetCaptureContext();
  // What the windows' subclass reads of the target and the engine.
  int32_t target_kind() const { return target_kind_; }
  const vexo::nyx::WindowId& target_window() const { return window_id_; }
  const vexo::nyx::DesktopId& target_desktop() const { return desktop_id_; }
  Listener* listener() const { return listener_; }
  vexo::nyx::IMAnnotation* annotation_module() const { return annotation_; }
  void set_toolbar(vexo::nyx::IToolbar* toolbar) { toolbar_ = toolbar; }
  // After the windows are torn down: no target until a new one is set.
  void ClearTargets();
  // The lock the painting of every object runs under.
  rtc::CriticalSection* HistoryLock();

  // Points the capture context at the frame about to be captured; called
  // by OnPreCaptured before it paints, under the history's lock.
  virtual void PrepareCaptureContext(void* window, void* target);

 private:
  class PreCaptureSlot;

  AnnotationCapture(const AnnotationCapture&) = delete;
  AnnotationCapture& operator=(const AnnotationCapture&) = delete;

  void Record(const char* operation);
  template <class T, class Get, class Set>
  int SetStyle(const char* name, const T& value, Get get, Set set);
  void ConnectCapture();
  void DisconnectCapture();
  uint32_t Clock() const;

  int32_t target_kind_;  // 0 whiteboard, 1 application window, 2 desktop
  vexo::nyx::WindowId window_id_;
  vexo::nyx::DesktopId desktop_id_;
  std::atomic<int32_t> current_type_;
  std::unique_ptr<DrawToolMap> draw_tool_map_;
  std::unique_ptr<NYXContext> context_;
  Listener* listener_;
  std::unique_ptr<ObjectHistory> object_history_;
  vexo::nyx::IMAnnotation* annotation_;
  // Holds one reference.
  cricket::VideoCapturer* screen_capture_;
  std::unique_ptr<NYXContext> capture_context_;
  vexo::nyx::IToolbar* toolbar_;
  std::atomic<bool> started_;
  std::string board_id_;
  uint32_t last_report_clock_;
  uint32_t move_clock_;
  bool point_reporting_;
  vexo::nyx::IRoom* room_;
  std::unique_ptr<PreCaptureSlot> pre_capture_;
};

}  // namespace rtcimp
