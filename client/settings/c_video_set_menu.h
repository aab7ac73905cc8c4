#pragma once

// The room toolbar's pop-up of cameras: one row a camera, the camera in use
// (or the one the owner prefers) marked, one switch signal a pick of
// another camera.

#include <vector>

#include <QMenu>

#include "nyx/nyx_common.h"
#include "nyx/nyx_types.h"

namespace Ui {
class videoSetMenu;
}
class QListWidgetItem;

class CVideoSetMenu : public QMenu {
  Q_OBJECT
 public:
  explicit CVideoSetMenu(QWidget* parent);
  ~CVideoSetMenu() override;

  // Marks |preferred|'s row when listed, else |current|'s.
  void setCameras(const std::vector<vexo::nyx::Camera>& cameras,
                  const vexo::DeviceId& current,
                  vexo::DeviceId preferred);
  vexo::DeviceId currentCameraId() const { return currentCamera_; }

 Q_SIGNALS:
  // |id| lives only during the emission.
  void switchCamera(vexo::DeviceId& id);
  void clickVideoSet();

 private Q_SLOTS:
  void itemClicked(QListWidgetItem* item);
  void setClicked();

 private:
  Ui::videoSetMenu* ui_;
  vexo::DeviceId currentCamera_;
};
