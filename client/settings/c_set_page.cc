/*
 * Fills the combo boxes and volume sliders once from the room's audio and camera devices, then
 * sends user changes straight to those modules. The module pointers may be null and their uses are
 * guarded, so the page then does nothing for them. The camera preview has its own path: showing
 * the video page or picking another camera calls startPreview(), while leaving that page, closing
 * the window or destroying it calls stopPreview(). The two share previewing_, view_ and
 * currentCamera_, and the check of previewing_ makes a repeated call return early.
 */
#include "settings/c_set_page.h"

#include <vector>

#include <QCloseEvent>
#include <QGridLayout>
#include <QListWidget>
#include <QMouseEvent>

#include "nyx/nyx_audio.h"
#include "nyx/nyx_audio_device.h"
#include "nyx/nyx_camera_device.h"
#include "nyx/nyx_video.h"
#include "widgets/c_video_view_qt.h"
#include "settings/c_item_set.h"
#include "settings/device_rows.h"
#include "shell/app_dir.h"
#include "ui_settingpage.h"

namespace {

// Microphones the engine feeds itself, which the user cannot pick.
const char kFakeMicrophoneMark[] = "fake_";
// A capture tool's virtual camera that shows the other cameras again.
const char kHiddenCameraMark[] = "Logi Capture";

void addEntry(QComboBox* combo, const std::string& name, const std::string& id) {
  combo->addItem(QString::fromStdString(name), QString::fromStdString(id));
}

// findData() gives -1 for an id that is not listed, such as a filtered device, and the box then
// shows no choice.
void showEntry(QComboBox* combo, const std::string& id) {
  combo->setCurrentIndex(combo->findData(QString::fromStdString(id),
                                         Qt::UserRole, Qt::MatchCaseSensitive));
}

// The id of the first entry with this text: with equal names, the first.
std::string idOfText(QComboBox* combo, const QString& text) {
  // No match gives index -1, and deviceIdOf() then receives an invalid QVariant.
  return deviceIdOf(
      combo->itemData(combo->findText(text, Qt::MatchCaseSensitive)));
}

}  // namespace

CSetPage::CSetPage(vexo::nyx::IRoom* room, QWidget* parent)
    : CSetPage(room ? vexo::nyx::IMAudio::getAudio(room) : nullptr,
               room ? vexo::nyx::IMVideo::getVideo(room) : nullptr,
               parent) {}

CSetPage::CSetPage(vexo::nyx::IMAudio* audio,
                   vexo::nyx::IMVideo* video,
                   QWidget* parent)
    : QWidget(parent), ui_(new Ui::settingpage) {
  // setupUi() also connects the slots whose names begin with on_ by matching widget and signal
  // names, so renaming such a slot or its widget cuts the link without a compile error.
  ui_->setupUi(this);
  setWindowTitle(QString::fromUtf8("设置"));
  initForm();
  // The title bar and the body's minimum are taller than the window's own
  // 420: the window grows to hold them, or the bottom of the camera
  // preview would lie outside it.
  resize(size().expandedTo(layout()->minimumSize()));

  const struct {
    const char* name;
    const char* text;
  } rows[] = {{"itemaudio", "音频"}, {"itemvideo", "视频"}};
  for (const auto& r : rows) {
    auto* item = new QListWidgetItem(ui_->listWidget);
    item->setSizeHint(QSize(0, kDeviceRowHeight));
    auto* row = new CitemSet(ui_->listWidget);
    // slot_itemClicked() tells the rows apart by this object name, not by their text.
    row->setObjectName(r.name);
    row->setText(QString::fromUtf8(r.text));
    ui_->listWidget->setItemWidget(item, row);
  }
  ui_->stackedWidget->setCurrentIndex(1);

  audio_ = audio;
  if (audio_)
    audioDevice_ = audio_->getAudioDevice();
  video_ = video;
  if (video_)
    cameraDevice_ = video_->getCameraDevice();
  initDevices();

  previewing_ = false;
  connect(ui_->listWidget, &QListWidget::itemClicked, this,
          &CSetPage::slot_itemClicked);
  repaint();
}

