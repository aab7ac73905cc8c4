/*
 * Turns whiteboard notices from the engine's thread into signals whose slots run on the page's
 * thread and call the module back. Opening, creating and sharing are tied together by one flag,
 * set while a board is shown, which keeps a second board from being opened over the first. The
 * board list is fetched anew from the module before each use. Boards are parented to the room
 * frame, and a share notice schedules a delayed redraw of the annotations.
 */
#include "room/pages/c_white_board.h"

#include <QDebug>
#include <QMetaType>
#include <QTimer>

#include "room/faces/room_window_face.h"

namespace {

vexo::nyx::WindowId boardParent(RoomWindowFace* room) {
  return room ? room->frameWindowId() : vexo::nyx::WindowId();
}

}  // namespace

CWhiteBoard::CWhiteBoard(QWidget* parent,
                         RoomWindowFace* roomWnd,
                         vexo::nyx::IMWhiteboardModule* module,
                         Delay delay)
    : CDetailMod(parent, roomWnd, module), _delay(std::move(delay)) {
  // The default passes the page as the timer's context, so Qt drops the work if the page is
  // destroyed first. A caller's own Delay has to see to that itself, since the work captures the
  // page.
  if (!_delay)
    _delay = [this](int ms, std::function<void()> work) {
      QTimer::singleShot(ms, this, std::move(work));
    };
  hide();
  qRegisterMetaType<vexo::nyx::Whiteboard>("Whiteboard");
  // BoardId and AnnotationId are other names for std::string. Queued connections look argument
  // types up by the name in the signature, so the aliases are registered against the same type id.
  const int text = qRegisterMetaType<std::string>("std::string");
  QMetaType::registerNormalizedTypedef("BoardId", text);
  QMetaType::registerNormalizedTypedef("AnnotationId", text);
  qRegisterMetaType<vexo::nyx::Result>("Result");

  connect(this, &CWhiteBoard::sig_onCreateBoardNotify, this,
          &CWhiteBoard::slot_onCreateBoardNotify);
  connect(this, &CWhiteBoard::sig_onRemoveBoardNotify, this,
          &CWhiteBoard::slot_onRemoveBoardNotify);
  connect(this, &CWhiteBoard::sig_onUpdateBoardNotify, this,
          &CWhiteBoard::slot_onUpdateBoardNotify);
  connect(this, &CWhiteBoard::sig_onShareBoardNotify, this,
          &CWhiteBoard::slot_onShareBoardNotify);
  connect(this, &CWhiteBoard::sig_onCloseBoardNotify, this,
          &CWhiteBoard::slot_onCloseBoardNotify);
  connect(this, &CWhiteBoard::sig_onSaveBmpNotify, this,
          &CWhiteBoard::slot_onSaveBmpNotify);

  if (_module)
    _annotation = _module->getAnnotationInternal();
  if (_annotation)
    _annotation->setListener(this);
  // Comes after the connections, since a signal emitted before them would reach no slot.
  startListening();
}

// Takes the listener off while the module still exists and clears the pointer, so the destructor
// does not touch the interface again once the module is gone.
void CWhiteBoard::releaseModule() {
  if (_annotation)
    _annotation->setListener(nullptr);
  _annotation = nullptr;
  CDetailMod::releaseModule();
}

CWhiteBoard::~CWhiteBoard() {
  stopListening();
  if (_annotation)
    _annotation->setListener(nullptr);
  _annotation = nullptr;
}

// The notices come on the engine's thread and only emit; the state is changed in the slots, which
// needs no lock. The lambda refers to the parameter by reference, so deliver has to run it before
// this method returns.
void CWhiteBoard::onCreateBoardNotify(vexo::nyx::Whiteboard board) {
  deliver([&] { Q_EMIT sig_onCreateBoardNotify(board); });
}
void CWhiteBoard::onRemoveBoardNotify(vexo::nyx::BoardId boardId) {
  deliver([&] { Q_EMIT sig_onRemoveBoardNotify(boardId); });
}
void CWhiteBoard::onUpdateBoardNotify(vexo::nyx::Whiteboard board) {
  deliver([&] { Q_EMIT sig_onUpdateBoardNotify(board); });
}
void CWhiteBoard::onShareBoardNotify(vexo::nyx::Whiteboard board) {
  deliver([&] { Q_EMIT sig_onShareBoardNotify(board); });
}
void CWhiteBoard::onCloseBoardNotify(vexo::nyx::BoardId boardId) {
  deliver([&] { Q_EMIT sig_onCloseBoardNotify(boardId); });
}
void CWhiteBoard::onSaveResultNotify(vexo::nyx::Result result,
                                     std::string path) {
  deliver([&] { Q_EMIT sig_onSaveBmpNotify(result, path); });
}

