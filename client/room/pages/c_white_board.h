#pragma once

// The room window's page for whiteboards: opens the own board (creating it
// when the own user has none), shows the boards others create or share,
// closes and removes boards on the module's notices and when their owners
// leave, and reports saved pictures. The drawing belongs to the whiteboard
// and annotation modules. Invisible; every reaction runs on the GUI thread.

#include <functional>
#include <string>
#include <vector>

#include "nyx/nyx_whiteboard.h"
#include "room/pages/c_detail_mod.h"

// The names the queued signatures use (registered by the page).
using Whiteboard = vexo::nyx::Whiteboard;
using BoardId = vexo::nyx::BoardId;
using AnnotationId = vexo::nyx::AnnotationId;
using Result = vexo::nyx::Result;

class CWhiteBoard : public CDetailMod<vexo::nyx::IMWhiteboardModule,
                                      vexo::nyx::IMWhiteboardModule::IListener>,
                    public vexo::nyx::IMAnnotationInternal::IListener {
  Q_OBJECT
 public:
  static constexpr int kTipMs = 3000;
  static constexpr int kRedrawDelayMs = 3000;

  // Runs |work| once, |ms| milliseconds later, on the page's thread.
  using Delay = std::function<void(int ms, std::function<void()> work)>;

  CWhiteBoard(QWidget* parent,
              RoomWindowFace* roomWnd,
              vexo::nyx::IMWhiteboardModule* module,
              Delay delay = Delay());
  ~CWhiteBoard() override;
  // The room is about to go with its modules: the annotation interface of
  // the whiteboard module is let go too.
  void releaseModule();

  // IMWhiteboardModule::IListener; engine thread.
  void onCreateBoardNotify(vexo::nyx::Whiteboard board) override;
  void onRemoveBoardNotify(vexo::nyx::BoardId boardId) override;
  void onUpdateBoardNotify(vexo::nyx::Whiteboard board) override;
  void onShareBoardNotify(vexo::nyx::Whiteboard board) override;
  void onCloseBoardNotify(vexo::nyx::BoardId boardId) override;
  void onSaveResultNotify(vexo::nyx::Result result, std::string path) override;
  // IMAnnotationInternal::IListener; engine thread. The drawing is the
  // annotation module's: accepted and ignored.
  void onAnnotationAddNotifiy(vexo::nyx::BoardId,
                              rtcimp::AnnotationObject*) override {}
  void onAnnotationDelNotifiy(vexo::nyx::BoardId,
                              const vexo::nyx::AnnotationId&) override {}
  void onAnnotationUpdateNotifiy(vexo::nyx::BoardId,
                                 const vexo::nyx::AnnotationId&,
                                 rtcimp::AnnotationObject*) override {}
  void onAnnotationAddNotifiyStr(vexo::nyx::BoardId,
                                 const std::string&) override {}
  void onAnnotationUpdateNotifiyStr(vexo::nyx::BoardId,
                                    const vexo::nyx::AnnotationId&,
                                    const std::string&) override {}
  void onAnnotaionClearNotfiy(vexo::nyx::BoardId, std::string) override {}

  void openWhiteBoard(const vexo::nyx::Whiteboard& board);
  void removeAllBoards();
  void removeUserBoards(const vexo::UserId& userId);

  bool boardShown() const { return _boardShown; }
  const std::vector<vexo::nyx::Whiteboard>& boards() const { return _boards; }

 public Q_SLOTS:
  void slot_onCreateBoardNotify(const Whiteboard board);
  void slot_onRemoveBoardNotify(const BoardId boardId);
  void slot_onUpdateBoardNotify(const Whiteboard board);
  void slot_onShareBoardNotify(const Whiteboard board);
  void slot_onCloseBoardNotify(const BoardId boardId);
  void slot_onSaveBmpNotify(Result result, std::string path);
  void slot_getannotaionList();

 Q_SIGNALS:
  void sig_onCreateBoardNotify(const Whiteboard board);
  void sig_onRemoveBoardNotify(const BoardId boardId);
  void sig_onUpdateBoardNotify(const Whiteboard board);
  void sig_onShareBoardNotify(const Whiteboard board);
  void sig_onCloseBoardNotify(const BoardId boardId);
  void sig_onSaveBmpNotify(Result result, std::string path);
  // Declared for the annotation notices; never emitted.
  void sig_onAnnotationAddNotifiy(const BoardId boardId, void* annotationMsg);
  void sig_onAnnotationDelNotifiy(const BoardId boardId,
                                  const AnnotationId& annoId);
  void sig_onAnnotationUpdateNotifiy(const BoardId boardId,
                                     const AnnotationId& annoId,
                                     void* annobj);
  void sig_onAnnotationAddNotifiyStr(const BoardId boardId,
                                     const std::string& annotaionStr);
  void sig_onAnnotationUpdateNotifiyStr(const BoardId boardId,
                                        const AnnotationId& annoId,
                                        const std::string& annotaionStr);
  void sig_onAnnotaionClearNotfiy(const BoardId boardId,
                                  const std::string userid);

 private:
  void refreshBoards();

  Delay _delay;
  vexo::nyx::IMAnnotationInternal* _annotation = nullptr;
  std::vector<vexo::nyx::Whiteboard> _boards;
  bool _boardShown = false;
};
