#include "src/screen/screenimp.h"

#include <stdlib.h>

#include <sstream>
#include <utility>

#include "nyx/nyx_engine_option.h"
#include "nyx/nyx_fake_video_capturer.h"
#include "nyx/nyx_toolbar.h"
#include "nyx/nyx_video_render.h"
#include "nyx_os/window_system.h"
#include "room_cmd_2.1.0.pb.h"
#include "src/annotation/annotationimp.h"
#include "src/compatibility/deviceidcompatibilitymanager.h"
#include "src/nyxbase/peerconnection/webrtccommon.h"
#include "src/nyxbase/rtlogmessage.h"
#include "src/nyxcommon/nyxcheck.h"
#include "src/nyxcommon/nyxconvert.h"
#include "src/nyxcommon/nyxtostring.h"
#include "src/nyxengine/nyxengineimp.h"
#include "src/pdu/room_pdu_envelope.h"
#include "src/room/modulecalllog.h"
#include "src/screen/screendeviceimp.h"
#include "src/screen/screenimp_internal.h"
#include "src/remotectrl/remotectrlimp.h"

namespace rtcimp {

using namespace screen_internal;
using vexo::nyx::ScreenWindow;

// --- listener events
// ---------------------------------------------------------

void ScreenImp::PostToListener(const char* operation,
                               const std::string& text,
                               const std::function<void(IListener*)>& call) {
  std::lock_guard<std::recursive_mutex> lock(*m_lock);
  Note(operation, "m_listener = " + Pointer(m_listener) + text);
  rtcbase::RtThread* events = signalThread();
  IListener* listener = m_listener;
  if (listener && events)
    m_invoker->InvokeAsync(events, [listener, call] { call(listener); });
}

void ScreenImp::CallBack_onScreenStatusNotify(vexo::nyx::DeviceStatus status,
                                              std::string deviceId) {
  PostToListener(__func__,
                 ",status = " + std::to_string(status) + ",fromId = " + deviceId,
                 [status, deviceId](IListener* listener) {
                   listener->onScreenStatusNotify(status, deviceId);
                 });
}

void ScreenImp::CallBack_onScreenDataNotify(int level,
                                            std::string description,
                                            std::string deviceId) {
  PostToListener(__func__,
                 ", deviceId = " + deviceId + ", level = " +
                     std::to_string(level),
                 [level, description, deviceId](IListener* listener) {
                   listener->onScreenDataNotify(level, description, deviceId);
                 });
}

void ScreenImp::CallBack_onPublishScreenNotify(ScreenWindow screen) {
  PostToListener(__func__, ",screen = " + toString(screen),
                 [screen](IListener* listener) {
                   listener->onPublishScreenNotify(screen);
                 });
}

void ScreenImp::CallBack_onUnpublishScreenNotify(ScreenWindow screen) {
  PostToListener(__func__, ",screen = " + toString(screen),
                 [screen](IListener* listener) {
                   listener->onUnpublishScreenNotify(screen);
                 });
}

void ScreenImp::CallBack_onSubscribeResult(int result, std::string deviceId) {
  PostToListener(__func__,
                 ",result = " + std::to_string(result) + ",fromId = " + deviceId,
                 [result, deviceId](IListener* listener) {
                   listener->onSubscribeResult(result, deviceId);
                 });
}

void ScreenImp::CallBack_onUnsubscribeResult(int result, std::string deviceId) {
  PostToListener(__func__,
                 ",result = " + std::to_string(result) + ",fromId = " + deviceId,
                 [result, deviceId](IListener* listener) {
                   listener->onUnsubscribeResult(result, deviceId);
                 });
}

void ScreenImp::CallBack_onPublishScreenResult(int result,
                                               std::string deviceId) {
  PostToListener(__func__,
                 ",result = " + std::to_string(result) + ",fromId = " + deviceId,
                 [result, deviceId](IListener* listener) {
                   listener->onPublishScreenResult(result, deviceId);
                 });
}

void ScreenImp::CallBack_onUnpublishScreenResult(int result,
                                                 std::string deviceId) {
  PostToListener(__func__,
                 ",result = " + std::to_string(result) + ",fromId = " + deviceId,
                 [result, deviceId](IListener* listener) {
                   listener->onUnpublishScreenResult(result, deviceId);
                 });
}

// --- stream session reports
// --------------------------------------------------

void ScreenImp::onPublishScreenResult(int32_t result,
                                      const std::string& userId,
                                      const std::string& deviceId) {
  RTLOG_F(LS_INFO) << "result=" << result << ",userId=" << userId
                   << ",deviceId=" << deviceId;
  ScreenDeviceImp* screens = m_screenDevice;
  if (result == 0 && screens) {
    screens->UpdateScreenWindowStatus(getSelfUserId(), deviceId,
                                      vexo::nyx::ds_published);
    if (rtcbase::scoped_refptr<StreamSession> session = Session())
      session->setVideoBitrate(OwnMedia(deviceId), kMinScreenBitrate,
                               kMaxScreenBitrate, true);
  }
  ScreenWindow shared;
  {
    std::lock_guard<std::recursive_mutex> lock(*m_lock);
    // A refused publication shares nothing: the next one may go ahead.
    if (result != 0 && deviceId == m_sharedScreen.id)
      m_sharing = false;
    shared = m_sharedScreen;
  }
  CallBack_onPublishScreenResult(result, deviceId);
  if (result != 0 || !screens)
    return;
  CallBack_onPublishScreenNotify(screens->GetInternalScreen(deviceId));
  CallBack_onScreenStatusNotify(vexo::nyx::ds_published, deviceId);
  UpdateUserScreenStatus(getSelfUserId());
  CRemoteCtrlImp* control = remoteCtrl();
  if (control && deviceId == shared.id && shared.type == kWholeScreen) {
    // Others may now ask to control this desktop.
    control->setRemoteMode(vexo::nyx::IRemoteCtrl::kModeControlled);
    if (CRemoteEndImp* controlled = control->controlledSide())
      controlled->SetPubScreenUserId(deviceId, true);
  }
}

void ScreenImp::onUnpublishScreenResult(int32_t result,
                                        const std::string& userId,
                                        const std::string& deviceId) {
  RTLOG_F(LS_INFO) << "result=" << result << ",userId=" << userId
                   << ",deviceId=" << deviceId;
  ScreenDeviceImp* screens = m_screenDevice;
  if (result == 0) {
    {
      std::lock_guard<std::recursive_mutex> lock(*m_lock);
      if (deviceId == m_sharedScreen.id) {
        m_sharedScreen = ScreenWindow();
        m_sharing = false;
      }
    }
    if (screens)
      screens->UpdateScreenWindowStatus(getSelfUserId(), deviceId,
                                        vexo::nyx::ds_ready);
  }
  CallBack_onUnpublishScreenResult(result, deviceId);
  if (result != 0 || !screens)
    return;
  CallBack_onUnpublishScreenNotify(screens->GetInternalScreen(deviceId));
  CallBack_onScreenStatusNotify(vexo::nyx::ds_ready, deviceId);
  UpdateUserScreenStatus(getSelfUserId());
}

void ScreenImp::onSubscriptionScreenResult(int32_t result,
                                           const std::string& userId,
                                           const std::string& deviceId) {
  const std::string fullId = FullDeviceId(userId, deviceId);
  if (result == 0 && !(m_userManager && m_userManager->hasUser(userId))) {
    RTLOG_F(LS_WARNING)
        << "no such user. change result, and unsubscribeMedia deviceId = "
        << fullId << ", userId = " << userId;
    if (rtcbase::scoped_refptr<StreamSession> session = Session())
      session->unsubscribeMedia(MediaId(userId, deviceId, MediaId::kScreen));
    result = kWrongStatus;
  }
  CallBack_onSubscribeResult(result, fullId);
}

void ScreenImp::onUnSubscriptionScreenResult(int32_t result,
                                             const std::string& userId,
                                             const std::string& deviceId) {
  const std::string fullId = FullDeviceId(userId, deviceId);
  if (m_userManager && m_userManager->hasUser(userId)) {
    CallBack_onUnsubscribeResult(result, fullId);
    return;
  }
  RTLOG_F(LS_INFO) << "Don't call back,after user leave. deviceId = " << fullId
                   << ", userId = " << userId;
}

void ScreenImp::onPublishScreenNotify(
    const std::string& userId,
    const std::string& deviceId,
    const vexo::nyx::PublishVideoOptions& options) {
  const std::string fullId = FullDeviceId(userId, deviceId);
  ScreenDeviceImp* screens = m_screenDevice;
  if (!screens)
    return;
  screens->UpdateScreenWindowStatus(userId, fullId, vexo::nyx::ds_published);
  ScreenWindow screen = screens->GetInternalScreen(fullId);
  if (!screen.id.empty()) {
    screen.publishOptions = options;
    screens->UpdateScreenWindow(getOwnerId(fullId), screen);
  }
  {
    std::lock_guard<std::recursive_mutex> lock(*m_lock);
    m_remoteScreen = screen;
  }
  CallBack_onPublishScreenNotify(screen);
  CallBack_onScreenStatusNotify(vexo::nyx::ds_published, fullId);
  UpdateUserScreenStatus(userId);
}

void ScreenImp::onUnpublishScreenNotify(const std::string& userId,
                                        const std::string& deviceId) {
  const std::string fullId = FullDeviceId(userId, deviceId);
  const std::string owner = getOwnerId(fullId);
  ScreenDeviceImp* screens = m_screenDevice;
  if (!screens)
    return;
  screens->UpdateScreenWindowStatus(owner, fullId, vexo::nyx::ds_ready);
  CallBack_onUnpublishScreenNotify(screens->GetInternalScreen(fullId));
  CallBack_onScreenStatusNotify(vexo::nyx::ds_ready, fullId);
  UpdateUserScreenStatus(owner);
}

void ScreenImp::UpdateUserScreenStatus(const std::string& userId) {
  if (!m_userManager) {
    RTLOG_F(LS_WARNING) << "UserManger is null.";
    return;
  }
  ScreenDeviceImp* screens = m_screenDevice;
  if (!screens) {
    RTLOG_F(LS_WARNING) << "ScreenDevice is null.";
    return;
  }
  uint32_t bits = 0;
  std::vector<ScreenWindow> published;
  screens->GetPublishedScreens(published);
  for (const ScreenWindow& screen : published) {
    if (getOwnerId(screen.id) == userId) {
      bits |= kScreenBit;
      break;
    }
  }
  vexo::nyx::UserStatus status;
  status.setValue(bits);
  m_userManager->UpdateUserScreenStatus(userId, status);
}

void ScreenImp::CloseAllSubscriptionScreen(const std::string& userId) {
  ModuleCallLog::Record("ScreenImp::CloseAllSubscriptionScreen " + userId);
  Note(__func__, "userId=" + userId);
  ScreenDeviceImp* screens = m_screenDevice;
  if (!screens)
    return;
  std::vector<ScreenWindow> published;
  screens->GetPublishedScreens(published);
  for (ScreenWindow& screen : published) {
    if (getOwnerId(screen.id) != userId)
      continue;
    if (isScreenSubscribed(screen.id)) {
      detachRender(screen.id);
      unsubscribe(screen.id);
    }
    screens->UpdateScreenWindowStatus(userId, screen.id, vexo::nyx::ds_ready);
    screen.status = vexo::nyx::ds_none;
    CallBack_onUnpublishScreenNotify(screen);
    CallBack_onScreenStatusNotify(vexo::nyx::ds_none, screen.id);
  }
}

// --- the room's desktop messages
// ------------------------------------------------------

void ScreenImp::DispatchData(int type,
                             int priority,
                             int srcNodeId,
                             int dstNodeId,
                             const std::string& body) {
  ModuleCallLog::Record("ScreenImp::DispatchData " + std::to_string(type));
  switch (type) {
    case room_pdu::ADD_DESKTOP_MSG:
      HandleAddScreen(body, srcNodeId);
      break;
    case room_pdu::UPDATE_DESKTOP_MSG:
      HandleUpdateScreen(body, srcNodeId);
      break;
    case room_pdu::ANNOTATION_MSG:
      if (m_annotation)
        m_annotation->DispatchData(type, priority, srcNodeId, dstNodeId, body);
      break;
    default:
      break;
  }
}

bool ScreenImp::FromOwner(const char* operation,
                          int32_t nodeId,
                          int srcNodeId,
                          const room_pdu::Desktop& desktop,
                          ScreenWindow* screen,
                          std::string* userId) {
  // A participant announces and changes its own desktops only.
  if (nodeId != srcNodeId) {
    RTLOG(LS_WARNING) << kClass << operation << ": node " << srcNodeId
                      << " sent desktops of node " << nodeId << "; ignored.";
    return false;
  }
  *userId = getUserId(nodeId);
  if (userId->empty() || desktop.id().empty()) {
    RTLOG(LS_WARNING) << kClass << operation << ": desktop of unknown node "
                      << nodeId << " or without id; ignored.";
    return false;
  }
  screen->id = FullDeviceId(*userId, desktop.id());
  screen->name = desktop.name();
  screen->level = desktop.level();
  screen->description = desktop.description();
  screen->status = toDeviceStatus(desktop.status());
  return true;
}

void ScreenImp::AddUserDesktops(
    const std::string& userId,
    const std::vector<const room_pdu::Desktop*>& desktops) {
  ScreenDeviceImp* screens = m_screenDevice;
  if (!screens || userId.empty())
    return;
  for (const room_pdu::Desktop* desktop : desktops) {
    ScreenWindow screen;
    screen.id = FullDeviceId(userId, desktop->id());
    screen.name = desktop->name();
    screen.level = desktop->level();
    screen.description = desktop->description();
    screen.status = toDeviceStatus(desktop->status());
    if (desktop->id().empty() ||
        screens->AddScreenDevice(userId, screen) != 0)
      RTLOG(LS_WARNING) << kClass << "AddUserDesktops: desktop of " << userId
                        << " without id; ignored.";
    else
      HandOverAwaitingRender(screen);
  }
}

void ScreenImp::HandleAddScreen(const std::string& body, int srcNodeId) {
  room_pdu::AddDesktopMsg message;
  message.ParsePartialFromString(body);
  ScreenWindow screen;
  std::string userId;
  if (!FromOwner(__func__, message.node_id(), srcNodeId, message.desktop(),
                 &screen, &userId))
    return;
  Note(__func__, " id = " + screen.id);
  if (m_screenDevice)
    m_screenDevice->AddScreenDevice(userId, screen);
  HandOverAwaitingRender(screen);
}

void ScreenImp::HandleUpdateScreen(const std::string& body, int srcNodeId) {
  room_pdu::UpdateDesktopMsg message;
  message.ParsePartialFromString(body);
  ScreenWindow screen;
  std::string userId;
  if (!FromOwner(__func__, message.node_id(), srcNodeId, message.desktop(),
                 &screen, &userId))
    return;
  RTLOG_F(LS_INFO) << " id = " << screen.id;
  if (m_screenDevice)
    m_screenDevice->UpdateScreenWindow(userId, screen);
  HandOverAwaitingRender(screen);
  CallBack_onScreenDataNotify(screen.level, screen.description, screen.id);
}

}  // namespace rtcimp
