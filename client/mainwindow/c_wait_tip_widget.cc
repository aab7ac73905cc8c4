/*
 * Plays an animated image in a frameless, transparent widget centred over its parent; the label
 * shows the movie, but the widget owns it.
 */
#include "mainwindow/c_wait_tip_widget.h"

#include <QByteArray>
#include <QLabel>
#include <QMovie>

#include "shell/app_dir.h"

CWaitTipWidget::CWaitTipWidget(QWidget* parent)
    : CWaitTipWidget(parent, getAppDir() + "custom/images/loading_max.gif") {}

CWaitTipWidget::CWaitTipWidget(QWidget* parent, const QString& gifPath)
    : QWidget(parent),
      movie_(new QMovie(gifPath, QByteArray())),
      label_(new QLabel(this)) {
  setWindowFlags(Qt::FramelessWindowHint);
  setAttribute(Qt::WA_TranslucentBackground);
  label_->setMovie(movie_);
  setFixedSize(96, 96);
  label_->setFixedSize(96, 96);
  label_->setStyleSheet("background-color:transparent");
  setWindowModality(Qt::ApplicationModal);
}

CWaitTipWidget::~CWaitTipWidget() {
  movie_->stop();
  // QLabel does not own its movie and, as a child, outlives this body, so it lets go before the
  // delete.
  label_->setMovie(nullptr);
  delete movie_;
}

void CWaitTipWidget::showTip(bool show) {
  if (!show) {
    close();
    movie_->stop();
    return;
  }
  // No window flag is set, so these are the parent's own coordinates.
  if (QWidget* parent = parentWidget())
    setGeometry((parent->width() - width()) / 2, (parent->height() - height()) / 2,
                width(), height());
  QWidget::show();
  movie_->start();
}
