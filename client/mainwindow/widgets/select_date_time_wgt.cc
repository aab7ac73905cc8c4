/*
 * Lets the user pick a date on a calendar and then, in date-and-time mode, a time on a second
 * page. switchPage() moves between the two; the slots change chosenDate_ and chosenTime_, which
 * the labels and editors show, and slot_YesBtn_clicked() sends them by signal. The clock handed to
 * the constructor decides what today and now are. The picker does not close itself: it emits
 * signal_CloseWgt and leaves the rest to its owner.
 */
#include "mainwindow/widgets/select_date_time_wgt.h"

#include <QCalendarWidget>
#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QStyleOption>
#include <QTextCharFormat>
#include <QVBoxLayout>
#include <QValidator>

namespace {

const char kAccent[] = "#1FAB89";
const char kBackground[] = "#F9F9F9";
const char kText[] = "#333333";
const char kPastTime[] = "此时间已过，请输入有效时间！";

QString u(const char* utf8) {
  return QString::fromUtf8(utf8);
}

QTextCharFormat dayFormat(const char* background, const char* text) {
  QTextCharFormat f;
  f.setBackground(QColor(background));
  f.setForeground(QColor(text));
  return f;
}

QPushButton* makeButton(const QString& text, QSize size, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setFixedSize(size);
  return b;
}

QLabel* makeLabel(QSize size, QWidget* parent) {
  auto* l = new QLabel(parent);
  l->setFixedSize(size);
  l->setAlignment(Qt::AlignCenter);
  return l;
}

// Whole numbers from 0 to |top|. Qt's integer validator lets a number
// above the top through while it has no more digits than the top (it waits
// for a correction that may never come), and such a value would make an
// invalid time, which Qt reads as midnight.
class TimeFieldValidator : public QValidator {
 public:
  TimeFieldValidator(int top, QObject* parent)
      : QValidator(parent), top_(top) {}
  // Runs on each edit, and an Invalid result makes the line edit refuse the change. With a top of
  // 23, "2" is taken and a 4 typed after it is refused, so the field stays at "2".
  State validate(QString& input, int&) const override {
    // An empty field must be allowed, or the user could not clear it before typing.
    if (input.isEmpty())
      return Intermediate;
    if (input.size() > 2)
      return Invalid;
    // Compares with the ASCII digits; QChar::isDigit() would let digits of other scripts in.
    for (const QChar c : input)
      if (c < '0' || c > '9')
        return Invalid;
    return input.toInt() <= top_ ? Acceptable : Invalid;
  }

 private:
  const int top_;
};

QHBoxLayout* rowLayout(QWidget* owner) {
  auto* l = new QHBoxLayout(owner);
  l->setSpacing(0);
  l->setContentsMargins(0, 0, 0, 0);
  return l;
}

QVBoxLayout* columnLayout(QWidget* owner) {
  auto* l = new QVBoxLayout(owner);
  l->setSpacing(0);
  l->setContentsMargins(0, 0, 0, 0);
  return l;
}

// A page's header: the step back, a wide and a narrow label between
// stretches, and the step forward, each kept in the widget's member |h|
// names.
struct StepHeader {
  // These are references to the picker's pointers, so a copy of the struct still writes to them.
  // Call sites fill them by position: prev and next have the same type, and swapping them compiles
  // but turns the arrows around.
  QPushButton*& prev;
  QPushButton*& next;
  QLabel*& first;
  QLabel*& second;
};

QWidget* stepHeader(QWidget* page, QSize size, QSize arrowSize, const QString& prevName,
                    const QString& nextName, QSize firstSize, QSize secondSize, int gap,
                    StepHeader h) {
  auto* header = new QWidget(page);
  header->setFixedSize(size);
  auto* row = rowLayout(header);
  h.prev = makeButton("<", arrowSize, header);
  h.next = makeButton(">", arrowSize, header);
  h.prev->setAccessibleName(prevName);
  h.next->setAccessibleName(nextName);
  h.first = makeLabel(firstSize, header);
  h.second = makeLabel(secondSize, header);
  row->addWidget(h.prev);
  row->addStretch();
  row->addWidget(h.first);
  row->addSpacing(gap);
  row->addWidget(h.second);
  row->addStretch();
  row->addWidget(h.next);
  return header;
}

}  // namespace

