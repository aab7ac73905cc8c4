// The room settings page over a real room's modules on a real X server, for
// testing/set_page_xcheck.py. The engine is initialised against the fake
// meeting service (tests/fixtures/rest_service.py), on this program's Qt
// main thread, whose loop also runs the SDK's main-thread work (listener
// events, posted tasks) every 5 ms. The service names the fake signalling
// server (tests/fixtures/signal_server.py) as the room server; a room is
// obtained and joined there (the engine reads the device lists at the
// join, as the page is opened in a meeting), and the page is shown over
// its audio and video modules. The devices are the virtual ones that
// NYX_VIRTUAL_AV gives the process (set by the driver).
//
// Lines on standard output:
//   ready X Y W H               the page is shown, where it lies on the root
//   failed WHAT                 the engine, the room or its join failed
//   combo NAME CURRENT-ID       in a journal, one per device combo, then
//   entry NAME ID TEXT          one per entry of that combo
//   widget NAME X Y W H         in a journal: where a widget lies (root
//                               coordinates); "handle" is the recording
//                               volume's slider handle
//   page PAGE                   in a journal: the stack's current page
//   journal end
//   volume DEVICE SLIDER        the audio device's recording volume and
//                               the slider's value
//   marked BYTES                the speaker file's length now
//   hear SAMPLES TONE1K TONEMIC the speaker file's sound since the mark:
//                               its samples (one channel) and the power of
//                               1 kHz and of the microphone's tone, each
//                               against a frequency nobody plays (the
//                               median of 20 ms blocks)
// Commands on standard input: "journal", "volume", "mark", "hear",
// "close", "quit".

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <QAbstractSlider>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QSlider>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QTimer>

#include "nyx/nyx_audio.h"
#include "nyx/nyx_audio_device.h"
#include "nyx/nyx_engine.h"
#include "nyx/nyx_room.h"
#include "nyx_os/virtual_av.h"
#include "settings/c_set_page.h"
#include "src/nyxbase/signalchannal/testing/fixture_process.h"
#include "src/nyxbase/testing/sdk_log_capture.h"
#include "src/nyxbase/testing/sdk_main_thread_pump.h"
#include "src/nyxengine/testing/null_engine_listener.h"
#include "src/nyxengine/testing/rest_service_fixture.h"
#include "testing/stdin_commands.h"
#include "webrtc/modules/audio_coding/neteq/testing/goertzel_detector.h"

namespace {

const char kServerInfo[] = "/sdk/config/serverinfo";
const char kRoom[] = "r-settings";
const char kUser[] = "u-settings";
// The speaker file: 16-bit stereo at the virtual speaker's rate after a
// 44-byte header.
constexpr int kWavHeaderBytes = 44;
// A frequency neither the ring nor the microphone plays.
constexpr double kQuietHz = 1700;

void say(const QString& line) {
  printf("%s\n", line.toUtf8().constData());
  fflush(stdout);
}

QString place(const QWidget* w) {
  const QPoint at = w->mapToGlobal(QPoint(0, 0));
  return QString("%1 %2 %3 %4").arg(at.x()).arg(at.y()).arg(w->width()).arg(w->height());
}

// The fake signalling server answering joins, its events drained as they
// come (a server whose output nobody reads stops once its pipe is full).
class SignalServer {
 public:
  // The port it listens on; 0 when it did not come up.
  int start() {
    const char* env = getenv("NYX_FIXTURES_DIR");
    const std::string fixtures = env && *env ? env : NYX_SOURCE_FIXTURES;
    if (!process_.Start({"/usr/bin/python3", fixtures + "/signal_server.py",
                         fixtures + "/../../sdk/nyxbase/src/pdu"}))
      return 0;
    std::string line;
    if (!process_.ReadLine(&line, 20000))
      return 0;
    const std::string key = "\"port\": ";
    const size_t at = line.find(key);
    const int port = at == std::string::npos ? 0 : atoi(line.c_str() + at + key.size());
    if (port <= 0 || !process_.Write("{\"cmd\": \"room\", \"on\": true}"))
      return 0;
    return port;
  }
  void drain() {
    std::string line;
    while (process_.ReadLine(&line, 0)) {
    }
  }

