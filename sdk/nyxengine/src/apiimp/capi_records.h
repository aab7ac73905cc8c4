#pragma once

// The converters between the engine's records and the C records: Cpp2C
// fills a C record (texts cut to fit and terminated, the rest of each
// array zeroed), C2Cpp fills the engine's record (texts read up to the
// array's end at most; fields the C record lacks keep their values).

#include "nyx/nyx_capi_records.h"
#include "nyx/nyx_chat.h"
#include "nyx/nyx_common.h"
#include "nyx/nyx_record.h"
#include "nyx/nyx_types.h"
#include "nyx/nyx_video_options.h"
#include "nyx_export.h"

namespace rtcimp {

NYX_VISIBLE void RoomInfoCpp2C(const vexo::nyx::RoomInfo& from,
                               _NYXRoomInfo& to);
NYX_VISIBLE void RoomInfoC2Cpp(const _NYXRoomInfo& from,
                               vexo::nyx::RoomInfo& to);
NYX_VISIBLE void MessageCpp2C(const vexo::nyx::Message& from, NYXMessage& to);
NYX_VISIBLE void MessageC2Cpp(const NYXMessage& from, vexo::nyx::Message& to);
NYX_VISIBLE void DeviceCpp2C(const vexo::nyx::Device& from, NYXDevice& to);
NYX_VISIBLE void DeviceC2Cpp(const NYXDevice& from, vexo::nyx::Device& to);
NYX_VISIBLE void UserCpp2C(const vexo::nyx::User& from, _NYXUser& to);
NYX_VISIBLE void UserC2Cpp(const _NYXUser& from, vexo::nyx::User& to);
// Releases what |to| owned first; the addresses become new buffers of 256
// bytes that |to| owns (NYXRecordInfoRelease frees them).
NYX_VISIBLE void RecordCpp2C(const vexo::nyx::RecordInfo& from,
                             NYXRecordInfo& to);
NYX_VISIBLE void RecordC2Cpp(const NYXRecordInfo& from,
                             vexo::nyx::RecordInfo& to);
// The option masks only: a camera rebuilt from its C record has no stream
// capabilities in its publish options.
NYX_VISIBLE void VideoCpp2C(const vexo::nyx::VideoDevice& from,
                            NYXVideoDevice& to);
NYX_VISIBLE void VideoC2Cpp(const NYXVideoDevice& from,
                            vexo::nyx::VideoDevice& to);
NYX_VISIBLE void CameraCpp2C(const vexo::nyx::Camera& from, NYXCamera& to);
NYX_VISIBLE void CameraC2Cpp(const NYXCamera& from, vexo::nyx::Camera& to);
NYX_VISIBLE void ScreenCpp2C(const vexo::nyx::ScreenWindow& from,
                             NYXScreenWindow& to);
NYX_VISIBLE void ScreenC2Cpp(const NYXScreenWindow& from,
                             vexo::nyx::ScreenWindow& to);
NYX_VISIBLE void CapabilityCpp2C(const vexo::nyx::CameraCapability& from,
                                 NYXCameraCapability& to);
NYX_VISIBLE void CapabilityC2Cpp(const NYXCameraCapability& from,
                                 vexo::nyx::CameraCapability& to);

}  // namespace rtcimp

namespace rtcimp {

// The statistics of the room family (no exported converter).
void RoomStatsCpp2C(const vexo::nyx::RoomStats& from, NYXRoomStats& to);
void MediaStatsCpp2C(const vexo::nyx::MediaStats& from, NYXMediaStats& to);

}  // namespace rtcimp
