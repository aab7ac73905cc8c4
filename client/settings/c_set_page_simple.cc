/*
 * Shows the settings window, previews an RTSP address and sends feedback. showSettings() copies
 * stored options into the widgets and closeEvent() copies them back. The preview lives in
 * file-level globals, one for the process, and ends through stopPreview(). Feedback moves through
 * waiting_: slot_commitFeedback() sends the request, its reply starts the log packer on
 * zipThread_, the archive is uploaded, and endSending() frees the button again. The slots that
 * receive answers check waiting_ first, so an answer that does not fit the present step changes
 * nothing.
 */
#include "settings/c_set_page_simple.h"

#include <QBuffer>
#include <QCloseEvent>
#include <QDebug>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include "core/avatars.h"
#include "http/http_handle.h"
#include "http/http_sender.h"
#include "nyx/nyx_rtsp_client.h"
#include "widgets/c_tips_msg.h"
#include "widgets/c_video_view_qt.h"
#include "shell/rtsp_address.h"
#include "shell/app_dir.h"
#include "shell/crash_handler.h"
#include "shell/display_helpers.h"
#include "shell/log_handle.h"
#include "shell/message_boxes.h"
#include "shell/setting_manager.h"
#include "shell/string_vars.h"
#include "ui_settingpage_simple.h"

namespace {

constexpr int kMaxFeedbackChars = 80;
constexpr int kMaxPictures = 4;
constexpr int kTipMs = 2000;
constexpr int kReplyTimeoutMs = 30000;
const char kCurrentTab[] = "color:#1FAB89;";
const char kOtherTab[] = "color:#666666;";

// Set by instance() and cleared by that page's destructor; a page constructed directly is not
// recorded here.
CSetPageSimple* g_page = nullptr;

// Start outcomes come on the SDK's thread; the page hears them on its own
// and drops those of a preview that has gone meanwhile.
class PreviewListener final : public vexo::nyx::RtspClient::IListenerStatus {
 public:
  explicit PreviewListener(CSetPageSimple* page) : page_(page) {}
  void onStartResult(int result, std::string message, int, int) override {
    // 0 is a started preview and needs no action on the page.
    if (result == 0)
      return;
    QPointer<CSetPageSimple> page = page_;
    const QString text = QString::fromStdString(message);
    // A copy: the listener goes with its preview, which may stop before
    // the page's loop runs this; the handler then drops the stale result.
    const auto handler = failed;
    QMetaObject::invokeMethod(
        page_,
        [page, text, handler] {
          if (page)
            handler(page, text);
        },
        Qt::QueuedConnection);
  }
  void onStopResult(int, std::string) override {}
  // Receives the failure text on the page's thread, through the queued call above.
  std::function<void(CSetPageSimple*, const QString&)> failed;

 private:
  CSetPageSimple* page_;
};

// The one preview of the process.
vexo::nyx::RtspClient* g_previewClient = nullptr;
// Set together with g_previewClient and g_previewListener when a preview starts, and back to null
// together in stopPreview().
CVideoView_qt* g_previewView = nullptr;
PreviewListener* g_previewListener = nullptr;
// Goes up when a preview starts and again when it stops. The first start makes it 1 and its stop
// 2, so a queued failure that carries 1 no longer matches and is dropped.
int g_previewGeneration = 0;

// The default chooser; a cancelled dialog gives an empty list, which the callers take as no pick.
QStringList runDialog(QFileDialog* dialog) {
  return dialog->exec() == QDialog::Accepted ? dialog->selectedFiles()
                                             : QStringList();
}

// The picture re-encoded in the format its suffix names; empty when it
// cannot be read or written.
QString imageToBase64(const QString& file) {
  QImage image;
  if (!image.load(file))
    return QString();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  const QByteArray format = QFileInfo(file).suffix().toLatin1();
  if (!image.save(&buffer, format.isEmpty() ? nullptr : format.constData()))
    return QString();
  return QString::fromLatin1(bytes.toBase64());
}

}  // namespace

