/*
 * Places cameras in a mixed picture: each layout keeps an ordered list of ids and sends the
 * matching calls to the video module's mixer. The automatic layouts hold a cursor that starts at a
 * corner, moves one tile for each added video and is run over the list again after a removal. The
 * picture's orientation picks the cursor's axis, so a new size empties the mix before it is
 * pushed. Nothing can be placed until initMVideo has supplied the module.
 */
#include "src/livecast/vmixerlayout.h"

#include "src/nyxbase/rtlogmessage.h"
#include "src/nyxcommon/nyxcheck.h"

namespace rtcimp {

namespace {

constexpr int kWrongStatus = 1015;
constexpr int kBadSize = 1009;

// The overlay layout's defaults: a row of 0.3 x 0.3 overlays along the
// bottom right, 0.1 above the lower edge (1 - 0.1 - 0.3 in single
// precision, one step below the float nearest 0.6).
constexpr float kOverlaySize = 0.3f;
constexpr float kOverlayX = 0.7f;
constexpr float kOverlayY = 1.0f - 0.1f - kOverlaySize;

// The mixer's colour of a background text "#RRGGBB" (either case): true
// with |rgb| set, false for any other text.
bool ColourOfText(const std::string& text, int* rgb) {
  // Exactly six digits follow, so the value is at most 0xFFFFFF and cannot overflow an int.
  if (text.size() != 7 || text[0] != '#')
    return false;
  int value = 0;
  for (size_t i = 1; i < text.size(); ++i) {
    const char c = text[i];
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      return false;
    // Appends one hex digit: for "#102030" the value runs 0x1, 0x10, 0x102 and ends at 0x102030.
    // It stays in a local, so a bad digit leaves |rgb| untouched.
    value = value * 16 + digit;
  }
  *rgb = value;
  return true;
}

}  // namespace

// --- the base

VMixerLayout::VMixerLayout(int type) : m_type(type) {
  RTLOG_F(LS_INFO) << "type=" << type << " this=" << this;
}

VMixerLayout::~VMixerLayout() {
  RTLOG_F(LS_INFO) << "type=" << m_type << ",subVideos=" << m_subVideos.size()
                   << " this=" << this;
}

bool VMixerLayout::isAutoLayout() {
  return m_type != vexo::nyx::vl_manual;
}

bool VMixerLayout::hasSpace() {
  return false;
}

void VMixerLayout::resetParams() {}

// The module is replaced before the clear, so the clear reaches the new one and not the old.
// Without a size the result is 1009, but the module is kept and setMixerSize can follow.
int VMixerLayout::initMVideo(vexo::nyx::IMVideo* video) {
  RTLOG_F(LS_INFO) << "video=" << video << " this=" << this;
  m_video = video;
  clearVideos();
  return resetInMVideo();
}

// The size is stored before the clear because the automatic layouts recompute their orientation
// from it in clearVideos. A size that is not positive is stored too, and the mix is already empty
// when 1009 comes back.
int VMixerLayout::setMixerSize(int width, int height) {
  RTLOG_F(LS_INFO) << "width=" << width << ",height=" << height
                   << " this=" << this;
  m_width = width;
  m_height = height;
  clearVideos();
  return resetInMVideo();
}

int VMixerLayout::setBackgroud(const std::string& background) {
  RTLOG_F(LS_INFO) << "background=" << background << " this=" << this;
  int rgb = 0;
  if (!background.empty() && !ColourOfText(background, &rgb)) {
    RTLOG_F(LS_WARNING) << "background is not #RRGGBB, black instead: "
                        << background << " this=" << this;
  }
  m_background = background;
  return resetInMVideo();
}

int VMixerLayout::setScaleType(int scale) {
  RTLOG_F(LS_INFO) << "scale=" << scale << " this=" << this;
  m_scaleType = scale;
  return 0;
}

int VMixerLayout::resetInMVideo() {
  // The size is checked before the module, so a missing size gives 1009 with or without one. With
  // a size but no module the answer is 0, and the values wait until initMVideo pushes them.
  if (m_width <= 0 || m_height <= 0)
    return kBadSize;
  if (!m_video)
    return 0;
  // The text as the application gave it; the mixer takes 0xRRGGBB, black
  // for a text without a colour.
  int rgb = 0;
  if (!ColourOfText(m_background, &rgb))
    rgb = 0;
  const int rv = m_video->setMixerVideoSize(m_width, m_height, rgb);
  if (rv != 0)
    RTLOG_F(LS_WARNING) << "setMixerVideoSize ret=" << rv << " this=" << this;
  return rv;
}

void VMixerLayout::clearVideos() {
  RTLOG_F(LS_INFO) << "subVideos=" << m_subVideos.size() << " this=" << this;
  if (m_video)
    m_video->clearMixerVideos();
  m_subVideos.clear();
}

bool VMixerLayout::removeSubVideo(const std::string& deviceId) {
  if (!m_video)
    return false;
  for (auto it = m_subVideos.begin(); it != m_subVideos.end(); ++it) {
    if (*it != deviceId)
      continue;
    RTLOG_F(LS_INFO) << "deviceId=" << deviceId << " this=" << this;
    m_video->removeMixerOverlayVideo(deviceId);
    m_subVideos.erase(it);
    return true;
  }
  return false;
}

// --- manual rectangles

VManualLayout::VManualLayout() : VMixerLayout(vexo::nyx::vl_manual) {}

bool VManualLayout::hasSpace() {
  return true;
}

int VManualLayout::addSubVideo(const std::string& deviceId,
                               int zorder,
                               float x,
                               float y,
                               float w,
                               float h) {
  if (!m_video) {
    RTLOG_F(LS_WARNING) << "failed. m_video is null. this=" << this;
    return kWrongStatus;
  }
  for (const std::string& id : m_subVideos) {
    if (id == deviceId)
      return 0;
  }
  RTLOG_F(LS_INFO) << "deviceId=" << deviceId << ",zorder=" << zorder
                   << ",x=" << x << ",y=" << y << ",w=" << w << ",h=" << h
                   << " this=" << this;
  // The mixer is asked first and the id listed only on success, so the list holds no video that
  // the mixer refused.
  const int rv = m_video->addMixerOverlayVideo(deviceId, zorder, x, y, w, h);
  if (rv != 0) {
    RTLOG_F(LS_WARNING) << "failed. ret=" << rv << " this=" << this;
    return rv;
  }
  m_subVideos.push_back(deviceId);
  return 0;
}

int VManualLayout::updateSubVideo(const std::string& deviceId,
                                  int zorder,
                                  float x,
                                  float y,
                                  float w,
                                  float h) {
  if (!m_video) {
    RTLOG_F(LS_WARNING) << "failed. m_video is null. this=" << this;
    return kWrongStatus;
  }
  bool listed = false;
  for (const std::string& id : m_subVideos)
    listed = listed || id == deviceId;
  if (!listed)
    return addSubVideo(deviceId, zorder, x, y, w, h);
  RTLOG_F(LS_INFO) << "deviceId=" << deviceId << ",zorder=" << zorder
                   << ",x=" << x << ",y=" << y << ",w=" << w << ",h=" << h
                   << " this=" << this;
  return m_video->updateMixerOverlayVideo(deviceId, zorder, x, y, w, h);
}

// --- automatic places

void VAutoLayout::clearVideos() {
  VMixerLayout::clearVideos();
  resetParams();
}

bool VAutoLayout::removeSubVideo(const std::string& deviceId) {
  if (!VMixerLayout::removeSubVideo(deviceId))
    return false;
  relayout();
  return true;
}

void VAutoLayout::resetParams() {
  // A square counts as portrait, as does the 0 x 0 size before setMixerSize. The orientation must
  // be settled first because start() picks the x or y corner by it.
  m_isPortrait = m_width <= m_height;
  m_curr_x_or_y = start();
}

void VAutoLayout::advance() {
  if (m_isTopdown)
    m_curr_x_or_y += step();
  else
    m_curr_x_or_y -= step();
}

// Places the list again in its order from the start. With a, b and c at x 0.7, 0.4 and 0.1 in a
// landscape overlay, removing a moves b to 0.7 and c to 0.4, and the cursor ends at 0.1, the next
// free place.
void VAutoLayout::relayout() {
  m_curr_x_or_y = start();
  for (const std::string& id : m_subVideos) {
    if (m_video)
      m_video->updateMixerOverlayVideo(id, 0, nextX(), nextY(), m_w, m_h);
    advance();
  }
}

int VAutoLayout::autoLayoutParams(bool isTopdown,
                                  float w,
                                  float h,
                                  float x_begin,
                                  float y_begin) {
  RTLOG_F(LS_INFO) << "isTopdown=" << isTopdown << ",w=" << w << ",h=" << h
                   << ",x_begin=" << x_begin << ",y_begin=" << y_begin
                   << " this=" << this;
  int rv = InputValueRange(w, 0.1f, 1.0f);
  if (rv == 0)
    rv = InputValueRange(h, 0.1f, 1.0f);
  if (rv == 0)
    rv = InputValueRange(x_begin, 0.0f, 1.0f);
  if (rv == 0)
    rv = InputValueRange(y_begin, 0.0f, 1.0f);
  if (rv != 0)
    return rv;
  // The exact comparison works because an unmoved cursor is a copy of start(), while a placed
  // video shifts it by at least 0.1, the smallest size allowed.
  if (m_curr_x_or_y != start()) {
    RTLOG_F(LS_WARNING)
        << "layout has sub videos, cann't set params before clear layout. "
           "xy_begin="
        << start() << ",m_curr_x_or_y=" << m_curr_x_or_y
        << ",overlays=" << m_subVideos.size() << " this=" << this;
    return kWrongStatus;
  }
  m_isTopdown = isTopdown;
  m_w = w;
  m_h = h;
  m_x_begin = x_begin;
  m_y_begin = y_begin;
  // Must follow the assignments, since the cursor is taken from the new corner. The segment
  // layout's override also reorders the new width and height here.
  resetParams();
  return 0;
}

bool VAutoLayout::addSubVideo(const std::string& deviceId) {
  if (!m_video)
    return false;
  if (!hasSpace()) {
    RTLOG_F(LS_WARNING) << "no spaces. deviceId:" << deviceId
                        << ",m_curr_x_or_y:" << m_curr_x_or_y
                        << ",m_h:" << m_h << ",m_w:" << m_w
                        << " this=" << this;
    return false;
  }
  RTLOG_F(LS_INFO) << "deviceId=" << deviceId << ",x=" << nextX()
                   << ",y=" << nextY() << " this=" << this;
  m_video->addMixerOverlayVideo(deviceId, 0, nextX(), nextY(), m_w, m_h);
  m_subVideos.push_back(deviceId);
  advance();
  return true;
}

// --- overlay

VOverlayAutoLayout::VOverlayAutoLayout()
    : VAutoLayout(vexo::nyx::vl_auto_overlay) {
  autoLayoutParams(false, kOverlaySize, kOverlaySize, kOverlayX, kOverlayY);
}

// Top-down, the next tile has to end before 0.99: with height 0.2 and start 0.1 in portrait, tiles
// fit at 0.1, 0.3, 0.5 and 0.7, and 0.9 is refused.
bool VOverlayAutoLayout::hasSpace() {
  // The height in both orientations: the overlays are square by default.
  if (m_isTopdown)
    return m_curr_x_or_y < 0.99f - m_h;
  // The slack below zero absorbs rounding: the default portrait places are 0.6, 0.3 and about
  // -0.00000006, and the third must still count. The next, near -0.3, does not.
  return m_curr_x_or_y > -0.01f;
}

int VOverlayAutoLayout::setMainVideo(const std::string& deviceId) {
  if (deviceId == m_mainVideo)
    return 0;
  if (!m_video)
    return kWrongStatus;
  RTLOG_F(LS_INFO) << "deviceId=" << deviceId << ",previous=" << m_mainVideo
                   << " this=" << this;
  // Taking the new main video out of the overlays first frees a place, so the old main video fits
  // even when the row was full.
  removeSubVideo(deviceId);
  const int rv = m_video->setMixerMainVideo(deviceId);
  if (rv != 0)
    return rv;
  if (!m_mainVideo.empty())
    addSubVideo(m_mainVideo);
  m_mainVideo = deviceId;
  return 0;
}

// --- segment

VSegmentAutoLayout::VSegmentAutoLayout()
    : VAutoLayout(vexo::nyx::vl_auto_segment) {
  // Runs while the size is still 0 x 0 and so portrait: resetParams turns 0.5 x 1.0 into rows 1.0
  // wide and 0.5 high. A later landscape size turns them into columns.
  autoLayoutParams(true, 0.5f, 1.0f, 0.0f, 0.0f);
}

// Top-down with halves the cursor reads 0, 0.5 and then 1.0, which is past 0.9, so two videos fill
// the picture.
bool VSegmentAutoLayout::hasSpace() {
  if (m_isTopdown)
    return m_curr_x_or_y < 0.9f;
  return m_curr_x_or_y > 0.1f;
}

void VSegmentAutoLayout::resetParams() {
  VAutoLayout::resetParams();
  // Both values are read before either is written. Choosing by size instead of swapping gives the
  // same result on repeated calls, and tiles turn with the picture.
  const float big = m_w > m_h ? m_w : m_h;
  const float small = m_w > m_h ? m_h : m_w;
  if (!m_isPortrait) {
    m_h = big;
    m_w = small;
  } else {
    m_h = small;
    m_w = big;
  }
}

// The caller owns the returned layout and must delete it.
VMixerLayout* createMixerLayout(int kind) {
  if (kind == vexo::nyx::vl_auto_segment)
    return new VSegmentAutoLayout();
  if (kind == vexo::nyx::vl_manual)
    return new VManualLayout();
  return new VOverlayAutoLayout();
}

}  // namespace rtcimp
