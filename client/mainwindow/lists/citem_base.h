#pragma once

// The base of the widgets the client puts into the rows of its list
// widgets: a list tells the clicked row that it is selected and every
// other row that it is not, without knowing what kind of row it holds.

#include <QWidget>

class QListWidget;
class QListWidgetItem;

class CitemBase : public QWidget {
 public:
  explicit CitemBase(QWidget* parent = nullptr) : QWidget(parent) {}

  // Shows the row as selected or not; a row that looks the same either way
  // keeps this empty one.
  virtual void setItemSelected(bool selected);
};

// Tells |selected| that it is selected and the other row widgets of
// |list| that they are not. Rows whose widget is not a CitemBase are
// passed over.
void selectListRow(QListWidget* list, QListWidgetItem* selected);
