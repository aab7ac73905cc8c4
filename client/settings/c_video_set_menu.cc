/*
 * Fills the pop-up's camera list and turns clicks on its rows into switchCamera. currentCamera_
 * links the two: setCameras resets it to the caller's id on each fill, and a pick overwrites it,
 * so a second click on the same row stays silent.
 */
#include "settings/c_video_set_menu.h"

#include <QDebug>

#include "settings/device_rows.h"
#include "ui_videoSetMenu.h"

CVideoSetMenu::CVideoSetMenu(QWidget* parent)
    : QMenu(parent), ui_(new Ui::videoSetMenu) {
  ui_->setupUi(this);
  prepareDeviceMenu(this, ui_->listWidget_video);
  connect(ui_->listWidget_video, &QListWidget::itemClicked, this,
          &CVideoSetMenu::itemClicked);
  connect(ui_->pushButton_settingVideo, &QPushButton::clicked, this,
          &CVideoSetMenu::setClicked);
}

CVideoSetMenu::~CVideoSetMenu() {
  delete ui_;
}

void CVideoSetMenu::setCameras(const std::vector<vexo::nyx::Camera>& cameras,
                               const vexo::DeviceId& current,
                               vexo::DeviceId preferred) {
  currentCamera_ = current;
  QListWidget* list = ui_->listWidget_video;
  list->clear();
  bool preferredFound = false;
  for (const auto& camera : cameras) {
    QListWidgetItem* row = addDeviceRow(list, camera.name, camera.id);
    // With rows c1, c2, c3, current c1 and preferred c3, c1 is marked first and c3 then takes the
    // mark. In the other order preferredFound keeps a current row listed later from taking it
    // back.
    if (preferred == current) {
      if (camera.id == current)
        list->setCurrentItem(row);
    } else if (camera.id == preferred) {
      list->setCurrentItem(row);
      preferredFound = true;
    } else if (!preferredFound && camera.id == current) {
      list->setCurrentItem(row);
    }
  }
  qDebug() << "camera size = " << cameras.size();
  list->setFixedHeight(int(cameras.size()) * kDeviceRowHeight);
}

void CVideoSetMenu::itemClicked(QListWidgetItem* item) {
  pickDeviceRow(item, &currentCamera_,
                [this](vexo::DeviceId& id) { Q_EMIT switchCamera(id); });
}

void CVideoSetMenu::setClicked() {
  Q_EMIT clickVideoSet();
}
