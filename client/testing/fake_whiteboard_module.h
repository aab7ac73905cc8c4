/*
 * Imitates a whiteboard module with a plain list of boards and string lists of the calls that
 * tests check. The two directions are kept apart: calls from the code under test change the list
 * or a journal, while the fire helpers only run the listener and leave the boards alone. The
 * module's mutex guards its listener pointer and nothing else, so the boards and the module's
 * journal belong to one thread at a time. Annotation calls go to a journal of their own, so their
 * order relative to board calls is not recorded.
 */
#pragma once

// A room's whiteboard module and its annotation interface for the widget
// tests: boards kept as created and removed, a journal of the calls
// ("createBoard(b1)", "shareBoard(b1)", "attachBoard(b1,77)",
// "redrawAll(b1)" ...), and fire* helpers that call the registered
// listener as the engine's thread does (from any thread; the listener
// pointer is guarded).

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include <QString>
#include <QStringList>

#include "nyx/nyx_whiteboard.h"
#include "testing/fake_room_module.h"

// Unlike the module's, this mutex guards the journal as well as the listener, so redrawAll may
// come from any thread.
class FakeAnnotationInternal : public vexo::nyx::IMAnnotationInternal {
 public:
  int setListener(IListener* l) override {
    std::lock_guard<std::mutex> lock(mutex);
    listener = l;
    return 0;
  }
  int addAnnotationObj(std::string, rtcimp::AnnotationObject*) override {
    return 0;
  }
  int removeAnnotationObj(std::string, const std::string&) override {
    return 0;
  }
  int updateAnnotationObj(std::string, rtcimp::AnnotationObject*) override {
    return 0;
  }
  int addAnnotationStr(std::string, const std::string&) override { return 0; }
  int updateAnnotationStr(std::string,
                          const std::string&,
                          const std::string&) override {
    return 0;
  }
  int getAnnotationList(std::string, std::vector<std::string>&) override {
    return 0;
  }
  int setDisplayRect(std::string, rtcimp::tagRect) override { return 0; }
  int undo(std::string) override { return 0; }
  int redo(std::string) override { return 0; }
  int clear(std::string) override { return 0; }
  void redrawAll(std::string boardId) override {
    std::lock_guard<std::mutex> lock(mutex);
    calls << QString("redrawAll(%1)").arg(QString::fromStdString(boardId));
  }

  // Every annotation notice once, as the engine's thread sends them.
  void fireAll(const std::string& boardId) {
    // Held across all six notices, so a listener must not call setListener or redrawAll from
    // inside one; a redraw from another thread waits until the last notice is done.
    std::lock_guard<std::mutex> lock(mutex);
    if (!listener)
      return;
    // Objects are passed as null and the string forms as {}, so a listener under test has to cope
    // with a notice that carries no object.
    listener->onAnnotationAddNotifiy(boardId, nullptr);
    listener->onAnnotationDelNotifiy(boardId, "a1");
    listener->onAnnotationUpdateNotifiy(boardId, "a1", nullptr);
    listener->onAnnotationAddNotifiyStr(boardId, "{}");
    listener->onAnnotationUpdateNotifiyStr(boardId, "a1", "{}");
    listener->onAnnotaionClearNotfiy(boardId, "u1");
  }

  std::mutex mutex;
  IListener* listener = nullptr;
  QStringList calls;
};

