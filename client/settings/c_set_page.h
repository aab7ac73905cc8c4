#pragma once

// The device settings window of a meeting: microphone, speaker and camera
// of the room, the two volumes, the microphone and speaker tests and a
// preview of the chosen camera. Every change goes straight to the room's
// modules; the page keeps no settings of its own. GUI thread only.

#include <string>

#include <QWidget>

#include "nyx/nyx_types.h"
#include "widgets/window_drag.h"

namespace Ui {
class settingpage;
}
namespace vexo {
namespace nyx {
class IAudioDevice;
class ICameraDevice;
class IMAudio;
class IMVideo;
class IRoom;
}  // namespace nyx
}  // namespace vexo
class CVideoView_qt;
class QComboBox;
class QListWidgetItem;

class CSetPage : public QWidget {
  Q_OBJECT
 public:
  // The page over |room|'s modules; a null room gives an empty page.
  CSetPage(vexo::nyx::IRoom* room, QWidget* parent);
  // The page over these modules (either may be null).
  CSetPage(vexo::nyx::IMAudio* audio, vexo::nyx::IMVideo* video,
           QWidget* parent);
  ~CSetPage() override;

 Q_SIGNALS:
  // The camera the user switched to.
  void sig_setCamera(QString device);

 public Q_SLOTS:
  void on_comboBox_camera_activated(QString cameraName);
  void on_comboBox_mic_activated(QString micName);
  void on_comboBox_speaker_activated(QString micName);
  void on_playout_volume_sliderMoved();
  void on_recording_volume_sliderMoved();
  void slot_itemClicked(QListWidgetItem* item);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private Q_SLOTS:
  void btn_voice_clicked(bool value);
  void btn_video_clicked(bool value);
  void btn_speaker_clicked(bool value);
  void btn_mic_clicked(bool value);

 private:
  void initForm();
  void initDevices();
  void startPreview();
  void stopPreview();

  Ui::settingpage* ui_;
  vexo::nyx::IMAudio* audio_ = nullptr;
  vexo::nyx::IMVideo* video_ = nullptr;
  vexo::nyx::IAudioDevice* audioDevice_ = nullptr;
  vexo::nyx::ICameraDevice* cameraDevice_ = nullptr;
  vexo::nyx::Camera currentCamera_;
  vexo::nyx::Camera fillTimeCamera_;
  bool previewing_ = false;
  CVideoView_qt* view_ = nullptr;
  WindowDrag drag_;
};
