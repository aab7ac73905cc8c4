/*
 * Fills two lists with microphones and speakers and turns a click on a row into a switch signal.
 * The setters rebuild a list from scratch, keep the id in use and select its row; a click then
 * hands that stored id and an emitting callback to pickDeviceRow(), which serves both lists. The
 * setters have to run before the pop-up shows, since nothing here asks for devices.
 */
#include "settings/c_audio_set_menu.h"

#include "settings/device_rows.h"
#include "ui_audioSetMenu.h"

namespace {

// The engine's application-fed microphone, which the user cannot pick.
const char kFakeMicrophoneName[] = "fake_audio_device";

}  // namespace

CAudioSetMenu::CAudioSetMenu(QWidget* parent)
    : QMenu(parent), ui_(new Ui::audioSetMenu) {
  ui_->setupUi(this);
  prepareDeviceMenu(this, ui_->listWidget_mic);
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
  // Counted apart from microphones.size(), because the fake device is skipped: three microphones
  // with the fake one among them make a list two rows high.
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
    // With no speaker matching |current|, the freshly cleared list is left without a selected row.
    if (speaker.id == current)
      list->setCurrentItem(row);
  }
  list->setFixedHeight(int(speakers.size()) * kDeviceRowHeight);
}

void CAudioSetMenu::itemClicked_Mic(QListWidgetItem* item) {
  pickDeviceRow(item, &currentMicrophone_,
                [this](vexo::DeviceId& id) { Q_EMIT switchMicrophone(id); });
}

void CAudioSetMenu::itemClicked_Speaker(QListWidgetItem* item) {
  pickDeviceRow(item, &currentSpeaker_,
                [this](vexo::DeviceId& id) { Q_EMIT switchSpeaker(id); });
}

void CAudioSetMenu::setClicked() {
  Q_EMIT clickAudioSet();
}