SelectDateTimeWgt::SelectDateTimeWgt(QWidget* parent, Clock clock)
    : QWidget(parent),
      clock_(clock ? std::move(clock) : Clock(&QDateTime::currentDateTime)) {
  chosenDate_ = clock_().toLocalTime().date();
  buildWidgets();
  connect(okButton_, &QPushButton::clicked, this,
          &SelectDateTimeWgt::slot_YesBtn_clicked);
  connect(leftButton_, &QPushButton::clicked, this,
          &SelectDateTimeWgt::slot_BackBtn_clicked);
  for (QPushButton* b : {prevMonth_, nextMonth_})
    connect(b, &QPushButton::clicked, this,
            &SelectDateTimeWgt::slot_ChangeMonth);
  connect(calendar_, &QCalendarWidget::currentPageChanged, this,
          &SelectDateTimeWgt::slot_Pagechanged);
  connect(calendar_, &QCalendarWidget::clicked, this,
          &SelectDateTimeWgt::slot_CalWgt_clicked);
  for (QPushButton* b : {prevDay_, nextDay_})
    connect(b, &QPushButton::clicked, this, &SelectDateTimeWgt::slot_ChangeDay);
  for (QPushButton* b : {hourUp_, hourDown_})
    connect(b, &QPushButton::clicked, this,
            &SelectDateTimeWgt::slot_ChangeHour);
  for (QPushButton* b : {minuteUp_, minuteDown_})
    connect(b, &QPushButton::clicked, this,
            &SelectDateTimeWgt::slot_ChangeMinute);
  for (QLineEdit* e : {hourEdit_, minuteEdit_})
    connect(e, &QLineEdit::textEdited, this, &SelectDateTimeWgt::slot_EditTime);
  page_ = 0;
  // switchPage() reads dateTimeMode_, so the mode is set before the call.
  dateTimeMode_ = true;
  switchPage(0);
}

void SelectDateTimeWgt::buildWidgets() {
  const int w = scaled(256);
  const int h = scaled(256);
  setFixedSize(w, h);
  // Both side margins of the outer layout, 20 each, come off the width. At a scale of one the
  // pages are 216 wide and 220 high, of which the header takes 30 and the calendar 180.
  const int pageWidth = w - scaled(40);

  auto* topBar = new QWidget(this);
  topBar->setFixedSize(pageWidth, scaled(36));
  auto* top = rowLayout(topBar);
  leftButton_ = makeButton(u("取消"), {scaled(25), scaled(20)}, topBar);
  title_ = makeLabel({scaled(100), scaled(30)}, topBar);
  title_->setText(u("选择时间"));
  okButton_ = makeButton(u("确定"), {scaled(25), scaled(20)}, topBar);
  top->addWidget(leftButton_);
  top->addStretch();
  top->addWidget(title_);
  top->addStretch();
  top->addWidget(okButton_);

  const QSize pageSize(pageWidth, h - topBar->height());
  const QSize headerSize(pageWidth, scaled(30));
  const QSize arrowSize(scaled(30), scaled(30));

  // Date page: month header, calendar.
  datePage_ = new QWidget(this);
  datePage_->setFixedSize(pageSize);
  auto* dateColumn = columnLayout(datePage_);
  QWidget* monthHeader =
      stepHeader(datePage_, headerSize, arrowSize, u("上个月"), u("下个月"),
                 {scaled(50), scaled(30)}, {scaled(30), scaled(30)}, scaled(5),
                 {prevMonth_, nextMonth_, yearLabel_, monthLabel_});
  auto* calendarHolder = new QWidget(datePage_);
  calendarHolder->setFixedSize(pageWidth, scaled(180));
  auto* grid = new QGridLayout(calendarHolder);
  grid->setSpacing(0);
  grid->setContentsMargins(0, 0, 0, 0);
  calendar_ = new QCalendarWidget(calendarHolder);
  calendar_->setFixedSize(pageWidth, scaled(180));
  calendar_->setStyleSheet(
      QString("selection-background-color:%1;selection-color:#F9F9F9;")
          .arg(kAccent));
  calendar_->setFocusPolicy(Qt::NoFocus);
  calendar_->setFirstDayOfWeek(Qt::Sunday);
  calendar_->setLocale(QLocale(QLocale::Chinese, QLocale::China));
  calendar_->setHorizontalHeaderFormat(QCalendarWidget::SingleLetterDayNames);
  calendar_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
  calendar_->setNavigationBarVisible(false);
  calendar_->setDateEditEnabled(true);
  // QCalendarWidget shows weekends in red unless told otherwise, so all seven days get the plain
  // format.
  for (int day = Qt::Monday; day <= Qt::Sunday; ++day)
    calendar_->setWeekdayTextFormat(Qt::DayOfWeek(day),
                                    dayFormat(kBackground, kText));
  grid->addWidget(calendar_, 0, 0);
  dateColumn->addWidget(monthHeader);
  dateColumn->addWidget(calendarHolder);
  dateColumn->addStretch();
  // currentPageChanged is not connected yet, so the header labels are written by a direct call.
  slot_Pagechanged(calendar_->yearShown(), calendar_->monthShown());

  // Time page: day header, hour and minute columns.
  timePage_ = new QWidget(this);
  timePage_->setFixedSize(pageSize);
  auto* timeColumn = columnLayout(timePage_);
  QWidget* dayHeader =
      stepHeader(timePage_, headerSize, arrowSize, u("前一天"), u("后一天"),
                 {scaled(80), scaled(30)}, {scaled(30), scaled(30)}, scaled(5),
                 {prevDay_, nextDay_, dateLabel_, dayLabel_});
  auto* timeArea = new QWidget(timePage_);
  timeArea->setFixedSize(pageWidth, pageSize.height() - headerSize.height());
  auto* columns = rowLayout(timeArea);
  const QSize stepSize(scaled(75), scaled(40));
  const QSize editSize(scaled(75), scaled(30));
  struct Column {
    QPushButton** up;
    QPushButton** down;
    QLineEdit** edit;
    int top;
    const char* name;
  } const kColumns[] = {
      {&hourUp_, &hourDown_, &hourEdit_, 23, "小时"},
      {&minuteUp_, &minuteDown_, &minuteEdit_, 59, "分钟"},
  };
  // Each validator is a child of its editor and is deleted with it.
  for (const Column& c : kColumns) {
    auto* column = new QVBoxLayout;
    column->setSpacing(0);
    column->setContentsMargins(0, 0, 0, 0);
    *c.up = makeButton("+", stepSize, timeArea);
    *c.down = makeButton("-", stepSize, timeArea);
    (*c.up)->setAccessibleName(u(c.name) + "+");
    (*c.down)->setAccessibleName(u(c.name) + "-");
    *c.edit = new QLineEdit(timeArea);
    (*c.edit)->setFixedSize(editSize);
    (*c.edit)->setAlignment(Qt::AlignCenter);
    (*c.edit)->setValidator(new TimeFieldValidator(c.top, *c.edit));
    (*c.edit)->setAccessibleName(u(c.name));
    column->addStretch();
    column->addWidget(*c.up, 0, Qt::AlignHCenter);
    column->addWidget(*c.edit, 0, Qt::AlignHCenter);
    column->addWidget(*c.down, 0, Qt::AlignHCenter);
    column->addStretch();
    columns->addLayout(column);
  }
  timeColumn->addWidget(dayHeader);
  timeColumn->addWidget(timeArea);
  timeColumn->addStretch();

  auto* layout = new QVBoxLayout(this);
  layout->setSpacing(0);
  layout->setContentsMargins(scaled(20), 0, scaled(20), 0);
  layout->addWidget(topBar);
  // Both pages sit in one row; a hidden widget takes no room in a layout, so only the shown page
  // occupies it.
  auto* pages = new QHBoxLayout;
  pages->setSpacing(0);
  pages->setContentsMargins(0, 0, 0, 0);
  pages->addWidget(datePage_);
  pages->addWidget(timePage_);
  layout->addLayout(pages, 1);

  // A disabled button is painted in the background colour, so the OK button vanishes from the date
  // page while still holding its place in the bar.
  setStyleSheet(
      QString("QWidget{background-color:#F9F9F9;border:}"
              "QPushButton{border:none;color:%1;background-color:transparent;}"
              "QPushButton:disabled{border:none;color:#F9F9F9;"
              "background-color:transparent;}"
              "QLineEdit{border:none;color:#333333;background-color:"
              "transparent;}QLabel{color:#333333;}")
          .arg(kAccent));
}