class FakeWhiteboardModule
    : public FakeRoomModule<vexo::nyx::IMWhiteboardModule> {
 public:
  // Builds a board without storing it: id b1 gives the title "board b1", and with win left out the
  // winId is made from 0.
  static vexo::nyx::Whiteboard board(const std::string& id,
                                     const std::string& owner,
                                     vexo::nyx::NativeWindowHandle win = 0) {
    vexo::nyx::Whiteboard b;
    b.id = id;
    b.ownerId = owner;
    b.title = "board " + id;
    b.winId = vexo::nyx::WindowId(win);
    return b;
  }

  int setListener(IListener* l) override {
    std::lock_guard<std::mutex> lock(mutex);
    listener = l;
    return 0;
  }
  int createBoard(vexo::nyx::Whiteboard& b) override {
    record("createBoard(" + b.id + ")");
    // A repeated id is journaled and answered with 0, but the first board stays as it was, so this
    // method does not put an id in the list twice.
    if (find(b.id) == boards.end())
      boards.push_back(b);
    return 0;
  }
  int shareBoard(vexo::nyx::BoardId id) override {
    record("shareBoard(" + id + ")");
    return 0;
  }
  // Journals even when no board has the id, and then returns 1 with the list unchanged.
  int removeBoard(vexo::nyx::BoardId id) override {
    record("removeBoard(" + id + ")");
    auto it = find(id);
    if (it == boards.end())
      return 1;
    boards.erase(it);
    return 0;
  }
  // Closing leaves the board in the list; removeBoard is what takes it out.
  int closeBoard(vexo::nyx::BoardId id) override {
    record("closeBoard(" + id + ")");
    return 0;
  }
  int updateBoard(vexo::nyx::BoardId, vexo::nyx::Whiteboard&) override {
    return 0;
  }
  // Appends copies to out without clearing it first.
  int getWhiteBoards(std::vector<vexo::nyx::Whiteboard>& out) override {
    out.insert(out.end(), boards.begin(), boards.end());
    return 0;
  }
  int getSharedWhiteBoards(std::vector<vexo::nyx::Whiteboard>&) override {
    return 0;
  }
  int setBackground(vexo::nyx::BoardId,
                    uint8_t,
                    uint8_t,
                    uint8_t,
                    uint8_t) override {
    return 0;
  }
  int setBackground(vexo::nyx::BoardId, std::string) override { return 0; }
  int setWidth(vexo::nyx::BoardId, int32_t) override { return 0; }
  int setHeight(vexo::nyx::BoardId, int32_t) override { return 0; }
  // The parent's id is written in decimal, so window 77 gives attachBoard(b1,77).
  int attachBoard(vexo::nyx::BoardId id, vexo::nyx::WindowId parent) override {
    record("attachBoard(" + id + "," + std::to_string(parent.id()) + ")");
    return 0;
  }
  int detachBoard(vexo::nyx::BoardId id) override {
    record("detachBoard(" + id + ")");
    return 0;
  }
  vexo::nyx::IMAnnotationInternal* getAnnotationInternal() override {
    return &annotation;
  }
  vexo::nyx::IMAnnotation* getAnnotation(vexo::nyx::BoardId) override {
    return nullptr;
  }

  // The engine thread's notices.
  void fireCreate(const vexo::nyx::Whiteboard& b) {
    // Held during the notice, here and in the other fire helpers, so setListener on another thread
    // waits for it to end. The listener may call board methods such as attachBoard from a notice,
    // since they take no lock, but not setListener. A test that wants the board in getWhiteBoards
    // as well has to add it itself.
    std::lock_guard<std::mutex> lock(mutex);
    if (listener)
      listener->onCreateBoardNotify(b);
  }
  void fireShare(const vexo::nyx::Whiteboard& b) {
    std::lock_guard<std::mutex> lock(mutex);
    if (listener)
      listener->onShareBoardNotify(b);
  }
  void fireUpdate(const vexo::nyx::Whiteboard& b) {
    std::lock_guard<std::mutex> lock(mutex);
    if (listener)
      listener->onUpdateBoardNotify(b);
  }
  void fireClose(const std::string& id) {
    std::lock_guard<std::mutex> lock(mutex);
    if (listener)
      listener->onCloseBoardNotify(id);
  }
  void fireRemove(const std::string& id) {
    std::lock_guard<std::mutex> lock(mutex);
    if (listener)
      listener->onRemoveBoardNotify(id);
  }
  void fireSaved(int result, const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex);
    if (listener)
      listener->onSaveResultNotify(result, path);
  }

  void record(const std::string& call) { calls << QString::fromStdString(call); }

  // The iterator is good only until boards next changes, so callers use it at once; end() means
  // that no board has the id.
  std::vector<vexo::nyx::Whiteboard>::iterator find(const std::string& id) {
    return std::find_if(boards.begin(), boards.end(),
                        [&](const vexo::nyx::Whiteboard& b) { return b.id == id; });
  }

  std::mutex mutex;
  IListener* listener = nullptr;
  std::vector<vexo::nyx::Whiteboard> boards;
  FakeAnnotationInternal annotation;
  QStringList calls;
};
