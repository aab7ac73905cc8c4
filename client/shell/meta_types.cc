#include "shell/meta_types.h"

#include <string>

#include <QMap>
#include <QMetaType>
#include <QString>

#include "nyx/nyx_audio.h"
#include "nyx/nyx_chat.h"
#include "nyx/nyx_common.h"
#include "nyx/nyx_room.h"
#include "nyx/nyx_types.h"

namespace {

const char* const kNames[] = {
    "uint32",
    "vexo::nyx::MicrophoneStatus",
    "vexo::nyx::AudioInfo",
    "vexo::nyx::Microphone",
    "Speaker",
    "Result",
    "vexo::nyx::CameraStatus",
    "vexo::String",
    "vexo::nyx::Camera",
    "vexo::DeviceId",
    "vexo::nyx::User",
    "vexo::nyx::UserStatus",
    "vexo::UserId",
    "vexo::nyx::ScreenWindow",
    "vexo::nyx::ConnectionStatus",
    "vexo::nyx::Message",
    "vexo::nyx::OutgoingInviteType",
    "vexo::nyx::OutgoingStatus",
    "vexo::nyx::RoomStatus",
    "std::string",
    "QMap<QString,QString>",
};

}  // namespace

void registerClientMetaTypes() {
  qRegisterMetaType<vexo::nyx::uint32>("uint32");
  // One device-status type under both names the signatures use.
  const int deviceStatus =
      qRegisterMetaType<vexo::nyx::DeviceStatus>("vexo::nyx::MicrophoneStatus");
  qRegisterMetaType<vexo::nyx::AudioInfo>("vexo::nyx::AudioInfo");
  qRegisterMetaType<vexo::nyx::Microphone>("vexo::nyx::Microphone");
  qRegisterMetaType<vexo::nyx::Speaker>("Speaker");
  qRegisterMetaType<vexo::nyx::Result>("Result");
  QMetaType::registerNormalizedTypedef("vexo::nyx::CameraStatus", deviceStatus);
  // One standard string under all its names.
  const int text = qRegisterMetaType<std::string>("std::string");
  QMetaType::registerNormalizedTypedef("vexo::String", text);
  qRegisterMetaType<vexo::nyx::Camera>("vexo::nyx::Camera");
  QMetaType::registerNormalizedTypedef("vexo::DeviceId", text);
  qRegisterMetaType<vexo::nyx::User>("vexo::nyx::User");
  qRegisterMetaType<vexo::nyx::UserStatus>("vexo::nyx::UserStatus");
  QMetaType::registerNormalizedTypedef("vexo::UserId", text);
  qRegisterMetaType<vexo::nyx::ScreenWindow>("vexo::nyx::ScreenWindow");
  // The room's queued notices: known before any room window exists.
  qRegisterMetaType<vexo::nyx::ConnectionStatus>("vexo::nyx::ConnectionStatus");
  qRegisterMetaType<vexo::nyx::Message>("vexo::nyx::Message");
  qRegisterMetaType<vexo::nyx::OutgoingInviteType>("vexo::nyx::OutgoingInviteType");
  qRegisterMetaType<vexo::nyx::OutgoingStatus>("vexo::nyx::OutgoingStatus");
  qRegisterMetaType<vexo::nyx::RoomStatus>("vexo::nyx::RoomStatus");
  qRegisterMetaType<QMap<QString, QString>>("QMap<QString,QString>");
}

const char* const* clientMetaTypeNames(int* count) {
  *count = int(sizeof(kNames) / sizeof(kNames[0]));
  return kNames;
}