void SelectDateTimeWgt::writeDayLabels() {
  dateLabel_->setText(QString::number(chosenDate_.year()) + u("年") +
                      QString::number(chosenDate_.month()) + u("月"));
  dayLabel_->setText(QString::number(chosenDate_.day()) + u("日"));
}

// Two digits each, as 09 and 05. setText() does not emit textEdited, so slot_EditTime() does not
// run in return.
void SelectDateTimeWgt::writeTimeEditors() {
  hourEdit_->setText(chosenTime_.toString("hh"));
  minuteEdit_->setText(chosenTime_.toString("mm"));
}

void SelectDateTimeWgt::switchPage(int page) {
  if (page == 1) {
    writeDayLabels();
    // The time restarts from the clock on each entry, so going back to the date page drops a time
    // entered before. Seconds are cut to 0.
    const QTime now = clock_().toLocalTime().time();
    chosenTime_ = QTime(now.hour(), now.minute(), 0);
    writeTimeEditors();
    leftButton_->setText(u("返回"));
    if (dateTimeMode_)
      okButton_->setEnabled(true);
    title_->setText(u("选择时间"));
    datePage_->hide();
    timePage_->show();
    page_ = 1;
    return;
  }
  calendar_->setSelectedDate(chosenDate_);
  // Refreshes the day formats; in date-and-time mode it also prepares the
  // time page, which the rest of this step hides again.
  slot_CalWgt_clicked(chosenDate_);
  leftButton_->setText(u("取消"));
  // In date-and-time mode a click on a day moves on by itself, so OK is off here; in date-only
  // mode it sends the date.
  okButton_->setEnabled(!dateTimeMode_);
  title_->setText(u("选择时间"));
  datePage_->show();
  timePage_->hide();
  // Set after the call above, which may have gone through switchPage(1) and left page_ at 1.
  page_ = 0;
}