// Made at first use, and anew if the earlier page has been destroyed.
CSetPageSimple* CSetPageSimple::instance() {
  if (!g_page)
    g_page = new CSetPageSimple();
  return g_page;
}

// A null |settings| falls back to the shared manager. The chooser and the RTSP factory start out
// as the real dialog and client and can be replaced through their setters.
CSetPageSimple::CSetPageSimple(CSettingManager* settings)
    : QWidget(nullptr),
      ui_(new Ui::settingpage_simple),
      settings_(settings ? settings : CSettingManager::instance()),
      chooser_(runDialog),
      rtspFactory_{[] { return vexo::nyx::RtspClient::create(); },
                   [](vexo::nyx::RtspClient* c) {
                     vexo::nyx::RtspClient::destroy(c);
                   }} {
  ui_->setupUi(this);
  setWindowTitle(QString::fromUtf8("设置"));
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint |
                 Qt::WindowStaysOnTopHint);
  setAttribute(Qt::WA_TranslucentBackground);
  init();

  // Goes through close() so that closeEvent() stores the options.
  connect(ui_->main_close, &QPushButton::clicked, this, [this] { close(); });
  for (QPushButton* tab : {ui_->btn_tab_base, ui_->btn_tab_audio,
                           ui_->btn_tab_video, ui_->btn_tab_vlink,
                           ui_->btn_tab_record, ui_->btn_tab_about})
    tab->hide();
  connect(ui_->settings_tab_btns,
          QOverload<QAbstractButton*>::of(&QButtonGroup::buttonClicked), this,
          [this](QAbstractButton* button) {
            // A button's place in this list is its page in stackedWidget: btn_tab_account stands
            // at 6, the index the other methods use for it. A button not listed gives -1 and
            // changes no page here; the feedback tab has its own slot for page 8.
            const QList<QAbstractButton*> order = {
                ui_->btn_tab_base,   ui_->btn_tab_audio,  ui_->btn_tab_video,
                ui_->btn_tab_vlink,  ui_->btn_tab_record, ui_->btn_tab_about,
                ui_->btn_tab_account, ui_->btn_tab_sys};
            const int page = order.indexOf(button);
            if (page >= 0)
              ui_->stackedWidget->setCurrentIndex(page);
          });
  connect(ui_->selRecordPath_btn, &QPushButton::clicked, this,
          &CSetPageSimple::slot_click_selpath);
  connect(ui_->btn_videoPreview, &QToolButton::clicked, this,
          &CSetPageSimple::slot_videoPreview);
  connect(ui_->recordType_com,
          QOverload<int>::of(&QComboBox::currentIndexChanged), this,
          &CSetPageSimple::slot_recordType_changed);

  // Leaving is always confirmed at start; the choice is never stored.
  ui_->checkBox->setChecked(true);
  ui_->checkBox_2->setChecked(settings_->isOpenAudio());
  ui_->checkBox_3->setChecked(settings_->isOpenVideo());

  ui_->label_version->setText("v2.5.2");
  ui_->label_sdkv->setText("v3.0.1.9");
  ui_->label_app_version->setText(getStringVar("nyx3.name") +
                                  QString::fromUtf8("版本号"));
  ui_->label_head->installEventFilter(this);
}

CSetPageSimple::~CSetPageSimple() {
  if (g_page == this)
    g_page = nullptr;
  stopPreview();
  // A packing run in progress finishes first; its answer finds no page.
  // The packer goes on its own thread, after its last run, as the thread
  // ends.
  packer_->deleteLater();
  zipThread_->quit();
  zipThread_->wait();
  // tips_ was made without a parent, so Qt does not delete it with the page.
  delete tips_;
  delete ui_;
}

