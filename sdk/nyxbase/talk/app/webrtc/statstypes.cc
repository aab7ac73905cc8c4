/*
 * Builds the identifiers, typed values and report list behind a statistics pass. Reports are
 * matched by comparing identifier fields, not their text, and a report's values sit in a map keyed
 * by name code. The Add functions wrap their argument in a new Value and hand it to Store, which
 * drops it when it equals the value already held. The concrete identifier classes are private to
 * this source, so callers create them through the static New functions and handle them as
 * reference-counted Id pointers.
 */
#include "talk/app/webrtc/statstypes.h"

#include <string.h>

#include <sstream>
#include <typeinfo>

namespace webrtc {
namespace {

// Indexed by the number of a StatsType, so the order must follow the enum: entry 4 is "VideoBwe"
// because kStatsReportTypeBwe is 4. TypeToString takes its upper bound from this array's size.
const char* const kTypeNames[] = {
    "googLibjingleSession", "transport",       "googComponent",
    "googCandidatePair",    "VideoBwe",        "ssrc",
    "remoteSsrc",           "googTrack",       "localcandidate",
    "remotecandidate",      "googCertificate", "datachannel",
};

std::string TypedPrefix(StatsReport::StatsType type) {
  const char* name = StatsReport::TypeToString(type);
  // An unnamed kind gives null, from which a std::string can't be built. Empty text then leaves a
  // bare "_", so kind 12 with number 1 reads "_1".
  std::string out = name ? name : "";
  out += '_';
  return out;
}

class BweId : public StatsReport::IdBase {
 public:
  BweId() : IdBase(StatsReport::kStatsReportTypeBwe) {}
  std::string ToString() const override { return "bweforvideo"; }
};

class TypedStringId : public StatsReport::IdBase {
 public:
  TypedStringId(StatsReport::StatsType type, const std::string& id)
      : IdBase(type), id_(id) {}
  bool Equals(const IdBase& other) const override {
    // The base check must come first: it proves that both objects have the same dynamic type,
    // which makes the static_cast valid.
    return IdBase::Equals(other) &&
           static_cast<const TypedStringId&>(other).id_ == id_;
  }
  std::string ToString() const override { return TypedPrefix(type_) + id_; }

 protected:
  const std::string id_;
};

class TypedIntId : public StatsReport::IdBase {
 public:
  TypedIntId(StatsReport::StatsType type, int id) : IdBase(type), id_(id) {}
  bool Equals(const IdBase& other) const override {
    return IdBase::Equals(other) &&
           static_cast<const TypedIntId&>(other).id_ == id_;
  }
  std::string ToString() const override {
    return TypedPrefix(type_) + std::to_string(id_);
  }

 private:
  const int id_;
};

class DirectionalId : public TypedStringId {
 public:
  DirectionalId(StatsReport::StatsType type, const std::string& id,
                int direction)
      : TypedStringId(type, id), direction_(direction) {}
  bool Equals(const IdBase& other) const override {
    return TypedStringId::Equals(other) &&
           static_cast<const DirectionalId&>(other).direction_ == direction_;
  }
  std::string ToString() const override {
    // The direction is tested as a flag, kSend being 0 and kReceive 1, so ssrc "123" with kReceive
    // gives "ssrc_123_recv".
    return TypedStringId::ToString() + (direction_ ? "_recv" : "_send");
  }

 private:
  const int direction_;
};

class CandidateId : public TypedStringId {
 public:
  CandidateId(bool local, const std::string& id)
      : TypedStringId(local ? StatsReport::kStatsReportTypeIceLocalCandidate
                            : StatsReport::kStatsReportTypeIceRemoteCandidate,
                      id) {}
  // The side is left out of the text: a local and a remote candidate "abc" both read "Cand-abc",
  // yet they compare unequal because their kinds differ.
  std::string ToString() const override { return "Cand-" + id_; }
};

class ChannelId : public StatsReport::IdBase {
 public:
  ChannelId(const std::string& content_name, int component)
      : ChannelId(StatsReport::kStatsReportTypeComponent, content_name,
                  component) {}
  bool Equals(const IdBase& other) const override {
    if (!IdBase::Equals(other))
      return false;
    const ChannelId& o = static_cast<const ChannelId&>(other);
    return o.component_ == component_ && o.content_name_ == content_name_;
  }
  std::string ToString() const override {
    return "Channel-" + content_name_ + "-" + std::to_string(component_);
  }

 protected:
  // Lets ConnectionId reuse the name and component fields under the candidate pair kind.
  ChannelId(StatsReport::StatsType type, const std::string& content_name,
            int component)
      : IdBase(type), content_name_(content_name), component_(component) {}