// Takes today or a later day and, in date-and-time mode, opens the time page; an earlier day
// leaves chosenDate_ as it was.
void SelectDateTimeWgt::slot_CalWgt_clicked(QDate date) {
  const QDate today = clock_().toLocalTime().date();
  qDebug() << "\nLastDate : " << chosenDate_ << "\nCurDate : " << today
           << "\nSetDate : " << date;
  // The order counts: the old choice loses its mark first, then today gets the accent colour, and
  // the new choice is painted last so that it wins when it is today.
  calendar_->setDateTextFormat(chosenDate_, dayFormat(kBackground, kText));
  calendar_->setDateTextFormat(today, dayFormat(kBackground, kAccent));
  if (date < today) {
    qDebug() << u(kPastTime);
    return;
  }
  calendar_->setDateTextFormat(date, dayFormat(kAccent, kBackground));
  chosenDate_ = date;
  if (dateTimeMode_)
    switchPage(1);
}

void SelectDateTimeWgt::slot_YesBtn_clicked() {
  if (!dateTimeMode_) {
    Q_EMIT signal_SendDate(chosenDate_);
    Q_EMIT signal_CloseWgt();
    return;
  }
  if (page_ == 0) {
    switchPage(1);
    return;
  }
  const QDateTime chosen(chosenDate_, chosenTime_, Qt::LocalTime);
  // The choice has no seconds, so the current minute is past once it has begun: 10:00:00 is
  // earlier than 10:00:30. The picker then stays open for a correction.
  if (chosen < clock_()) {
    qDebug() << u(kPastTime);
    Q_EMIT signal_ErrorTime();
    return;
  }
  Q_EMIT signal_SendDateTime(chosen);
  // The owner may delete the picker here: nothing follows.
  Q_EMIT signal_CloseWgt();
}

void SelectDateTimeWgt::slot_BackBtn_clicked() {
  if (page_ == 0) {
    Q_EMIT signal_CloseWgt();
    return;
  }
  switchPage(0);
}

void SelectDateTimeWgt::slot_ChangeMonth() {
  // The calendar reports the new page by currentPageChanged, and slot_Pagechanged() then rewrites
  // the labels. sender() needs a signal to be running; a direct call would step forward.
  if (sender() == prevMonth_)
    calendar_->showPreviousMonth();
  else
    calendar_->showNextMonth();
}

void SelectDateTimeWgt::slot_Pagechanged(int nyear, int nmonth) {
  yearLabel_->setText(QString::number(nyear) + u("年"));
  monthLabel_->setText(QString::number(nmonth) + u("月"));
}

void SelectDateTimeWgt::slot_ChangeDay() {
  // addDays() carries over month and year ends. Days before today can be reached here;
  // slot_YesBtn_clicked() is what turns them down.
  chosenDate_ = chosenDate_.addDays(sender() == prevDay_ ? -1 : 1);
  writeDayLabels();
}

void SelectDateTimeWgt::addToChosenTime(int seconds) {
  // QTime wraps at midnight and the date is left alone: 23:30 plus 3600 is 00:30 of the same
  // chosen day. A minute step carries into the hour, so 10:59 plus 60 is 11:00.
  const QTime t = chosenTime_.addSecs(seconds);
  chosenTime_ = QTime(t.hour(), t.minute(), 0);
  writeTimeEditors();
}

void SelectDateTimeWgt::slot_ChangeHour() {
  addToChosenTime(sender() == hourUp_ ? 3600 : -3600);
}

void SelectDateTimeWgt::slot_ChangeMinute() {
  addToChosenTime(sender() == minuteUp_ ? 60 : -60);
}

// Runs on the user's typing only and leaves the texts as typed; rewriting them as two digits would
// disturb the entry.
void SelectDateTimeWgt::slot_EditTime(QString) {
  // The validators keep both texts within their ranges; empty counts as 0.
  chosenTime_ =
      QTime(hourEdit_->text().toInt(), minuteEdit_->text().toInt(), 0);
}

void SelectDateTimeWgt::paintEvent(QPaintEvent*) {
  QStyleOption option;
  option.initFrom(this);
  QPainter painter(this);
  // A QWidget subclass with its own paintEvent gets its style sheet background only from this
  // call.
  style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

void SelectDateTimeWgt::focusOutEvent(QFocusEvent*) {
  // Losing the focus neither closes nor changes the picker.
}
