#pragma once

// The room toolbar's pop-up of microphones and speakers: one row a device,
// the device in use marked, one switch signal a pick of another device. It
// never talks to the SDK; its owner fills it before each show and does the
// switching.

#include <vector>

#include <QMenu>

#include "nyx/nyx_common.h"
#include "nyx/nyx_types.h"

namespace Ui {
class audioSetMenu;
}
class QListWidget;
class QListWidgetItem;

class CAudioSetMenu : public QMenu {
  Q_OBJECT
 public:
  explicit CAudioSetMenu(QWidget* parent);
  ~CAudioSetMenu() override;

  void setMicrophones(const std::vector<vexo::nyx::Microphone>& microphones,
                      const vexo::DeviceId& current);
  void setSpeakers(const std::vector<vexo::nyx::Speaker>& speakers,
                   const vexo::DeviceId& current);

 Q_SIGNALS:
  // |id| lives only during the emission.
  void switchMicrophone(vexo::DeviceId& id);
  void switchSpeaker(vexo::DeviceId& id);
  void clickAudioSet();

 private Q_SLOTS:
  void itemClicked_Mic(QListWidgetItem* item);
  void itemClicked_Speaker(QListWidgetItem* item);
  void setClicked();

 private:
  Ui::audioSetMenu* ui_;
  vexo::DeviceId currentMicrophone_;
  vexo::DeviceId currentSpeaker_;
};
