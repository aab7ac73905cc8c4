/*
 * Drives the history through its public calls and checks which objects it lists, which it paints
 * and in what order. Objects come from the factory helper and pass to the history when it takes
 * them; the ones it refuses stay with the test, which therefore holds them in a unique_ptr. The
 * fixture reduces the lists to object ids and the painting to start positions, read from a
 * recording renderer. The last test covers the map of drawing tools and does not touch the
 * history.
 */
#include "src/nyxbase/annotation/objecthistory.h"

#include <functional>
#include <memory>

#include "gtest/gtest.h"
#include "room_cmd_2.1.0.pb.h"
#include "src/nyxbase/annotation/drawtool.h"
#include "src/nyxbase/annotation/drawtoolmap.h"
#include "src/nyxbase/annotation/testing/recording_tool_renderer.h"
#include "webrtc/base/testing/log_capture.h"

namespace rtcimp {
namespace {

// A line of |user| with object id |id|, as the factory makes received
// objects: drawable, so that drawAll shows the order.
AnnotationObject* Line(const std::string& id,
                       const std::string& user = "",
                       int x = 0) {
  // The line runs level at y = 0 from x to x + 100, so its start x tells it apart in Drawn() and a
  // point such as (50, 1) lies on a line that starts at 0.
  AnnotationObject* o = AnnotationObject::Create(vexo::nyx::att_line);
  o->SetObjectId(id);
  o->SetUserId(user);
  AnnotationLine shape;
  shape.SetPoints({x, 0}, {x + 100, 0});
  o->CopyDataFrom(&shape);
  o->SetLineWidth(4);
  return o;
}

std::vector<std::string> Ids(const std::vector<AnnotationObject*>& objects) {
  std::vector<std::string> ids;
  for (AnnotationObject* o : objects)
    ids.push_back(o->GetObjectId());
  return ids;
}

class ObjectHistoryTest : public testing::Test {
 protected:
  // Lists hidden objects and erasers too; only undone ones are missing.
  std::vector<std::string> Mine() {
    std::vector<AnnotationObject*> out;
    history_.copyMine(out);
    return Ids(out);
  }
  // Handing the objects out makes the history drop its id sets, so the addOthers after this call
  // has to gather them afresh.
  std::vector<std::string> Others() {
    std::vector<AnnotationObject*> out;
    history_.copyOthers(out);
    return Ids(out);
  }
  // The start x of every shape drawn, in drawing order.
  std::vector<int> Drawn() {
    // Without this, shapes of an earlier drawAll would be counted again.
    renderer_.clear();
    NYXContext context;
    context.SetRenderer(&renderer_);
    history_.drawAll(context);
    std::vector<int> xs;
    for (const ToolShape& s : renderer_.display())
      xs.push_back(s.start.x);
    return xs;
  }

