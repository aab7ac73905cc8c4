// The JSON text forms of annotation objects: the base text of every object
// and the nested text ("annotationbase" and "points") of two-point and
// multi-point shapes.

#include <json/json.h>

#include <sstream>

#include "src/nyxbase/annotation/annotationobject.h"
#include "src/nyxbase/json_reader.h"
#include "src/nyxbase/rtlogmessage.h"

namespace rtcimp {

namespace {

// A form from another participant may carry any number of points; more
// than this is no drawing anybody made.
const Json::ArrayIndex kMaxPoints = 65536;

Json::Value RectValue(const tagRect& r) {
  Json::Value v(Json::objectValue);
  v["bottom"] = r.bottom;
  v["left"] = r.left;
  v["right"] = r.right;
  v["top"] = r.top;
  return v;
}

Json::Value ColorValue(const tagColor& c) {
  Json::Value v(Json::objectValue);
  v["a"] = c.a();
  v["b"] = c.b();
  v["g"] = c.g();
  v["r"] = c.r();
  return v;
}

std::string Render(const Json::Value& root) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  builder["emitUTF8"] = true;
  return Json::writeString(builder, root);
}

// A text nested past the reader's depth limit is no valid JSON either: the
// application's add and update calls refuse it like any other.
bool Parse(const std::string& text, Json::Value* root) {
  return rtcbase::ReadJson(text, root);
}

// Members of the forms: absent reads as zero (or empty), any other kind
// than the expected one fails the whole read.
bool ReadInt(const Json::Value& parent, const char* key, int32_t* out) {
  const Json::Value* v = rtcbase::JsonMember(parent, key);
  if (!v) {
    *out = 0;
    return true;
  }
  return rtcbase::JsonAs(*v, out);
}

bool ReadString(const Json::Value& parent, const char* key, std::string* out) {
  const Json::Value* v = rtcbase::JsonMember(parent, key);
  if (!v) {
    out->clear();
    return true;
  }
  return rtcbase::JsonAs(*v, out);
}

bool ReadObject(const Json::Value& parent,
                const char* key,
                const Json::Value** out) {
  static const Json::Value kEmpty(Json::objectValue);
  if (!parent.isMember(key)) {
    *out = &kEmpty;
    return true;
  }
  const Json::Value& v = parent[key];
  if (!v.isObject())
    return false;
  *out = &v;
  return true;
}

bool ReadRect(const Json::Value& parent, const char* key, tagRect* out) {
  const Json::Value* v;
  return ReadObject(parent, key, &v) && ReadInt(*v, "left", &out->left) &&
         ReadInt(*v, "top", &out->top) && ReadInt(*v, "right", &out->right) &&
         ReadInt(*v, "bottom", &out->bottom);
}

bool ReadColor(const Json::Value& parent, const char* key, tagColor* out) {
  const Json::Value* v;
  if (!ReadObject(parent, key, &v))
    return false;
  int32_t c[4];
  static const char* const kKeys[4] = {"r", "g", "b", "a"};
  for (int i = 0; i < 4; ++i) {
    if (!ReadInt(*v, kKeys[i], &c[i]) || c[i] < 0 || c[i] > 255)
      return false;
  }
  *out = tagColor(c[0], c[1], c[2], c[3]);
  return true;
}

// The points of a nested text: false for a wrong kind or too many points.
bool ReadPoints(const Json::Value& root, std::vector<tagPoint>* out) {
  out->clear();
  if (!root.isMember("points") || root["points"].isNull())
    return true;
  const Json::Value& points = root["points"];
  if (!points.isArray())
    return false;
  if (points.size() > kMaxPoints) {
    RTLOG(LS_WARNING) << "annotation text with " << points.size()
                      << " points refused.";
    return false;
  }
  out->reserve(points.size());
  for (const Json::Value& v : points) {
    tagPoint p;
    if (!v.isObject() || !ReadInt(v, "x", &p.x) || !ReadInt(v, "y", &p.y))
      return false;
    out->push_back(p);
  }
  return true;
}

// The root object of a nested text and its "annotationbase" member.
bool ParseNested(const std::string& text,
                 Json::Value* root,
                 const Json::Value** base) {
  return Parse(text, root) && root->isObject() &&
         ReadObject(*root, "annotationbase", base);
}

}  // namespace

// The eleven base members of |object|: the body of the base text and the
// "annotationbase" of the nested one. A friend in all but name: it reads
// and writes the protected members through these two helpers.
class AnnotationJsonForm {
 public:
  static Json::Value Write(const AnnotationObject& o) {
    Json::Value v(Json::objectValue);
    v["annotation_id_"] = o.annotation_id_;
    v["annotation_rect_"] = RectValue(o.annotation_rect_);
    v["display_rect_"] = RectValue(o.display_rect_);
    v["fill_color_"] = ColorValue(o.fill_color_);
    v["line_arrow_"] = o.line_arrow_;
    v["line_color_"] = ColorValue(o.line_color_);
    v["line_width_"] = o.line_width_;
    v["object_id_"] = o.object_id_;
    v["object_rect_"] = RectValue(o.object_rect_);
    v["tool_type_"] = o.tool_type_;
    v["user_id_"] = o.user_id_;
    return v;
  }

