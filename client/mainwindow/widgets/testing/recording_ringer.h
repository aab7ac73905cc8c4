#pragma once

// A ringer that writes down what it was asked to do.

#include <QStringList>

#include "mainwindow/widgets/ringer.h"

class RecordingRinger : public Ringer {
 public:
  // Entries "play <file> <loops>" and "stop", in call order.
  explicit RecordingRinger(QStringList* journal) : journal_(journal) {}

  void play(const QString& file, int loops) override {
    *journal_ << "play " + file + " " + QString::number(loops);
  }
  void stop() override { *journal_ << "stop"; }

 private:
  QStringList* journal_;
};
