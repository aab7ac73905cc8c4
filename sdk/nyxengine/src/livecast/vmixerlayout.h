#pragma once

// Where the easy room's mixer puts the cameras. A layout keeps the sub
// videos now in the mix, computes their rectangles as fractions of the
// mixed picture and turns every change into calls of the video module's
// mixer; the module draws. The overlay layout shows one main video with
// small overlays in a row along an edge, the segment layout cuts the
// picture into halves, the manual layout takes the application's
// rectangles.
//
// No lock of its own: the easy room calls a layout only while it holds its
// room lock. All arithmetic is single precision, so the places are the
// same bit for bit wherever they are computed.

#include <list>
#include <string>

#include "nyx/nyx_easyroom.h"
#include "nyx/nyx_video.h"

namespace rtcimp {

class VMixerLayout {
 public:
  virtual ~VMixerLayout();
  virtual bool isAutoLayout();
  virtual bool hasSpace();
  // Clears the mixer's overlays and the list.
  virtual void clearVideos();
  // False when there is no video module or the id is not in the mix.
  virtual bool removeSubVideo(const std::string& deviceId);
  virtual void resetParams();

  int type() const { return m_type; }
  // Clears the mix and pushes the size to |video|'s mixer.
  int initMVideo(vexo::nyx::IMVideo* video);
  // Clears the mix and pushes the size; 1009 for a size not positive.
  int setMixerSize(int width, int height);
  // "#RRGGBB" (either case) is the mixer's background colour; any other
  // text is kept, logged and drawn black.
  int setBackgroud(const std::string& background);
  int setScaleType(int scale);
  int resetInMVideo();
  const std::list<std::string>& subVideos() const { return m_subVideos; }

 protected:
  explicit VMixerLayout(int type);

  vexo::nyx::IMVideo* m_video = nullptr;
  int m_type;
  int m_scaleType = 3;
  int m_width = 0;
  int m_height = 0;
  std::string m_background;
  std::list<std::string> m_subVideos;
};

class VManualLayout : public VMixerLayout {
 public:
  VManualLayout();
  bool hasSpace() override;
  // An id already in the mix keeps its rectangle: 0.
  int addSubVideo(const std::string& deviceId,
                  int zorder,
                  float x,
                  float y,
                  float w,
                  float h);
  // An id not in the mix is added.
  int updateSubVideo(const std::string& deviceId,
                     int zorder,
                     float x,
                     float y,
                     float w,
                     float h);
};

class VAutoLayout : public VMixerLayout {
 public:
  void clearVideos() override;
  bool removeSubVideo(const std::string& deviceId) override;
  void resetParams() override;
  virtual void relayout();

  // w and h in [0.1, 1.0], the starting corner in [0.0, 1.0]: 1008
  // otherwise; 1015 while sub videos are placed.
  int autoLayoutParams(bool isTopdown,
                       float w,
                       float h,
                       float x_begin,
                       float y_begin);
  // At the cursor; false without space or video module.
  bool addSubVideo(const std::string& deviceId);

  float width() const { return m_w; }
  float height() const { return m_h; }
  bool isPortrait() const { return m_isPortrait; }

 protected:
  explicit VAutoLayout(int type) : VMixerLayout(type) {}

  float start() const { return m_isPortrait ? m_y_begin : m_x_begin; }
  float nextX() const { return m_isPortrait ? m_x_begin : m_curr_x_or_y; }
  float nextY() const { return m_isPortrait ? m_curr_x_or_y : m_y_begin; }
  float step() const { return m_isPortrait ? m_h : m_w; }
  void advance();

  bool m_isTopdown = true;
  float m_x_begin = 0.0f;
  float m_y_begin = 0.0f;
  float m_curr_x_or_y = 0.0f;
  float m_w = 1.0f;
  float m_h = 1.0f;
  bool m_isPortrait = true;
};

class VOverlayAutoLayout : public VAutoLayout {
 public:
  VOverlayAutoLayout();
  bool hasSpace() override;
  // The previous main video becomes a sub video where there is space.
  int setMainVideo(const std::string& deviceId);
  const std::string& mainVideo() const { return m_mainVideo; }

 private:
  std::string m_mainVideo;
};

class VSegmentAutoLayout : public VAutoLayout {
 public:
  VSegmentAutoLayout();
  bool hasSpace() override;
  // The larger size goes along the picture's shorter side: columns in a
  // landscape picture, rows in a portrait one.
  void resetParams() override;
};

// 1 segment, 2 manual, any other kind overlay (whose kind is then 0).
VMixerLayout* createMixerLayout(int kind);

}  // namespace rtcimp
