#pragma once

// The room's whiteboard annotation layers, one per board id, and the
// application's access to the objects drawn on them. As the listener of
// every layer it hands the application what others change on a board,
// posted to the module's signal thread.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "nyx/nyx_annotation.h"
#include "nyx/nyx_video_render.h"
#include "src/annotation/annotationimp.h"
#include "src/room/roommoduleinternal.h"

namespace rtcimp {

class AnnotationInternalImp : public AnnotationImp::Listener,
                              public vexo::nyx::DestroyNotify::IListener,
                              public RoomModuleInternal<vexo::nyx::IModule>,
                              public vexo::nyx::IMAnnotationInternal {
 public:
  using IListener = vexo::nyx::IMAnnotationInternal::IListener;

  AnnotationInternalImp();
  ~AnnotationInternalImp() override;

  void Init(RoomModuleHost* room,
            rtcbase::RtThread* workThread,
            rtcbase::RtThread* signalThread);
  void UnInit();

  // For the whiteboard module. A layer is kept alive by the returned
  // reference while a thread works on it, even when the board is removed
  // meanwhile.
  std::shared_ptr<AnnotationImp> addAnnotationModule(const std::string& boardId,
                                                     bool showToolbar,
                                                     bool ownerTools);
  std::shared_ptr<AnnotationImp> boardModule(const std::string& boardId);
  // Tests: how new layers are made (null: the real ones).
  using LayerFactory =
      std::function<std::shared_ptr<AnnotationImp>(bool showToolbar,
                                                   bool ownerTools)>;
  void setLayerFactory(LayerFactory factory) { layer_factory_ = factory; }
  vexo::nyx::IMAnnotation* getAnnotaion(const std::string& boardId);
  void closeAnnotaion(const std::string& boardId);
  void delAnnotationMoudle(const std::string& boardId);
  void rebroadcastBoard(const std::string& boardId);

  // vexo::nyx::IMAnnotationInternal.
  int setListener(IListener* listener) override;
  int addAnnotationObj(std::string boardId, AnnotationObject* object) override;
  int removeAnnotationObj(std::string boardId,
                          const std::string& objectId) override;
  int updateAnnotationObj(std::string boardId,
                          AnnotationObject* object) override;
  int addAnnotationStr(std::string boardId, const std::string& json) override;
  int updateAnnotationStr(std::string boardId,
                          const std::string& objectId,
                          const std::string& json) override;
  int getAnnotationList(std::string boardId,
                        std::vector<std::string>& list) override;
  int setDisplayRect(std::string boardId, tagRect rect) override;
  int undo(std::string boardId) override;
  int redo(std::string boardId) override;
  int clear(std::string boardId) override;
  void redrawAll(std::string boardId) override;

  // AnnotationImp::Listener: relayed to the application.
  void onAnnotationAddNotifiy(std::string boardId,
                              AnnotationObject* object) override;
  void onAnnotationDelNotifiy(std::string boardId,
                              const std::string& objectId) override;
  void onAnnotationUpdateNotifiy(std::string boardId,
                                 const std::string& objectId,
                                 AnnotationObject* object) override;
  void onAnnotationAddNotifiyStr(std::string boardId,
                                 const std::string& json) override;
  void onAnnotationUpdateNotifiyStr(std::string boardId,
                                    const std::string& objectId,
                                    const std::string& json) override;
  void onAnnotaionClearNotfiy(std::string boardId, std::string userId) override;
  bool relaying() override;

  void OnDestroy(vexo::nyx::DestroyNotify*) override {}

  // A copy of |object| of the same tool, style, ids, rectangles and shape;
  // null when the tool makes no object.
  static std::unique_ptr<AnnotationObject> CopyOf(AnnotationObject* object);

 private:
  void Trace(const std::string& text, int level);
  // Posts |call| to the signal thread when a listener is set.
  template <class F>
  void Relay(const F& call);

  IListener* listener_ = nullptr;  // under m_lock
  std::mutex modules_lock_;
  LayerFactory layer_factory_;
  std::map<std::string, std::shared_ptr<AnnotationImp>> annotation_modules_;
};

}  // namespace rtcimp