void CSetPageSimple::init() {
  feedbackType_ = 0;
  ui_->stackedWidget->setCurrentIndex(6);
  ui_->btn_tab_account->setChecked(true);
  ui_->btn_tab_feedback->setChecked(false);
  ui_->btn_tab_sys->hide();
  tips_ = new CTipsMsg(nullptr, 3000);
  zipThread_ = new QThread(this);
  prepareCrashStackOnStart(zipThread_);
  // No parent: Qt refuses to move an object that has one to another thread.
  packer_ = new LogHandle(nullptr);
  packer_->moveToThread(zipThread_);
  zipThread_->start(QThread::InheritPriority);
  replyTimer_ = new QTimer(this);
  replyTimer_->setSingleShot(true);
  replyTimer_->setInterval(kReplyTimeoutMs);
  connect(replyTimer_, &QTimer::timeout, this,
          &CSetPageSimple::slot_reply_timeout);

  connect(ui_->pushButton_changeUser, &QPushButton::clicked, this,
          &CSetPageSimple::slot_changeUser);
  connect(ui_->pushButton_commitFeedback, &QPushButton::clicked, this,
          &CSetPageSimple::slot_commitFeedback);
  connect(ui_->btn_tab_account, &QPushButton::clicked, this,
          &CSetPageSimple::slot_stackedWidget_changeUser);
  connect(ui_->btn_tab_feedback, &QPushButton::clicked, this,
          &CSetPageSimple::slot_stackedWidget_feedback);
  connect(ui_->textEdit_feedback, &QTextEdit::textChanged, this,
          &CSetPageSimple::slot_textChanged_feedback);
  connect(ui_->pushButton_addPicture, &QPushButton::clicked, this,
          &CSetPageSimple::slot_addPicture);
  // toggled reports switching off as well as on, and the slots ignore which. Qt switches the old
  // button off first, so the newly picked one writes feedbackType_ last.
  connect(ui_->radioButton_1, &QRadioButton::toggled, this,
          &CSetPageSimple::slot_radioButton_1);
  connect(ui_->radioButton_2, &QRadioButton::toggled, this,
          &CSetPageSimple::slot_radioButton_2);
  connect(ui_->radioButton_3, &QRadioButton::toggled, this,
          &CSetPageSimple::slot_radioButton_3);
  connect(ui_->radioButton_4, &QRadioButton::toggled, this,
          &CSetPageSimple::slot_radioButton_4);
  // These signals come from a shared handler and reach this page whoever asked and however late;
  // the slots sort them out by waiting_.
  CHttpHandle* http = CHttpHandle::instance();
  connect(http, &CHttpHandle::sig_feedback_respond, this,
          &CSetPageSimple::slot_feedback_respond);
  connect(http, &CHttpHandle::sig_upload_logs_response, this,
          &CSetPageSimple::slot_upload_logs_response);
  // The packer lives on zipThread_, while the slot touches widgets, so the answer is queued to the
  // page's thread.
  connect(packer_, &LogHandle::sig_compress_logs_done, this,
          &CSetPageSimple::slot_compress_logs_done, Qt::QueuedConnection);
  pictures_.clear();
}

void CSetPageSimple::setFileChooser(FileChooser chooser) {
  // An empty function brings the default dialog back.
  chooser_ = chooser ? std::move(chooser) : FileChooser(runDialog);
}

void CSetPageSimple::setRtspFactory(RtspFactory factory) {
  // Not to be replaced during a preview: stopPreview() destroys the running client with the
  // factory held at that time.
  rtspFactory_ = std::move(factory);
}

void CSetPageSimple::setReplyTimeoutMs(int ms) {
  replyTimer_->setInterval(ms);
}

QString CSetPageSimple::defaultRecordFolder() const {
  // Cleaning folds the "./" away: a data path of /data/ gives /data/custom/Recboxs.
  return QDir::cleanPath(QDir(getDataPath() + "./custom/Recboxs")
                             .absolutePath());
}

// ---- options ---------------------------------------------------------------