CSetPage::~CSetPage() {
  // Ends the preview of the camera shown now (not the one of the fill,
  // which a switch left) before the view and its render go.
  stopPreview();
  delete ui_;
}

void CSetPage::initForm() {
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
  ui_->widget_7->hide();
  ui_->widget_10->hide();
  ui_->widget_12->hide();
  ui_->checkBox_3->hide();
  ui_->btn_voice->setChecked(true);
  ui_->btn_video->setChecked(false);
  ui_->stackedWidget->setCurrentIndex(1);
  connect(ui_->btn_voice, &QPushButton::clicked, this,
          &CSetPage::btn_voice_clicked);
  connect(ui_->btn_video, &QPushButton::clicked, this,
          &CSetPage::btn_video_clicked);
  connect(ui_->pushButton_speaker, &QPushButton::clicked, this,
          &CSetPage::btn_speaker_clicked);
  connect(ui_->pushButton_mic, &QPushButton::clicked, this,
          &CSetPage::btn_mic_clicked);
  connect(ui_->setting_min, &QPushButton::clicked, this,
          &QWidget::showMinimized);
  connect(ui_->setting_close, &QPushButton::clicked, this, &QWidget::close);
}

void CSetPage::initDevices() {
  if (audioDevice_) {
    std::vector<vexo::nyx::Microphone> mics;
    audioDevice_->getMicrophones(mics);
    for (const auto& mic : mics) {
      // Matches anywhere in the name, so "fake_audio_device" is left out.
      if (mic.name.find(kFakeMicrophoneMark) != std::string::npos)
        continue;
      addEntry(ui_->comboBox_mic, mic.name, mic.id);
    }
    showEntry(ui_->comboBox_mic, audioDevice_->getRecordingMicrophone().id);

    std::vector<vexo::nyx::Speaker> speakers;
    audioDevice_->getSpeakers(speakers);
    for (const auto& speaker : speakers)
      addEntry(ui_->comboBox_speaker, speaker.name, speaker.id);
    showEntry(ui_->comboBox_speaker, audioDevice_->getPlayoutSpeaker().id);

    // sliderMoved and activated come from user input, so these fills do not write the values back
    // to the device.
    ui_->recording_volume->setValue(int(audioDevice_->getRecordingVolume()));
    ui_->playout_volume->setValue(int(audioDevice_->getPlayoutVolume()));
  }
  if (cameraDevice_) {
    std::vector<vexo::nyx::Camera> cameras;
    cameraDevice_->getLocalCameras(cameras);
    for (const auto& camera : cameras) {
      if (camera.name.find(kHiddenCameraMark) != std::string::npos)
        continue;
      addEntry(ui_->comboBox_camera, camera.name, camera.id);
    }
    currentCamera_ = cameraDevice_->getDefaultCamera();
    fillTimeCamera_ = currentCamera_;
    showEntry(ui_->comboBox_camera, currentCamera_.id);
  }
}

void CSetPage::on_comboBox_camera_activated(QString cameraName) {
  const std::string id = idOfText(ui_->comboBox_camera, cameraName);
  // Picking the shown camera again must not restart its preview.
  if (id == currentCamera_.id)
    return;
  if (video_)
    video_->switchLocalCamera(currentCamera_.id, id);
  // The order matters: stopPreview() ends the old preview, and startPreview() reads currentCamera_
  // and returns early while previewing_ is set, so the new id has to be in place between the two.
  stopPreview();
  currentCamera_.id = id;
  startPreview();
  Q_EMIT sig_setCamera(QString::fromStdString(id));
}

void CSetPage::on_comboBox_mic_activated(QString micName) {
  if (audioDevice_)
    audioDevice_->setRecordingMicrophone(idOfText(ui_->comboBox_mic, micName));
}

void CSetPage::on_comboBox_speaker_activated(QString micName) {
  if (audioDevice_)
    audioDevice_->setPlayoutSpeaker(idOfText(ui_->comboBox_speaker, micName));
}

// The slider tells a move before its value follows: the handle's position
// is the volume the user sees.
void CSetPage::on_playout_volume_sliderMoved() {
  if (audioDevice_)
    audioDevice_->setPlayoutVolume(
        unsigned(ui_->playout_volume->sliderPosition()));
}

