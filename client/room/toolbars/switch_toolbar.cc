/*
 * Builds two rows of buttons on ToolbarBase, which adds each new button to layout_, so both
 * constructors create that layout first. The switch bar starts with its two buttons hidden and
 * leaves showing them to its owner, which can then size the bar by buttonsWidth(). It also filters
 * its buttons' events to keep the space key from them.
 */
#include "room/toolbars/switch_toolbar.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QToolButton>

#include "room/toolbars/frame_toolbar.h"
#include "shell/string_vars.h"

SwitchToolbar::SwitchToolbar(QWidget* parent) : ToolbarBase(parent) {
  layout_ = new QHBoxLayout;
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(0);
  gallery_ = addToolButton("videlayout",
                           getStringVar("nyx3.meeting.gallery_mode"), QString());
  fullScreen_ = addToolButton("fullscreen", QString(), QString());
  // Named for assistive tools and tool tips: the full-screen switch shows
  // a picture only.
  const QString gallery = gallery_->text().isEmpty()
                              ? QString::fromUtf8("画廊模式")
                              : gallery_->text();
  gallery_->setAccessibleName(gallery);
  gallery_->setToolTip(gallery);
  fullScreen_->setAccessibleName(QString::fromUtf8("全屏"));
  fullScreen_->setToolTip(QString::fromUtf8("全屏"));
  gallery_->hide();
  fullScreen_->hide();
  setLayout(layout_);
  setMouseTracking(true);
  gallery_->setMouseTracking(true);
  gallery_->installEventFilter(this);
  fullScreen_->installEventFilter(this);
}

// Goes by isHidden(), not isVisible(), so a shown switch counts even while the bar or its window
// is not on screen yet.
int SwitchToolbar::buttonsWidth() const {
  int width = 0;
  if (!gallery_->isHidden())
    width += gallery_->width();
  if (!fullScreen_->isHidden())
    width += fullScreen_->width();
  return width;
}

void SwitchToolbar::mouseMoveEvent(QMouseEvent* event) {
  // An ignored mouse event travels on to the parent widget.
  event->ignore();
  ToolbarBase::mouseMoveEvent(event);
}

bool SwitchToolbar::eventFilter(QObject* watched, QEvent* event) {
  if (isSpaceKeyPress(event)) {
    event->ignore();
    // Returning true ends the delivery, so the button never sees the key and is not clicked by it.
    return true;
  }
  return ToolbarBase::eventFilter(watched, event);
}

FloatToolbar::FloatToolbar(QWidget* parent) : ToolbarBase(parent) {
  layout_ = new QHBoxLayout;
  layout_->setSpacing(2);
  addToolButton("min", tr("min"), QString());
  addToolButton("normal", tr("normal"), QString());
  addToolButton("max", tr("max"), QString());
  layout_->addStretch();
  setLayout(layout_);
}