void CSetPageSimple::showSettings() {
  ui_->stackedWidget->setCurrentIndex(6);
  show();

  QString folder = settings_->getScRecordedFilesPath();
  if (folder.isEmpty())
    folder = defaultRecordFolder();
  // A relative folder (a hand-edited file) lies under the data root, never
  // wherever the program was started.
  if (QDir::isRelativePath(folder))
    folder = QDir::cleanPath(QDir(getDataPath()).absoluteFilePath(folder));
  // mkdir() makes one level, so a folder whose parent is missing fails and the default takes its
  // place. closeEvent() later stores the shown path, default included.
  if (!QFileInfo(folder).isDir() && !QDir().mkdir(folder)) {
    folder = defaultRecordFolder();
    QDir().mkdir(folder);
  }
  ui_->recordPath_lineEd->setText(folder);

  ui_->audioRecoredType_com->setCurrentIndex(settings_->getAudioRecordType());
  ui_->checkBox_onlyRecordAudio->setChecked(settings_->isOnlyRecordAudio());
  ui_->recordType_com->setCurrentIndex(settings_->getRecordType());
  ui_->checkBox_4->setChecked(settings_->isAttachThumbnailToRecord());
  ui_->checkBox_5->setChecked(settings_->isAttachTimestampToRecord());
  // Called directly because setCurrentIndex() emits no currentIndexChanged when the index stays
  // the same.
  slot_recordType_changed(settings_->getRecordType());

  setExternalDeviceOption(settings_->getExDevOption());
  ui_->lineEdit_rtspAddr->setText(settings_->getRtspDevAddr());
  ui_->checkBox_echoCancel->setChecked(settings_->isAudioAecDAEcho());

  ui_->btn_videoPreview->setChecked(false);
  ui_->btn_audioPreview->hide();
  ui_->label_audioLevel->hide();
}

void CSetPageSimple::closeEvent(QCloseEvent* event) {
  // This is where changed options reach settings_; until the window closes they live in the
  // widgets.
  settings_->setScRecordedFilesPath(ui_->recordPath_lineEd->text());
  settings_->setAudioRecordType(ui_->audioRecoredType_com->currentIndex());
  settings_->setOnlyRecordAudio(ui_->checkBox_onlyRecordAudio->isChecked());
  settings_->setRecordType(ui_->recordType_com->currentIndex());
  settings_->setAttachThumbnailToRecord(ui_->checkBox_4->isChecked());
  settings_->setAttachTimestampToRecord(ui_->checkBox_5->isChecked());
  settings_->setIsOpenAudio(ui_->checkBox_2->isChecked());
  settings_->setIsOpenVideo(ui_->checkBox_3->isChecked());
  settings_->setExDevOption(externalDeviceOption());
  settings_->setRtspDevAddr(ui_->lineEdit_rtspAddr->text());
  settings_->setAudioAecDAEcho(ui_->checkBox_echoCancel->isChecked());

  slot_videoPreview(false);
  if (!checkExternalDevice())
    event->ignore();
  Q_EMIT sig_closed();
  resetFeedback();
}

bool CSetPageSimple::isOpenAudioChecked() const {
  return ui_->checkBox_2->isChecked();
}

bool CSetPageSimple::isOpenVideoChecked() const {
  return ui_->checkBox_3->isChecked();
}

bool CSetPageSimple::isLeaveConfirmChecked() const {
  return ui_->checkBox->isChecked();
}

bool CSetPageSimple::checkExternalDevice() {
  // An address is demanded for the options that use an external device, 1 to 3; option 0 passes
  // without one.
  if (ui_->lineEdit_rtspAddr->text().isEmpty() &&
      externalDeviceOption() != 0) {
    showInfoBox(QString::fromUtf8("外部设备地址不能为空"), this);
    return false;
  }
  return true;
}

int CSetPageSimple::externalDeviceOption() const {
  // The numbers are the stored option and must match the button order in
  // setExternalDeviceOption(): 0 manual, 1 both, 2 audio, 3 video.
  if (ui_->rbtn_AudioVideo->isChecked())
    return 1;
  if (ui_->rbtn_audio->isChecked())
    return 2;
  if (ui_->rbtn_video->isChecked())
    return 3;
  return 0;
}

void CSetPageSimple::setExternalDeviceOption(int option) {
  QRadioButton* buttons[] = {ui_->rbtn_manual, ui_->rbtn_AudioVideo,
                             ui_->rbtn_audio, ui_->rbtn_video};
  // A stored value out of range leaves the present choice.
  if (option >= 0 && option <= 3)
    buttons[option]->setChecked(true);
}