  // The nested text: "annotationbase" rendered by jsoncpp, then the points
  // written the way jsoncpp writes them (integers, no whitespace), without
  // a value tree of a node per coordinate; none is null.
  static std::string WriteNested(const AnnotationObject& o,
                                 const tagPoint* points,
                                 size_t count) {
    std::string text = "{\"annotationbase\":";
    text += Render(Write(o));
    text += ",\"points\":";
    if (count == 0) {
      text += "null}";
      return text;
    }
    text.reserve(text.size() + count * 24 + 2);
    text += '[';
    for (size_t i = 0; i < count; ++i) {
      text += i ? ",{\"x\":" : "{\"x\":";
      text += std::to_string(points[i].x);
      text += ",\"y\":";
      text += std::to_string(points[i].y);
      text += '}';
    }
    text += "]}";
    return text;
  }

  // Into |o| only when every member reads.
  static bool Read(const Json::Value& v, AnnotationObject* o) {
    AnnotationObject read;
    if (!ReadInt(v, "tool_type_", &read.tool_type_) || read.tool_type_ < 0 ||
        !ReadInt(v, "line_arrow_", &read.line_arrow_) ||
        !ReadInt(v, "line_width_", &read.line_width_) ||
        !ReadString(v, "object_id_", &read.object_id_) ||
        !ReadString(v, "annotation_id_", &read.annotation_id_) ||
        !ReadString(v, "user_id_", &read.user_id_) ||
        !ReadColor(v, "line_color_", &read.line_color_) ||
        !ReadColor(v, "fill_color_", &read.fill_color_) ||
        !ReadRect(v, "object_rect_", &read.object_rect_) ||
        !ReadRect(v, "display_rect_", &read.display_rect_) ||
        !ReadRect(v, "annotation_rect_", &read.annotation_rect_)) {
      return false;
    }
    o->tool_type_ = read.tool_type_;
    o->line_arrow_ = read.line_arrow_;
    o->line_width_ = read.line_width_;
    o->object_id_ = read.object_id_;
    o->annotation_id_ = read.annotation_id_;
    o->user_id_ = read.user_id_;
    o->line_color_ = read.line_color_;
    o->fill_color_ = read.fill_color_;
    o->object_rect_ = read.object_rect_;
    o->display_rect_ = read.display_rect_;
    o->annotation_rect_ = read.annotation_rect_;
    return true;
  }
};

bool AnnotationObject::CopyDataToJson(std::string& out) {
  out = Render(AnnotationJsonForm::Write(*this));
  return true;
}

bool AnnotationObject::CopyDataFromJson(std::string text) {
  Json::Value root;
  return Parse(text, &root) && root.isObject() &&
         AnnotationJsonForm::Read(root, this);
}

vexo::nyx::AnnotationToolType AnnotationObject::checkToolType(
    std::string text) {
  Json::Value root;
  const Json::Value* base;
  if (!ParseNested(text, &root, &base))
    return vexo::nyx::att_mouse;
  int32_t type;
  if (!ReadInt(*base, "tool_type_", &type) || type < 0)
    return vexo::nyx::att_mouse;
  return static_cast<vexo::nyx::AnnotationToolType>(type);
}

bool Annotation2Point::CopyDataToJson(std::string& out) {
  const tagPoint points[2] = {start_, end_};
  out = AnnotationJsonForm::WriteNested(*this, points, 2);
  return true;
}

bool Annotation2Point::CopyDataFromJson(std::string text) {
  Json::Value root;
  const Json::Value* base;
  std::vector<tagPoint> points;
  if (!ParseNested(text, &root, &base) || !ReadPoints(root, &points) ||
      points.size() < 2) {
    return false;
  }
  if (!AnnotationJsonForm::Read(*base, this))
    return false;
  start_ = points.front();
  end_ = points.back();
  return true;
}

bool AnnotationMultiPoint::CopyDataToJson(std::string& out) {
  out = AnnotationJsonForm::WriteNested(*this, points_.data(), points_.size());
  return true;
}

bool AnnotationMultiPoint::CopyDataFromJson(std::string text) {
  Json::Value root;
  const Json::Value* base;
  std::vector<tagPoint> points;
  if (!ParseNested(text, &root, &base) || !ReadPoints(root, &points))
    return false;
  if (points_.size() + points.size() > kMaxPoints) {
    RTLOG(LS_WARNING) << "annotation text with " << points.size()
                      << " points refused.";
    return false;
  }
  if (!AnnotationJsonForm::Read(*base, this))
    return false;
  points_.insert(points_.end(), points.begin(), points.end());
  return true;
}

}  // namespace rtcimp