  const std::string content_name_;
  const int component_;
};

class ConnectionId : public ChannelId {
 public:
  ConnectionId(const std::string& content_name, int component, int index)
      : ChannelId(StatsReport::kStatsReportTypeCandidatePair, content_name,
                  component),
        index_(index) {}
  bool Equals(const IdBase& other) const override {
    return ChannelId::Equals(other) &&
           static_cast<const ConnectionId&>(other).index_ == index_;
  }
  std::string ToString() const override {
    return "Conn-" + content_name_ + "-" + std::to_string(component_) + "-" +
           std::to_string(index_);
  }

 private:
  const int index_;
};

// Allocates the identifier inside rtc::RefCountedObject, which supplies the counting that IdBase
// leaves abstract. The typeid check in IdBase::Equals sees this wrapper type, so identifiers must
// be made the same way to compare equal.
template <class T, typename... Args>
StatsReport::Id MakeId(Args&&... args) {
  return StatsReport::Id(
      new rtc::RefCountedObject<T>(std::forward<Args>(args)...));
}

}  // namespace

// The kind alone isn't enough: NewTypedStringId and NewTypedIntId accept the same kind but build
// different classes, which typeid tells apart.
bool StatsReport::IdBase::Equals(const IdBase& other) const {
  // Identifiers of different layouts are never equal, so the field
  // comparisons of the derived kinds never read a foreign layout.
  return other.type_ == type_ && typeid(other) == typeid(*this);
}

StatsReport::Value::Value(StatsValueName name, int64_t value, Type int_type)
    : name_(name), type_(int_type) {
  // Both widths share the 64-bit member. An int is narrowed and then widened with its sign, so -1
  // is held as a 64-bit -1 and int64_val() reads it correctly.
  value_.int_ = int_type == kInt ? static_cast<int32_t>(value) : value;
}

StatsReport::Value::Value(StatsValueName name, float f)
    : name_(name), type_(kFloat) {
  value_.float_ = f;
}

StatsReport::Value::Value(StatsValueName name, const std::string& value)
    : name_(name), type_(kString) {
  // The value owns this heap copy until its destructor runs.
  value_.string_ = new std::string(value);
}

StatsReport::Value::Value(StatsValueName name, const char* value)
    : name_(name), type_(kStaticString) {
  // Only the pointer is kept, so the text must outlive the value.
  value_.static_string_ = value;
}

StatsReport::Value::Value(StatsValueName name, bool b)
    : name_(name), type_(kBool) {
  value_.bool_ = b;
}

StatsReport::Value::Value(StatsValueName name, const Id& value)
    : name_(name), type_(kId) {
  // The heap-held Id keeps its own reference to the identifier for the life of the value.
  value_.id_ = new Id(value);
}

StatsReport::Value::~Value() {
  // Only these two types own memory; for the others the union holds a plain number, a flag or a
  // borrowed pointer.
  if (type_ == kString)
    delete value_.string_;
  else if (type_ == kId)
    delete value_.id_;
}

// Store calls this on the new value with the held one as |other|, so true means that the held
// value stays, along with its type.
bool StatsReport::Value::Equals(const Value& other) const {
  switch (type_) {
    case kInt:
      if (other.type_ == kInt)
        return other.int_val() == int_val();
      // An int64 that holds the same number sign-extended is the same value.
      return other.type_ == kInt64 && other.int64_val() == int64_val();
    case kInt64:
      if (other.type_ == kInt64)
        return other.int64_val() == int64_val();
      // Only the low 32 bits count here, while the kInt case compares all 64: a new int64
      // 0x1FFFFFFFF narrows to -1 and matches a held int -1, but a new int -1 doesn't match a held
      // int64 0x1FFFFFFFF.
      return other.type_ == kInt &&
             other.int_val() == static_cast<int32_t>(int64_val());
    case kFloat:
      // NaN is unequal to itself, so adding NaN again replaces the held value.
      return other.type_ == kFloat && other.float_val() == float_val();
    case kBool:
      return other.type_ == kBool && other.bool_val() == bool_val();
    case kId:
      // Compares the identifiers' fields, not their addresses.
      return other.type_ == kId && (*other.value_.id_)->Equals(**value_.id_);
    case kString:
      if (other.type_ == kString)
        return other.string_val() == string_val();
      return other.type_ == kStaticString &&
             string_val() == other.static_string_val();
    case kStaticString:
      if (other.type_ == kString)
        return other.string_val() == static_string_val();
      // Static texts are compared by address: the collector hands out the
      // same literal for the same meaning.
      return other.type_ == kStaticString &&
             other.static_string_val() == static_string_val();
  }
  return false;
}

std::string StatsReport::Value::ToString() const {
  switch (type_) {
    case kInt:
      return std::to_string(int_val());
    case kInt64:
      return std::to_string(int64_val());
    case kFloat: {
      std::ostringstream os;
      // The stream's default of six significant digits applies: 1234567 becomes "1.23457e+06".
      os << float_val();
      return os.str();
    }
    case kString:
      return string_val();
    case kStaticString:
      return static_string_val() ? static_string_val() : "";
    case kBool:
      return bool_val() ? "true" : "false";
    case kId:
      return (*value_.id_)->ToString();
  }
  return std::string();
}

StatsReport::StatsReport(const Id& id) : id_(id) {}

StatsReport::Id StatsReport::NewBweId() { return MakeId<BweId>(); }

StatsReport::Id StatsReport::NewTypedStringId(StatsType type,
                                              const std::string& id) {
  return MakeId<TypedStringId>(type, id);
}

StatsReport::Id StatsReport::NewTypedIntId(StatsType type, int id) {
  return MakeId<TypedIntId>(type, id);
}

StatsReport::Id StatsReport::NewDirectionalId(StatsType type,
                                              const std::string& id,
                                              Direction direction) {
  return MakeId<DirectionalId>(type, id, static_cast<int>(direction));
}

StatsReport::Id StatsReport::NewCandidateId(bool local, const std::string& id) {
  return MakeId<CandidateId>(local, id);
}

StatsReport::Id StatsReport::NewChannelId(const std::string& content_name,
                                          int component) {
  return MakeId<ChannelId>(content_name, component);
}

StatsReport::Id StatsReport::NewConnectionId(const std::string& content_name,
                                             int component, int index) {
  return MakeId<ConnectionId>(content_name, component, index);
}

const char* StatsReport::TypeToString(StatsType type) {
  int code = static_cast<int>(type);
  // With twelve names, codes 0 to 11 pass and 12 gives null. The lower bound keeps a negative code
  // from indexing before the table.
  if (code < 0 || code >= static_cast<int>(sizeof(kTypeNames) /
                                           sizeof(kTypeNames[0])))
    return nullptr;
  return kTypeNames[code];
}

// If an equal value is held, the new one is freed and pointers from FindValue stay valid.
// Otherwise the held value is released, and such pointers may dangle.
void StatsReport::Store(ValuePtr value) {
  auto it = values_.find(value->name());
  if (it != values_.end() && value->Equals(*it->second))
    return;
  // std::move is only a cast; the move itself happens inside the assignment, after name() has been
  // read for the key.
  values_[value->name()] = std::move(value);
}

void StatsReport::AddString(StatsValueName name, const std::string& value) {
  Store(std::make_shared<Value>(name, value));
}

// String literals and char pointers pick this overload, which doesn't copy the text; pass a
// std::string to have it copied.
void StatsReport::AddString(StatsValueName name, const char* value) {
  Store(std::make_shared<Value>(name, value));
}

void StatsReport::AddInt64(StatsValueName name, int64_t value) {
  Store(std::make_shared<Value>(name, value, Value::kInt64));
}

void StatsReport::AddInt(StatsValueName name, int value) {
  Store(std::make_shared<Value>(name, static_cast<int64_t>(value),
                                Value::kInt));
}

void StatsReport::AddFloat(StatsValueName name, float value) {
  Store(std::make_shared<Value>(name, value));
}

void StatsReport::AddBoolean(StatsValueName name, bool value) {
  Store(std::make_shared<Value>(name, value));
}

void StatsReport::AddId(StatsValueName name, const Id& value) {
  Store(std::make_shared<Value>(name, value));
}

const StatsReport::Value* StatsReport::FindValue(StatsValueName name) const {
  auto it = values_.find(name);
  return it == values_.end() ? nullptr : it->second.get();
}

StatsCollection::~StatsCollection() {
  for (StatsReport* r : list_)
    delete r;
}

// Makes no duplicate check. If an equal identifier is already listed, Find keeps returning the
// earlier report.
StatsReport* StatsCollection::InsertNew(const StatsReport::Id& id) {
  list_.push_back(new StatsReport(id));
  return list_.back();
}

StatsReport* StatsCollection::FindOrAdd(const StatsReport::Id& id) {
  StatsReport* found = Find(id);
  return found ? found : InsertNew(id);
}

// Replaces the first match only, and pointers to the old report become invalid.
StatsReport* StatsCollection::ReplaceOrAdd(const StatsReport::Id& id) {
  for (auto it = list_.begin(); it != list_.end(); ++it) {
    if ((*it)->id()->Equals(*id)) {
      // The replacement keeps the old report's identifier and its place.
      StatsReport* fresh = new StatsReport((*it)->id());
      // The fresh report already shares the identifier, so it survives this delete. |id| may even
      // be the old report's own id(), since it isn't read afterwards.
      delete *it;
      *it = fresh;
      return fresh;
    }
  }
  return InsertNew(id);
}

StatsReport* StatsCollection::Find(const StatsReport::Id& id) {
  // Casting const away is sound because the list stores pointers to non-const reports.
  return const_cast<StatsReport*>(
      static_cast<const StatsCollection*>(this)->Find(id));
}

const StatsReport* StatsCollection::Find(const StatsReport::Id& id) const {
  for (const StatsReport* r : list_) {
    if (r->id()->Equals(*id))
      return r;
  }
  return nullptr;
}

}  // namespace webrtc
