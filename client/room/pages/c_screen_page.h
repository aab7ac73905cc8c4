#pragma once

// The room's screen-share page: shares a local screen or window the user
// picked, lists what can be shared (with thumbnails), subscribes other
// participants' screens and hands them to the video page's centre, and
// starts and stops annotation on the screen shown. Invisible; every
// reaction runs on the GUI thread.

#include <memory>
#include <string>

#include <QMap>
#include <QString>

#include "nyx/nyx_screen.h"
#include "room/pages/c_detail_mod.h"

class CVideoView;

using Result = vexo::nyx::Result;

class CScreenPage : public CDetailMod<vexo::nyx::IMScreen,
                                      vexo::nyx::IMScreen::IListener> {
  Q_OBJECT
 public:
  static constexpr int kAlreadyDone = 1021;
  static constexpr int kWrongState = 1015;
  static constexpr int kAnnotationBarOffset = 530;

  CScreenPage(QWidget* parent,
              RoomWindowFace* roomWnd,
              vexo::nyx::IMScreen* module);
  ~CScreenPage() override;

  // IMScreen::IListener; engine thread.
  void onScreenStatusNotify(vexo::nyx::DeviceStatus status,
                            const std::string& deviceId) override;
  void onScreenDataNotify(int level,
                          const std::string& description,
                          const std::string& deviceId) override;
  void onPublishScreenNotify(const vexo::nyx::ScreenWindow& screen) override;
  void onUnpublishScreenNotify(const vexo::nyx::ScreenWindow& screen) override;
  void onSubscribeResult(int result, const std::string& deviceId) override;
  void onUnsubscribeResult(int result, const std::string& deviceId) override;
  void onPublishScreenResult(int result, const std::string& deviceId) override;
  void onUnpublishScreenResult(int result,
                               const std::string& deviceId) override;

  // The shareable screens and windows by thumbnail path; 0 or the
  // module's error.
  int GetAllItems(QMap<QString, vexo::nyx::ScreenWindow>& items);
  // One item's thumbnail; 0 or 1000.
  int CaptuterImages(const vexo::nyx::ScreenWindow& item, const QString& path);
  bool isOwnScreenShown() const;

  const std::string& curDeviceId() const { return _curDeviceId; }
  bool shown() const { return _shown; }
  QString sharer() const { return _sharer; }
  bool isScreenInUse() const;

 public Q_SLOTS:
  bool openLocaScreen(bool value, vexo::nyx::ScreenWindow screen);
  void showAnnotation(bool on);
  bool getRemoteScreenIsPc(std::string deviceId);

  void slot_onScreenStatusNotify(vexo::nyx::DeviceStatus status,
                                 const vexo::DeviceId& fromId);
  void slot_onScreenDataNotify(int level,
                               const vexo::String& description,
                               const vexo::DeviceId& fromId);
  void slot_onPublishScreenNotify(const vexo::nyx::ScreenWindow& camera);
  void slot_onUnpublishScreenNotify(const vexo::nyx::ScreenWindow& camera);
  void slot_onSubscribeScreenResult(Result result, const vexo::DeviceId& fromId);
  void slot_onUnsubscribeScreenResult(Result result,
                                      const vexo::DeviceId& fromId);
  void slot_onPublishScreenResult(Result result, const vexo::DeviceId& fromId);
  void slot_onUnpublishScreenResult(Result result,
                                    const vexo::DeviceId& fromId);

 Q_SIGNALS:
  void sig_onScreenStatusNotify(vexo::nyx::DeviceStatus status,
                                const vexo::DeviceId& fromId);
  void sig_onScreenDataNotify(int level,
                              const vexo::String& description,
                              const vexo::DeviceId& fromId);
  void sig_onPublishScreenNotify(const vexo::nyx::ScreenWindow& camera);
  void sig_onUnpublishScreenNotify(const vexo::nyx::ScreenWindow& camera);
  void sig_onSubscribeScreenResult(Result result, const vexo::DeviceId& fromId);
  void sig_onUnsubscribeScreenResult(Result result,
                                     const vexo::DeviceId& fromId);
  void sig_onPublishScreenResult(Result result, const vexo::DeviceId& fromId);
  void sig_onUnpublishScreenResult(Result result, const vexo::DeviceId& fromId);

 private:
  void showRemoteScreen(const std::string& deviceId);
  void hideRemoteScreen(const std::string& deviceId);
  int publishLocal(const vexo::nyx::ScreenWindow& screen);

  std::unique_ptr<CVideoView> _annotationView;
  std::string _curDeviceId;
  bool _shown = false;
  vexo::nyx::ScreenWindow _localScreen;
  QString _sharer;
};