void CWhiteBoard::refreshBoards() {
  // Cleared first, so without a module the list is empty and the loops over it do nothing.
  _boards.clear();
  if (_module)
    _module->getWhiteBoards(_boards);
}


// An own board that already exists is shared again and the passed record is not used; a new one is
// created only when there is none.
void CWhiteBoard::openWhiteBoard(const vexo::nyx::Whiteboard& board) {
  if (_boardShown) {
    qDebug() << "OpenWhiteBoard exist board";
    return;
  }
  if (!_module)
    return;
  refreshBoards();
  const std::string self =
      _room_wnd ? _room_wnd->getUserId().toStdString() : std::string();
  for (const auto& b : _boards) {
    // Without a room or user id self is empty, and it must not match a board whose owner is empty
    // too.
    if (!self.empty() && b.ownerId == self) {
      _module->shareBoard(b.id);
      _boardShown = true;
      return;
    }
  }
  // The board is drawn over the room frame, the top-level window the
  // window manager keeps (the page itself is a hidden child); the record's
  // own handle serves when the frame has none. The record carries the
  // parent from the start: the module makes the board's window when the
  // board is shared, which comes before the attach.
  vexo::nyx::WindowId parent = boardParent(_room_wnd);
  if (!parent.IsValid())
    parent = board.winId;
  vexo::nyx::Whiteboard copy = board;
  if (!copy.parentId.IsValid())
    copy.parentId = parent;
  _module->createBoard(copy);
  _module->shareBoard(copy.id);
  _module->attachBoard(copy.id, parent);
  _boardShown = true;
}

void CWhiteBoard::removeAllBoards() {
  refreshBoards();
  if (_module)
    for (const auto& b : _boards)
      _module->removeBoard(b.id);
  _boardShown = false;
}

void CWhiteBoard::removeUserBoards(const vexo::UserId& userId) {
  refreshBoards();
  // Every board of the user goes, not only the first.
  if (_module)
    for (const auto& b : _boards)
      if (b.ownerId == userId)
        _module->removeBoard(b.id);
  _boardShown = false;
}

// Prepares another user's board but leaves the flag alone; the board counts as shown only when the
// share notice arrives.
void CWhiteBoard::slot_onCreateBoardNotify(const Whiteboard board) {
  if (_boardShown) {
    qDebug() << "slot_onCreateBoardNotify exist board";
    return;
  }
  if (!_module)
    return;
  // The board's window, made when the owner shares the board, lies over
  // the room frame.
  vexo::nyx::Whiteboard copy = board;
  copy.parentId = boardParent(_room_wnd);
  _module->createBoard(copy);
  _module->attachBoard(copy.id, copy.parentId);
  refreshBoards();
}

void CWhiteBoard::slot_onRemoveBoardNotify(const BoardId boardId) {
  if (_module)
    _module->removeBoard(boardId);
  _boardShown = false;
}

void CWhiteBoard::slot_onUpdateBoardNotify(const Whiteboard) {}

void CWhiteBoard::slot_onShareBoardNotify(const Whiteboard board) {
  if (_room_wnd && !_room_wnd->isActiveWindow())
    _room_wnd->raiseFrame();
  if (_module)
    _module->shareBoard(board.id);
  _boardShown = true;
  // Redraws the annotations 3000 ms after the share notice.
  _delay(kRedrawDelayMs, [this] { slot_getannotaionList(); });
}

void CWhiteBoard::slot_onCloseBoardNotify(const BoardId boardId) {
  if (_module)
    _module->closeBoard(boardId);
  // With the flag cleared, a later open or create notice is accepted again.
  _boardShown = false;
}

void CWhiteBoard::slot_onSaveBmpNotify(Result result, std::string path) {
  if (!_room_wnd)
    return;
  if (result != 0) {
    _room_wnd->showTipMsg(QString::fromUtf8("截图失败!"), kTipMs);
    return;
  }
  // The path comes in the system's code page; the tip shows it as text.
  _room_wnd->showTipMsg(
      QString::fromUtf8("截图成功,已保存到当前目录下的文件名：") +
          QString::fromLocal8Bit(path.c_str()),
      kTipMs);
}

// Runs long after the notice that asked for it, so the module and its annotation interface are
// checked again here.
void CWhiteBoard::slot_getannotaionList() {
  if (!_module)
    return;
  vexo::nyx::IMAnnotationInternal* annotation = _module->getAnnotationInternal();
  if (!annotation)
    return;
  // A board shown only through a share notice was never listed here.
  refreshBoards();
  for (const auto& b : _boards)
    annotation->redrawAll(b.id);
}