void CSetPageSimple::slot_click_selpath() {
  QString start = ui_->recordPath_lineEd->text();
  // A path that is no folder opens the dialog in the working directory.
  if (!QFileInfo(start).isDir())
    start = ".";
  QFileDialog dialog(this, QString::fromUtf8("选择录屏文件目录"), start);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  dialog.setViewMode(QFileDialog::Detail);
  dialog.setModal(true);
  const QStringList chosen = chooser_(&dialog);
  if (!chosen.isEmpty())
    ui_->recordPath_lineEd->setText(QFileInfo(chosen.first()).absoluteFilePath());
}

void CSetPageSimple::slot_recordType_changed(int index) {
  // The combo box entries and the pages of stackedWidget_2 have to stay in the same order.
  ui_->stackedWidget_2->setCurrentIndex(index);
}

// ---- external-video preview ----------------------------------------------

bool CSetPageSimple::isPreviewRunning() const {
  return g_previewClient && g_previewView;
}

void CSetPageSimple::slot_videoPreview(bool checked) {
  const QString address = ui_->lineEdit_rtspAddr->text();
  if (address.isEmpty() && checked) {
    // The click has already checked the button. setChecked() emits no clicked, so this slot does
    // not run again.
    ui_->btn_videoPreview->setChecked(false);
    return;
  }
  if (checked && !g_previewClient && !g_previewView) {
    g_previewClient = rtspFactory_.create();
    g_previewView = new CVideoView_qt(ui_->frame, false);
    g_previewView->setGeometry(0, 0, ui_->frame->width(),
                               ui_->frame->height());
    g_previewView->show();
    const int generation = ++g_previewGeneration;
    g_previewListener = new PreviewListener(this);
    // Has to be set before setListener(): from then on a failure may arrive on the SDK's thread
    // and read it.
    g_previewListener->failed = [generation](CSetPageSimple* page,
                                             const QString& text) {
      if (generation != g_previewGeneration || !g_previewClient)
        return;
      page->stopPreview();
      page->findChild<QToolButton*>("btn_videoPreview")->setChecked(false);
      showInfoBox(text, page);
    };
    g_previewClient->setListener(g_previewListener);
    // The whole address goes to the client: it answers the camera's
    // challenge with the user and password and sends them nowhere else.
    const RtspAddress parts = splitRtspAddress(address);
    QString shown = parts.valid ? parts.masked : "(not an rtsp address)";
    if (parts.valid && !parts.user.isEmpty()) {
      const int at = shown.indexOf("://");
      if (at >= 0)
        shown.insert(at + 3, parts.user + ":***@");
    }
    qInfo().noquote() << "rtsp preview start  " + shown;
    if (g_previewClient->start(address.toUtf8().toStdString()) != 0) {
      // Read before stopPreview(), which destroys the client that is asked for the text.
      const QString error =
          QString::fromStdString(g_previewClient->getLastError());
      showInfoBox(error, this);
      stopPreview();
      ui_->btn_videoPreview->setChecked(false);
      return;
    }
    g_previewClient->addRender(g_previewView->getRenderer(), true);
    return;
  }
  if (!checked && g_previewClient && g_previewView)
    stopPreview();
}

void CSetPageSimple::stopPreview() {
  if (!g_previewClient && !g_previewView)
    return;
  // Raised first, so that a failure already queued by this preview finds another number when it
  // runs.
  ++g_previewGeneration;
  if (g_previewClient) {
    g_previewClient->stop();
    rtspFactory_.destroy(g_previewClient);
    g_previewClient = nullptr;
  }
  // Destroying the client ends its listener calls.
  delete g_previewListener;
  g_previewListener = nullptr;
  // The view goes after the client, which may use its renderer until it is destroyed.
  delete g_previewView;
  g_previewView = nullptr;
}

// ---- account ----------------------------------------------------------------

