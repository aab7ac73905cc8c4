#include "settings/c_audio_set_menu.h"

#include "settings/device_rows.h"
#include "shell/string_vars.h"
#include "ui_audioSetMenu.h"

namespace {

// The engine's application-fed microphone, which the user cannot pick.
const char kFakeMicrophoneName[] = "fake_audio_device";

}  // namespace

CAudioSetMenu::CAudioSetMenu(QWidget* parent)
    : QMenu(parent), ui_(new Ui::audioSetMenu) {
  ui_->setupUi(this);
  setAttribute(Qt::WA_TranslucentBackground);
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
  setStyleSheet(loadStyleSheet("custom/qss/SetMenu.qss"));
  ui_->listWidget_mic->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  ui_->listWidget_mic->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  connect(ui_->listWidget_mic, &QListWidget::itemClicked, this,
          &CAudioSetMenu::itemClicked_Mic);
  connect(ui_->listWidget_speaker, &QListWidget::itemClicked, this,
          &CAudioSetMenu::itemClicked_Speaker);
  connect(ui_->pushButton_settingAudio, &QPushButton::clicked, this,
          &CAudioSetMenu::setClicked);
}

CAudioSetMenu::~CAudioSetMenu() {
  delete ui_;
}

void CAudioSetMenu::setMicrophones(
    const std::vector<vexo::nyx::Microphone>& microphones,
    const vexo::DeviceId& current) {
  QListWidget* list = ui_->listWidget_mic;
  list->clear();
  currentMicrophone_ = current;
  int rows = 0;
  for (const auto& mic : microphones) {
    if (mic.name == kFakeMicrophoneName)
      continue;
    QListWidgetItem* row = addDeviceRow(list, mic.name, mic.id);
    ++rows;
    if (mic.id == current)
      list->setCurrentItem(row);
  }
  list->setFixedHeight(rows * kDeviceRowHeight);
}

void CAudioSetMenu::setSpeakers(const std::vector<vexo::nyx::Speaker>& speakers,
                                const vexo::DeviceId& current) {
  QListWidget* list = ui_->listWidget_speaker;
  list->clear();
  currentSpeaker_ = current;
  for (const auto& speaker : speakers) {
    QListWidgetItem* row = addDeviceRow(list, speaker.name, speaker.id);
    if (speaker.id == current)
      list->setCurrentItem(row);
  }
  list->setFixedHeight(int(speakers.size()) * kDeviceRowHeight);
}

void CAudioSetMenu::itemClicked_Mic(QListWidgetItem* item) {
  if (!item)
    return;
  // Copied first: a receiver may refill the list, deleting |item|.
  const vexo::DeviceId picked = deviceIdOf(item->data(Qt::UserRole));
  if (picked == currentMicrophone_)
    return;
  vexo::DeviceId id = picked;
  Q_EMIT switchMicrophone(id);
  currentMicrophone_ = picked;
}

void CAudioSetMenu::itemClicked_Speaker(QListWidgetItem* item) {
  if (!item)
    return;
  // Copied first: a receiver may refill the list, deleting |item|.
  const vexo::DeviceId picked = deviceIdOf(item->data(Qt::UserRole));
  if (picked == currentSpeaker_)
    return;
  vexo::DeviceId id = picked;
  Q_EMIT switchSpeaker(id);
  currentSpeaker_ = picked;
}

void CAudioSetMenu::setClicked() {
  Q_EMIT clickAudioSet();
}
