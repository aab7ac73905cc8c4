#pragma once

// What a room window keeps of its meeting: the room and its frame, the own
// user and the host, the meeting's flags and conference information, the
// module pages, toolbars and panels it built, and the layout's flags. The
// window holds it as a base of its own; its topic classes read and write
// it through a reference. One per room window, on the GUI thread.

#include <string>
#include <vector>

#include <QList>
#include <QString>

#include "agents/conference_results.h"
#include "nyx/nyx_room.h"
#include "nyx/nyx_stream_exporter.h"
#include "room/window/room_hostctl.h"
#include "room/window/room_roles.h"

class CAudioPage;
class CAudioSetMenu;
class CChatsPage;
class CLivePage;
class CModBase;
class CRecordManager;
class CRemoteMod;
class CRemoteTitleLab;
class CScreenPage;
class CSetWhiteboard;
class CSharedPage;
class CTipsMsg;
class CUsersPage;
class CVideoPage;
class CVideoSetMenu;
class CWhiteBoard;
class CinvitePage;
class CnetStateDlg;
class FrameToolbar;
class MsgBox;
class QToolButton;
class RecordToolbar;
class RoomFrameFace;
class RoomInfoToolBar;
class ScreenToolbar;
class SwitchToolbar;

struct RoomWindowState {
  RoomFrameFace* _frame = nullptr;

  // The room (none when the window could not take it).
  vexo::nyx::IRoom* _room = nullptr;

  QString _roomId;
  QString _userName;
  QString _password;
  QString _userId;
  QString _hostId;
  QString _extraText;
  Agent_ConfInfo _confInfo;
  vexo::nyx::RoomStats _netStats[2];
  std::vector<std::string> _publishedCameras;
  QList<CModBase*> _modPages;
  int _lockFlags = 0;
  int _closeReason = 0;
  bool _isHost = false;
  bool _hostAtJoin = false;
  bool _controlMode = false;
  bool _openAudioAfterJoin = false;
  bool _openVideoAfterJoin = false;
  bool _leaveTips = true;
  bool _shareOnJoin = false;
  bool _screenShareMode = false;
  bool _screenSharing = false;
  bool _muteAll = false;
  bool _cameraBan = false;
  bool _avcMode = false;
  bool _combineUserPage = false;
  // Layout state.
  bool _leftPageFlag = false;
  bool _rightPageFlag = false;
  bool _fullScreen = false;
  bool _leaving = false;

  // Pages, toolbars and panels.
  CTipsMsg* _tipsMsg = nullptr;
  CUsersPage* _usersPage = nullptr;
  CAudioPage* _audioPage = nullptr;
  CVideoPage* _videoPage = nullptr;
  CChatsPage* _chatsPage = nullptr;
  CScreenPage* _screenPage = nullptr;
  CWhiteBoard* _whiteBoard = nullptr;
  CRemoteMod* _remoteMod = nullptr;
  CnetStateDlg* _netStateDlg = nullptr;
  CLivePage* _livePage = nullptr;
  CRecordManager* _recordManager = nullptr;
  FrameToolbar* _frameToolbar = nullptr;
  CAudioSetMenu* _audioSetMenu = nullptr;
  CVideoSetMenu* _videoSetMenu = nullptr;
  SwitchToolbar* _switchToolbar = nullptr;
  RecordToolbar* _recordToolbar = nullptr;
  ScreenToolbar* _screenToolbar = nullptr;
  RoomInfoToolBar* _roomInfoBar = nullptr;
  CinvitePage* _invitePage = nullptr;
  CSharedPage* _sharedPage = nullptr;
  CSetWhiteboard* _setWhiteboard = nullptr;
  QToolButton* _leftPageBtn = nullptr;
  QToolButton* _rightPageBtn = nullptr;
  vexo::nyx::IMStreamExporter* _exporter = nullptr;
  MsgBox* _msgBox = nullptr;
  CRemoteTitleLab* _remoteTitle = nullptr;

  // The views the room-wide roles are shown on.
  RoomRoles _roles;
  // What the host controls keep between a menu and its entries.
  RoomHostControls _hostControls;
};
