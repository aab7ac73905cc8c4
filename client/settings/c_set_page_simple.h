#pragma once

// The personal settings window, one in the process: a frameless fixed-size
// page with nine tabs of which two (account and feedback) are reachable.
// The hidden pages still carry the stored options: they are loaded every
// time the page is shown and written back every time it is closed, and the
// lobby reads three of their check boxes when a meeting is joined. The
// account tab shows the signed-in user; the feedback tab sends a short
// feedback and then the day's logs, zipped on the page's own thread.
// GUI thread only; the log packer lives on the zip thread.

#include <functional>

#include <QPoint>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "http/http_records.h"

class CSettingManager;
class CTipsMsg;
class CVideoView_qt;
class LogHandle;
class QCloseEvent;
class QFileDialog;
class QThread;
class QTimer;

namespace vexo {
namespace nyx {
class RtspClient;
}
}  // namespace vexo

namespace Ui {
class settingpage_simple;
}

class CSetPageSimple : public QWidget {
  Q_OBJECT
 public:
  // Runs a prepared file dialog and answers the chosen paths, none when
  // cancelled. Tests install their own; the default runs the dialog.
  using FileChooser = std::function<QStringList(QFileDialog* dialog)>;
  // Creates and destroys the preview's RTSP client (the SDK's by default).
  struct RtspFactory {
    std::function<vexo::nyx::RtspClient*()> create;
    std::function<void(vexo::nyx::RtspClient*)> destroy;
  };

  // The page, created hidden and without a parent on the first call over
  // the process's settings store; never destroyed by the program.
  static CSetPageSimple* instance();

  // A page over |settings| (not owned; null: the process's store). Only
  // instance() and tests construct pages.
  explicit CSetPageSimple(CSettingManager* settings = nullptr);
  ~CSetPageSimple() override;

  void setFileChooser(FileChooser chooser);
  void setRtspFactory(RtspFactory factory);
  // How long a feedback or log upload waits for its reply.
  void setReplyTimeoutMs(int ms);

  // Shows the account page and loads the stored options.
  void showSettings();
  void setUserInfo(PBS_UserInfo info);
  PBS_UserInfo userInfo() const { return userInfo_; }

  // What the join road hands to the room window.
  bool isOpenAudioChecked() const;
  bool isOpenVideoChecked() const;
  bool isLeaveConfirmChecked() const;

  // False, after telling the user, when an external-device mode other
  // than "chosen in the meeting" has no address.
  bool checkExternalDevice();
  int externalDeviceOption() const;
  // 0 to 3; any other value keeps the checked button.
  void setExternalDeviceOption(int option);

  void resetFeedback();
  // A feedback sent (with its logs or without them): the form emptied, the
  // tip, the feedback page shown again with its kind buttons.
  void feedbackSent();
  void showTip(const QString& text, int ms);

  // State of the feedback road, for the lobby and tests.
  int feedbackType() const { return feedbackType_; }
  int feedbackId() const { return feedbackId_; }
  QStringList feedbackPictures() const { return pictures_; }
  bool isAwaitingReply() const;
  bool isPreviewRunning() const;
  CTipsMsg* tips() const { return tips_; }
  LogHandle* logPacker() const { return packer_; }
  QThread* zipThread() const { return zipThread_; }

 Q_SIGNALS:
  void sig_changeUser();
  void sig_closed();

 public Q_SLOTS:
  void slot_click_selpath();
  void slot_recordType_changed(int index);
  void slot_videoPreview(bool checked);
  void slot_changeUser();
  void slot_stackedWidget_changeUser(bool value);
  void slot_stackedWidget_feedback(bool value);
  void slot_commitFeedback();
  void slot_textChanged_feedback();
  void slot_addPicture();
  void slot_radioButton_1(bool value);
  void slot_radioButton_2(bool value);
  void slot_radioButton_3(bool value);
  void slot_radioButton_4(bool value);
  void slot_feedback_respond(int re);
  void slot_upload_logs_response(QString status, QString msg);
  void slot_compress_logs_done(bool succeed, QString tarZip);
  // A feedback or upload that got no reply in time: refused.
  void slot_reply_timeout();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  enum class Waiting { kNone, kFeedback, kZip, kUpload };

  void init();
  void setTabStyles(bool accountCurrent);
  void stopPreview();
  void waitFor(Waiting what);
  void endSending();
  QString defaultRecordFolder() const;

  // Drag state.
  QPoint windowPos_;
  QPoint pressPos_;
  QPoint offset_;
  bool retakeOffset_ = true;
  bool draggable_ = true;

  Ui::settingpage_simple* ui_;
  CSettingManager* settings_;
  PBS_UserInfo userInfo_;
  int feedbackType_ = 0;
  QStringList pictures_;
  CTipsMsg* tips_ = nullptr;
  LogHandle* packer_ = nullptr;
  QThread* zipThread_ = nullptr;
  int feedbackId_ = 0;

  Waiting waiting_ = Waiting::kNone;
  QTimer* replyTimer_ = nullptr;
  FileChooser chooser_;
  RtspFactory rtspFactory_;
};