void CSetPageSimple::setUserInfo(PBS_UserInfo info) {
  userInfo_ = info;
  ui_->label_tel->setText(info.Mobile);
  ui_->label_nickName->setText(info.NickName);
  ui_->label_email->setText(info.Email);
  const QSize size = ui_->label_head->size();
  // Stays null when the path is empty, is no file or cannot be decoded; the drawn avatar then
  // takes its place.
  QPixmap picture;
  if (!info.HeadPath.isEmpty() && QFileInfo(info.HeadPath).isFile())
    picture.load(info.HeadPath);
  if (!picture.isNull()) {
    ui_->label_head->setPixmap(
        makeRoundPixmap(picture, size.width(), size.height()));
  } else {
    // Every sign-in hands the same account again: its drawn avatar is
    // kept.
    ui_->label_head->setPixmap(
        cachedAvatar(info.UserId, info.NickName, size.width(), size.height(), true));
  }
}

void CSetPageSimple::slot_changeUser() {
  // close() comes first, so the options are stored before sig_changeUser is heard.
  close();
  Q_EMIT sig_changeUser();
}

// ---- tabs and dragging ------------------------------------------------------

void CSetPageSimple::setTabStyles(bool accountCurrent) {
  ui_->btn_tab_account->setStyleSheet(accountCurrent ? kCurrentTab : kOtherTab);
  ui_->btn_tab_feedback->setStyleSheet(accountCurrent ? kOtherTab : kCurrentTab);
}

void CSetPageSimple::slot_stackedWidget_changeUser(bool) {
  ui_->btn_tab_account->setChecked(true);
  ui_->btn_tab_feedback->setChecked(false);
  setTabStyles(true);
  resetFeedback();
  ui_->stackedWidget->setCurrentIndex(6);
}

void CSetPageSimple::slot_stackedWidget_feedback(bool) {
  ui_->btn_tab_account->setChecked(false);
  ui_->btn_tab_feedback->setChecked(true);
  setTabStyles(false);
  ui_->stackedWidget->setCurrentIndex(8);
  // resetFeedback() leaves these uncheckable, and the user could not pick a kind without this.
  for (QRadioButton* b : {ui_->radioButton_1, ui_->radioButton_2,
                          ui_->radioButton_3, ui_->radioButton_4})
    b->setCheckable(true);
}

void CSetPageSimple::mousePressEvent(QMouseEvent* event) {
  retakeOffset_ = false;
  windowPos_ = pos();
  pressPos_ = event->globalPos();
  // The pointer's distance from the window's corner. Pressed at (300, 200) over a window at (100,
  // 150) it is (200, 50); a move to (310, 220) then puts the window at (110, 170).
  offset_ = pressPos_ - windowPos_;
}

void CSetPageSimple::mouseMoveEvent(QMouseEvent* event) {
  // After a release, a move that comes without a new press here takes a fresh offset from the
  // present positions, so the window stays put instead of jumping.
  if (retakeOffset_) {
    windowPos_ = pos();
    pressPos_ = event->globalPos();
    offset_ = pressPos_ - windowPos_;
    retakeOffset_ = false;
  }
  if (draggable_)
    move(event->globalPos() - offset_);
}

void CSetPageSimple::mouseReleaseEvent(QMouseEvent*) {
  retakeOffset_ = true;
}

bool CSetPageSimple::eventFilter(QObject* watched, QEvent* event) {
  return QWidget::eventFilter(watched, event);
}

// ---- feedback ---------------------------------------------------------------

void CSetPageSimple::showTip(const QString& text, int ms) {
  // Sized before the centring below, which uses the tip's width: a page at x 100, 800 wide, puts a
  // 218 wide tip at 100 + 400 - 109 = 391.
  tips_->setFixedSize(218, 43);
  tips_->setMsg(text, ms);
  tips_->move(x() + width() / 2 - tips_->width() / 2,
              y() + height() / 2 - tips_->height() / 2);
}

void CSetPageSimple::slot_radioButton_1(bool) {
  feedbackType_ = 1;
}
void CSetPageSimple::slot_radioButton_2(bool) {
  feedbackType_ = 2;
}
void CSetPageSimple::slot_radioButton_3(bool) {
  feedbackType_ = 3;
}
void CSetPageSimple::slot_radioButton_4(bool) {
  feedbackType_ = 4;
}

