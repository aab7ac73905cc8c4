#pragma once

// The client's one store of settings and session values. It loads
// custom/setting.ini of the data root once, keeps every value in memory,
// pushes the media values into the engine while loading, answers getters
// from memory and writes single keys back when a setter changes a persisted
// value. It also keeps the session's values that are never written: the
// session id, the room token, the current room's parameters, the camera
// capability and the video quality levels those parameters give.
//
// Each change of a persisted value is in the file when its setter returns:
// nothing waits in memory, so no end of the program (a crash, an exit, a
// kill) can lose one.
//
// No lock: created and written on the GUI thread; other threads read only
// values that do not change after loading (getLogLevel, getInitVersion).

#include <string>

#include <QString>
#include <QVariant>

#include "shell/param_info.h"
#include "nyx/nyx_video_options.h"

class EngineFace;
class QSettings;

class CSettingManager {
 public:
  // The store of the data root's custom/setting.ini, created and loaded on
  // the first call; never destroyed.
  static CSettingManager* instance();

  // A store of the INI file at |file| that pushes options into |engine|
  // (not owned). Loaded by load().
  CSettingManager(const QString& file, EngineFace* engine);
  CSettingManager(const CSettingManager&) = delete;
  CSettingManager& operator=(const CSettingManager&) = delete;

  // Reads every key; a missing or unreadable file gives the defaults.
  bool load();

  // Persisted values.
  QString getAccessKey() const { return accessKey_; }
  QString getSecretKey() const { return secretKey_; }
  QString getLoglevel() const { return loglevel_; }
  QString getLogfile() const { return logfile_; }
  QString getInitSite() const { return initSite_; }
  QString getRootUrl() const { return rooturl_; }
  QString getUrl() const { return url_; }
  QString getInviteSite() const;
  bool isMediaUseDtls() const { return mediaUseDtls_; }
  // The file names "mediausedtls" at all (else the default applies).
  bool hasMediaUseDtls() const { return mediaUseDtlsGiven_; }
  QString getDefaultMode() const { return defaultMode_; }
  QString getRoomId() const { return roomId_; }
  QString getUserId() const { return userId_; }
  QString getOutgoingAddress() const { return outgoingAddress_; }
  QString getOutgoingUser() const { return outgoingUser_; }
  QString getOutgoingPass() const { return outgoingPass_; }
  QString getAppScheme() const { return appScheme_; }
  QString getDefVersion() const { return defVersion_; }
  int getVideoWidth() const { return videoWidth_; }
  int getVideoHeight() const { return videoHeight_; }
  int getVideoFrameRate() const { return videoFrameRate_; }
  int getSubscribeQuality() const { return subscribeQuality_; }
  int getPublishedQuality() const { return publishedQuality_; }
  bool isRenderUseCapture() const { return renderUseCapture_; }
  int getVideoCodec() const { return videoCodec_; }
  std::string getAudioCodec() const { return audioCodec_; }
  int getPublishOption() const { return publishOption_; }
  int getRenderScalingType() const { return renderScalingType_; }
  QString getRtmpSite() const { return rtmpSite_; }
  // The live service's address that cloud recordings are pushed to
  // ("setting/cloudRecordUrl").
  QString getCloudRecordUrl() const { return cloudRecordUrl_; }
  QString getHlsSite() const { return hlsSite_; }
  bool isVideoRenderGdi() const { return videoRenderGdi_; }
  int getAudioDelayOffset() const { return audioDelayOffset_; }
  bool isAudioAecDAEcho() const { return audioAecDAEcho_; }
  bool isAudioNoiseSuppression() const { return audioNoiseSuppression_; }
  bool isAudioAutoGainControl() const { return audioAutoGainControl_; }
  bool isAudioHighpassFilter() const { return audioHighpassFilter_; }
  // {"ip_tag":"...","idc_code":"..."}
  QString getMcuParams() const { return mcuParams_; }
  bool isUseSelfId() const { return useSelfId_; }
  int getMinVideoBitrate() const { return roomParams_.min_bandwidth; }
  int getMaxVideoBitrate() const { return roomParams_.max_bandwidth; }
  bool isUserNext() const { return userNext_; }
  bool isOpenAudio() const { return openAudio_; }
  bool isOpenVideo() const { return openVideo_; }
  bool isAutoLogin() const { return autoLogin_; }
  bool isOnlyRecordAudio() const { return onlyRecordAudio_; }
  QString getScRecordedFilesPath() const { return scRecordedFilesPath_; }
  int getAudioRecordType() const { return audioRecordType_; }
  int getRecordType() const { return recordType_; }
  bool isAttachThumbnailToRecord() const { return attachThumbnail_; }
  bool isAttachTimestampToRecord() const { return attachTimestamp_; }
  QString getRtspDevAddr() const { return rtspDevAddr_; }
  int getExDevOption() const { return exDevOption_; }
  QString getSiteId() const { return siteId_; }
  bool isRtspPubEncd() const { return rtspPubEncd_; }
  QString getConfApp() const { return confApp_; }
  QString getConnectorPort() const { return connectorPort_; }
  QString getLvsPort() const { return lvsPort_; }
  QString getFilePort() const { return filePort_; }
  bool isMultipleClients() const { return multipleClients_; }
  int getLogLevel() const { return logLevel_; }
  QString getInitVersion() const { return initVersion_; }

