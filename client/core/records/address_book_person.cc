/*
 * Fills a person from one of three JSON forms and words its call status. Each reader pairs keys
 * with members in static tables that readInts and readTexts walk, so a further plain field needs
 * only a row. Members outside a reader's tables keep their earlier values.
 */
#include "core/records/address_book_person.h"

#include "core/records/json_fields.h"

using namespace address_book_json;

namespace {

using P = AddressBookPerson;

// A department id as the persons' text: the department of persons without
// one for 0.
QString departIdTextOf(int32_t id) {
  // Matches the id a department read with id 0 takes, so both sides meet: 0 gives "100000", 12
  // gives "12".
  return id == 0 ? QString::number(AddressBookBase::kNoDepartmentId)
                 : QString::number(id);
}

}  // namespace

QString AddressBookPerson::getCallStatusText() {
  static const char* const kTexts[] = {"[邀请中...]", "[加入中...]",
                                       "[通话中]",    "[已拒绝]",
                                       "[已离线]",    "[已超时]"};
  // The bounds keep the index inside the six texts: 2 picks the third, while -1 or 6 leaves the
  // text set earlier.
  if (callStatus_ >= 0 && callStatus_ < 6)
    callStatusText_ = QString::fromUtf8(kTexts[callStatus_]);
  return callStatusText_;
}

bool AddressBookPerson::readFromJson(const QJsonObject& json) {
  if (json.isEmpty())
    return true;
  static const IntKey<P> ints[] = {{"id", &P::id_}};
  // "mobile" stands twice on purpose of filling both mobile_ and tel_, as this form reads no
  // separate phone key.
  static const TextKey<P> texts[] = {
      {"name", &P::name_},     {"position", &P::position_},
      {"mobile", &P::mobile_}, {"mobile", &P::tel_},
      {"email", &P::mail_},    {"photoUrl", &P::photoUrl_},
      {"md5", &P::photoMd5_},  {"userId", &P::account_},
  };
  readInts(json, this, ints);
  readTexts(json, this, texts);
  // A missing or non-number departId reads as 0 and so also ends up under "100000".
  departIdText_ = departIdTextOf(toInt(json.value("departId")));
  return true;
}

bool AddressBookPerson::readFromCompactJson(const QJsonObject& json) {
  if (json.isEmpty())
    return true;
  static const IntKey<P> ints[] = {
      {"uid", &P::id_},
      {"sex", &P::sex_},
      {"isl", &P::isl_},
      {"order", &P::order_},
      {"orderField", &P::orderField_},
      {"oltype", &P::onlineType_},
      {"olsubtype", &P::onlineSubtype_},
      {"olnetwork", &P::onlineNetwork_},
      {"type", &P::type_},
      {"isloc", &P::isLocal_},
  };
  // "udid" is copied as text without departIdTextOf, so "0" stays "0" here.
  static const TextKey<P> texts[] = {
      {"unm", &P::name_},
      {"fnm", &P::fullName_},
      {"py", &P::pinyin_},
      {"up", &P::position_},
      {"udid", &P::departIdText_},
      {"udpid", &P::parentDepartIdText_},
      {"mtel", &P::mobile_},
      {"tel", &P::tel_},
      {"mail", &P::mail_},
      {"qq", &P::qq_},
      {"url", &P::photoUrl_},
      {"sign", &P::signature_},
      {"md5", &P::photoMd5_},
      {"voip", &P::voip_},
      {"remark", &P::remark_},
      {"account", &P::account_},
      {"oaAccount", &P::oaAccount_},
      {"level", &P::level_},
      {"userLevel", &P::userLevel_},
      {"userStatus", &P::userStatus_},
  };
  readInts(json, this, ints);
  readTexts(json, this, texts);
  return true;
}

bool AddressBookPerson::readFromSeatJson(const QJsonObject& json) {
  if (json.isEmpty())
    return true;
  // "status" lands in type_; callStatus_ and userStatus_ stay untouched.
  static const IntKey<P> ints[] = {{"status", &P::type_}};
  static const TextKey<P> texts[] = {
      {"userId", &P::account_},    {"name", &P::name_},
      {"position", &P::position_}, {"mobile", &P::mobile_},
      {"email", &P::mail_},        {"photoUrl", &P::photoUrl_},
      {"seatNumber", &P::tel_},
  };
  readInts(json, this, ints);
  readTexts(json, this, texts);
  // Unlike readFromJson, 0 stays "0" here.
  departIdText_ = QString::number(toInt(json.value("departId")));
  return true;
}
