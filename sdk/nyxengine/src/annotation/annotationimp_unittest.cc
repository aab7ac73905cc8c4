// The annotation layer of a room over the real controller on a headless
// desktop: its entry rules, the defaults of start, the render binding,
// and the room messages both ways.

#include "src/annotation/annotationimp.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "nyx/nyx_video_render.h"
#include "nyx_os/testing/outside_tool.h"
#include "src/annotation/testing/annotation_room.h"
#include "src/nyxbase/annotation/nyxcontext.h"
#include "src/nyxbase/testing/sdk_log_capture.h"

namespace rtcimp {
namespace {

using vexo::nyx::AnnotationToolType;

// In these tests the local user is u1 at node 11, while u2 and u3 are peers at nodes 22 and 33.
// The first argument of Layer names the owner, so Layer("u2", false) is the local user looking at
// u2's screen, and passing true as the second argument makes a board. A false third argument
// leaves the layer not started; otherwise it comes back started with the mouse tool chosen.
class AnnotationImpTest : public testing::AnnotationRoom {};

// Nothing joins a room here and the layer is never bound to one, so the 1005 has to come from the
// missing controller before any room or thread is needed. The arguments are ones a started layer
// would accept, which keeps 1008, the answer to a bad argument, out of the picture.
TEST_F(AnnotationImpTest, WithoutControllerEveryForwardIs1005) {
  AnnotationImp layer(static_cast<AnnotationCapture*>(nullptr));
  vexo::nyx::WindowId window;
  const std::vector<std::pair<const char*, std::function<int()>>> cases = {
      {"start", [&] { return layer.start(); }},
      {"Stop", [&] { return layer.Stop(); }},
      {"setLineWidth", [&] { return layer.setLineWidth(3); }},
      {"setCurrentType",
       [&] { return layer.setCurrentType(vexo::nyx::att_line); }},
      {"undo", [&] { return layer.undo(); }},
      {"clear", [&] { return layer.clear(vexo::nyx::clear_all); }},
      {"setApplicationWindow",
       [&] { return layer.setApplicationWindow(vexo::nyx::WindowId(5), true); }},
      {"getMessageWindowId", [&] { return layer.getMessageWindowId(window); }},
  };
  // The calls are kept as closures beside their names, so a failure names the forward that
  // answered differently and the loop still runs the remaining ones.
  for (const auto& c : cases)
    EXPECT_EQ(1005, c.second()) << c.first;
  // These two return no status code: the missing controller shows as an invalid window id and a
  // null toolbar.
  EXPECT_FALSE(layer.createWhiteBoardWnd(0, 0, 10, 10, window).IsValid());
  EXPECT_EQ(nullptr, layer.getToolbar());
}

// A layer with a controller but without start() differs from one without a controller: its calls
// answer 0, as if they had succeeded, and the sole trace is a warning. A caller therefore cannot
// tell from the result that a setting was dropped.
TEST_F(AnnotationImpTest, NotStartedAnswersZeroAndChangesNothing) {
  JoinAll();
  auto layer = Layer("u1", false, false);
  rtcbase::testing::SdkLogCapture log(rtcbase::LS_WARNING);
  const std::vector<std::pair<const char*, std::function<int()>>> cases = {
      {"Stop", [&] { return layer->Stop(); }},
      {"setLineWidth", [&] { return layer->setLineWidth(9); }},
      {"setCurrentType",
       [&] { return layer->setCurrentType(vexo::nyx::att_line); }},
      {"setLineColor", [&] { return layer->setLineColor(1, 2, 3, 4); }},
      {"undo", [&] { return layer->undo(); }},
      {"redo", [&] { return layer->redo(); }},
      {"save", [&] { return layer->save(); }},
      {"clear", [&] { return layer->clear(vexo::nyx::clear_all); }},
      {"removeAnnotation", [&] { return layer->removeAnnotation("x"); }},
      {"redrawAll", [&] { return layer->redrawAll(); }},
  };
  for (const auto& c : cases)
    EXPECT_EQ(0, c.second()) << c.first;
  // One warning for each call in the table, Stop() included, so a row added above raises the
  // expected count by itself.
  EXPECT_EQ(cases.size(),
            log.Count("Annotation is not started, please call start "
                      "function first."));
  // The 9 passed in the table must not have reached the controller's context. The tool stays 0, a
  // value that means no tool was chosen yet, because it is start() that sets it to mouse, which is
  // 1.
  EXPECT_NE(9, layer->capture()->GetContext()->GetLineWidth());
  EXPECT_EQ(0, layer->currentTool());
}

TEST_F(AnnotationImpTest, StartSetsTheDefaultsAndReturnsTheControllersResult) {
  JoinAll();
  auto layer = Layer("u1", false);
  NYXContext* context = layer->capture()->GetContext();
  EXPECT_EQ(vexo::nyx::att_mouse, layer->currentTool());
  // The line colour is opaque red, while the fill has the same red with alpha 0, so shapes start
  // out unfilled.
  EXPECT_EQ(tagColor(255, 0, 0, 255), context->GetLineColor());
  EXPECT_EQ(tagColor(255, 0, 0, 0), context->GetFillColor());
  EXPECT_EQ(2, context->GetLineWidth());
  EXPECT_EQ(vexo::nyx::line_arrow_none, context->GetLineArrow());

  // Without a target the controller refuses, and so does start.
  std::unique_ptr<AnnotationImp> bare(new AnnotationImp(false, false));
  // The layer is bound to the room but never given a window or desktop to draw on, so the refusal
  // comes from the controller and not from a missing room.
  bare->bindRoom(room_.get(), room_->worker(), nullptr);
  EXPECT_NE(0, bare->start());
  EXPECT_FALSE(bare->capture()->isStarted());
  // A refused start leaves the defaults unset: the tool is still 0 and not mouse.
  EXPECT_EQ(0, bare->currentTool());
}

// Refused arguments give 1008 and must leave the earlier setting in place. Each row first sets a
// known value (width 7, tool mouse) so that a refused call can be told from one that stored its
// argument.
TEST_F(AnnotationImpTest, ArgumentTables) {
  JoinAll();
  auto layer = Layer("u1", false);
  const struct {
    int width;
    int result;
  } widths[] = {{0, 1008}, {1, 0}, {1000, 0}, {1001, 1008}, {-5, 1008}};
  // The accepted widths run from 1 to 1000 with both ends included. For 1001 the result is 1008
  // and the context still holds 7; for 1000 the result is 0 and the context holds 1000.
  for (const auto& c : widths) {
    layer->setLineWidth(7);
    EXPECT_EQ(c.result, layer->setLineWidth(c.width)) << c.width;
    EXPECT_EQ(c.result ? 7 : c.width,
              layer->capture()->GetContext()->GetLineWidth())
        << c.width;
  }
  // A tool is a single bit from 1 to 8192 (2^13). Combinations such as 2 | 4 = 6 are refused, and
  // so is 0x4000, the next bit up, whether alone or joined to a valid one.
  const struct {
    int type;
    int result;
  } types[] = {{0, 1008},          {2 | 4, 1008}, {16 | 32, 1008},
               {0x4000, 1008},     {1 | 0x4000, 1008},
               {16, 0},            {8192, 0}};
  for (const auto& c : types) {
    layer->setCurrentType(vexo::nyx::att_mouse);
    EXPECT_EQ(c.result,
              layer->setCurrentType(static_cast<AnnotationToolType>(c.type)))
        << c.type;
    // The 1 is the mouse tool set at the top of the loop, which a refused type must leave current.
    EXPECT_EQ(c.result ? 1 : c.type, layer->currentTool()) << c.type;
  }
  // A default-made id is invalid, and the layer refuses it as a bad argument although it is
  // started.
  EXPECT_EQ(1008, layer->setApplicationWindow(vexo::nyx::WindowId(), true));
  EXPECT_EQ(1008, layer->setDesktop(vexo::nyx::DesktopId()));
}

// A render that keeps the order of the calls it gets.
class RecordingRender : public vexo::nyx::IVideoRender {
 public:
  void SetSize(int, int) override {}
  void RenderFrame(const vexo::nyx::IVideoFrame*) override {}
  // The result follows the window member: with none set the render answers 1004, which lets a test
  // play a render that has no window yet.
  int GetWindowId(vexo::nyx::WindowId& id) const override {
    calls.push_back("GetWindowId");
    id = window;
    return window.IsValid() ? 0 : 1004;
  }
  int GetSize(int& width, int& height) const override {
    calls.push_back("GetSize");
    width = 640;
    height = 360;
    return 0;
  }
  int SetAnnotation(vexo::nyx::IMAnnotation* a) override {
    calls.push_back(a ? "SetAnnotation" : "SetAnnotation null");
    return 0;
  }
  // The call is recorded and then passed on to the base, which keeps the listener list. Without
  // the forwarding the layer would never hear that the render was destroyed, and the second half
  // of the test below would prove nothing.
  int AddDestroyNotify(IListener* l) override {
    calls.push_back("AddDestroyNotify");
    return DestroyNotify::AddDestroyNotify(l);
  }
  int RemoveDestroyNotify(IListener* l) override {
    calls.push_back("RemoveDestroyNotify");
    return DestroyNotify::RemoveDestroyNotify(l);
  }
  vexo::nyx::WindowId window;
  // Mutable because GetWindowId and GetSize are const and still have to record themselves.
  mutable std::vector<std::string> calls;
};

TEST_F(AnnotationImpTest, AVideoRenderIsBoundInOrderAndForgottenWhenGone) {
  JoinAll();
  // The render is declared outside the inner block so that it outlives the layer; the calls made
  // while the layer is destroyed are then still there to be read.
  RecordingRender render;
  render.window = vexo::nyx::WindowId(target_);
  {
    auto layer = Layer("u2", false, false);
    layer->setVideoRender(&render);
    // The layer registers itself with the render before it asks for the window and size, and it
    // does so although it has not been started.
    EXPECT_EQ((std::vector<std::string>{"SetAnnotation", "AddDestroyNotify",
                                        "GetWindowId", "GetSize"}),
              render.calls);
    // The layer was made as a screen layer; binding a render that has a valid window turned the
    // flag on.
    EXPECT_TRUE(layer->isWhiteboard());
    // Cleared so that the next comparison sees just what the layer's destructor does.
    render.calls.clear();
  }
  // The layer's end lets go of the render.
  EXPECT_EQ((std::vector<std::string>{"SetAnnotation null",
                                      "RemoveDestroyNotify"}),
            render.calls);

  // A render destroyed first is forgotten: the layer's end touches it not.
  auto layer = Layer("u2", false, false);
  {
    RecordingRender gone;
    layer->setVideoRender(&gone);
    EXPECT_FALSE(layer->isWhiteboard());  // no window: the flag unchanged
  }
  // The render is already gone at this point. Had the layer kept its pointer, its destructor would
  // call SetAnnotation and RemoveDestroyNotify on a dead object, as the first half shows it does
  // for a living one.
  layer.reset();
}

TEST_F(AnnotationImpTest, BoardCallbacksRecordAtLevelThree) {
  ConfigureUploads(0, "", 1, "", "5", "4");
  JoinAll();
  auto layer = Layer("u1", true);
  // Opened after the layer has been made and started, so records of that setup do not add to the
  // count of two below.
  rtcbase::testing::SdkLogCapture log(rtcbase::LS_INFO);
  EXPECT_EQ(0, layer->OnWhiteBoardClosed());
  layer->OnSaveBmpResult(1000, "/tmp/b.bmp");
  EXPECT_TRUE(log.Contains(
      "rtcimp::AnnotationImp::OnWhiteBoardClosed:,close my board from pc"));
  EXPECT_TRUE(log.Contains(
      "rtcimp::AnnotationImp::OnSaveBmpResult:,OnSaveBmpResult rt=1000"));
  // Both records reached the room's log path at level 3.
  EXPECT_EQ(2u, log.Count("msg level=3"));
}

// Messages to a shared screen's owner.

TEST_F(AnnotationImpTest, AViewersLineGoesToTheOwnerAlone) {
  JoinAll();
  // On the local user's own screen there is no other owner to tell, so drawing sends no
  // ANNOTATION_MSG.
  auto own = Layer("u1", false);
  Line(own.get(), {10, 10}, {90, 90});
  EXPECT_TRUE(Sent(room_pdu::ANNOTATION_MSG).empty());

  auto viewer = Layer("u2", false);
  Line(viewer.get(), {10, 10}, {90, 90});
  const auto packets = Sent(room_pdu::ANNOTATION_MSG);
  ASSERT_EQ(1u, packets.size());
  EXPECT_EQ(11, packets[0].src());
  EXPECT_EQ(22, packets[0].dst());
  // The body is wrapped twice: AnnotationMsg carries a serialized AnnotationMsgInternal, which in
  // turn carries the serialized shape. The wire type stands in both outer layers, and the node ids
  // of the inner one repeat those of the packet.
  room_pdu::AnnotationMsg outer;
  ASSERT_TRUE(outer.ParseFromString(packets[0].body()));
  room_pdu::AnnotationMsgInternal inner;
  ASSERT_TRUE(inner.ParseFromString(outer.annotation()));
  EXPECT_EQ(2u, outer.msg_type());
  EXPECT_EQ(2u, inner.msg_type());
  EXPECT_EQ(11, inner.srcnodeid());
  EXPECT_EQ(22, inner.dstnodeid());
  EXPECT_EQ("u2_screen1", inner.annotationid());
  room_pdu::Annotation2Point shape;
  ASSERT_TRUE(shape.ParseFromString(inner.annotation()));
  EXPECT_EQ(32u, shape.objectbase().objectid().size());  // a new GUID
  EXPECT_EQ("u2_screen1", shape.objectbase().annotationid());
  // The screen belongs to u2, but the object's owner is the user who drew it, here the local u1.
  EXPECT_EQ("u1", shape.objectbase().owneruserid());

  // Undo and redo follow; a render-window layer keeps them.
  EXPECT_EQ(0, viewer->undo());
  EXPECT_EQ(0, viewer->redo());
  std::vector<uint32_t> types;
  for (const auto& p : Sent(room_pdu::ANNOTATION_MSG)) {
    room_pdu::AnnotationMsg m;
    m.ParseFromString(p.body());
    types.push_back(m.msg_type());
  }
  // The wire type of a line is 2. The numbers 15 for undo and 16 for redo lie just past the tool
  // types 1 to 14 and come without a shape of their own to draw.
  EXPECT_EQ((std::vector<uint32_t>{2, 15, 16}), types);
}

// What the owner's screen takes: |build| changes the message from node 22.
TEST_F(AnnotationImpTest, TheOwnerTakesOnlySoundObjectsOfTheStampedSender) {
  JoinAll();
  auto owner = Layer("u1", false);
  auto viewerOfOther = Layer("u2", false);
  // Builds the doubly wrapped body. The wire type goes into both layers, while src goes into the
  // inner one alone, so a row can claim a sender that differs from the node id given to
  // DispatchData.
  auto make = [](uint32_t wire, int src, const std::string& shape) {
    room_pdu::AnnotationMsgInternal inner;
    inner.set_msg_type(wire);
    inner.set_annotation(shape);
    inner.set_annotationid("u1_screen1");
    inner.set_srcnodeid(src);
    inner.set_dstnodeid(11);
    room_pdu::AnnotationMsg outer;
    outer.set_msg_type(wire);
    outer.set_annotation(room_pdu::SerializeBody(inner));
    return room_pdu::SerializeBody(outer);
  };
  // The shape's own type is line whatever wire type it is later wrapped in. That is how the
  // rectangle row gets a message of type 3 around a shape that calls itself a line. The x0 in the
  // id keeps the rows apart.
  auto line = [](int x0, int x1, const std::string& owner) {
    room_pdu::Annotation2Point p;
    p.mutable_objectbase()->set_type(room_pdu::annotation_tool_line);
    p.mutable_objectbase()->set_annotationid("a-" + std::to_string(x0));
    p.mutable_objectbase()->set_owneruserid(owner);
    p.mutable_start()->set_x(x0);
    p.mutable_start()->set_y(5);
    p.mutable_end()->set_x(x1);
    p.mutable_end()->set_y(50);
    return room_pdu::SerializeBody(p);
  };
  room_pdu::AnnotationMultiPoint polygon;
  polygon.add_points()->set_x(1);
  polygon.add_points()->set_x(9);
  polygon.add_points()->set_y(9);
  const struct {
    const char* name;
    std::string body;
    size_t kept;
  } cases[] = {
      {"a line", make(2, 22, line(1, 40, "u2")), 1},
      {"a line said to be a rectangle", make(3, 22, line(6, 40, "u2")), 0},
      {"inner sender forged", make(2, 33, line(2, 40, "u2")), 0},
      {"coinciding points", make(2, 22, line(3, 3, "u2")), 0},
      {"polygon", make(6, 22, room_pdu::SerializeBody(polygon)), 0},
      {"eraser rectangle", make(10, 22, line(4, 40, "u2")), 0},
      {"mouse", make(1, 22, line(5, 40, "u2")), 0},
      {"not parsed", "\xff\xff", 0},
  };
  for (const auto& c : cases) {
    // Objects pile up across the rows, so each row is judged by how much the count grows. Both
    // layers get the same message, stamped 22, and the layer over u2's screen must keep none of
    // them, as the local user does not own that screen.
    const size_t before = Others(owner.get()).size();
    owner->DispatchData(room_pdu::ANNOTATION_MSG, 0, 22, 11, c.body);
    viewerOfOther->DispatchData(room_pdu::ANNOTATION_MSG, 0, 22, 11, c.body);
    EXPECT_EQ(before + c.kept, Others(owner.get()).size()) << c.name;
    EXPECT_TRUE(Others(viewerOfOther.get()).empty()) << c.name;
  }
  // The kept line is the stamped sender's, whatever it says: u2's undo
  // takes it, u3's does not.
  std::vector<AnnotationObject*> objects;
  owner->capture()->getOtherAnnoObj(objects);
  ASSERT_EQ(1u, objects.size());
  EXPECT_EQ("u2", objects[0]->GetUserId());
  // The inner sender agrees with the stamp (33), so this message is not a forged one. It changes
  // nothing because an undo reaches the objects of its own sender, and the one line kept is u2's.
  owner->DispatchData(room_pdu::ANNOTATION_MSG, 0, 33, 11, make(15, 33, ""));
  EXPECT_EQ(1u, Others(owner.get()).size());
  owner->DispatchData(room_pdu::ANNOTATION_MSG, 0, 22, 11, make(15, 22, ""));
  EXPECT_TRUE(Others(owner.get()).empty());
  // Redo from the same sender brings the undone line back, so an undo must leave the object
  // recoverable on the owner's side.
  owner->DispatchData(room_pdu::ANNOTATION_MSG, 0, 22, 11, make(16, 22, ""));
  EXPECT_EQ(1u, Others(owner.get()).size());
}

// Board messages.

TEST_F(AnnotationImpTest, ABoardBroadcastsItsSoundShapesOnly) {
  JoinAll();
  auto board = Layer("u1", true);
  Line(board.get(), {10, 10}, {10, 10});  // a dot: nothing a peer could draw
  AnnotationPolyline one;
  one.AddPoint({10, 10});
  // The polylines are handed straight to the callback and bypass the controller. They can live on
  // the stack here, and they never enter the controller's list, which is why one object, the last
  // line, is counted at the end.
  board->onAddAnnotationObjectEx(&one);
  EXPECT_TRUE(Updates().empty());
  AnnotationPolyline two;
  two.AddPoint({10, 10});
  two.AddPoint({40, 40});
  board->onAddAnnotationObjectEx(&two);
  EXPECT_TRUE(Updates().empty()) << "a polyline of two points";
  // Three points is the least a polyline needs to be sent; one and two points above sent nothing.
  AnnotationPolyline three;
  three.AddPoint({10, 10});
  three.AddPoint({40, 40});
  three.AddPoint({60, 20});
  board->onAddAnnotationObjectEx(&three);
  Line(board.get(), {10, 10}, {80, 30});
  const auto updates = Updates();
  // Of five shapes two went out, in drawing order: the three-point polyline (wire type 5), then
  // the line (wire type 2). Operation type 1 is an add.
  ASSERT_EQ(2u, updates.size());
  EXPECT_EQ(1u, updates[0].opertype());
  EXPECT_EQ(5u, updates[0].annotationtype());
  EXPECT_EQ(3, updates[0].annmutlipt().points_size());
  EXPECT_EQ(2u, updates[1].annotationtype());
  for (const auto& u : updates) {
    // In a board message objectid names the board, while annotationid names the single object with
    // a fresh 32-character id.
    EXPECT_EQ("b1", u.objectid());
    EXPECT_EQ("u1", u.operuserid());
    EXPECT_EQ(11, u.opernodeid());
    EXPECT_EQ(32u, u.annotationid().size());
  }
  // A destination of 0 addresses the whole room, unlike a screen's messages, which carry the
  // owner's node.
  for (const auto& p : Sent(room_pdu::UPDATE_ANNOTATION_MSG))
    EXPECT_EQ(0, p.dst());
  // The dot is not kept among the objects shown, listed or sent again.
  EXPECT_EQ(1u, Mine(board.get()).size());
  std::vector<std::string> json;
  board->collectObjectsAsJson("b1", json);
  EXPECT_EQ(1u, json.size());
}

TEST_F(AnnotationImpTest, HighlightsReuseTheirIdAndLeavingTheToolDeletesIt) {
  JoinAll();
  auto board = Layer("u1", true);
  board->setCurrentType(vexo::nyx::att_hlight_point);
  board->capture()->TouchDown({20, 20});
  board->capture()->TouchUp({20, 20});
  board->capture()->TouchDown({60, 20});
  board->capture()->TouchUp({60, 20});
  Drain();
  // Press and release of each click go out, all as one highlight.
  auto updates = Updates();
  // Two clicks, each with a press and a release, give 2 x 2 = 4 messages. The shared id lets a
  // receiver move one highlight about instead of collecting four.
  ASSERT_EQ(4u, updates.size());
  for (const auto& u : updates) {
    EXPECT_EQ(7u, u.annotationtype());
    EXPECT_EQ(updates[0].annotationid(), u.annotationid());
  }
  board->setCurrentType(vexo::nyx::att_line);
  updates = Updates();
  // Leaving the highlight tool sends a fifth message: operation 2 with type 9, the delete of one
  // object, naming the id the highlight used.
  ASSERT_EQ(5u, updates.size());
  EXPECT_EQ(2u, updates[4].opertype());
  EXPECT_EQ(9u, updates[4].annotationtype());
  EXPECT_EQ(updates[0].annotationid(), updates[4].annotationid());
  // Once only.
  board->setCurrentType(vexo::nyx::att_hlight_point);
  board->setCurrentType(vexo::nyx::att_line);
  EXPECT_EQ(5u, Updates().size());
}

// A peer's copy of the local user's board is fed what the board sent, as
// from node 22 under u2: after every step it holds what the board holds.
class RecordingLayerListener : public AnnotationImp::Listener {
 public:
  void onAnnotationAddNotifiy(std::string, AnnotationObject*) override {
    calls.push_back("add");
  }
  void onAnnotationDelNotifiy(std::string, const std::string&) override {
    calls.push_back("del");
  }
  void onAnnotationUpdateNotifiy(std::string,
                                 const std::string&,
                                 AnnotationObject*) override {
    calls.push_back("update");
  }
  void onAnnotationAddNotifiyStr(std::string, const std::string&) override {
    calls.push_back("addStr");
  }
  void onAnnotationUpdateNotifiyStr(std::string,
                                    const std::string&,
                                    const std::string&) override {
    calls.push_back("updateStr");
  }
  void onAnnotaionClearNotfiy(std::string, std::string user) override {
    calls.push_back("clear " + user);
  }
  std::vector<std::string> calls;
};

TEST_F(AnnotationImpTest, EraseUndoRedoAndClearKeepAPeerEqual) {
  JoinAll();
  auto board = Layer("u1", true);
  auto peer = Layer("u3", true);  // another's board: the others' side
  RecordingLayerListener listener;
  // Needed before the first feed: a board layer without a listener drops what it receives, so the
  // peer would stay empty.
  peer->setListener(&listener);
  // Updates() returns the messages sent since the test began, so this index marks how many the
  // peer has already been given, and each feed continues from there.
  size_t fed = 0;
  auto feed = [&] {
    const auto updates = Updates();
    for (; fed < updates.size(); ++fed) {
      room_pdu::UpdateAnnotationMsg m = updates[fed];
      // User and node have to be rewritten together and match the stamp passed below, since a
      // change whose sender does not agree with its stamp is ignored.
      m.set_operuserid("u2");
      m.set_opernodeid(22);
      peer->HandleWhiteBoardAnnotation(m, 22);
    }
    std::vector<std::string> mine = Mine(board.get());
    std::vector<std::string> seen = Others(peer.get());
    // Both sides are sorted because an undone erase may put an object back at another place in the
    // list; the comparison is about which objects exist, not their order. The listener check
    // guards against two empty lists passing as equal when nothing was ever delivered.
    std::sort(mine.begin(), mine.end());
    std::sort(seen.begin(), seen.end());
    return mine == seen && !listener.calls.empty();
  };
  Line(board.get(), {10, 10}, {200, 10});
  Line(board.get(), {10, 100}, {200, 100});
  Line(board.get(), {10, 200}, {200, 200});
  EXPECT_TRUE(feed());
  EXPECT_EQ(3u, Others(peer.get()).size());
  // The eraser crosses the first two lines: one erase each.
  Draw(board.get(), vexo::nyx::att_eraser_line,
       {{100, 5}, {100, 10}, {100, 60}, {100, 100}, {100, 105}});
  EXPECT_EQ(1u, Mine(board.get()).size());
  EXPECT_TRUE(feed()) << "erase";
  EXPECT_EQ(0, board->undo());
  // One undo restores one line, 1 to 2, since each crossed line was recorded as its own step
  // though a single stroke erased both.
  EXPECT_EQ(2u, Mine(board.get()).size());
  EXPECT_TRUE(feed()) << "undo of an erase";
  EXPECT_EQ(0, board->redo());
  EXPECT_EQ(1u, Mine(board.get()).size());
  EXPECT_TRUE(feed()) << "redo of the erase";
  EXPECT_EQ(0, board->undo());
  EXPECT_EQ(0, board->undo());
  // With both erases taken back the next undo reaches the drawing itself and removes a line, 3 to
  // 2.
  EXPECT_EQ(3u, Mine(board.get()).size());
  EXPECT_TRUE(feed()) << "both erases undone";
  EXPECT_EQ(0, board->undo());
  EXPECT_EQ(2u, Mine(board.get()).size());
  EXPECT_TRUE(feed()) << "undo of a line";
  EXPECT_EQ(0, board->clear(vexo::nyx::clear_all));
  EXPECT_TRUE(Mine(board.get()).empty());
  EXPECT_TRUE(feed()) << "clear";
  // The peer reports the clear under u2, the user the feed wrote into the message, not under the
  // local user who cleared the board.
  EXPECT_EQ("clear u2", listener.calls.back());
}

TEST_F(AnnotationImpTest, ReceivedBoardChangesAreTakenFromTheirSenderOnly) {
  JoinAll();
  auto board = Layer("u1", true);
  Line(board.get(), {10, 10}, {200, 10});
  ASSERT_EQ(1u, Mine(board.get()).size());
  const std::string mineId = Mine(board.get())[0];
  RecordingLayerListener listener;
  board->setListener(&listener);
  // Chosen before the messages arrive so that the end of the test can see that lines and polylines
  // taken from a peer did not switch the tool.
  board->setCurrentType(vexo::nyx::att_rectangle);

  auto update = [](uint32_t oper, uint32_t type, const std::string& user,
                   int node, const std::string& id) {
    room_pdu::UpdateAnnotationMsg m;
    m.set_opertype(oper);
    m.set_objectid("b1");
    m.set_annotationtype(type);
    m.set_annotationid(id);
    m.set_opernodeid(node);
    m.set_operuserid(user);
    // The shape is put in the field that fits its type: two points for 2 to 14, a point list for 5
    // and 6, none for 17, which is a clear. Type 4 gets the same start and end, (1, 0), to make
    // the coinciding case.
    if (type >= 2 && type <= 14 && type != 5 && type != 6) {
      m.mutable_ann2pt()->mutable_objectbase()->set_type(
          static_cast<room_pdu::AnnotationType>(type));
      m.mutable_ann2pt()->mutable_objectbase()->set_annotationid(id);
      m.mutable_ann2pt()->mutable_start()->set_x(1);
      m.mutable_ann2pt()->mutable_end()->set_x(type == 4 ? 1 : 50);
    } else if (type == 5 || type == 6) {
      m.mutable_annmutlipt()->mutable_objectbase()->set_type(
          static_cast<room_pdu::AnnotationType>(type));
      m.mutable_annmutlipt()->mutable_objectbase()->set_annotationid(id);
      m.mutable_annmutlipt()->add_points()->set_x(1);
      m.mutable_annmutlipt()->add_points()->set_x(9);
      m.mutable_annmutlipt()->add_points()->set_y(9);
    }
    return m;
  };
  // The rows build on one another, so others and mine are running totals and the order matters.
  // For example, others goes to 1 with l2, to 2 with the polyline, back to 1 when l2 is deleted,
  // and to 0 when u2 clears what is left.
  const struct {
    const char* name;
    room_pdu::UpdateAnnotationMsg msg;
    int src;
    size_t others;
    size_t mine;
  } cases[] = {
      {"another's line", update(1, 2, "u2", 22, "l2"), 22, 1, 1},
      {"forged user clears mine", update(2, 17, "u1", 22, ""), 22, 1, 1},
      {"forged user removes mine", update(2, 9, "u1", 11, mineId), 22, 1, 1},
      {"forged node", update(1, 2, "u2", 33, "l3"), 22, 1, 1},
      {"polygon", update(1, 6, "u2", 22, "p"), 22, 1, 1},
      {"eraser rectangle", update(1, 10, "u2", 22, "e"), 22, 1, 1},
      {"coinciding points", update(1, 4, "u2", 22, "dot"), 22, 1, 1},
      {"polyline", update(1, 5, "u2", 22, "pl"), 22, 2, 1},
      {"a line whose shape says polyline",
       [&] {
         // The message type and the field used agree on a line; just the type inside the shape
         // says polyline. Such a disagreement is enough to refuse the object.
         auto m = update(1, 2, "u2", 22, "mix");
         m.mutable_ann2pt()->mutable_objectbase()->set_type(
             room_pdu::annotation_tool_polyline);
         return m;
       }(),
       22, 2, 1},
      {"delete of one", update(2, 9, "u2", 22, "l2"), 22, 1, 1},
      {"u3 clears its own", update(2, 17, "u3", 33, ""), 33, 1, 1},
      {"u2 clears its own", update(2, 17, "u2", 22, ""), 22, 0, 1},
  };
  for (const auto& c : cases) {
    board->HandleWhiteBoardAnnotation(c.msg, c.src);
    EXPECT_EQ(c.others, Others(board.get()).size()) << c.name;
    EXPECT_EQ(c.mine, Mine(board.get()).size()) << c.name;
  }
  // Refused rows notify nobody. An accepted add is told twice, as an object and as JSON text. The
  // clear by u3 is passed on although u3 had nothing on the board, and it leaves u2's polyline in
  // place.
  EXPECT_EQ((std::vector<std::string>{"add", "addStr", "add", "addStr", "del",
                                      "clear u3", "clear u2"}),
            listener.calls);
  // A received object leaves the local tool alone.
  EXPECT_EQ(vexo::nyx::att_rectangle, board->currentTool());
  EXPECT_EQ(vexo::nyx::att_rectangle, board->capture()->getCurrentType());

  // Without a listener nothing is applied.
  board->setListener(nullptr);
  board->HandleWhiteBoardAnnotation(update(1, 2, "u2", 22, "l9"), 22);
  EXPECT_TRUE(Others(board.get()).empty());
}

// Wire type n stands for bit 2^(n-1), so 16 = 2^4 gives 5 and 9 gives 2^8 = 256. Values that are
// no single tool fall back to mouse in both directions: 16384 would give 15, which is the undo
// message and not a tool.
TEST_F(AnnotationImpTest, WireToolTypes) {
  const struct {
    int bit;
    uint32_t wire;
  } cases[] = {{1, 1},    {2, 2},     {4, 3},     {16, 5}, {8192, 14},
               {0, 1},    {6, 1},     {16384, 1}, {-1, 1}};
  for (const auto& c : cases)
    EXPECT_EQ(c.wire, AnnotationImp::WireToolType(c.bit)) << c.bit;
  const struct {
    uint32_t wire;
    int bit;
  } back[] = {{0, 1}, {1, 1}, {2, 2}, {9, 256}, {14, 8192}, {15, 1}, {17, 1}};
  for (const auto& c : back)
    EXPECT_EQ(c.bit, AnnotationImp::ToolBitOfWire(c.wire)) << c.wire;
}

}  // namespace
}  // namespace rtcimp

