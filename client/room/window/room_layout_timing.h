#pragma once

// Where the room window's layout takes its time and the pointer from: the
// clock of the leave time, the global cursor the idle check reads and the
// factor on the toolbar-hide and mouse-idle intervals, with the time the
// mouse last left the window. The system's clock and cursor unless tests
// install theirs. One per room window, on the GUI thread.

#include <functional>

#include <QPoint>
#include <QtGlobal>

class QObject;

class RoomLayoutTiming {
 public:
  void setClock(std::function<qint64()> now);
  void setCursorSource(std::function<QPoint()> globalCursor);
  void setIntervalScale(double scale) { _intervalScale = scale; }

  // Milliseconds on the layout clock.
  qint64 now() const;
  QPoint globalCursor() const;
  // |ms| times the interval factor.
  int interval(int ms) const;
  // Stops |owner|'s timer |*id| if it runs (0: none) and starts it again
  // with interval(|ms|).
  void restartTimer(QObject* owner, int* id, int ms) const;
  // Stops |owner|'s timer |*id| if it runs; |*id| is 0 after.
  static void stopTimer(QObject* owner, int* id);

  // When the mouse last left the window (or the video page was
  // activated), on the layout clock.
  qint64 leaveStart() const { return _leaveStart; }
  void markLeave() { _leaveStart = now(); }

 private:
  std::function<qint64()> _now;
  std::function<QPoint()> _globalCursor;
  double _intervalScale = 1.0;
  qint64 _leaveStart = 0;
};