void CSetPageSimple::slot_textChanged_feedback() {
  QTextEdit* edit = ui_->textEdit_feedback;
  QString text = edit->toPlainText();
  const int n = text.size();
  if (n > kMaxFeedbackChars) {
    // Cuts what was just entered, in front of the cursor, rather than the tail. With 85 characters
    // and the cursor at 50, the excess is 5 and positions 45 to 49 go.
    const int excess = n - kMaxFeedbackChars;
    const int cursorAt = edit->textCursor().position();
    // Never reach before the start: a paste may put the cursor early.
    const int from = qMax(0, cursorAt - excess);
    text.remove(from, excess);
    edit->setPlainText(text);
    // setPlainText() sends the cursor to the start; it is put back where the cut was made.
    QTextCursor cursor = edit->textCursor();
    cursor.setPosition(qMin(from, text.size()));
    edit->setTextCursor(cursor);
    return;  // the set text ran this slot again and set the counter
  }
  ui_->label_3->setText(QString::fromUtf8("可输入") +
                        QString::number(kMaxFeedbackChars - n) +
                        QString::fromUtf8("字"));
}

void CSetPageSimple::slot_addPicture() {
  QFileDialog dialog(this, QString::fromUtf8("请选择图片"), "/home",
                     "Images (*.png *.jpg *.jpeg)");
  dialog.setFileMode(QFileDialog::ExistingFiles);
  const QStringList files = chooser_(&dialog);
  // Refused before anything is cleared, so the earlier pick remains. The limit also keeps |shown|
  // inside labels[].
  if (files.size() > kMaxPictures) {
    showTip(QString::fromUtf8("最多选择4张图片"), kTipMs);
    return;
  }
  if (files.isEmpty())
    return;
  // A new pick replaces the last one: what is sent is what is shown.
  QLabel* labels[] = {ui_->label_pic1, ui_->label_pic2, ui_->label_pic3,
                      ui_->label_pic4};
  for (QLabel* label : labels)
    label->clear();
  pictures_.clear();
  int shown = 0;
  for (const QString& file : files) {
    const QString base64 = imageToBase64(file);
    QPixmap pixmap(file);
    if (base64.isEmpty() || pixmap.isNull()) {
      qWarning().noquote() << "feedback picture unreadable, left out: " +
                                  QFileInfo(file).fileName();
      continue;
    }
    // |shown| moves on for readable pictures alone: of three files with a bad second one, the
    // first and third fill the first two labels and pictures_ holds two.
    labels[shown++]->setPixmap(pixmap.scaled(80, 60, Qt::IgnoreAspectRatio,
                                             Qt::FastTransformation));
    pictures_ << base64;
  }
}

bool CSetPageSimple::isAwaitingReply() const {
  return waiting_ != Waiting::kNone;
}

void CSetPageSimple::waitFor(Waiting what) {
  waiting_ = what;
  // The timer covers the two steps that wait for a server and starts afresh for each; packing, a
  // local step, has no time limit.
  if (what == Waiting::kFeedback || what == Waiting::kUpload)
    replyTimer_->start();
  else
    replyTimer_->stop();
}

void CSetPageSimple::endSending() {
  waitFor(Waiting::kNone);
  ui_->pushButton_commitFeedback->setEnabled(true);
  ui_->pushButton_commitFeedback->setText(QString::fromUtf8("提交"));
}

void CSetPageSimple::slot_commitFeedback() {
  const QString text = ui_->textEdit_feedback->toPlainText();
  if (text.isEmpty()) {
    showTip(QString::fromUtf8("意见内容不能为空"), kTipMs);
    return;
  }
  if (feedbackType_ <= 0) {
    showTip(QString::fromUtf8("请选择意见类型"), kTipMs);
    return;
  }
  // While a submission is under way, another would overwrite the step it is in.
  if (waiting_ != Waiting::kNone)
    return;
  Q_EMIT HttpSender::instance()->sig_http_feedback_request(
      feedbackType_, text, pictures_, settings_->getConfApp());
  ui_->pushButton_commitFeedback->setEnabled(false);
  ui_->pushButton_commitFeedback->setText(QString::fromUtf8("提交中"));
  waitFor(Waiting::kFeedback);
}

