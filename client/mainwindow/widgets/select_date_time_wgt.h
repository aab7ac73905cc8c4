#pragma once

// The overlay in which a meeting's start day and time are chosen: a month
// calendar, then hour and minute editors. It refuses a moment already in
// the past and asks its owner to close it; the owner deletes it, possibly
// from the slot of signal_CloseWgt, which is always the last thing the
// picker does. The current time comes from a clock given to it (the
// system's by default).

#include <functional>

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QWidget>

class QCalendarWidget;
class QLabel;
class QLineEdit;
class QPushButton;

class SelectDateTimeWgt : public QWidget {
  Q_OBJECT
 public:
  using Clock = std::function<QDateTime()>;

  explicit SelectDateTimeWgt(QWidget* parent, Clock clock = Clock());

  int currentPage() const { return page_; }
  QDate chosenDate() const { return chosenDate_; }
  QTime chosenTime() const { return chosenTime_; }

 Q_SIGNALS:
  void signal_SendDateTime(QDateTime datetime);
  void signal_CloseWgt();
  void signal_ErrorTime();
  void signal_SendDate(QDate date);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private Q_SLOTS:
  void slot_YesBtn_clicked();
  void slot_BackBtn_clicked();
  void slot_ChangeMonth();
  void slot_Pagechanged(int nyear, int nmonth);
  void slot_CalWgt_clicked(QDate date);
  void slot_ChangeDay();
  void slot_ChangeHour();
  void slot_ChangeMinute();
  void slot_EditTime(QString sTime);

 private:
  void buildWidgets();
  void switchPage(int page);
  void writeDayLabels();
  void writeTimeEditors();
  void addToChosenTime(int seconds);
  int scaled(int size) const { return int(size * scale_); }

  Clock clock_;
  int page_ = 0;
  bool dateTimeMode_ = true;
  QDate chosenDate_;
  QTime chosenTime_;
  float scale_ = 1.0f;

  QPushButton* leftButton_ = nullptr;
  QLabel* title_ = nullptr;
  QPushButton* okButton_ = nullptr;
  QWidget* datePage_ = nullptr;
  QPushButton* prevMonth_ = nullptr;
  QPushButton* nextMonth_ = nullptr;
  QLabel* yearLabel_ = nullptr;
  QLabel* monthLabel_ = nullptr;
  QCalendarWidget* calendar_ = nullptr;
  QWidget* timePage_ = nullptr;
  QPushButton* prevDay_ = nullptr;
  QPushButton* nextDay_ = nullptr;
  QLabel* dateLabel_ = nullptr;
  QLabel* dayLabel_ = nullptr;
  QPushButton* hourUp_ = nullptr;
  QPushButton* hourDown_ = nullptr;
  QPushButton* minuteUp_ = nullptr;
  QPushButton* minuteDown_ = nullptr;
  QLineEdit* hourEdit_ = nullptr;
  QLineEdit* minuteEdit_ = nullptr;
};
