#pragma once

// What the room window's host controls keep between a context menu and its
// entries, the bit-rate read-out's flag and the mixed local recording, and
// the requests the controls send to the conference service. One per room
// window, on the GUI thread.

#include <functional>

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

class CVideoView;
class QMenu;
struct Agent_ConfMemberEntry;
namespace vexo {
namespace nyx {
class IMLocalRecord;
class IMixRecorder;
class IRoom;
}  // namespace nyx
}  // namespace vexo

class RoomHostControls {
 public:
  // Members are named to the conference service by account.
  static constexpr int kAccountIdType = 2;

  using LocalRecordSource =
      std::function<vexo::nyx::IMLocalRecord*(vexo::nyx::IRoom*)>;

  // The member entry of a participant id: the account before the first "@"
  // and the device code after it; an id without "@" is the account itself
  // with device code 0.
  static Agent_ConfMemberEntry mediaMember(const QString& uid);
  // Media-control requests in conference |confId| that open (|open|) or
  // close the microphones or the cameras of |uids|.
  static void controlMicrophones(const QString& confId,
                                 const QStringList& uids,
                                 bool open);
  static void controlCameras(const QString& confId,
                             const QStringList& uids,
                             bool open);
  // Takes |uids| out of conference |confId|.
  static void kickOut(const QString& confId, const QStringList& uids);
  // Calls the member |account| (shown as |name|) into conference |confId|.
  static void inviteMember(const QString& confId,
                           const QString& account,
                           const QString& name);

  // The view the running context menu was opened for; it may go while the
  // menu runs (guarded).
  CVideoView* currentView() const;
  void setCurrentView(CVideoView* view);
  // The view locked as the main video on this client (guarded).
  CVideoView* lockedView() const;
  void setLockedView(CVideoView* view);

  // The context menu being run (guarded). closeContextMenu closes the one
  // before a new one and deletes it later; a menu that has closed lets go
  // of its entry with forgetContextMenu.
  void closeContextMenu();
  void setContextMenu(QMenu* menu);
  void forgetContextMenu(QMenu* menu);

  bool statsShown() const { return _statsShown; }
  void setStatsShown(bool on) { _statsShown = on; }

  // Where the mixed recording takes the room's local-record module: the
  // engine's IMLocalRecord::getRecord unless a source is set.
  void setLocalRecordSource(LocalRecordSource source);
  vexo::nyx::IMLocalRecord* localRecordOf(vexo::nyx::IRoom* room) const;
  vexo::nyx::IMixRecorder* mixRecorder() const { return _mixRecorder; }
  void setMixRecorder(vexo::nyx::IMixRecorder* recorder) {
    _mixRecorder = recorder;
  }
  // The file of the running mixed recording; empty when none runs.
  const QString& mixRecordPath() const { return _mixRecordPath; }
  void setMixRecordPath(const QString& path) { _mixRecordPath = path; }

 private:
  QPointer<QMenu> _contextMenu;
  QPointer<CVideoView> _currentView;
  QPointer<CVideoView> _lockedView;
  bool _statsShown = false;
  LocalRecordSource _localRecordSource;
  vexo::nyx::IMixRecorder* _mixRecorder = nullptr;
  QString _mixRecordPath;
};