void CSetPage::on_recording_volume_sliderMoved() {
  if (audioDevice_)
    audioDevice_->setRecordingVolume(
        unsigned(ui_->recording_volume->sliderPosition()));
}

void CSetPage::btn_mic_clicked(bool value) {
  if (!audioDevice_)
    return;
  // The state after the click decides: checked stops the microphone test, unchecked starts it.
  if (value)
    audioDevice_->recordPlayStop();
  else
    audioDevice_->recordPlayStart();
}

void CSetPage::btn_speaker_clicked(bool value) {
  if (!audioDevice_)
    return;
  if (value) {
    audioDevice_->stopVoice();
  } else {
    // Joined without a separator, so getAppDir() has to end with one.
    const QString file = getAppDir() + "Ring.wav";
    audioDevice_->playVoice(file.toUtf8().toStdString(), true, 1);
  }
}

void CSetPage::btn_voice_clicked(bool value) {
  ui_->btn_voice->setChecked(value);
  ui_->btn_video->setChecked(!value);
  ui_->stackedWidget->setCurrentIndex(1);
  stopPreview();
}

void CSetPage::btn_video_clicked(bool value) {
  ui_->btn_voice->setChecked(!value);
  ui_->btn_video->setChecked(value);
  ui_->stackedWidget->setCurrentIndex(2);
  startPreview();
}

void CSetPage::slot_itemClicked(QListWidgetItem* item) {
  // A null item or a row without a widget gives an empty name, which stops the preview and leaves
  // the page as it is.
  QWidget* row = item ? ui_->listWidget->itemWidget(item) : nullptr;
  const QString name = row ? row->objectName() : QString();
  if (name == "itemvideo")
    startPreview();
  else
    stopPreview();
  if (name == "itembase")
    ui_->stackedWidget->setCurrentIndex(0);
  else if (name == "itemaudio")
    ui_->stackedWidget->setCurrentIndex(1);
  else if (name == "itemvideo")
    ui_->stackedWidget->setCurrentIndex(2);
  repaint();
}

void CSetPage::startPreview() {
  if (currentCamera_.id.empty() || !cameraDevice_ || !video_)
    return;
  // Made on the first preview and kept for later ones; the layout gives it widget_show as parent,
  // which deletes it in turn.
  if (!view_) {
    view_ = new CVideoView_qt(ui_->widget_show, false);
    auto* layout = new QGridLayout;
    layout->addWidget(view_);
    ui_->widget_show->setLayout(layout);
  }
  // A second call, such as a click on the video tab already shown, must not attach the renderer
  // again.
  if (previewing_)
    return;
  vexo::nyx::IVideoRender* render = view_->getRenderer();
  video_->previewLocalCamera(currentCamera_.id, render);
  video_->attachRender(currentCamera_.id, render);
  previewing_ = true;
}

void CSetPage::stopPreview() {
  // previewing_ is set once view_ exists, so past this guard view_ cannot be null. Repeated calls
  // return at once, as when the window is closed and then destroyed.
  if (!previewing_ || !video_)
    return;
  // The previews of the cameras listed at this moment are ended, not just the one in
  // currentCamera_.
  std::vector<vexo::nyx::Camera> cameras;
  if (cameraDevice_)
    cameraDevice_->getLocalCameras(cameras);
  for (const auto& camera : cameras)
    video_->unpreviewLocalCamera(camera.id);
  video_->detachRender(view_->getRenderer());
  previewing_ = false;
}

void CSetPage::mousePressEvent(QMouseEvent* event) {
  drag_.press(*this, event->globalPos());
}

void CSetPage::mouseReleaseEvent(QMouseEvent*) {
  drag_.release();
}

void CSetPage::mouseMoveEvent(QMouseEvent* event) {
  move(drag_.moveTo(*this, event->globalPos()));
}

void CSetPage::closeEvent(QCloseEvent* event) {
  // A closed window is hidden and may live on, so the camera preview ends here and does not wait
  // for the destructor.
  stopPreview();
  QWidget::closeEvent(event);
}
