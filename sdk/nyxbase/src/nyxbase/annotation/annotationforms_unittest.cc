/*
 * Checks the two forms in which annotation objects are written out and read back, JSON text and
 * protobuf messages. JSON is compared byte for byte with golden files, which are also read and
 * written again to close the loop, and refused input must leave the object as it was. The protobuf
 * tests cover the tool and arrow tables, the scaling of points between display and annotation
 * rectangles, and the ids an eraser carries. The last test lets protoc decode the serialized
 * bytes, so the field names are checked against the schema itself.
 */
#include <fstream>
#include <iterator>
#include <memory>

#include "gtest/gtest.h"
#include "room_cmd_2.1.0.pb.h"
#include "src/nyxbase/annotation/annotationobject.h"
#include "src/pdu/testing/protoc_decode.h"
#include "webrtc/base/testing/log_capture.h"

namespace rtcimp {
namespace {

std::string Golden(const std::string& name) {
  // Without NYX_SOURCE_ROOT the path is relative to the working directory, so the tests then have
  // to run from the source root.
  const char* root = getenv("NYX_SOURCE_ROOT");
  const std::string path =
      std::string(root ? root : ".") +
      "/sdk/nyxbase/src/nyxbase/annotation/testdata/forms/" + name;
  // Binary mode keeps line ends and UTF-8 bytes as stored. A file that cannot be opened fails the
  // expectation and yields an empty text, with which the calling test runs on.
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.good()) << path;
  std::string text((std::istreambuf_iterator<char>(in)),
                   std::istreambuf_iterator<char>());
  // The files end with a line feed; the texts do not.
  if (!text.empty() && text.back() == '\n')
    text.pop_back();
  return text;
}

// Arrays |depth| deep, past the reader's nesting limit.
std::string Deep(int depth) {
  // Deep(2) is "[[]]". The brackets are balanced, so the text is valid JSON and only its depth can
  // be the reason for refusing it.
  return std::string(depth, '[') + std::string(depth, ']');
}

std::string Json(AnnotationObject* object) {
  // Starts with other content, so a writer that appends to the text instead of replacing it fails
  // the comparison.
  std::string text = "left over";
  EXPECT_TRUE(object->CopyDataToJson(text));
  return text;
}

// Gives the base fields values that differ from one another, such as 1, 2, 3, 4 for the fill
// colour, so that swapped members show up. The display rectangle lies left of the origin to bring
// in negative coordinates.
void Style(AnnotationObject* o) {
  o->SetObjectId("obj 1");  // the space is part of the id
  o->SetAnnotationId("board-7");
  o->SetUserId("user_a");
  o->SetLineWidth(5);
  o->SetLineArrow(vexo::nyx::line_arrow_both);
  o->SetLineColor(tagColor(255, 0, 0, 255));
  o->SetFillColor(tagColor(1, 2, 3, 4));
  o->SetDisplayRect(tagRect(-1280, 0, 0, 1024));
  o->SetAnnotationRect(tagRect(0, 0, 1920, 1080));
}

TEST(AnnotationJsonTest, WritesTheGoldenTexts) {
  AnnotationObject base;
  EXPECT_EQ(Golden("base_new.json"), Json(&base));

  AnnotationRectangle rect;
  Style(&rect);
  // Copying from a line hands over the points only: the ids, colours and rectangles set by Style()
  // have to survive, or the golden text would not match.
  AnnotationLine corners;
  corners.SetPoints({10, 20}, {5, 40});
  rect.CopyDataFrom(&corners);
  EXPECT_EQ(Golden("rectangle.json"), Json(&rect));

  AnnotationPolyline empty;
  EXPECT_EQ(Golden("polyline_null_points.json"), Json(&empty));

  AnnotationPolyline line;
  Style(&line);
  // The name is spelled as bytes, so it does not depend on the encoding of the source file. A hex
  // escape runs on over following hex digits; here "l", "v" and the space end it.
  line.SetUserId("\xC3\xA9l\xC3\xA8ve \xE7\x94\xB0");  // "élève 田"
  AnnotationPolyline points;
  points.AddPoint({-1280, -20});
  points.AddPoint({0, 0});
  points.AddPoint({35, -7});
  line.CopyDataFrom(&points);
  EXPECT_EQ(Golden("polyline_utf8.json"), Json(&line));
}

TEST(AnnotationJsonTest, ReadsBackWhatItWrote) {
  AnnotationRectangle rect;
  ASSERT_TRUE(rect.CopyDataFromJson(Golden("rectangle.json")));
  EXPECT_EQ("obj 1", rect.GetObjectId());
  EXPECT_EQ(tagPoint(10, 20), rect.start());
  EXPECT_EQ(tagPoint(5, 40), rect.end());
  EXPECT_EQ(tagRect(-1280, 0, 0, 1024), rect.display_rect());
  // The corners {10, 20} and {5, 40} keep their order as start and end, but the rectangle around
  // them is sorted and its far edges lie one past the points: 10 + 1 = 11 and 40 + 1 = 41.
  EXPECT_EQ(tagRect(5, 20, 11, 41), rect.object_rect());
  EXPECT_EQ(tagColor(1, 2, 3, 4), rect.fill_color());
  EXPECT_EQ(6, rect.line_arrow());
  EXPECT_EQ(Golden("rectangle.json"), Json(&rect));

  AnnotationPolyline line;
  ASSERT_TRUE(line.CopyDataFromJson(Golden("polyline_utf8.json")));
  ASSERT_EQ(3u, line.points().size());
  EXPECT_EQ(tagPoint(-1280, -20), line.points()[0]);
  EXPECT_EQ("\xC3\xA9l\xC3\xA8ve \xE7\x94\xB0", line.GetUserId());

  AnnotationPolyline none;
  // A polyline accepts null points as an empty list, whereas a line without points is refused in
  // the next test.
  EXPECT_TRUE(none.CopyDataFromJson(Golden("polyline_null_points.json")));
  EXPECT_TRUE(none.points().empty());

  // Three points: start is the first, end the last.
  AnnotationLine three;
  ASSERT_TRUE(three.CopyDataFromJson(Golden("line_three_points.json")));
  EXPECT_EQ(tagPoint(1, 2), three.start());
  EXPECT_EQ(tagPoint(5, 6), three.end());

  // Absent members read as zero and replace what the object held.
  AnnotationObject base;
  base.SetDisplayRect(tagRect(1, 2, 3, 4));
  base.SetObjectId("x");
  // A plain base object has its members at the top level; the shapes wrap them in
  // "annotationbase".
  EXPECT_TRUE(base.CopyDataFromJson("{\"line_width_\":3}"));
  EXPECT_EQ(tagRect(), base.display_rect());
  EXPECT_EQ("", base.GetObjectId());
  EXPECT_EQ(3, base.line_width());
}

TEST(AnnotationJsonTest, RefusesBadTextsAndLeavesTheObject) {
  const std::string good_base = Golden("base_new.json");
  // Most rows hold one fault in an otherwise acceptable text, so the name says what is refused.
  // The points [{},{}] are good enough for a line, which leaves the base as the cause. 4294967296
  // is 2 to the power 32, one past what 32 bits can hold.
  struct Case {
    const char* name;
    std::string text;
  } const cases[] = {
      {"not json", "{\"points\":"},
      {"root array", "[1,2]"},
      {"root number", "7"},
      {"one point", "{\"annotationbase\":{},\"points\":[{\"x\":1,\"y\":1}]}"},
      {"no points", "{\"annotationbase\":{}}"},
      {"points object", "{\"annotationbase\":{},\"points\":{\"x\":1}}"},
      {"point kind",
       "{\"annotationbase\":{},\"points\":[{\"x\":\"1\",\"y\":1},{}]}"},
      {"base kind", "{\"annotationbase\":[],\"points\":[{},{}]}"},
      {"width text",
       "{\"annotationbase\":{\"line_width_\":\"3\"},\"points\":[{},{}]}"},
      {"width fraction",
       "{\"annotationbase\":{\"line_width_\":2.5},\"points\":[{},{}]}"},
      {"width too big",
       "{\"annotationbase\":{\"line_width_\":4294967296},\"points\":[{},{}]}"},
      {"negative tool",
       "{\"annotationbase\":{\"tool_type_\":-4},\"points\":[{},{}]}"},
      {"id number", "{\"annotationbase\":{\"object_id_\":5},\"points\":[{},{}]}"},
      {"rect array",
       "{\"annotationbase\":{\"object_rect_\":[1]},\"points\":[{},{}]}"},
      {"colour range",
       "{\"annotationbase\":{\"line_color_\":{\"r\":256}},\"points\":[{},{}]}"},
      {"arrays 100000 deep", std::string(100000, '[')},
      {"points nested past the reader's limit",
       "{\"annotationbase\":{},\"points\":[{},{}," + Deep(5000) + "]}"},
  };
  for (const Case& c : cases) {
    // The line is filled first so that there is something to lose. Comparing its whole text before
    // and after catches a reader that stores some members and then fails on a later one.
    AnnotationLine line;
    Style(&line);
    line.SetPoints({7, 8}, {9, 10});
    const std::string before = Json(&line);
    EXPECT_FALSE(line.CopyDataFromJson(c.text)) << c.name;
    EXPECT_EQ(before, Json(&line)) << c.name;
  }
  // The base object is never filled, so after four refusals it still has to write the same text as
  // a new one.
  AnnotationObject base;
  EXPECT_FALSE(base.CopyDataFromJson(Deep(5000)));
  EXPECT_FALSE(base.CopyDataFromJson("[]"));
  EXPECT_FALSE(base.CopyDataFromJson("{\"user_id_\":[]}"));
  EXPECT_FALSE(base.CopyDataFromJson("{\"tool_type_\":-1}"));
  EXPECT_EQ(good_base, Json(&base));
}

TEST(AnnotationJsonTest, RefusesTooManyPoints) {
  std::string text = "{\"annotationbase\":{},\"points\":[";
  // The loop includes its upper bound and so writes 65537 points, the number the log line has to
  // name.
  for (int i = 0; i <= 65536; ++i)
    text += i ? ",{}" : "{}";
  text += "]}";
  rtc::LogCapture log;
  AnnotationPolyline line;
  EXPECT_FALSE(line.CopyDataFromJson(text));
  EXPECT_TRUE(line.points().empty());
  EXPECT_EQ(1u, log.Count("65537 points refused."));
}

TEST(AnnotationJsonTest, CheckToolType) {
  // A text that cannot be read, or a tool type that is no valid number, gives 1, the mouse. A
  // readable object whose type or base is absent gives 0. In the last row the type 4 comes before
  // the deep part, but the text is refused as a whole and the answer is 1.
  struct Case {
    std::string text;
    int type;
  } const cases[] = {
      {Golden("rectangle.json"), 4},
      {Golden("base_new.json"), 0},  // no "annotationbase"
      {"not json", 1},
      {"[1]", 1},
      {"{\"annotationbase\":7}", 1},
      {"{\"annotationbase\":{\"tool_type_\":\"4\"}}", 1},
      {"{\"annotationbase\":{\"tool_type_\":-2}}", 1},
      {"{\"annotationbase\":{\"tool_type_\":8192}}", 8192},
      {"{\"annotationbase\":{}}", 0},
      {std::string(100000, '['), 1},
      {"{\"annotationbase\":{\"tool_type_\":4},\"points\":" + Deep(5000) + "}",
       1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.type, AnnotationObject::checkToolType(c.text)) << c.text;
}

TEST(AnnotationPduTest, BaseFieldsAndTheirConversions) {
  AnnotationRectangle rect;
  Style(&rect);
  AnnotationLine corners;
  corners.SetPoints({10, 20}, {5, 40});
  rect.CopyDataFrom(&corners);
  room_pdu::AnnotationObject message;
  ASSERT_TRUE(rect.CopyDataTo(&message));
  EXPECT_EQ(room_pdu::annotation_tool_rectangle, message.type());
  EXPECT_EQ(room_pdu::arrow2, message.arrow());
  EXPECT_EQ(0, message.ownernodeid());
  EXPECT_EQ("obj 1", message.objectid());
  EXPECT_EQ("user_a", message.owneruserid());
  EXPECT_EQ(255, message.linecolor().r());
  EXPECT_EQ(4, message.fillcolor().a());
  EXPECT_EQ(41, message.objectrect().bottom());
  // Protobuf reports true only when each required field is set, so this also covers fields not
  // compared above.
  EXPECT_TRUE(message.IsInitialized());

  AnnotationObject back;
  ASSERT_TRUE(back.CopyDataFrom(&message));
  EXPECT_EQ(4, back.ToolType());
  EXPECT_EQ(6, back.line_arrow());
  EXPECT_EQ(5, back.line_width());
  EXPECT_EQ(tagRect(5, 20, 11, 41), back.object_rect());
  EXPECT_EQ(tagColor(1, 2, 3, 4), back.fill_color());
  EXPECT_EQ(tagRect(), back.display_rect());  // rectangles do not travel

  // Tools and arrows outside the tables.
  struct ToolCase {
    int bit;
    room_pdu::AnnotationType type;
  } const tools[] = {{2, room_pdu::annotation_tool_line},
                     {8192, room_pdu::annotation_tool_failure},
                     {1, room_pdu::annotation_tool_mouse},
                     {6, room_pdu::annotation_tool_mouse},
                     {16384, room_pdu::annotation_tool_mouse}};
  // Reading JSON is a way to give a plain base object any tool value, including 6 and 16384, which
  // match no single tool and are sent as the mouse.
  for (const ToolCase& c : tools) {
    AnnotationObject o;
    o.CopyDataFromJson("{\"tool_type_\":" + std::to_string(c.bit) + "}");
    room_pdu::AnnotationObject m;
    o.CopyDataTo(&m);
    EXPECT_EQ(c.type, m.type()) << c.bit;
  }
  // Undo, redo and clear are message types without a drawing tool, so on arrival they become 1, as
  // the mouse does.
  for (room_pdu::AnnotationType type :
       {room_pdu::annotation_tool_undo, room_pdu::annotation_tool_redo,
        room_pdu::annotation_tool_clear, room_pdu::annotation_tool_mouse}) {
    room_pdu::AnnotationObject m;
    m.set_type(type);
    AnnotationObject o;
    o.CopyDataFrom(&m);
    EXPECT_EQ(1, o.ToolType()) << type;
  }
  struct ArrowCase {
    int arrow;
    room_pdu::LineArrow sent;
    int back;
  } const arrows[] = {{1, room_pdu::none, 1},
                      {2, room_pdu::begin, 2},
                      {4, room_pdu::end, 4},
                      {6, room_pdu::arrow2, 6},
                      {3, room_pdu::none, 1}};  // no value: sent as none
  // Each arrow goes out and comes back. The value 3 does not survive the trip: it is sent as none
  // and returns as 1.
  for (const ArrowCase& c : arrows) {
    AnnotationObject o;
    o.SetLineArrow(static_cast<vexo::nyx::LineArrowType>(c.arrow));
    room_pdu::AnnotationObject m;
    o.CopyDataTo(&m);
    EXPECT_EQ(c.sent, m.arrow()) << c.arrow;
    AnnotationObject b;
    b.CopyDataFrom(&m);
    EXPECT_EQ(c.back, b.line_arrow()) << c.arrow;
  }
}

TEST(AnnotationPduTest, ScaledPointsBetweenDisplayAndAnnotation) {
  room_pdu::Annotation2Point message;
  message.mutable_start()->set_x(100);
  message.mutable_start()->set_y(100);
  message.mutable_end()->set_x(400);
  message.mutable_end()->set_y(50);
  message.mutable_objectbase()->mutable_objectrect()->set_right(9);

  AnnotationLine line;
  // The display is twice the annotation rectangle in both directions, so received points double,
  // {400, 50} becoming {800, 100}, and sent points halve again.
  line.SetDisplayRect(tagRect(0, 0, 1600, 900));
  line.SetAnnotationRect(tagRect(0, 0, 800, 450));
  ASSERT_TRUE(line.CopyDataFromScaled(&message));
  EXPECT_EQ(tagPoint(200, 200), line.start());
  EXPECT_EQ(tagPoint(800, 100), line.end());
  EXPECT_EQ(9, line.object_rect().right);  // as received, unmapped

  room_pdu::Annotation2Point out;
  ASSERT_TRUE(line.CopyDataToScaled(&out));
  EXPECT_EQ(100, out.start().x());
  EXPECT_EQ(100, out.start().y());
  EXPECT_EQ(400, out.end().x());

  AnnotationLine plain;
  ASSERT_TRUE(plain.CopyDataFrom(&message));
  EXPECT_EQ(tagPoint(100, 100), plain.start());

  // A rectangle without extent gives no scale: points copy unscaled.
  struct Case {
    tagRect display;
    tagRect annotation;
  } const flat[] = {{tagRect(0, 0, 1600, 900), tagRect(0, 0, 0, 450)},
                    {tagRect(0, 0, 1600, 900), tagRect(0, 0, 800, 0)},
                    {tagRect(0, 0, 0, 0), tagRect(0, 0, 800, 450)}};
  // With either rectangle flat, both directions have to fall back to plain copying. One zero side
  // is enough: a height of 0 leaves x unscaled too.
  for (const Case& c : flat) {
    AnnotationLine l;
    l.SetDisplayRect(c.display);
    l.SetAnnotationRect(c.annotation);
    ASSERT_TRUE(l.CopyDataFromScaled(&message));
    room_pdu::Annotation2Point o;
    l.CopyDataToScaled(&o);
    EXPECT_EQ(100, o.start().x());
    EXPECT_EQ(400, o.end().x());
  }

  room_pdu::AnnotationMultiPoint multi;
  for (int i = 0; i < 3; ++i) {
    room_pdu::Point* p = multi.add_points();
    p->set_x(100 * i);
    p->set_y(-50 * i);
  }
  AnnotationPolyline poly;
  // The points received are {0, 0}, {100, -50} and {200, -100}, to be doubled like those of the
  // line above.
  poly.SetDisplayRect(tagRect(0, 0, 1600, 900));
  poly.SetAnnotationRect(tagRect(0, 0, 800, 450));
  ASSERT_TRUE(poly.CopyDataFromScaled(&multi));
  ASSERT_EQ(3u, poly.points().size());
  // trunc(x + 0.5): -199.5 becomes -199.
  EXPECT_EQ(tagPoint(400, -199), poly.points()[2]);
  // Rounding is not symmetric below zero, so negative values may shift by one on the round trip.
  // The last y came in as -100 and was stored as -199; halved it is -99.5, plus 0.5 gives -99.
  room_pdu::AnnotationMultiPoint back;
  poly.CopyDataToScaled(&back);
  ASSERT_EQ(3, back.points_size());
  EXPECT_EQ(200, back.points(2).x());
  EXPECT_EQ(-99, back.points(2).y());
}

TEST(AnnotationPduTest, RefusesTooManyPoints) {
  room_pdu::AnnotationMultiPoint multi;
  for (int i = 0; i <= 65536; ++i)
    multi.add_points();
  rtc::LogCapture log;
  AnnotationPolyline poly;
  EXPECT_FALSE(poly.CopyDataFrom(&multi));
  // The scaled path must apply the same limit as the plain one, so the message is logged twice in
  // all.
  EXPECT_FALSE(poly.CopyDataFromScaled(&multi));
  EXPECT_TRUE(poly.points().empty());
  EXPECT_EQ(2u, log.Count("65537 points refused."));
}

TEST(AnnotationPduTest, EraserListsItsIds) {
  AnnotationLine a, b;
  a.SetObjectId("first");
  b.SetObjectId("second");
  // The eraser is built from the objects themselves, but what travels is their ids, in the order
  // given.
  AnnotationEraser eraser({&a, &b});
  room_pdu::AnnotationList list;
  ASSERT_TRUE(eraser.CopyDataTo(&list));
  ASSERT_EQ(2, list.eraserids_size());
  EXPECT_EQ("first", list.eraserids(0));
  EXPECT_EQ("second", list.eraserids(1));
  EXPECT_EQ(room_pdu::annotation_tool_eraser_line, list.objectbase().type());
  // Its JSON text carries no ids.
  std::string text;
  eraser.CopyDataToJson(text);
  EXPECT_EQ(std::string::npos, text.find("first"));

  // A received eraser has no objects to point to, so the ids are all it can give back.
  AnnotationEraser received;
  ASSERT_TRUE(received.CopyDataFrom(&list));
  std::vector<std::string> ids;
  received.GetErasedIds(ids);
  EXPECT_EQ((std::vector<std::string>{"first", "second"}), ids);
}

// protoc, reading the schema on its own, sees the fields the tables name.
TEST(AnnotationPduTest, ProtocDecodesTheShapes) {
  AnnotationLine line;
  Style(&line);
  // Style() set a 1920 by 1080 annotation rectangle. Making it equal to the display rectangle
  // gives a scale of one.
  line.SetAnnotationRect(tagRect(-1280, 0, 0, 1024));  // no mapping
  line.SetPoints({3, 4}, {30, -40});
  room_pdu::Annotation2Point two;
  line.CopyDataToScaled(&two);
  std::string bytes;
  // The partial form does not insist on required fields, so an unset one would not stop the test
  // here.
  ASSERT_TRUE(two.SerializePartialToString(&bytes));
  const std::string text =
      pdu_testing::ProtocDecode("room_pdu.Annotation2Point",
                                "room_cmd_2.1.0.proto", bytes);
  ASSERT_FALSE(text.empty());
  // These are the names in the schema, not the C++ accessors. protoc prints only fields present in
  // the bytes, so "ownerNodeId: 0" shows that the zero was written out.
  for (const char* field :
       {"objectId: \"obj 1\"", "annotationId: \"board-7\"", "ownerNodeId: 0",
        "ownerUserId: \"user_a\"", "type: annotation_tool_line",
        "arrow: arrow2", "lineWidth: 5", "start {", "end {"}) {
    EXPECT_NE(std::string::npos, text.find(field)) << field << "\n" << text;
  }

  AnnotationPolyline poly;
  // No rectangles are set on this polyline, so there is no scale and the points are copied as they
  // are.
  poly.AddPoint({1, 2});
  poly.AddPoint({3, 4});
  room_pdu::AnnotationMultiPoint multi;
  poly.CopyDataToScaled(&multi);
  ASSERT_TRUE(multi.SerializePartialToString(&bytes));
  const std::string multi_text = pdu_testing::ProtocDecode(
      "room_pdu.AnnotationMultiPoint", "room_cmd_2.1.0.proto", bytes);
  EXPECT_NE(std::string::npos, multi_text.find("type: annotation_tool_polyline"))
      << multi_text;
  // Counts the point blocks in the decoded text. Each search resumes one character after the last
  // match, so none is counted twice.
  EXPECT_EQ(2u, [&] {
    size_t n = 0;
    for (size_t at = multi_text.find("points {"); at != std::string::npos;
         at = multi_text.find("points {", at + 1))
      ++n;
    return n;
  }());

  // The space in the id shows that it is carried as one string and not split.
  AnnotationLine gone;
  gone.SetObjectId("gone 1");
  AnnotationEraser eraser({&gone});
  room_pdu::AnnotationList list;
  eraser.CopyDataTo(&list);
  ASSERT_TRUE(list.SerializePartialToString(&bytes));
  const std::string list_text = pdu_testing::ProtocDecode(
      "room_pdu.AnnotationList", "room_cmd_2.1.0.proto", bytes);
  EXPECT_NE(std::string::npos, list_text.find("eraserIds: \"gone 1\""))
      << list_text;
  EXPECT_NE(std::string::npos,
            list_text.find("type: annotation_tool_eraser_line"));
}

}  // namespace
}  // namespace rtcimp