namespace rtcimp {
namespace {

// The schema is found relative to the fixtures directory. With the default, tests/fixtures/../../
// leads back to the directory the test was started from, so without NYX_FIXTURES_DIR it has to run
// from the root of the source tree.
std::string PduSchemaDir() {
  const char* fixtures = getenv("NYX_FIXTURES_DIR");
  return std::string(fixtures ? fixtures : "tests/fixtures") +
         "/../../sdk/nyxbase/src/pdu";
}

// A failed decode is reported with the tool's output but does not stop the test, and the text is
// still returned for the field checks.
std::string Decode(const std::string& type, const std::string& bytes) {
  bool ok = false;
  const std::string text = testing::ProtocDecode(
      PduSchemaDir(), "room_cmd_2.1.0.proto", "room_pdu." + type, bytes, &ok);
  EXPECT_TRUE(ok) << type << ": " << text;
  return text;
}

// Looks for each field as a piece of the text, so neither the order of the fields nor their
// nesting is checked.
void ExpectFields(const std::string& text, const std::vector<std::string>& fields) {
  for (const std::string& field : fields)
    EXPECT_NE(std::string::npos, text.find(field)) << field << " in\n" << text;
}

TEST_F(AnnotationImpTest, TheMessagesDecodeWithTheSchema) {
  // The decoding is done by protoc from the schema file and not by the generated classes, so it
  // checks the bytes and field names independently of the code that wrote them.
  NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath("/usr/bin/protoc"), "protoc");
  JoinAll();
  auto viewer = Layer("u2", false);
  Line(viewer.get(), {10, 10}, {90, 90});
  auto board = Layer("u1", true);
  Line(board.get(), {20, 30}, {200, 40});
  const auto toOwner = Sent(room_pdu::ANNOTATION_MSG);
  const auto toRoom = Sent(room_pdu::UPDATE_ANNOTATION_MSG);
  // Each line travels by one route: the viewer's goes to the owner and the board's to the room, so
  // neither list holds a second message.
  ASSERT_EQ(1u, toOwner.size());
  ASSERT_EQ(1u, toRoom.size());

  ExpectFields(Decode("AnnotationMsg", toOwner[0].body()),
               {"msg_type: 2", "annotation: \""});
  // To protoc the annotation field is just bytes, so the inner message has to be unwrapped first
  // and decoded under its own type.
  room_pdu::AnnotationMsg outer;
  outer.ParseFromString(toOwner[0].body());
  ExpectFields(Decode("AnnotationMsgInternal", outer.annotation()),
               {"msg_type: 2", "annotationId: \"u2_screen1\"",
                "srcNodeId: 11", "dstNodeId: 22"});
  ExpectFields(Decode("UpdateAnnotationMsg", toRoom[0].body()),
               {"operType: 1", "objectId: \"b1\"", "annotationType: 2",
                "operNodeId: 11", "operUserId: \"u1\"", "ann2pt {",
                "objectBase {", "type: annotation_tool_line", "start {",
                "x: 20", "y: 30", "end {", "x: 200", "y: 40"});
}

}  // namespace
}  // namespace rtcimp
