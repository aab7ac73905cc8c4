#pragma once

// Pictures and editor runs shared by the avatar editor's outside check and
// its benchmark: a camera-sized JPEG with detail everywhere (two gradients
// and a 50-pixel checker), and one pass of the editor over a file.

#include <QApplication>
#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QString>

#include "settings/q_z_head_modify.h"

inline bool writeSampleJpeg(const QString& path, int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x)
      line[x] = qRgb(x * 255 / width, y * 255 / height,
                     ((x / 50 + y / 50) % 2) ? 200 : 40);
  }
  return image.save(path, "JPEG", 95);
}

// Loads |path|, zooms to |level|, pans to |scroll| and confirms: the PNG
// the editor gives.
inline QByteArray cutWithEditor(const QString& path,
                                int level,
                                const QPoint& scroll) {
  auto* editor = new QZHeadModify;
  QByteArray png;
  QObject::connect(editor, &QZHeadModify::sig_headCut,
                   [&](const QByteArray& bytes, const QString&) { png = bytes; });
  editor->show();
  editor->loadPicture(path);
  for (int l = 10; l < level; ++l)
    editor->findChild<QPushButton*>("btnAdd")->click();
  QApplication::processEvents();
  auto* area = editor->findChild<QScrollArea*>("scrollArea");
  area->horizontalScrollBar()->setValue(scroll.x());
  area->verticalScrollBar()->setValue(scroll.y());
  editor->findChild<QPushButton*>("btnOk")->click();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return png;
}