  // Values of the session.
  QString getRoomToken() const { return roomToken_; }
  QString getSessionId() const { return sessionId_; }
  const ParamInfo& getRoomParams() const { return roomParams_; }
  bool isAvcMode() const { return roomParams_.is_auto_avc_mode; }
  bool isRoomLocked() const { return roomParams_.is_lock; }
  vexo::nyx::CameraCapability getCameraCapability() const { return camera_; }
  int getCenterVideoQuality() const { return centerQuality_; }
  int getGalleryVideoQuality() const { return galleryQuality_; }
  int getThumbnailVideoQuality() const { return thumbnailQuality_; }

  // Folders.
  QString getAppPath() const;
  QString getSdkServerConfigPath() const;

  // Persisting setters: a changed value is stored and its key written
  // (the room id and the keep-the-name flag with the next flush).
  void SetRoomID(const QString& roomId);
  void setUserId(const QString& userId);
  void setIsAutoLogin(bool on);  // always writes
  void setIsUserNext(bool on);
  void setIsOpenAudio(bool on);
  void setIsOpenVideo(bool on);
  void setAudioAecDAEcho(bool on);
  void setOnlyRecordAudio(bool on);
  void setScRecordedFilesPath(const QString& path);
  void setAudioRecordType(int type);
  void setRecordType(int type);
  void setAttachThumbnailToRecord(bool on);
  void setAttachTimestampToRecord(bool on);
  // An address with a password is written sealed.
  void setRtspDevAddr(const QString& address);
  void setExDevOption(int option);
  void setInitSite(const QString& host);
  void setConfApp(const QString& host);

  // Setters of the session's values.
  void setRoomToken(const QString& token) { roomToken_ = token; }
  void setSessionId(const QString& id) { sessionId_ = id; }
  void setSiteId(const QString& id) { siteId_ = id; }
  void setRoomLocked(bool locked) { roomParams_.is_lock = locked; }
  void updateRoomParams(const ParamInfo& params);
  void setCaptureCapability(const vexo::nyx::CameraCapability& capability);

  // Stores one key in the file.
  void writeSetting(const QString& key, const QVariant& value);

  // Hands the SDK its log file in |logFolder|.
  void initSdkLog(const QString& logFolder);

 private:
  QVariant read(const QSettings& settings, const char* key) const;

  const QString file_;
  EngineFace* const engine_;

  QString accessKey_, secretKey_, loglevel_, logfile_, initSite_, rooturl_,
      url_, inviteSite_, defaultMode_, roomId_, userId_, outgoingAddress_,
      outgoingUser_, outgoingPass_, appScheme_, defVersion_;
  bool mediaUseDtls_ = false;
  bool mediaUseDtlsGiven_ = false;
  int videoWidth_ = 640, videoHeight_ = 480, videoFrameRate_ = 20;
  int subscribeQuality_ = 0, publishedQuality_ = 0;
  bool renderUseCapture_ = false;
  int videoCodec_ = 0;
  std::string audioCodec_;
  int publishOption_ = 0;
  int renderScalingType_ = 3;
  QString rtmpSite_, hlsSite_, cloudRecordUrl_;
  bool videoRenderGdi_ = false;
  int audioDelayOffset_ = 0;
  bool audioAecDAEcho_ = false, audioNoiseSuppression_ = false,
       audioAutoGainControl_ = false, audioHighpassFilter_ = false;
  QString mcuParams_;
  bool useSelfId_ = false, userNext_ = false, openAudio_ = false,
       openVideo_ = false, autoLogin_ = false, onlyRecordAudio_ = false;
  QString scRecordedFilesPath_;
  int audioRecordType_ = 0, recordType_ = 0;
  bool attachThumbnail_ = false, attachTimestamp_ = false;
  QString rtspDevAddr_;
  // The file holds the address's password in the clear.
  bool rtspDevAddrInClear_ = false;
  int exDevOption_ = 0;
  QString siteId_;
  bool rtspPubEncd_ = false;
  QString confApp_, connectorPort_, lvsPort_, filePort_;
  bool multipleClients_ = false;
  int logLevel_ = 0;
  QString initVersion_ = "0.0.0";

  QString roomToken_, sessionId_;
  ParamInfo roomParams_;
  vexo::nyx::CameraCapability camera_;
  int centerQuality_ = 0, galleryQuality_ = 0, thumbnailQuality_ = 0;
};
