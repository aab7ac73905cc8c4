/*
 * Pins down how the address-book records turn JSON into ids and texts, and what they make of keys
 * that are missing or of the wrong kind. Literals pass through json() into one of the readers, and
 * the getters are then compared with the expected values. An empty object leaves a record as it
 * was, while a non-empty one can reset fields it does not mention. The reply form has a fallback
 * of its own, department 100000, which the compact department form and the seat form do not share.
 */
#include <QJsonDocument>
#include <QJsonObject>
#include <QSharedPointer>

#include "core/records/address_book_department.h"
#include "core/records/address_book_person.h"
#include "gtest/gtest.h"

namespace {

QJsonObject json(const char* text) {
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
  // Reports a typo in a test literal by name. The text would otherwise parse to an empty object,
  // which the readers accept with true and which changes nothing.
  EXPECT_EQ(QJsonParseError::NoError, error.error) << text;
  return doc.object();
}

QString u(const char* utf8) {
  return QString::fromUtf8(utf8);
}

TEST(AddressBookDepartmentTest, ReadsTheReplyFormWithDigitStringIds) {
  const struct {
    const char* json;
    // The fallback to 100000 covers more than the id: in the third case a parent of "3" and a
    // count of 5 are present, yet 0 and "0" are expected. 99999999999 does not fit a 32-bit int,
    // so it ends up in the same place as "x".
    int id;
    QString name;
    int parentId;
    // Kept as text although the reply sends a number. Only a whole number that fits gets through,
    // so 1.5 and 1e300 both give "0".
    QString memberCount;
  } cases[] = {
      {R"({"departId":"7","departName":"研发","parentDepartId":"3",)"
       R"("memberCount":12})",
       7, u("研发"), 3, "12"},
      // A count given as text is not a number: "0".
      {R"({"departId":"7","departName":"A","memberCount":"12"})", 7, "A", 0,
       "0"},
      // An id given as a number, or not made of digits, reads as 0, which
      // makes the department of persons without one.
      {R"({"departId":7,"departName":"A","parentDepartId":"3","memberCount":5})",
       100000, u("无部门人员"), 0, "0"},
      {R"({"departId":"x","departName":"A"})", 100000, u("无部门人员"), 0, "0"},
      {R"({"departId":"99999999999","departName":"A"})", 100000,
       u("无部门人员"), 0, "0"},
      // Wrong kinds read as 0 or empty.
      {R"({"departId":"9","departName":[1],"parentDepartId":true,)"
       R"("memberCount":null})",
       9, "", 0, "0"},
      {R"({"departId":"9","memberCount":1.5})", 9, "", 0, "0"},
      {R"({"departId":"9","memberCount":1e300})", 9, "", 0, "0"},
  };
  for (const auto& c : cases) {
    AddressBookDepartment d;
    EXPECT_TRUE(d.readFromJson(json(c.json)));
    EXPECT_EQ(c.id, d.getId()) << c.json;
    EXPECT_EQ(c.name, d.getName()) << c.json;
    // The reply form has no key for a short name, so the name serves as both; the compact form
    // reads its own dshortName.
    EXPECT_EQ(c.name, d.getShortName()) << c.json;
    EXPECT_EQ(c.parentId, d.getParentId()) << c.json;
    EXPECT_EQ(c.memberCount, d.getMemberCount()) << c.json;
  }
}

TEST(AddressBookDepartmentTest, ReadsTheCompactFormWithoutFallback) {
  AddressBookDepartment d;
  // The kinds are the reverse of the reply form: did and dpid are numbers here, and the member
  // count, deptNum, is text.
  d.readFromCompactJson(
      json(R"({"did":12,"dnm":"N","dshortName":"S","dpid":3,"order":4,)"
           R"("orderField":"of","deptNum":"8","type":2,"depNo":"D1"})"));
  EXPECT_EQ(12, d.getId());
  EXPECT_EQ("N", d.getName());
  EXPECT_EQ("S", d.getShortName());
  EXPECT_EQ(3, d.getParentId());
  EXPECT_EQ(4, d.getOrder());
  EXPECT_EQ("of", d.getOrderField());
  EXPECT_EQ("8", d.getMemberCount());
  EXPECT_EQ(2, d.getType());
  EXPECT_EQ("D1", d.getDepNo());

  // The order and depNo set beforehand must be gone after the read, because the object is not
  // empty and lacks both keys. A did of "12" is text, so the id becomes plain 0 and not 100000.
  AddressBookDepartment zero;
  zero.setOrder(9);
  zero.setDepNo("kept only by an empty object");
  zero.readFromCompactJson(json(R"({"did":"12","dnm":5,"deptNum":8})"));
  EXPECT_EQ(0, zero.getId());
  EXPECT_EQ("", zero.getName());
  EXPECT_EQ("", zero.getMemberCount());
  EXPECT_EQ(0, zero.getOrder());
  EXPECT_EQ("", zero.getDepNo());
}

TEST(AddressBookDepartmentTest, NewAndEmptyReadLeaveTheDefaults) {
  AddressBookDepartment d;
  EXPECT_TRUE(d.readFromJson(QJsonObject()));
  EXPECT_TRUE(d.readFromCompactJson(QJsonObject()));
  EXPECT_EQ(0, d.getId());
  EXPECT_EQ(0, d.getParentId());
  EXPECT_EQ(0, d.getOrder());
  EXPECT_EQ(0, d.getType());
  EXPECT_EQ("", d.getName());
  EXPECT_EQ("", d.getMemberCount());
  EXPECT_EQ(0, d.getPersonCount());
  EXPECT_EQ(0, d.getSubDepartmentCount());

  // Values set by hand show that the empty object is skipped, which the defaults above could not
  // tell apart from a reset to 0 and "".
  d.setId(5);
  d.setName("kept");
  EXPECT_TRUE(d.readFromJson(QJsonObject()));
  EXPECT_EQ(5, d.getId());
  EXPECT_EQ("kept", d.getName());
}

TEST(AddressBookDepartmentTest, BaseFaceOfADepartment) {
  AddressBookDepartment d;
  // Goes through the base class to test what code holding either kind of record sees. A department
  // takes an order, but it ignores check and extra states: after setCheckState(1) it still answers
  // -1.
  AddressBookBase& b = d;
  b.setCheckState(1);
  EXPECT_EQ(-1, b.getCheckState());
  EXPECT_EQ("1", b.getUserStatus());
  EXPECT_EQ("0", b.getUserLevel());
  EXPECT_EQ(0, b.isPerson());
  b.setExtraState(4);
  EXPECT_EQ(0, b.getExtraState());
  b.setOrder(3);
  EXPECT_EQ(3, b.getOrder());
  EXPECT_TRUE(b.getAccount().isEmpty());
}

TEST(AddressBookDepartmentTest, AttachesPersonsAndSubDepartmentsByIdReplacing) {
  AddressBookDepartment d;
  auto first = QSharedPointer<AddressBookPerson>::create();
  auto second = QSharedPointer<AddressBookPerson>::create();
  auto child = QSharedPointer<AddressBookDepartment>::create();
  // The key passed in decides the place, not the record's own id. Key 4 goes to first and then to
  // second, key 2 to first, so three calls leave two entries.
  d.addPerson(4, first);
  d.addPerson(2, first);
  d.addPerson(4, second);
  d.addSubDepartment(9, child);
  EXPECT_EQ(2, d.getPersonCount());
  EXPECT_EQ(1, d.getSubDepartmentCount());
  const AddressBookBaseMap persons = d.getPersons();
  // The keys come out in ascending order, although 4 was added before 2.
  EXPECT_EQ((QList<int>{2, 4}), persons.keys());
  EXPECT_EQ(second.data(), persons.value(4).data());
  EXPECT_EQ(child.data(), d.getSubDepartments().value(9).data());
  EXPECT_EQ(child.data(), d.getSubDepartmentMap().value(9).data());
  // A check written through one view is seen by every holder.
  persons.value(2)->setCheckState(2);
  EXPECT_EQ(2, first->getCheckState());
}

TEST(AddressBookPersonTest, ReadsTheReplyForm) {
  AddressBookPerson p;
  p.readFromJson(
      json(R"({"id":31,"name":"张三","position":"工程师","departId":7,)"
           R"("mobile":"138","email":"z@x","photoUrl":"http://p/1.png",)"
           R"("md5":"ab12","userId":"zhangsan"})"));
  EXPECT_EQ(31, p.getId());
  EXPECT_EQ(u("张三"), p.getName());
  EXPECT_EQ(u("工程师"), p.getPosition());
  EXPECT_EQ("7", p.getDepartIdText());
  EXPECT_EQ("138", p.getMobile());
  // The reply has no separate telephone key, so mobile fills both fields.
  EXPECT_EQ("138", p.getTel());
  EXPECT_EQ("z@x", p.getMail());
  EXPECT_EQ("http://p/1.png", p.getPhotoUrl());
  EXPECT_EQ("ab12", p.getPhotoMd5());
  EXPECT_EQ("zhangsan", p.getAccount());
}

TEST(AddressBookPersonTest, DepartIdIsANumberAndZeroIsNoDepartment) {
  const struct {
    const char* json;
    QString departIdText;
    QString seatDepartIdText;
  } cases[] = {
      {R"({"departId":7})", "7", "7"},
      {R"({"departId":0})", "100000", "0"},
      {R"({"departId":"7"})", "100000", "0"},
      {R"({"departId":[7]})", "100000", "0"},
      {R"({"departId":false})", "100000", "0"},
      {R"({"departId":null})", "100000", "0"},
      {R"({"departId":-3})", "-3", "-3"},
      {R"({"name":"no departId"})", "100000", "0"},
  };
  for (const auto& c : cases) {
    // The same object goes through both readers because they differ only on zero: the reply form
    // turns a missing, wrong or zero departId into 100000, while the seat form keeps "0". A
    // negative id such as -3 passes through both unchanged.
    AddressBookPerson reply, seat;
    reply.readFromJson(json(c.json));
    seat.readFromSeatJson(json(c.json));
    EXPECT_EQ(c.departIdText, reply.getDepartIdText()) << c.json;
    EXPECT_EQ(c.seatDepartIdText, seat.getDepartIdText()) << c.json;
  }
}

TEST(AddressBookPersonTest, WrongKindsReadAsZeroOrEmpty) {
  for (const char* text :
       {R"({"id":"31","name":5,"userId":[1],"email":{},"mobile":true})",
        R"({"id":null,"name":null,"userId":null,"email":null,"mobile":null})",
        R"({"id":31.5,"name":false,"userId":0,"email":1,"mobile":[]})"}) {
    AddressBookPerson p;
    // Starting from filled fields proves that a wrong kind overwrites the old value with empty
    // text instead of leaving it.
    p.setName("before");
    p.setAccount("before");
    p.readFromJson(json(text));
    EXPECT_EQ(0, p.getId()) << text;
    EXPECT_EQ("", p.getName()) << text;
    EXPECT_EQ("", p.getAccount()) << text;
    EXPECT_EQ("", p.getMail()) << text;
    EXPECT_EQ("", p.getMobile()) << text;
    EXPECT_EQ("", p.getTel()) << text;
  }
}

TEST(AddressBookPersonTest, ReadsEveryCompactKey) {
  AddressBookPerson p;
  // The numbers differ from one another, and so do the texts, so two keys read into each other's
  // fields would show up as a mismatch.
  p.readFromCompactJson(
      json(R"({"uid":1,"unm":"n","sex":2,"fnm":"fn","py":"py","up":"pos",)"
           R"("udid":"7","udpid":"3","mtel":"m","tel":"t","mail":"e","qq":"q",)"
           R"("url":"u","sign":"s","md5":"d","voip":"v","isl":3,"order":4,)"
           R"("orderField":5,"oltype":6,"olsubtype":7,"olnetwork":8,"type":9,)"
           R"("isloc":10,"remark":"r","account":"a","oaAccount":"oa",)"
           R"("level":"l","userLevel":"ul","userStatus":"us"})"));
  // orderField is a number for a person, whereas a department reads the key of the same name as
  // text.
  const struct {
    const char* key;
    int got;
    int want;
  } ints[] = {
      {"uid", p.getId(), 1},
      {"sex", p.getSex(), 2},
      {"isl", p.getIsl(), 3},
      {"order", p.getOrder(), 4},
      {"orderField", p.getOrderField(), 5},
      {"oltype", p.getOnlineType(), 6},
      {"olsubtype", p.getOnlineSubtype(), 7},
      {"olnetwork", p.getOnlineNetwork(), 8},
      {"type", p.getType(), 9},
      {"isloc", p.getIsLocal(), 10},
  };
  for (const auto& c : ints)
    EXPECT_EQ(c.want, c.got) << c.key;
  const struct {
    const char* key;
    QString got;
    const char* want;
  } texts[] = {
      {"unm", p.getName(), "n"},
      {"fnm", p.getFullName(), "fn"},
      {"py", p.getPinyin(), "py"},
      {"up", p.getPosition(), "pos"},
      {"udid", p.getDepartIdText(), "7"},
      {"udpid", p.getParentDepartIdText(), "3"},
      {"mtel", p.getMobile(), "m"},
      {"tel", p.getTel(), "t"},
      {"mail", p.getMail(), "e"},
      {"qq", p.getQq(), "q"},
      {"url", p.getPhotoUrl(), "u"},
      {"sign", p.getSignature(), "s"},
      {"md5", p.getPhotoMd5(), "d"},
      {"voip", p.getVoip(), "v"},
      {"remark", p.getRemark(), "r"},
      {"account", p.getAccount(), "a"},
      {"oaAccount", p.getOaAccount(), "oa"},
      {"level", p.getLevel(), "l"},
      {"userLevel", p.getUserLevel(), "ul"},
      {"userStatus", p.getUserStatus(), "us"},
  };
  for (const auto& c : texts)
    EXPECT_EQ(QString(c.want), c.got) << c.key;
}

TEST(AddressBookPersonTest, ReadsTheSeatForm) {
  AddressBookPerson p;
  p.readFromSeatJson(
      json(R"({"userId":"acc","name":"N","position":"P","mobile":"M",)"
           R"("departId":0,"status":3,"email":"E","photoUrl":"U",)"
           R"("seatNumber":"8001"})"));
  EXPECT_EQ("acc", p.getAccount());
  EXPECT_EQ("N", p.getName());
  EXPECT_EQ("P", p.getPosition());
  EXPECT_EQ("M", p.getMobile());
  EXPECT_EQ("0", p.getDepartIdText());
  // The seat's status lands in the type field, and below, its seatNumber lands in the telephone
  // field while mobile stays separate.
  EXPECT_EQ(3, p.getType());
  EXPECT_EQ("E", p.getMail());
  EXPECT_EQ("U", p.getPhotoUrl());
  EXPECT_EQ("8001", p.getTel());
}

TEST(AddressBookPersonTest, NewPersonDefaultsAndEmptyReads) {
  AddressBookPerson p;
  EXPECT_TRUE(p.readFromJson(QJsonObject()));
  EXPECT_TRUE(p.readFromCompactJson(QJsonObject()));
  EXPECT_TRUE(p.readFromSeatJson(QJsonObject()));
  EXPECT_EQ(0, p.getId());
  EXPECT_EQ(0, p.getCheckState());
  EXPECT_EQ(0, p.getCallStatus());
  EXPECT_FALSE(p.getSpareFlag1());
  EXPECT_FALSE(p.getSpareFlag2());
  EXPECT_TRUE(p.getSpareFlag3());
  // Still empty and not "100000": the fallback for persons without a department needs an object
  // with at least one key.
  EXPECT_EQ("", p.getDepartIdText());
  EXPECT_EQ("", p.getUserStatus());
  EXPECT_EQ(1, p.isPerson());
  EXPECT_TRUE(p.getPersons().isEmpty());
  EXPECT_TRUE(p.getSubDepartments().isEmpty());

  // One record goes through the three readers in turn, so a reset in any of them would show in the
  // checks below.
  p.setName("kept");
  p.setDepartIdText("7");
  p.setType(3);
  EXPECT_TRUE(p.readFromJson(QJsonObject()));
  EXPECT_TRUE(p.readFromCompactJson(QJsonObject()));
  EXPECT_TRUE(p.readFromSeatJson(QJsonObject()));
  EXPECT_EQ("kept", p.getName());
  EXPECT_EQ("7", p.getDepartIdText());
  EXPECT_EQ(3, p.getType());
}

TEST(AddressBookPersonTest, HeadFilePathIgnoresAnEmptyPath) {
  AddressBookPerson p;
  p.setHeadFilePath("/data/head/a.png");
  // An empty path must not clear a head file that is already known.
  p.setHeadFilePath("");
  EXPECT_EQ("/data/head/a.png", p.getHeadFilePath());
}

TEST(AddressBookPersonTest, CallStatusTextFollowsTheStatus) {
  const struct {
    int status;
    const char* text;
  } cases[] = {
      {0, "[邀请中...]"}, {1, "[加入中...]"}, {2, "[通话中]"},
      {3, "[已拒绝]"},    {4, "[已离线]"},    {5, "[已超时]"},
  };
  for (const auto& c : cases) {
    AddressBookPerson p;
    p.setCallStatus(c.status);
    EXPECT_EQ(u(c.text), p.getCallStatusText()) << c.status;
  }
  AddressBookPerson p;
  p.setCallStatus(2);
  // Asks for the text of status 2 before the loop, as 9, 6 and -1 have no text of their own and
  // are expected to leave the last one standing.
  p.getCallStatusText();
  for (int other : {9, 6, -1}) {
    p.setCallStatus(other);
    EXPECT_EQ(u("[通话中]"), p.getCallStatusText()) << other;
  }
}

}  // namespace
