/*
 * Plays a sound file through a QSoundEffect that is built at the first ring with an audio output
 * present and kept for later ones.
 */
#include "mainwindow/widgets/ringer.h"

#include <QAudioDeviceInfo>
#include <QDebug>
#include <QSoundEffect>
#include <QUrl>

namespace {

class SoundEffectRinger : public Ringer {
 public:
  void play(const QString& file, int loops) override {
    // Devices are looked up at each call, so an output plugged in later serves the next ring.
    if (QAudioDeviceInfo::availableDevices(QAudio::AudioOutput).isEmpty()) {
      if (!warned_)
        qWarning() << "no audio output: the ring stays silent";
      warned_ = true;
      return;
    }
    if (!effect_)
      effect_.reset(new QSoundEffect);
    if (effect_->source() != QUrl::fromLocalFile(file))
      effect_->setSource(QUrl::fromLocalFile(file));
    effect_->setLoopCount(loops);
    effect_->play();
  }

  void stop() override {
    // No effect exists until a play() has found an output.
    if (effect_)
      effect_->stop();
  }

 private:
  std::unique_ptr<QSoundEffect> effect_;
  bool warned_ = false;
};

}  // namespace

std::unique_ptr<Ringer> makeSoundRinger() {
  return std::make_unique<SoundEffectRinger>();
}
