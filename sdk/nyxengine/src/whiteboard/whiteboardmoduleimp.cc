/*
 * Keeps the table of whiteboards this client knows and keeps it in step with the rest of the room.
 * Application calls change a stored record, drive that board's annotation layer and may send an
 * UPDATE_BOARD_MSG. Incoming messages are moved to the work thread, checked against the sender and
 * the stored owner, applied to the same table and then reported to the listener on the signal
 * thread. boards_lock_ guards the table and the skip flags, while m_lock guards the listener. Init
 * has to come first, because it hands over the room and the threads, and a board must be created
 * before it can be shared.
 */
#include "src/whiteboard/whiteboardmoduleimp.h"

#include <stdio.h>

#include <memory>

#include "nyx_os/layered_window.h"
#include "nyx_os/window_messages.h"
#include "nyx_os/window_presenter.h"
#include "src/annotation/annotationimp.h"
#include "src/annotation/annotationinternalimp.h"
#include "src/nyxbase/rtlogmessage.h"
#include "src/pdu/room_pdu_envelope.h"
#include "src/room/modulecalllog.h"
#include "src/whiteboard/whiteboardtransferfile.h"

namespace rtcimp {

namespace {

// kFailure reports an id that is not in the table, kLogicFailed a background change that found no
// board or layer, and kBadArgument an empty id or a zero side. Removing, closing, updating or
// attaching an unknown board returns 0 instead.
constexpr int kFailure = 1000;
constexpr int kLogicFailed = 1001;
constexpr int kBadArgument = 1008;
// These five values travel as opertype and are switched on again in HandleBoardData, so
// renumbering one would make clients misread each other.
constexpr uint32_t kCreate = 1;
constexpr uint32_t kRemove = 2;
constexpr uint32_t kUpdate = 3;
constexpr uint32_t kShare = 4;
constexpr uint32_t kClose = 5;
// Passed to the transfer object to tag a request. They are a separate number space from the
// operations above, so sharing the value 5 with kClose does no harm.
constexpr uint32_t kUploadCallId = 5;
constexpr uint32_t kDownloadCallId = 6;
// Sizes a board may be announced with.
constexpr int32_t kLargestSide = 8192;

const char kName[] = "rtcimp::WhiteboardModuleImp::";

// Leaves the display size and the window ids at their defaults, since those are local to each
// client and are not sent. The extenddata field is not copied either; HandleBoardData reads it
// separately for updates.
vexo::nyx::Whiteboard BoardOfMessage(const room_pdu::UpdateBoardMsg& message) {
  vexo::nyx::Whiteboard board;
  board.id = message.boardid();
  const room_pdu::BoardObject& object = message.board();
  board.ownerId = object.owneruserid();
  board.title = object.title();
  board.description = object.description();
  board.width = object.width();
  board.height = object.height();
  const room_pdu::color& c = object.bgcolor();
  board.bgColor = tagColor(c.r(), c.g(), c.b(), c.a());
  return board;
}

// Both ends are allowed: 1 and 8192 pass, 0, -5 and 8193 do not. The lower bound also keeps the
// divisions in FitToScreen away from zero.
bool SideInRange(int32_t side) {
  return side >= 1 && side <= kLargestSide;
}

}  // namespace

std::string DescribeBoard(const vexo::nyx::Whiteboard& board) {
  char text[512];
  // Long ids are cut rather than overrun: snprintf writes at most 511 characters plus the
  // terminator.
  snprintf(text, sizeof(text),
           "boarid=%s,toolbar=%d,w*h=%d*%d,dw*dh=%d*%d,ownid=%s,parentid=%d,"
           "winid=%d",
           board.id.c_str(), board.showToolbar, board.width, board.height,
           board.displayWidth, board.displayHeight, board.ownerId.c_str(),
           static_cast<int>(board.parentId.id()),
           static_cast<int>(board.winId.id()));
  return text;
}

WhiteboardModuleImp::WhiteboardModuleImp()
    : transfer_(new WhiteBoardTransferFile(this)) {
  ModuleCallLog::Record("WhiteboardModuleImp::WhiteboardModuleImp");
}

WhiteboardModuleImp::~WhiteboardModuleImp() {
  ModuleCallLog::Record("WhiteboardModuleImp::~WhiteboardModuleImp");
  // The transfer object was given a raw pointer to this module, so it goes first, while the table
  // and its lock still exist.
  transfer_.reset();
  // Queued lambdas capture this, so they are cleared before the members they use are destroyed.
  m_invoker->Clear();
  std::lock_guard<std::recursive_mutex> lock(boards_lock_);
  boards_.clear();
}

void WhiteboardModuleImp::Init(RoomModuleHost* room,
                               rtcbase::RtThread* workThread,
                               rtcbase::RtThread* signalThread) {
  ModuleCallLog::Record("WhiteboardModuleImp::Init");
  // Must precede InitTransfer, which reads the threads back through the base class accessors.
  initRoomModule(room, workThread, signalThread);
  // The this-> is required: the parameters have the same names as the accessor methods and would
  // hide them.
  transfer_->InitTransfer(this->workThread(), this->signalThread());
}

void WhiteboardModuleImp::UnInit() {
  ModuleCallLog::Record("WhiteboardModuleImp::UnInit");
  uninitRoomModule();
}

void WhiteboardModuleImp::Trace(const std::string& text, int level) {
  if (m_room)
    m_room->createLogPduMsg(kName + text, level, 0);
}

// An empty own id never counts as a match, so a board without an owner is not taken for ours while
// this user's id is still unknown.
bool WhiteboardModuleImp::Owned(const vexo::nyx::Whiteboard& board) {
  const std::string self = getSelfUserId();
  return !self.empty() && board.ownerId == self;
}

// Gives null when there is no room, so callers test the result before using a layer.
AnnotationInternalImp* WhiteboardModuleImp::Manager() {
  return m_room ? m_room->getAnnotationInternalImp() : nullptr;
}

// Builds and sends one board operation. Remove and close pass a null board, because the receiver
// needs just the id for those. The owner fields are filled from this client, not from
// board->ownerId, and receivers compare that owner with the sending user before they accept the
// message.
void WhiteboardModuleImp::SendBoard(uint32_t operType,
                                    const std::string& boardId,
                                    const vexo::nyx::Whiteboard* board) {
  room_pdu::UpdateBoardMsg message;
  message.set_opertype(operType);
  message.set_opernodeid(getSelfNodeId());
  message.set_operuserid(getSelfUserId());
  message.set_boardid(boardId);
  if (board) {
    room_pdu::BoardObject* object = message.mutable_board();
    object->set_objectid(boardId);
    object->set_ownernodeid(getSelfNodeId());
    object->set_owneruserid(getSelfUserId());
    object->set_width(board->width);
    object->set_height(board->height);
    object->set_title(board->title);
    object->set_description(board->description);
    // The background file travels in extenddata; on an update the receiver stores it and starts a
    // download from it.
    object->set_extenddata(board->backgroundFile);
    room_pdu::color* c = object->mutable_bgcolor();
    c->set_a(board->bgColor.a());
    c->set_r(board->bgColor.r());
    c->set_g(board->bgColor.g());
    c->set_b(board->bgColor.b());
  }
  SendData(room_pdu::UPDATE_BOARD_MSG, 0, getSelfNodeId(), 0,
           room_pdu::SerializeBody(message));
}

// Queues a listener callback on the signal thread. The event is captured by copy, so whatever it
// holds outlives the caller's stack. With no listener or no signal thread the event is dropped,
// not kept for later.
template <class F>
void WhiteboardModuleImp::PostEvent(const F& event) {
  std::lock_guard<std::recursive_mutex> lock(*m_lock);
  rtcbase::RtThread* events = signalThread();
  if (!listener_ || !events)
    return;
  m_invoker->InvokeAsync(events, [this, event] {
    std::lock_guard<std::recursive_mutex> relay(*m_lock);
    // Tested a second time because setListener may have replaced or cleared the pointer while the
    // call was queued. m_lock stays held during the callback, so setListener on another thread
    // waits for it to finish, and being recursive it still lets the callback call setListener
    // itself.
    if (listener_)
      event(listener_);
  });
}

// Fills a new record and prepares its annotation layer without opening a window; StartWhiteBoard
// does that when the board is shared. Both callers hold boards_lock_ and put the entry into the
// table afterwards. With no manager or layer the record is still filled in and kept.
void WhiteboardModuleImp::OpenRecord(BoardEntry& entry,
                                     vexo::nyx::Whiteboard& board) {
  // One missing side replaces both, so the proportions stay right: a 1920x1080 board with display
  // size 0x600 gets 1920x1080. The board is a reference, so createBoard's caller sees the
  // filled-in size too.
  if (board.displayHeight == 0 || board.displayWidth == 0) {
    board.displayHeight = board.height;
    board.displayWidth = board.width;
  }
  entry.board = board;
  entry.nodeId = getSelfNodeId();
  entry.userId = getSelfUserId();
  AnnotationInternalImp* manager = Manager();
  if (!manager)
    return;
  const bool isOwner = !board.ownerId.empty() && Owned(board);
  std::shared_ptr<AnnotationImp> layer =
      manager->addAnnotationModule(board.id, board.showToolbar != 0, isOwner);
  if (!layer)
    return;
  layer->setOwnerUserId(entry.userId);
  layer->bindRoom(m_room, workThread(), signalThread());
  layer->setWhiteboardModule(this);
  layer->setZoomMode(true);
  layer->setBoardId(board.id);
  layer->setIsWhiteboard(true);
  layer->setWhiteBoardBkground(board.bgColor);
  layer->setWhiteBoardBkgroundfilename(board.backgroundFile, false);
  layer->setDisplayRect(tagRect(0, 0, board.displayWidth, board.displayHeight));
  layer->setAnnotationSize(board.width, board.height);
}

// Opens the board on screen for shareBoard, which holds boards_lock_. A window is created just
// when the record has a parent but no window of its own; a window id supplied by the application
// is used as it is.
void WhiteboardModuleImp::StartWhiteBoard(BoardEntry& entry) {
  AnnotationInternalImp* manager = Manager();
  if (!manager)
    return;
  vexo::nyx::Whiteboard& board = entry.board;
  std::shared_ptr<AnnotationImp> layer =
      manager->addAnnotationModule(board.id, board.showToolbar != 0, true);
  if (!layer)
    return;
  // The new window starts at the parent's top left corner on the screen, or at 0,0 when the
  // parent's rectangle cannot be read.
  int x = 0;
  int y = 0;
  if (board.parentId.IsValid()) {
    nyx_os::Rect parent;
    if (nyx_os::GetWindowScreenRect(board.parentId.id(), &parent)) {
      x = parent.left;
      y = parent.top;
    }
  }
  if (!board.winId.IsValid() && board.parentId.IsValid()) {
    board.winId = layer->createWhiteBoardWnd(
        x, y, board.displayWidth, board.displayHeight, board.parentId);
    // Remembers that this module made the window. removeBoard and closeBoard destroy a window only
    // when this is set, which leaves the application's own windows alone.
    entry.windowOwned = board.winId.IsValid();
  } else {
    RTLOG_THIS(LS_INFO) << "winid =" << board.winId.id()
                        << ",parentid=" << board.parentId.id();
  }
  // Titles stay UTF-8 on this system.
  layer->setWhiteBoardTitle(board.winId, board.title);
  layer->setApplicationWindow(board.winId, true);
  layer->start();
  layer->setAnnotationSize(board.width, board.height);
}

// The application's operations.

int WhiteboardModuleImp::setListener(IListener* listener) {
  // Waits for a callback running on another thread, so once this returns the previous listener is
  // no longer being called through PostEvent.
  std::lock_guard<std::recursive_mutex> lock(*m_lock);
  listener_ = listener;
  return 0;
}

// Stores a board and announces it if this user owns it. An id already in the table keeps its old
// record, and neither the new fields nor the background file are taken over, but an owned board is
// still announced with the values passed in. For a board owned by someone else the work stays
// local and the result is 0.
int WhiteboardModuleImp::createBoard(vexo::nyx::Whiteboard& board) {
  const std::string description = DescribeBoard(board);
  RTLOG_THIS(LS_INFO) << description;
  Trace(std::string("createBoard:") + description, 2);
  if (board.id.empty()) {
    const std::string text = "createBoard,wb.id is not valid";
    RTLOG_THIS(LS_ERROR) << text;
    Trace(std::string("createBoard:") + text, 3);
    return kBadArgument;
  }
  if (board.width == 0 || board.height == 0) {
    const std::string text = "createBoard,wb.width=" +
                             std::to_string(board.width) +
                             ",wb.height=" + std::to_string(board.height);
    RTLOG_THIS(LS_ERROR) << text;
    Trace(std::string("createBoard:") + text, 3);
    return kBadArgument;
  }
  // Decided under the lock and acted on after it, and set only for a new record that names a
  // background file.
  bool upload = false;
  {
    std::lock_guard<std::recursive_mutex> lock(boards_lock_);
    auto found = boards_.find(board.id);
    if (found != boards_.end()) {
      RTLOG_THIS(LS_INFO) << "find whiteboard id=" << board.id;
    } else {
      std::unique_ptr<BoardEntry> entry(new BoardEntry());
      OpenRecord(*entry, board);
      boards_[board.id] = std::move(entry);
      upload = !board.backgroundFile.empty();
    }
  }
  // The upload waits for the work thread: never under the board lock.
  if (upload)
    transfer_->uploadfile(kUploadCallId, board.id, board.backgroundFile);
  if (!Owned(board)) {
    RTLOG_THIS(LS_INFO) << ",e not creater";
    return 0;
  }
  {
    std::lock_guard<std::recursive_mutex> lock(boards_lock_);
    // addWhiteInfo sets this when the room has delivered a board of this user's. One create is
    // then left unsent, so the announcement is not echoed back, and the flag is used up.
    if (skip_next_create_) {
      skip_next_create_ = false;
      return 0;
    }
  }
  SendBoard(kCreate, board.id, &board);
  RTLOG_THIS(LS_INFO) << ",e";
  return 0;
}

// Opens the board's window, marks it shared and tells the room if this user owns it. The board has
// to be in the table already, otherwise nothing is opened and kFailure comes back.
int WhiteboardModuleImp::shareBoard(vexo::nyx::BoardId boardId) {
  RTLOG_THIS(LS_INFO) << ",b , id" << boardId;
  Trace("shareBoard:,b , id" + boardId, 2);
  if (boardId.empty()) {
    const std::string text = "shareBoard,id is not valid";
    RTLOG_THIS(LS_ERROR) << text;
    Trace("shareBoard:" + text, 3);
    return kBadArgument;
  }
  vexo::nyx::Whiteboard board;
  {
    std::lock_guard<std::recursive_mutex> lock(boards_lock_);
    auto found = boards_.find(boardId);
    if (found == boards_.end()) {
      RTLOG_THIS(LS_INFO) << ",obj no create.";
      return kFailure;
    }
    StartWhiteBoard(*found->second);
    found->second->shared = true;
    // Copied after StartWhiteBoard so it includes a newly created window id, and so the owner
    // check and the send can run without the lock.
    board = found->second->board;
  }
  if (!Owned(board)) {
    RTLOG_THIS(LS_INFO) << ",e not send";
    return 0;
  }
  {
    std::lock_guard<std::recursive_mutex> lock(boards_lock_);
    // The counterpart of the create flag: HandleBoardData sets it when a share of an owned board
    // comes from the room, and one outgoing share is skipped for it.
    if (skip_next_share_) {
      skip_next_share_ = false;
      return 0;
    }
  }
  SendBoard(kShare, boardId, &board);
  RTLOG_THIS(LS_INFO) << ",e";
  return 0;
}

// Erases the record for good, unlike closeBoard. The room is told only if this user owns the
// board; otherwise just the local layer and record go.
int WhiteboardModuleImp::removeBoard(vexo::nyx::BoardId boardId) {
  RTLOG_THIS(LS_INFO) << ",remove boardid=" << boardId;
  std::lock_guard<std::recursive_mutex> lock(boards_lock_);
  auto found = boards_.find(boardId);
  if (found == boards_.end())
    return 0;
  BoardEntry& entry = *found->second;
  if (Owned(entry.board)) {
    if (entry.windowOwned && entry.board.winId.IsValid())
      nyx_os::DestroyWindow(entry.board.winId.id());
    SendBoard(kRemove, boardId, nullptr);
  }
  if (AnnotationInternalImp* manager = Manager())
    manager->delAnnotationMoudle(boardId);
  // Comes last because entry refers into this element and is invalid from here on.
  boards_.erase(found);
  return 0;
}

// Ends the showing of a board but keeps its record, so shareBoard can open it again later.
int WhiteboardModuleImp::closeBoard(vexo::nyx::BoardId boardId) {
  RTLOG_THIS(LS_INFO) << ",boardid=" << boardId;
  std::lock_guard<std::recursive_mutex> lock(boards_lock_);
  auto found = boards_.find(boardId);
  if (found == boards_.end())
    return 0;
  BoardEntry& entry = *found->second;
  if (entry.windowOwned && entry.board.winId.IsValid()) {
    nyx_os::DestroyWindow(entry.board.winId.id());
    // Clearing the id is what lets the next StartWhiteBoard create a fresh window; with the old id
    // still set it would skip creation and use a destroyed window.
    entry.board.winId = vexo::nyx::WindowId();
    entry.windowOwned = false;
    if (AnnotationInternalImp* manager = Manager())
      manager->closeAnnotaion(boardId);
  }
  entry.shared = false;
  if (Owned(entry.board))
    SendBoard(kClose, boardId, nullptr);
  return 0;
}

int WhiteboardModuleImp::updateBoard(vexo::nyx::BoardId boardId,
                                     vexo::nyx::Whiteboard& board) {
  RTLOG_THIS(LS_INFO) << ",id=" << boardId;
  std::lock_guard<std::recursive_mutex> lock(boards_lock_);
  auto found = boards_.find(boardId);
  if (found == boards_.end())
    return 0;
  // Replaces the whole record, so the caller should pass a complete board, not just the changed
  // fields. The display size and window ids are overwritten too.
  found->second->board = board;
  SendBoard(kUpdate, boardId, &board);
  return 0;
}

// Appends to the vector without clearing it. Boards the owner has removed stay in the table until
// removeBoard is called, so they are filtered out here.
int WhiteboardModuleImp::getWhiteBoards(
    std::vector<vexo::nyx::Whiteboard>& boards) {
  std::lock_guard<std::recursive_mutex> lock(boards_lock_);
  for (const auto& entry : boards_) {
    if (!entry.second->removed)
      boards.push_back(entry.second->board);
  }
  return 0;
}

int WhiteboardModuleImp::getSharedWhiteBoards(
    std::vector<vexo::nyx::Whiteboard>& boards) {
  std::lock_guard<std::recursive_mutex> lock(boards_lock_);
  for (const auto& entry : boards_) {
    if (!entry.second->removed && entry.second->shared)
      boards.push_back(entry.second->board);
  }
  return 0;
}

int WhiteboardModuleImp::setBackground(vexo::nyx::BoardId boardId,
                                       uint8_t red,
                                       uint8_t green,
                                       uint8_t blue,
                                       uint8_t alpha) {
  RTLOG_THIS(LS_INFO) << ",r:g:b:a" << int(red) << ":" << int(green) << ":"
                      << int(blue) << ":" << int(alpha);
  std::lock_guard<std::recursive_mutex> lock(boards_lock_);
  auto found = boards_.find(boardId);
  if (found == boards_.end()) {
    RTLOG_THIS(LS_WARNING) << "not find whiteboar.";
    return kLogicFailed;
  }
  const tagColor color(red, green, blue, alpha);
  // Stored before the layer is looked up, so the record keeps the new colour even when the call
  // then returns kLogicFailed for want of a layer. Nothing is sent to the room here.
  found->second->board.bgColor = color;
  AnnotationInternalImp* manager = Manager();
  std::shared_ptr<AnnotationImp> layer =
      manager ? manager->boardModule(boardId) : nullptr;
  if (!layer) {
    RTLOG_THIS(LS_WARNING) << "not find annotaion.";
    return kLogicFailed;
  }
  layer->setWhiteBoardBkground(color);
  return 0;
}

// Shows the file on the local layer and starts its upload. The record's backgroundFile is not
// touched here; updateBkgroud writes it and can broadcast it.
int WhiteboardModuleImp::setBackground(vexo::nyx::BoardId boardId,
                                       std::string file) {
  RTLOG_THIS(LS_INFO) << ",id=" << boardId << ",filename=" << file;
  {
    std::lock_guard<std::recursive_mutex> lock(boards_lock_);
    last_background_file_ = file;
  }
  AnnotationInternalImp* manager = Manager();
  std::shared_ptr<AnnotationImp> layer =
      manager ? manager->boardModule(boardId) : nullptr;
  if (!layer) {
    RTLOG_THIS(LS_WARNING) << "not find annotaion.";
    return kLogicFailed;
  }
  layer->setWhiteBoardBkgroundfilename(file, true);
  transfer_->uploadfile(kUploadCallId, boardId, file);
  return 0;
}

// Changes the record alone. The layer is not resized and nothing is sent until a later message,
// such as a share, carries the stored size.
int WhiteboardModuleImp::setWidth(vexo::nyx::BoardId boardId, int32_t width) {
  std::lock_guard<std::recursive_mutex> lock(boards_lock_);
  auto found = boards_.find(boardId);
  if (found == boards_.end())
    return kFailure;
  found->second->board.width = width;
  return 0;
}

int WhiteboardModuleImp::setHeight(vexo::nyx::BoardId boardId,
                                   int32_t height) {
  std::lock_guard<std::recursive_mutex> lock(boards_lock_);
  auto found = boards_.find(boardId);
  if (found == boards_.end())
    return kFailure;
  found->second->board.height = height;
  return 0;
}

// The new parent is read when StartWhiteBoard next runs; a window that is already open is not
// moved.
int WhiteboardModuleImp::attachBoard(vexo::nyx::BoardId boardId,
                                     vexo::nyx::WindowId parent) {
  std::lock_guard<std::recursive_mutex> lock(boards_lock_);
  auto found = boards_.find(boardId);
  if (found != boards_.end())
    found->second->board.parentId = parent;
  return 0;
}

int WhiteboardModuleImp::detachBoard(vexo::nyx::BoardId boardId) {
  // An invalid parent id means detached, and StartWhiteBoard then creates no window for the board.
  return attachBoard(boardId, vexo::nyx::WindowId());
}

vexo::nyx::IMAnnotationInternal* WhiteboardModuleImp::getAnnotationInternal() {
  AnnotationInternalImp* manager = Manager();
  char text[128];
  snprintf(text, sizeof(text), ",m_room=%p,anno=%p",
           static_cast<void*>(m_room), static_cast<void*>(manager));
  RTLOG_THIS(LS_INFO) << text;
  Trace(std::string("getAnnotationInternal:") + text, 2);
  return manager;
}

vexo::nyx::IMAnnotation* WhiteboardModuleImp::getAnnotation(
    vexo::nyx::BoardId boardId) {
  AnnotationInternalImp* manager = Manager();
  return manager ? manager->getAnnotaion(boardId) : nullptr;
}

// From the board layers and the transfer.

int WhiteboardModuleImp::closeBoardInner(const std::string& boardId) {
  bool owned = false;
  {
    std::lock_guard<std::recursive_mutex> lock(boards_lock_);
    auto found = boards_.find(boardId);
    owned = found != boards_.end() && Owned(found->second->board);
  }
  RTLOG_THIS(LS_INFO) << ",id=" << boardId << ",isself=" << owned;
  if (owned)
    CloseNotification(boardId);
  return 0;
}

void WhiteboardModuleImp::onSaveResult(int result, const std::string& path) {
  RTLOG_THIS(LS_INFO) << "result=" << result << ",path=" << path;
  PostEvent([result, path](IListener* l) { l->onSaveResultNotify(result, path); });
}

// Records the board's background file and, if asked, sends it to the room as an update. An unknown
// board is ignored.
void WhiteboardModuleImp::updateBkgroud(const std::string& boardId,
                                        const std::string& file,
                                        bool broadcast) {
  RTLOG_THIS(LS_INFO) << ",id=" << boardId << ",url=" << file
                      << ",isboardcast=" << broadcast;
  std::lock_guard<std::recursive_mutex> lock(boards_lock_);
  auto found = boards_.find(boardId);
  if (found == boards_.end())
    return;
  found->second->board.backgroundFile = file;
  if (broadcast)
    SendBoard(kUpdate, boardId, &found->second->board);
}

void WhiteboardModuleImp::applyBackgroundFile(const std::string& boardId,
                                              const std::string& file) {
  {
    std::lock_guard<std::recursive_mutex> lock(boards_lock_);
    // Recorded even when the file is empty, whereas the layer is left alone in that case.
    last_background_file_ = file;
  }
  if (file.empty())
    return;
  AnnotationInternalImp* manager = Manager();
  if (std::shared_ptr<AnnotationImp> layer =
          manager ? manager->boardModule(boardId) : nullptr)
    layer->setWhiteBoardBkgroundfilename(file, true);
}

std::string WhiteboardModuleImp::lastBackgroundFile() {
  std::lock_guard<std::recursive_mutex> lock(boards_lock_);
  return last_background_file_;
}

// Received messages.

void WhiteboardModuleImp::DispatchData(int type,
                                       int /*priority*/,
                                       int srcNodeId,
                                       int /*dstNodeId*/,
                                       const std::string& body) {
  ModuleCallLog::Record("WhiteboardModuleImp::DispatchData " +
                        std::to_string(type));
  RTLOG_THIS(LS_INFO) << ",type=" << type;
  rtcbase::RtThread* work = workThread();
  if (!work)
    return;
  if (type != room_pdu::UPDATE_ANNOTATION_MSG &&
      type != room_pdu::UPDATE_BOARD_MSG)
    return;
  m_invoker->InvokeAsync(work, [this, type, srcNodeId, body] {
    HandleMessage(type, srcNodeId, body);
  });
}

void WhiteboardModuleImp::HandleMessage(int type,
                                        int srcNodeId,
                                        const std::string& body) {
  if (type == room_pdu::UPDATE_ANNOTATION_MSG)
    HandleAnnotationData(srcNodeId, body);
  else if (type == room_pdu::UPDATE_BOARD_MSG)
    HandleBoardData(srcNodeId, body);
}

void WhiteboardModuleImp::HandleAnnotationData(int srcNodeId,
                                               const std::string& body) {
  room_pdu::UpdateAnnotationMsg message;
  message.ParsePartialFromString(body);
  const std::string& boardId = message.objectid();
  const std::string text =
      "HandleAnnotationData:,oper=" + std::to_string(message.opertype()) +
      "," + std::to_string(message.annotationtype()) + ",annomsg=" + boardId +
      "," + message.annotationid() + "," + message.operuserid() + "," +
      std::to_string(message.opernodeid());
  RTLOG_THIS(LS_INFO) << text;
  Trace(text, 2);
  AnnotationInternalImp* manager = Manager();
  if (!manager) {
    RTLOG_THIS(LS_WARNING) << "annMgr null" << ",boarid=" << boardId;
    return;
  }
  // Annotations for a board without a layer are dropped, not queued, which is why
  // DistributWhiteInfo sends the create before the annotations.
  std::shared_ptr<AnnotationImp> board = manager->boardModule(boardId);
  if (!board) {
    RTLOG_THIS(LS_WARNING) << "have no board ,boardId=" << boardId;
    return;
  }
  board->HandleWhiteBoardAnnotation(message, srcNodeId);
}

// Checks a board message in stages before anything changes: the claimed user must be the sending
// node's user, an announced board must belong to that user and have a sane size, and a stored
// board must have the same owner. Only then is the table changed and the listener told.
void WhiteboardModuleImp::HandleBoardData(int srcNodeId,
                                          const std::string& body) {
  room_pdu::UpdateBoardMsg message;
  message.ParsePartialFromString(body);
  vexo::nyx::Whiteboard board = BoardOfMessage(message);
  const uint32_t operType = message.opertype();
  RTLOG_THIS(LS_INFO) << ",operType=" << operType << ",boardId=" << board.id;
  // The acting user is the one the server says sent the message.
  const std::string sender = getUserId(srcNodeId);
  if (sender.empty() || message.operuserid() != sender) {
    RTLOG_THIS(LS_WARNING) << "board message of " << message.operuserid()
                           << " sent by node " << srcNodeId << " dropped";
    return;
  }
  // Remove and close carry no board, so their owner would read as empty and their size as 0x0; the
  // checks below would drop each of them.
  const bool withBoard = operType == kCreate || operType == kUpdate ||
                         operType == kShare;
  if (withBoard) {
    if (board.ownerId != sender) {
      RTLOG_THIS(LS_WARNING) << "board " << board.id << " announced for "
                             << board.ownerId << " by " << sender
                             << " dropped";
      return;
    }
    if (!SideInRange(board.width) || !SideInRange(board.height)) {
      RTLOG_THIS(LS_WARNING) << "board " << board.id << " of "
                             << board.width << "x" << board.height
                             << " dropped";
      return;
    }
  }
  // Only the owner of a stored board changes it, or announces it again.
  {
    std::lock_guard<std::recursive_mutex> lock(boards_lock_);
    auto found = boards_.find(board.id);
    // Stops a second user from taking over an id by creating it again. An id that is not stored
    // passes, so a first create gets through.
    if (found != boards_.end() && found->second->board.ownerId != sender) {
      RTLOG_THIS(LS_WARNING) << "board " << board.id << " of "
                             << found->second->board.ownerId
                             << " changed by " << sender << " dropped";
      return;
    }
  }
  const std::string& extend = message.board().extenddata();
  // Runs before the switch so the record already names the new file when the download starts. The
  // download call itself is made outside boards_lock_.
  if (operType == kUpdate && transfer_ && !extend.empty()) {
    {
      std::lock_guard<std::recursive_mutex> lock(boards_lock_);
      auto found = boards_.find(board.id);
      if (found != boards_.end())
        found->second->board.backgroundFile = extend;
    }
    transfer_->downloadfile(kDownloadCallId, board.id, extend);
  }
  switch (operType) {
    case kCreate:
      // The record exists before the listener hears of the board, so the application can share it
      // straight from the callback.
      addWhiteInfo(board);
      PostEvent([board](IListener* l) { l->onCreateBoardNotify(board); });
      break;
    case kRemove: {
      {
        std::lock_guard<std::recursive_mutex> lock(boards_lock_);
        auto found = boards_.find(board.id);
        if (found != boards_.end())
          found->second->removed = true;
      }
      const std::string id = board.id;
      PostEvent([id](IListener* l) { l->onRemoveBoardNotify(id); });
      break;
    }
    case kUpdate:
      // Apart from the background file, the stored record keeps its old values; the new title,
      // size and colour reach the application through this event.
      PostEvent([board](IListener* l) { l->onUpdateBoardNotify(board); });
      break;
    case kShare: {
      {
        std::lock_guard<std::recursive_mutex> lock(boards_lock_);
        auto found = boards_.find(board.id);
        if (found != boards_.end()) {
          found->second->shared = true;
          if (Owned(found->second->board))
            skip_next_share_ = true;
        }
      }
      PostEvent([board](IListener* l) { l->onShareBoardNotify(board); });
      break;
    }
    case kClose:
      CloseNotification(board.id);
      break;
    default:
      break;
  }
}

// Clears the shared mark under boards_lock_ and lets go of it before posting, because PostEvent
// takes m_lock and a listener callback holding m_lock may call back into methods that take
// boards_lock_. Nesting them here would invite a deadlock.
void WhiteboardModuleImp::CloseNotification(const std::string& boardId) {
  {
    std::lock_guard<std::recursive_mutex> lock(boards_lock_);
    auto found = boards_.find(boardId);
    if (found != boards_.end())
      found->second->shared = false;
  }
  const std::string id = boardId;
  PostEvent([id](IListener* l) { l->onCloseBoardNotify(id); });
}

// Shrinks the display size of a board larger than the screen, keeping its proportions; width and
// height themselves never change. A board that fits is left as it is, and OpenRecord then fills in
// a missing display size with the full one.
void WhiteboardModuleImp::FitToScreen(vexo::nyx::Whiteboard& board,
                                      int screenWidth,
                                      int screenHeight) {
  if (static_cast<uint32_t>(board.width) <= static_cast<uint32_t>(screenWidth) &&
      static_cast<uint32_t>(board.height) <= static_cast<uint32_t>(screenHeight))
    return;
  const double ratio = static_cast<double>(board.height) / board.width;
  // A tall or square board is limited by height: 1000x2000 on a 1920x1080 screen gives height
  // min(1080, 800) = 800 and width 800 * 1000 / 2000 = 400.
  if (ratio >= 1) {
    board.displayHeight = std::min(screenHeight, 800);
    board.displayWidth = static_cast<int32_t>(
        static_cast<double>(board.displayHeight) * board.width / board.height);
  } else {
    // A wide board is limited by width: 1920x1080 on a 1280x720 screen gives width min(1280, 1200)
    // = 1200 and height 1200 * 1080 / 1920 = 675.
    board.displayWidth = std::min(screenWidth, 1200);
    board.displayHeight = static_cast<int32_t>(
        static_cast<double>(board.displayWidth) * board.height / board.width);
  }
}

// Stores a board announced by the room. It is taken by value, so the fitted display size goes into
// the record but not into the board the listener receives. Without a presenter or a screen size
// the fitting is skipped.
void WhiteboardModuleImp::addWhiteInfo(vexo::nyx::Whiteboard board) {
  if (board.width == 0 || board.height == 0) {
    RTLOG_THIS(LS_WARNING) << "wb.width = " << board.width
                           << ",wb.height=" << board.height;
    return;
  }
  int screenWidth = 0;
  int screenHeight = 0;
  nyx_os::WindowPresenter* presenter = nyx_os::CurrentWindowPresenter();
  if (presenter && presenter->GetScreenSize(&screenWidth, &screenHeight))
    FitToScreen(board, screenWidth, screenHeight);
  std::lock_guard<std::recursive_mutex> lock(boards_lock_);
  // A repeated announcement, as DistributWhiteInfo produces, ends here without resetting the
  // record or the skip flag.
  if (boards_.find(board.id) != boards_.end())
    return;
  std::unique_ptr<BoardEntry> entry(new BoardEntry());
  OpenRecord(*entry, board);
  boards_[board.id] = std::move(entry);
  if (Owned(board))
    skip_next_create_ = true;
}

// Announces the boards this user owns again, with their annotations and shared state. Clients that
// already have a board keep their record.
void WhiteboardModuleImp::DistributWhiteInfo() {
  ModuleCallLog::Record("WhiteboardModuleImp::DistributWhiteInfo");
  RTLOG_THIS(LS_INFO) << ",b";
  std::lock_guard<std::recursive_mutex> lock(boards_lock_);
  AnnotationInternalImp* manager = Manager();
  for (const auto& item : boards_) {
    const BoardEntry& entry = *item.second;
    if (!Owned(entry.board))
      continue;
    RTLOG_THIS(LS_INFO) << ",find id = " << getSelfUserId();
    // The order matters to receivers: the create makes the record and layer, the annotations need
    // that layer, and the share can only mark a record that exists.
    SendBoard(kCreate, item.first, &entry.board);
    if (manager)
      manager->rebroadcastBoard(item.first);
    if (entry.shared) {
      RTLOG_THIS(LS_INFO) << ",is shared";
      SendBoard(kShare, item.first, &entry.board);
    }
  }
}

}  // namespace rtcimp