  RecordingToolRenderer renderer_;
  ObjectHistory history_;
};

using Strings = std::vector<std::string>;

TEST_F(ObjectHistoryTest, UndoThenDrawDropsTheUndone) {
  history_.addMine(Line("A"));
  history_.addMine(Line("B"));
  EXPECT_TRUE(history_.undoMine());
  // Adding C frees the undone B, which is why the redo below finds nothing.
  history_.addMine(Line("C"));
  EXPECT_EQ((Strings{"A", "C"}), Mine());
  EXPECT_FALSE(history_.redoMine());
  EXPECT_TRUE(history_.undoMine());
  EXPECT_TRUE(history_.undoMine());
  EXPECT_FALSE(history_.undoMine());
  EXPECT_EQ(nullptr, history_.undoMineLast());
  // C was undone first and A last, so A is the first to come back.
  AnnotationObject* back = history_.redoMineLast();
  ASSERT_TRUE(back);
  EXPECT_EQ("A", back->GetObjectId());
  EXPECT_EQ(0u, back->getSeqNum());  // kept through undo and redo
}

TEST_F(ObjectHistoryTest, EraseUndoRedo) {
  history_.addMine(Line("A"));
  std::vector<AnnotationObject*> hits;
  // The hit disables A at once; the eraser added below only records it, so that an undo can enable
  // it again.
  history_.hitTestMine({50, 1}, hits);
  ASSERT_EQ(1u, hits.size());
  EXPECT_FALSE(hits[0]->IsEnable());
  history_.addMine(new AnnotationEraser(hits));
  EXPECT_TRUE(Drawn().empty());  // the eraser and A paint nothing

  EXPECT_TRUE(history_.undoMine());  // the eraser
  EXPECT_TRUE(hits[0]->IsEnable());
  EXPECT_EQ((Strings{"A"}), Mine());
  EXPECT_EQ((std::vector<int>{0}), Drawn());
  EXPECT_TRUE(history_.redoMine());
  EXPECT_FALSE(hits[0]->IsEnable());
  // A and the eraser: a hidden object keeps its place in the list.
  EXPECT_EQ(2u, Mine().size());

  // A second pass over the erased line finds nothing more.
  std::vector<AnnotationObject*> again;
  history_.hitTestMine({50, 1}, again);
  EXPECT_TRUE(again.empty());
}

TEST_F(ObjectHistoryTest, ReceivedObjectsAreMergedByIdOrBoard) {
  EXPECT_TRUE(history_.addOthers(Line("X", "bob", 10), false));
  std::unique_ptr<AnnotationObject> second(Line("X", "bob", 30));
  // False leaves the second line with the test, whose unique_ptr frees it.
  EXPECT_FALSE(history_.addOthers(second.get(), false));
  EXPECT_EQ((Strings{"X"}), Others());
  EXPECT_EQ((std::vector<int>{30}), Drawn());  // the first took the shape

  // On a whiteboard the annotation id names the object.
  AnnotationObject* board = Line("Y", "ann", 1);
  board->SetAnnotationId("b1");
  EXPECT_TRUE(history_.addOthers(board, true));
  // Hidden first, so that the check below proves that an update shows the object again.
  board->SetEnable(false);
  std::unique_ptr<AnnotationObject> update(Line("Z", "ann", 5));
  update->SetAnnotationId("b1");
  EXPECT_FALSE(history_.addOthers(update.get(), true));
  EXPECT_TRUE(board->IsEnable());
  // X arrived first, but the lists are kept by user id and "ann" sorts before "bob". Only drawing
  // goes by arrival.
  EXPECT_EQ((Strings{"Y", "X"}), Others());  // users in id order
}

TEST_F(ObjectHistoryTest, UpdatesAreFoundAmongManyObjectsWhateverCameBetween) {
  // Nothing comes between these adds, so the id set grows by one with each and must tell 300
  // different ids apart.
  for (int i = 0; i < 300; ++i)
    ASSERT_TRUE(history_.addOthers(Line("o" + std::to_string(i), "bob", i),
                                   false));
  // The rows share one history and depend on their order. From 300 objects, n1 makes 301; the undo
  // takes n1 away, so o10 is an update among 300; n1 is then new again, and adding it empties
  // bob's redo stack, so the redo changes nothing and n1 is an update among 301.
  const struct {
    const char* step;
    std::function<void()> before;
    const char* id;
    bool kept;  // a new object, not an update
    // Counts bob's objects only, so amy's new one leaves the last row at 1.
    size_t shown;
  } cases[] = {
      {"an update", [] {}, "o250", false, 300},
      {"a new one", [] {}, "n1", true, 301},
      {"an update after an undo", [&] { history_.undoOther("bob"); }, "o10",
       false, 300},
      {"the undone one anew", [] {}, "n1", true, 301},
      {"after an empty redo", [&] { history_.redoOther("bob"); }, "n1", false,
       301},
      {"after objects were handed out", [&] { Others(); }, "o299", false, 301},
      {"after the user was cleared", [&] { history_.clearOther("bob"); },
       "o10", true, 1},
      // Bob's ids are his: Amy's object of the same id is new.
      {"another user's", [] {}, "o10", true, 1},
  };
  int x = 1000;
  for (const auto& c : cases) {
    c.before();
    const bool amy = std::string(c.step) == "another user's";
    std::unique_ptr<AnnotationObject> o(Line(c.id, amy ? "amy" : "bob", ++x));
    // The pointer is released only once the history has taken the object; otherwise it would be
    // freed twice, or not at all.
    const bool kept = history_.addOthers(o.get(), false);
    if (kept)
      o.release();
    EXPECT_EQ(c.kept, kept) << c.step;
    std::vector<AnnotationObject*> bobs;
    history_.copyOthers(bobs);
    size_t count = 0;
    for (AnnotationObject* b : bobs)
      count += b->GetUserId() == "bob";
    EXPECT_EQ(c.shown, count) << c.step;
  }
}

TEST_F(ObjectHistoryTest, DrawsInArrivalOrderWhoeverDrew) {
  history_.addMine(Line("m1", "", 1));
  // The user names are chosen against the arrival order: "zed" draws before "amy" but sorts after
  // her, so drawing by user would give 4 before 2.
  history_.addOthers(Line("o1", "zed", 2), false);
  history_.addMine(Line("m2", "", 3));
  history_.addOthers(Line("o2", "amy", 4), false);
  EXPECT_EQ((std::vector<int>{1, 2, 3, 4}), Drawn());
  EXPECT_TRUE(history_.undoOther("zed"));
  EXPECT_EQ((std::vector<int>{1, 3, 4}), Drawn());
  // The object keeps its sequence number while undone and so returns between 1 and 3, not at the
  // end.
  EXPECT_TRUE(history_.redoOther("zed"));
  EXPECT_EQ((std::vector<int>{1, 2, 3, 4}), Drawn());
  EXPECT_FALSE(history_.redoOther("nobody"));
}

// An eraser as it arrives from |user|: ids only, no objects.
AnnotationEraser* ReceivedEraser(const std::string& user,
                                 const std::vector<std::string>& ids) {
  // Built as a message and copied in, so the eraser knows ids alone; addOthers then looks the
  // objects up among those shown.
  room_pdu::AnnotationList list;
  list.mutable_objectbase()->set_owneruserid(user);
  list.mutable_objectbase()->set_objectid("eraser-of-" + user);
  list.mutable_objectbase()->set_type(room_pdu::annotation_tool_eraser_line);
  for (const std::string& id : ids)
    list.add_eraserids(id);
  AnnotationEraser* eraser = new AnnotationEraser();
  eraser->CopyDataFrom(&list);
  return eraser;
}

TEST_F(ObjectHistoryTest, ReceivedEraserHidesOnlyShownObjectsItNames) {
  history_.addMine(Line("mine", "", 1));
  history_.addMine(Line("undone", "", 2));
  ASSERT_TRUE(history_.undoMine());
  history_.addOthers(Line("theirs", "bob", 3), false);
  // The history owns the eraser once it is added, and the pointer stays good here because nothing
  // below frees it.
  AnnotationEraser* eraser =
      ReceivedEraser("ann", {"mine", "undone", "theirs", "unknown"});
  EXPECT_TRUE(history_.addOthers(eraser, false));
  // The undone line is not shown and "unknown" names nothing, so neither is bound to the eraser.
  EXPECT_EQ((Strings{"mine", "theirs"}), Ids(eraser->ErasedObjects()));
  EXPECT_TRUE(Drawn().empty());
  // Not the local user's record: the local undo does not bring it back.
  EXPECT_TRUE(history_.undoMine());
  // The undo and redo move "mine" itself off the list and back; it stays hidden because ann's
  // eraser still holds it.
  EXPECT_TRUE(history_.redoMine());
  EXPECT_TRUE(Drawn().empty());
  // Its sender's undo does.
  EXPECT_TRUE(history_.undoOther("ann"));
  EXPECT_EQ((std::vector<int>{1, 3}), Drawn());
}

// The objects an eraser names may go first; undo and redo then leave them
// alone (AddressSanitizer checks that nothing freed is touched).
TEST_F(ObjectHistoryTest, ErasersOutliveWhatTheyNamed) {
  history_.addMine(Line("A", "", 1));
  history_.addOthers(Line("T", "bob", 2), false);
  history_.addOthers(ReceivedEraser("ann", {"A", "T"}), false);
  std::vector<AnnotationObject*> hits;
  history_.addMine(Line("B", "", 3));
  // B runs from 3 to 103 and A from 1 to 101, so the point lies on both, and only A being hidden
  // keeps it out of the hits.
  history_.hitTestMine({53, 1}, hits);
  ASSERT_EQ(1u, hits.size());  // B; A is hidden already
  history_.addMine(new AnnotationEraser(hits));

  // Freeing T unbinds it from ann's eraser, which then works on A alone.
  history_.clearOther("bob");  // T goes
  EXPECT_TRUE(history_.undoOther("ann"));
  EXPECT_TRUE(history_.redoOther("ann"));

  // B undone twice over (its eraser, then B), then dropped by a new line.
  EXPECT_TRUE(history_.undoMine());
  EXPECT_TRUE(history_.undoMine());
  // Frees both B and the eraser that names it, the two being on the undone stack together.
  history_.addMine(Line("C", "", 4));
  EXPECT_EQ((Strings{"A", "C"}), Mine());
  EXPECT_TRUE(history_.undoOther("ann"));  // shows A again
  EXPECT_EQ((std::vector<int>{1, 4}), Drawn());

  // A goes while ann's eraser is undone, so the redo and undo that follow have no object left to
  // change.
  history_.clearMine();
  EXPECT_TRUE(history_.redoOther("ann"));
  EXPECT_TRUE(history_.undoOther("ann"));
  EXPECT_TRUE(Drawn().empty());
}

TEST_F(ObjectHistoryTest, ClearsAndRemovals) {
  history_.addMine(Line("m", "", 1));
  history_.addOthers(Line("b", "bob", 2), false);
  history_.addOthers(Line("c", "cid", 3), false);
  history_.clearOther("nobody");
  EXPECT_EQ(2u, Others().size());
  history_.clearOther("bob");
  EXPECT_EQ((Strings{"c"}), Others());
  history_.clearAllOthers();
  EXPECT_TRUE(Others().empty());
  EXPECT_EQ((Strings{"m"}), Mine());

  AnnotationObject* boarded = Line("n", "", 5);
  boarded->SetAnnotationId("b1");
  history_.addMine(boarded);
  EXPECT_FALSE(history_.eraseMineByAnnotationId("nothing"));
  EXPECT_TRUE(history_.eraseMineByAnnotationId("b1"));
  EXPECT_FALSE(boarded->IsEnable());
  // The lines m and n and the eraser.
  EXPECT_EQ(3u, Mine().size());  // with the eraser that an undo reverts
  EXPECT_TRUE(history_.undoMine());
  EXPECT_TRUE(boarded->IsEnable());

  ObjectHistory empty;
  EXPECT_FALSE(empty.eraseOthersByAnnotationId("bob", "b1"));
  history_.addOthers(Line("o", "bob", 7), false);
  // True although no object has this id: bob has objects here, while the empty history above has
  // no such user.
  EXPECT_TRUE(history_.eraseOthersByAnnotationId("bob", "none"));
  EXPECT_FALSE(history_.updateByAnnotationId("b1"));
  history_.clearAll();
  EXPECT_TRUE(Mine().empty());
  EXPECT_TRUE(Others().empty());
  // The undo above left an eraser to redo, so false shows that clearAll empties the undone stacks
  // as well.
  EXPECT_FALSE(history_.redoMine());
}

TEST_F(ObjectHistoryTest, RectangleAndZoomReachEveryObject) {
  AnnotationObject* shown = Line("s");
  AnnotationObject* undone = Line("u");
  history_.addMine(undone);
  // Undone objects must follow the rectangle too, or a redo would bring them back at the old
  // place.
  history_.undoMine();
  history_.addOthers(shown, false);
  history_.setZoomMode(true);
  history_.setDisplayRect(tagRect(0, 0, 800, 600));
  history_.setDisplayRect(tagRect(10, 0, 810, 600));
  EXPECT_TRUE(shown->zoom_mode());
  EXPECT_TRUE(undone->zoom_mode());
  EXPECT_EQ(tagRect(10, 0, 810, 600), undone->display_rect());
  // The move by 10 at equal size takes the line from 0..100 to 10..110. Right and bottom lie one
  // past the last pixel, hence 111 and 1, and the line width of 4 is not counted.
  EXPECT_EQ(tagRect(10, 0, 111, 1), shown->object_rect());
}

TEST(DrawToolMapTest, OneToolPerBitAndTheCurrentOne) {
  DrawToolMap map;
  EXPECT_EQ(nullptr, map.setCurrentType(vexo::nyx::att_line));  // no tools
  map.initDrawTools();
  // Thirteen tools, one for each bit from 2 to 8192.
  for (int type = 2; type <= 8192; type <<= 1)
    EXPECT_TRUE(map.hasDrawTool(type)) << type;
  EXPECT_FALSE(map.hasDrawTool(vexo::nyx::att_mouse));
  DrawTool* line = map.setCurrentType(vexo::nyx::att_line);
  ASSERT_TRUE(line);
  EXPECT_EQ(line, map.currentTool());
  // A type without a tool gives null and leaves the current tool as it was.
  EXPECT_EQ(nullptr, map.setCurrentType(vexo::nyx::att_mouse));
  EXPECT_EQ(line, map.currentTool());
  map.initDrawTools();  // keeps the tools it has
  // The same pointer as before, so tools handed out earlier survive a second initDrawTools.
  EXPECT_EQ(line, map.setCurrentType(vexo::nyx::att_line));

  EXPECT_STREQ("annotation_tool_eraser_rectangle", DrawToolMap::ToolName(512));
  EXPECT_STREQ("err", DrawToolMap::ToolName(1024));
}

}  // namespace
}  // namespace rtcimp
