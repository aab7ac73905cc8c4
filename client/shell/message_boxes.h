#pragma once

// The family of modal boxes every window uses, and the placement of a
// dialog over its parent. GUI thread only. Every box runs through the box
// presenter, which tests replace.

#include <QString>

class MsgBox;
class QDialog;
class QWidget;

// Shows a prepared box and returns its dialog result.
class BoxPresenter {
 public:
  virtual ~BoxPresenter() = default;
  virtual int present(QDialog* box) = 0;
};

// Installs |presenter| (not owned); null restores the one that raises,
// activates, shows and runs the box.
void setBoxPresenter(BoxPresenter* presenter);
// Runs a box the caller prepared through the presenter; its dialog result.
int presentBox(QDialog* box);

// Where |second| stands centred over |first|, in |first|'s coordinates;
// the outputs stay unchanged when either widget is missing.
void centerWidgetPos(const QWidget* first,
                     const QWidget* second,
                     int& x,
                     int& y);

void showInfoBox(const QString& text, QWidget* parent = nullptr);
// Shows nothing for the reply parsers' protocol-mismatch text.
void showErrorBox(const QString& text, QWidget* parent = nullptr);
void showWarnBox(const QString& text, QWidget* parent = nullptr);
int showQuestionBox(const QString& text, QWidget* parent = nullptr);
int showQuestionBoxCentered(const QString& text);
// Prepares the given box with the note title and |text|; 0 without a box.
int initNotifyBox(MsgBox* box, const QString& text, QWidget* parent = nullptr);
