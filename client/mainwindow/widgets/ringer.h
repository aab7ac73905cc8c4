#pragma once

// What rings while an invitation waits: the program's sound output in the
// client, a recording double in tests.

#include <QString>
#include <memory>

class Ringer {
 public:
  virtual ~Ringer() = default;
  // Plays |file| |loops| times over, from the start.
  virtual void play(const QString& file, int loops) = 0;
  virtual void stop() = 0;
};

// Plays through Qt Multimedia; without an audio output it stays silent and
// says so once in the log.
std::unique_ptr<Ringer> makeSoundRinger();
