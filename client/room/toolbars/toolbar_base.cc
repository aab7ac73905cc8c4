/*
 * Makes and places the buttons of the derived toolbars and paints their style-sheet background. A
 * derived class sets layout_ before it adds buttons, and the order of the calls is then the order
 * along the bar.
 */
#include "room/toolbars/toolbar_base.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QStyleOption>
#include <QToolButton>

#include "room/toolbars/c_num_tool_button.h"

ToolbarBase::ToolbarBase(QWidget* parent)
    : QWidget(parent, Qt::FramelessWindowHint) {}

QToolButton* ToolbarBase::addToolButton(const QString& objectName,
                                        const QString& text,
                                        const QString& /*toolTip*/) {
  auto* button = new QToolButton(this);
  button->setObjectName(objectName);
  button->setText(text);
  // Without a layout the button is still a child of the bar, but nothing places it.
  if (layout_)
    layout_->addWidget(button);
  return button;
}

CNumToolButton* ToolbarBase::addNumButton(const QString& objectName,
                                          const QString& text,
                                          const QString& toolTip) {
  auto* button = new CNumToolButton(this);
  button->setObjectName(objectName);
  button->setText(text);
  button->setToolTip(toolTip);
  if (layout_)
    layout_->addWidget(button);
  return button;
}

void paintStyledBackground(QWidget* widget) {
  QStyleOption option;
  option.initFrom(widget);
  // Painting on a widget is allowed only during its paint event, so call this from paintEvent()
  // alone.
  QPainter painter(widget);
  widget->style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, widget);
}

void ToolbarBase::paintEvent(QPaintEvent* /*event*/) {
  paintStyledBackground(this);
}
