/*
 * Checks readAddressBook and findDepartment on small replies put together as JSON text by three
 * helpers. The tests go from the status values, through linking departments and filing persons, to
 * a second reading that reuses the department source of the first. They look at the resulting
 * tree, lists, maps and photo queue, so they also pin what happens to skipped, orphaned and
 * repeated records.
 */
#include "http/address_book.h"

#include "gtest/gtest.h"

namespace {

// The trailing slash is needed because the reader appends the file name directly.
const QString kHeads = "/data/custom/headFiles/";

// A null QString leaves the key out, while an empty one that is not null gives an empty array. The
// reader treats the two differently, so pass QString() to mean "not sent".
QString reply(const QString& departs, const QString& users) {
  QString body = R"({"statusCode":"000000","statusMsg":"success")";
  if (!departs.isNull())
    body += R"(,"departsInfo":[)" + departs + "]";
  if (!users.isNull())
    body += R"(,"usersInfo":[)" + users + "]";
  return body + "}";
}

// The ids are quoted because the reader takes department ids only as strings of digits.
QString department(int id, int parent, const QString& name = "d") {
  return QStringLiteral(R"({"departId":"%1","departName":"%2","parentDepartId":"%3","memberCount":1})")
      .arg(id)
      .arg(name)
      .arg(parent);
}

// Here the ids are plain numbers, unlike in department(). The first arg() fills each %1, so person
// 10 is named p10 and has the MD5 m10. The last call fills %3 and %4 together, so a percent sign
// in the account is not taken for a marker.
QString person(int id, int depart, const QString& userId, const QString& photo = "") {
  return QStringLiteral(R"({"id":%1,"departId":%2,"name":"p%1","userId":"%3","photoUrl":"%4","md5":"m%1"})")
      .arg(id)
      .arg(depart)
      .arg(userId, photo);
}

// The kPartly bodies carry a department or a person, so the emptiness check shows that one right
// status value is not enough to read them. The body with numeric status values is refused because
// both must be strings.
TEST(AddressBookReadTest, StatusValuesDecideWhatIsRead) {
  const struct {
    const char* body;
    AddressBookReading::Outcome outcome;
  } cases[] = {
      {R"({"statusCode":"000000","statusMsg":"success"})", AddressBookReading::kRead},
      {R"({"statusCode":"000000","statusMsg":"ok","departsInfo":[{"departId":"1"}]})",
       AddressBookReading::kPartly},
      {R"({"statusCode":"1","statusMsg":"success","usersInfo":[{"id":1}]})",
       AddressBookReading::kPartly},
      {R"({"statusCode":"1","statusMsg":"denied"})", AddressBookReading::kRefused},
      {R"({"statusCode":0,"statusMsg":1})", AddressBookReading::kRefused},
      {"[1,2]", AddressBookReading::kUnreadable},
      {"not json", AddressBookReading::kUnreadable},
      {"", AddressBookReading::kUnreadable},
  };
  for (const auto& c : cases) {
    const AddressBookReading r = readAddressBook(QString::fromUtf8(c.body), {}, kHeads);
    EXPECT_EQ(r.outcome, c.outcome) << c.body;
    if (c.outcome != AddressBookReading::kRead) {
      EXPECT_TRUE(r.state.departments.isEmpty() && r.state.persons.isEmpty()) << c.body;
    }
  }
}

TEST(AddressBookReadTest, DepartmentsFormTheTreeInAnyOrder) {
  // Grandchild first, then its parent, then the top; 9 names no parent;
  // 5's id is a number and is skipped.
  const QString departs = department(3, 2, "grand") + "," + department(2, 1, "child") + "," +
                          department(9, 77, "orphan") + "," + department(1, 0, "top") +
                          R"(,{"departId":5,"parentDepartId":"0"},{})";
  const AddressBookReading r = readAddressBook(reply(departs, QString()), {}, kHeads);
  ASSERT_EQ(r.outcome, AddressBookReading::kRead);
  EXPECT_TRUE(r.departmentsRead);
  EXPECT_FALSE(r.personsRead);
  // Six elements are sent; the one with a numeric id and the empty object are dropped, and the
  // orphan still counts.
  ASSERT_EQ(r.state.departments.size(), 4);
  EXPECT_EQ(r.state.departments[0]->getName(), "grand");
  // The list follows the reply (3, 2, 9, 1), not the ids or the depth in the tree.
  EXPECT_EQ(r.state.departments[2]->getName(), "orphan");
  ASSERT_EQ(r.state.topDepartments.keys(), QList<int>({1}));
  const DepartmentPtr top = r.state.topDepartments.value(1);
  ASSERT_EQ(top->getSubDepartmentMap().keys(), QList<int>({2}));
  const DepartmentPtr child = top->getSubDepartmentMap().value(2);
  ASSERT_EQ(child->getSubDepartmentMap().keys(), QList<int>({3}));
  EXPECT_EQ(findDepartment(r.state.topDepartments, 3)->getName(), "grand");
  // Department 9 is in the list, but its parent 77 does not exist, so a search of the tree misses
  // it.
  EXPECT_TRUE(findDepartment(r.state.topDepartments, 9).isNull());
  EXPECT_TRUE(findDepartment(r.state.topDepartments, 5).isNull());
}

TEST(AddressBookReadTest, PersonsJoinTheirDepartments) {
  const QString departs = department(1, 0, "top") + "," + department(2, 1, "child");
  const QString users =
      person(10, 2, "a", "http://h/ph/a.png") + "," + person(11, 0, "b") + "," +
      person(12, 0, "c", "http://h/ph/a.png") + "," + person(13, 44, "d") + "," +
      person(14, 1, "a", "HTTP://h/ph/x.png") + "," + person(15, 1, "e", "http://h/ph/..") +
      R"(,{"id":0,"userId":"zero"},{"id":"16","userId":"text id"})";
  const AddressBookReading r = readAddressBook(reply(departs, users), {}, kHeads);
  ASSERT_EQ(r.outcome, AddressBookReading::kRead);
  // Eight persons are sent; the one with id 0 and the one whose id is text are dropped.
  ASSERT_EQ(r.state.persons.size(), 6);
  // Both persons without a department are members of one placeholder.
  const DepartmentPtr none = r.state.topDepartments.value(AddressBookDepartment::kNoDepartmentId);
  ASSERT_TRUE(none);
  EXPECT_EQ(none->getName(), QString::fromUtf8("无部门人员"));
  EXPECT_EQ(none->getPersons().keys(), QList<int>({11, 12}));
  // The person was sent with departId 0 but reports the placeholder's id, so code that groups by
  // this text finds the placeholder.
  EXPECT_EQ(r.state.personsById.value(11)->getDepartIdText(), "100000");
  EXPECT_EQ(r.state.personsById.value(11)->getDepartmentName(), QString::fromUtf8("无部门人员"));
  const DepartmentPtr child = findDepartment(r.state.topDepartments, 2);
  EXPECT_EQ(child->getPersons().keys(), QList<int>({10}));
  EXPECT_EQ(r.state.personsById.value(10)->getDepartmentName(), "child");
  EXPECT_EQ(r.state.personsById.value(10)->getDepartmentShortName(), "child");
  // A department outside the tree takes nobody.
  EXPECT_EQ(r.state.personsById.value(13)->getDepartmentName(), "");
  // Same account twice: both listed, the later one under the account.
  EXPECT_EQ(r.state.personsByAccount.value("a")->getId(), 14);
  EXPECT_EQ(r.state.personsById.size(), 6);
  // Head paths for "http" photos with a sound name; one fetch per address.
  EXPECT_EQ(r.state.personsById.value(10)->getHeadFilePath(), kHeads + "a.png");
  EXPECT_EQ(r.state.personsById.value(12)->getHeadFilePath(), kHeads + "a.png");
  EXPECT_EQ(r.state.personsById.value(14)->getHeadFilePath(), "");
  // The last segment is "..", which headFileName refuses, so no path can be built from it.
  EXPECT_EQ(r.state.personsById.value(15)->getHeadFilePath(), "");
  // Persons 10 and 12 share one address, and the MD5 kept is m10, from the person listed first.
  ASSERT_EQ(r.photos.size(), 1);
  EXPECT_EQ(r.photos[0], qMakePair(QString("http://h/ph/a.png"), QString("m10")));
}

TEST(AddressBookReadTest, PersonsAloneAreFiledIntoCopiesOfTheHeldDepartments) {
  const AddressBookReading first =
      readAddressBook(reply(department(1, 0, "top"), QString()), {}, kHeads);
  // Only the JSON source is handed over, not the department objects, so the second reading has to
  // build its own.
  const AddressBookReading second = readAddressBook(reply(QString(), person(10, 1, "a")),
                                                    first.state.departsSource, kHeads);
  EXPECT_FALSE(second.departmentsRead);
  EXPECT_TRUE(second.personsRead);
  const DepartmentPtr top = second.state.topDepartments.value(1);
  ASSERT_TRUE(top);
  EXPECT_EQ(top->getPersons().keys(), QList<int>({10}));
  // The first reading's department is not touched.
  EXPECT_NE(top, first.state.topDepartments.value(1));
  // The count stays 0 although person 10 joined department 1 in the second reading; a shared
  // department object would show 1.
  EXPECT_EQ(first.state.topDepartments.value(1)->getPersonCount(), 0);
}

}  // namespace