 private:
  rtcbase::testing::FixtureProcess process_;
};

class JoinListener : public vexo::nyx::IRoom::IListener {
 public:
  void onJoinResult(vexo::nyx::Result result) override {
    done = true;
    code = result;
  }
  void onLeaveIndication(vexo::nyx::Result, const vexo::UserId&) override {}
  void onConnectionStatus(vexo::nyx::ConnectionStatus) override {}
  bool done = false;
  int code = -1;
};

class InitListener : public rtcimp::testing::NullEngineListener {
 public:
  void onInitResult(vexo::nyx::Result result) override {
    done = true;
    code = result;
  }
  bool done = false;
  int code = -1;
};

// The handle of |slider| in root coordinates.
QRect handleRect(QSlider* slider) {
  QStyleOptionSlider option;
  option.initFrom(slider);
  option.orientation = slider->orientation();
  option.minimum = slider->minimum();
  option.maximum = slider->maximum();
  option.sliderPosition = slider->sliderPosition();
  option.sliderValue = slider->value();
  option.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderHandle;
  const QRect local = slider->style()->subControlRect(QStyle::CC_Slider, &option,
                                                      QStyle::SC_SliderHandle, slider);
  return QRect(slider->mapToGlobal(local.topLeft()), local.size());
}

// The median, over the 20 ms blocks of |mono|, of the power of |hz|
// against that of kQuietHz: a block at a time, a gap or a glitch of the
// playout (a loaded machine) spoils only its own blocks.
double ratio(const std::vector<int16_t>& mono, double hz) {
  constexpr size_t kBlock = nyx_os::VirtualAvDevices::kSpeakerRate / 50;
  std::vector<double> ratios;
  for (size_t at = 0; at + kBlock <= mono.size(); at += kBlock) {
    const int16_t* block = mono.data() + at;
    const double tone = webrtc::test::GoertzelPower(
        block, kBlock, nyx_os::VirtualAvDevices::kSpeakerRate, hz);
    const double quiet = webrtc::test::GoertzelPower(
        block, kBlock, nyx_os::VirtualAvDevices::kSpeakerRate, kQuietHz);
    ratios.push_back(tone / (quiet + 1));
  }
  if (ratios.empty())
    return 0;
  std::nth_element(ratios.begin(), ratios.begin() + ratios.size() / 2, ratios.end());
  return ratios[ratios.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  QTemporaryDir dataRoot;
  if (!getenv("CORVALA_HOME"))
    setenv("CORVALA_HOME", dataRoot.path().toLocal8Bit().constData(), 1);
  QApplication app(argc, argv);
  app.setApplicationName("set_page_xtest");

  // The SDK's log goes to standard error (the driver's program.log) when
  // the program ends.
  rtcbase::testing::SdkLogCapture sdkLog(rtcbase::LS_INFO);

  // The SDK's main thread is this one: its work runs between Qt's events.
  QTimer pump;
  QObject::connect(&pump, &QTimer::timeout, [] { rtcbase::testing::PumpMainThreadPending(); });
  pump.start(5);

  SignalServer signal;
  const int signalPort = signal.start();
  if (signalPort <= 0) {
    say("failed signalling server");
    return 1;
  }
  QTimer drain;
  QObject::connect(&drain, &QTimer::timeout, [&] { signal.drain(); });
  drain.start(20);

  rtcimp::testing::RestServiceFixture service(rtcimp::testing::RestServiceFixture::kHttp);
  if (!service.ok()) {
    say("failed service " + QString::fromStdString(service.error()));
    return 1;
  }
  const std::string config =
      "{\"ret\":0,\"room_server\":{\"uri\":\"127.0.0.1:" + std::to_string(signalPort) +
      "\",\"protocol\":\"tcp\"},"
      "\"is_cluster\":false,\"ice_servers\":[],\"rest_uri\":\"" + service.url() + "\"}";
  if (!service.SetReply(kServerInfo, 200, config)) {
    say("failed reply");
    return 1;
  }

  vexo::nyx::INYXEngine* engine = vexo::nyx::INYXEngine::Instance();
  InitListener listener;
  if (engine->init(&listener, service.url(), "settings-token") != 0) {
    say("failed init");
    return 1;
  }
  JoinListener joinListener;
  vexo::nyx::IRoom* room = nullptr;
  std::unique_ptr<CSetPage> page;
  vexo::nyx::IAudioDevice* audioDevice = nullptr;
  qint64 mark = kWavHeaderBytes;
  const nyx_os::VirtualAvDevices* devices = nullptr;

  QTimer waitInit;
  QObject::connect(&waitInit, &QTimer::timeout, [&] {
    if (!listener.done)
      return;
    waitInit.stop();
    if (listener.code != 0) {
      say(QString("failed init %1").arg(listener.code));
      app.exit(1);
      return;
    }
    room = vexo::nyx::IRoom::obtain(kRoom, kUser);
    if (!room) {
      say("failed room");
      app.exit(1);
      return;
    }
    room->setListener(&joinListener);
    vexo::nyx::User user;
    user.userId = kUser;
    user.userName = "settings";
    if (room->join(user, "", nullptr) != 0) {
      say("failed join");
      app.exit(1);
    }
  });

  QTimer waitJoin;
  QObject::connect(&waitJoin, &QTimer::timeout, [&] {
    if (!joinListener.done)
      return;
    waitJoin.stop();
    if (joinListener.code != 0) {
      say(QString("failed join %1").arg(joinListener.code));
      app.exit(1);
      return;
    }
    if (vexo::nyx::IMAudio* audio = vexo::nyx::IMAudio::getAudio(room))
      audioDevice = audio->getAudioDevice();
    devices = nyx_os::EnvironmentVirtualAv();
    page = std::make_unique<CSetPage>(room, nullptr);
    page->move(40, 40);
    page->show();
    page->raise();
    say("ready " + place(page.get()));
  });
  waitInit.start(10);
  waitJoin.start(10);

  const auto journal = [&] {
    if (!page) {
      say("journal end");
      return;
    }
    for (const char* name : {"comboBox_mic", "comboBox_speaker", "comboBox_camera"}) {
      auto* combo = page->findChild<QComboBox*>(name);
      if (!combo)
        continue;
      say(QString("combo %1 %2").arg(name, combo->currentData().toString()));
      for (int i = 0; i < combo->count(); ++i)
        say(QString("entry %1 %2 %3").arg(name, combo->itemData(i).toString(), combo->itemText(i)));
    }
    for (const char* name : {"btn_voice", "btn_video", "pushButton_mic", "pushButton_speaker",
                             "recording_volume", "widget_show"}) {
      auto* w = page->findChild<QWidget*>(name);
      if (w && w->isVisible())
        say(QString("widget %1 %2").arg(name, place(w)));
    }
    if (auto* slider = page->findChild<QSlider*>("recording_volume")) {
      if (slider->isVisible()) {
        const QRect h = handleRect(slider);
        say(QString("widget handle %1 %2 %3 %4").arg(h.x()).arg(h.y()).arg(h.width()).arg(h.height()));
      }
    }
    if (auto* stack = page->findChild<QStackedWidget*>("stackedWidget"))
      say(QString("page %1").arg(stack->currentIndex()));
    say("journal end");
  };

  const auto speakerBytes = [&]() -> QByteArray {
    if (!devices || devices->settings().speaker_path.empty())
      return QByteArray();
    QFile file(QString::fromStdString(devices->settings().speaker_path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  };

  StdinCommands input([&](const QByteArray& command) {
    if (command == "journal") {
      journal();
    } else if (command == "volume") {
      auto* slider = page ? page->findChild<QSlider*>("recording_volume") : nullptr;
      say(QString("volume %1 %2")
              .arg(audioDevice ? int(audioDevice->getRecordingVolume()) : -1)
              .arg(slider ? slider->value() : -1));
    } else if (command == "mark") {
      mark = qMax<qint64>(kWavHeaderBytes, speakerBytes().size());
      say(QString("marked %1").arg(mark));
    } else if (command == "hear") {
      const QByteArray bytes = speakerBytes();
      std::vector<int16_t> mono;
      const int frame = 2 * nyx_os::VirtualAvDevices::kSpeakerChannels;
      for (qint64 at = mark; at + frame <= bytes.size(); at += frame) {
        const auto* p = reinterpret_cast<const uint8_t*>(bytes.constData() + at);
        mono.push_back(static_cast<int16_t>(p[0] | (p[1] << 8)));
      }
      const double micHz = devices ? devices->settings().tone_hz : 0;
      say(QString("hear %1 %2 %3").arg(mono.size()).arg(ratio(mono, 1000), 0, 'f', 1)
              .arg(ratio(mono, micHz), 0, 'f', 1));
    } else if (command == "close") {
      if (page)
        page->close();
    } else if (command == "quit") {
      app.quit();
    }
  });

  const int result = app.exec();
  // The page ends its preview while the engine still runs.
  page.reset();
  if (room)
    room->leave(0);
  engine->release();
  fprintf(stderr, "%s", sdkLog.Text().c_str());
  return result;
}