void CSetPageSimple::slot_feedback_respond(int re) {
  // A reply after the wait ended (late, or nobody asked) is dropped.
  if (waiting_ != Waiting::kFeedback)
    return;
  // A negative value is a failure; other values are the id under which the logs are packed and
  // uploaded.
  if (re < 0) {
    endSending();
    showTip(QString::fromUtf8("意见提交失败"), kTipMs);
    return;
  }
  feedbackId_ = re;
  showTip(QString::fromUtf8("意见提交成功"), kTipMs);
  // Set ahead of the signal, since slot_compress_logs_done() accepts an answer in this state
  // alone.
  waitFor(Waiting::kZip);
  Q_EMIT packer_->sig_compress_logs(feedbackId_);
}

void CSetPageSimple::slot_compress_logs_done(bool succeed, QString tarZip) {
  if (waiting_ != Waiting::kZip)
    return;
  // Success without an archive path counts as no logs.
  if (succeed && !tarZip.isEmpty()) {
    waitFor(Waiting::kUpload);
    Q_EMIT HttpSender::instance()->sig_http_UploadLog_request(
        feedbackId_, tarZip, pictures_, settings_->getConfApp());
    return;
  }
  // No logs of today (or no archive): the feedback went without them.
  qInfo().noquote() << "feedback " + QString::number(feedbackId_) +
                           " sent without logs";
  endSending();
  feedbackSent();
}

// Both callers run endSending() first, so the button is usable again by now.
void CSetPageSimple::feedbackSent() {
  feedbackId_ = 0;
  resetFeedback();
  showTip(QString::fromUtf8("提交成功"), kTipMs);
  // resetFeedback marks the account tab and leaves the kind buttons
  // uncheckable; the feedback page, still shown, takes them back.
  Q_EMIT ui_->btn_tab_feedback->clicked(true);
  repaint();
}

void CSetPageSimple::slot_upload_logs_response(QString status, QString) {
  if (waiting_ != Waiting::kUpload)
    return;
  endSending();
  if (status == "000000") {
    feedbackSent();
  } else {
    // The text and pictures stay in place, so the user can submit again, which starts over with a
    // new feedback request.
    showTip(QString::fromUtf8("提交失败"), kTipMs);
  }
}

void CSetPageSimple::slot_reply_timeout() {
  // Kept aside because endSending() resets waiting_ before the tip is chosen.
  const Waiting was = waiting_;
  if (was != Waiting::kFeedback && was != Waiting::kUpload)
    return;
  qWarning().noquote() << (was == Waiting::kFeedback
                               ? "feedback request got no reply"
                               : "log upload got no reply");
  endSending();
  showTip(QString::fromUtf8(was == Waiting::kFeedback ? "意见提交失败"
                                                      : "提交失败"),
          kTipMs);
}

void CSetPageSimple::resetFeedback() {
  feedbackType_ = 0;
  for (QRadioButton* b : {ui_->radioButton_1, ui_->radioButton_2,
                          ui_->radioButton_3, ui_->radioButton_4}) {
    // Unchecking the exclusive group's button needs it non-checkable.
    b->setCheckable(false);
  }
  // Clearing the text runs slot_textChanged_feedback(), which brings the counter back to 80.
  ui_->textEdit_feedback->clear();
  pictures_.clear();
  for (QLabel* label : {ui_->label_pic1, ui_->label_pic2, ui_->label_pic3,
                        ui_->label_pic4})
    label->clear();
  ui_->btn_tab_account->setChecked(true);
  ui_->btn_tab_feedback->setChecked(false);
  setTabStyles(true);
  // Set again after the buttons have changed, since a toggled slot run on the way would have
  // written a kind.
  feedbackType_ = 0;
}
