#include "shell/message_boxes.h"

#include <QGuiApplication>
#include <QIcon>
#include <QMessageBox>
#include <QScreen>

#include "shell/app_dir.h"
#include "shell/msg_box.h"
#include "shell/string_vars.h"

namespace {

BoxPresenter* g_presenter = nullptr;

int runBox(QDialog* box) {
  if (g_presenter)
    return g_presenter->present(box);
  box->raise();
  box->activateWindow();
  box->showNormal();
  return box->exec();
}

QString noteTitle() {
  return getStringVar("nyx3.note");
}

QString image(const char* name) {
  return getAppDir() + "custom/images/" + name;
}

void placeOver(QWidget* parent, QWidget* box) {
  if (!parent)
    return;
  int x = box->x(), y = box->y();
  centerWidgetPos(parent, box, x, y);
  box->move(x, y);
}

int showMsgBox(const char* name,
               const char* icon,
               bool confirmOnly,
               const QString& text,
               QWidget* parent) {
  // A window of its own, placed over the parent: the box's window flags
  // name no window type, so a parent would draw it inside itself, cut to
  // the parent's area.
  MsgBox box(nullptr, noteTitle(), text);
  box.setObjectName(name);
  box.setIcon(image(icon));
  if (confirmOnly)
    box.hideButtons(true, false);
  placeOver(parent, &box);
  return runBox(&box);
}

}  // namespace

void setBoxPresenter(BoxPresenter* presenter) {
  g_presenter = presenter;
}

int presentBox(QDialog* box) {
  return box ? runBox(box) : 0;
}

void centerWidgetPos(const QWidget* first,
                     const QWidget* second,
                     int& x,
                     int& y) {
  if (!first || !second)
    return;
  x = first->x() + (first->width() - second->width()) / 2;
  y = first->y() + (first->height() - second->height()) / 2;
}

void showInfoBox(const QString& text, QWidget* parent) {
  showMsgBox("info", "warn_tips.png", true, text, parent);
}

void showErrorBox(const QString& text, QWidget* parent) {
  if (text.contains(QString::fromUtf8("协议版本不匹配")))
    return;
  showMsgBox("error", "error_tips.png", true, text, parent);
}

int showQuestionBox(const QString& text, QWidget* parent) {
  return showMsgBox("notify", "warn_tips.png", false, text, parent);
}

int showQuestionBoxCentered(const QString& text) {
  MsgBox box(nullptr, noteTitle(), text);
  box.setObjectName("notify");
  box.setIcon(image("warn_tips.png"));
  const QScreen* screen = QGuiApplication::primaryScreen();
  const int width = screen ? screen->availableGeometry().width() : 0;
  box.move(width / 2 - 100, 100);
  return runBox(&box);
}

int initNotifyBox(MsgBox* box, const QString& text, QWidget* parent) {
  if (!box)
    return 0;
  box->setObjectName("notify");
  box->setTitleAndText(noteTitle(), text);
  box->setIcon(image("warn_tips.png"));
  placeOver(parent, box);
  return runBox(box);
}

void showWarnBox(const QString& text, QWidget* parent) {
  QMessageBox box;
  box.setObjectName("warn");
  box.setWindowTitle(QString::fromUtf8("警告"));
  box.setWindowFlags(Qt::WindowStaysOnTopHint);
  box.setWindowIcon(QIcon(image("head.png")));
  box.setIcon(QMessageBox::Warning);
  box.setText(text);
  box.addButton(getStringVar("nyx3.confirm"), QMessageBox::ActionRole);
  box.setFixedSize(339, 137);
  placeOver(parent, &box);
  runBox(&box);
}
