/*
 * Declares the data model for statistics: a collection owns reports, a report pairs one identifier
 * with a map of values, and a value is a tagged union of number, flag, text or identifier. A
 * producer makes an identifier, gets a report for it from the collection and adds values; a reader
 * walks the collection and each report's map. Raw pointers to reports and values are borrowed and
 * last until the entry is replaced or its owner destroyed. Nothing here locks, so threads sharing
 * a collection must serialize access themselves.
 */
#pragma once

#include <stdint.h>

#include <list>
#include <map>
#include <memory>
#include <string>

#include "webrtc/base/refcount.h"
#include "webrtc/base/scoped_ref_ptr.h"

namespace webrtc {

// The statistics one collection pass produces: reports identified by
// reference-counted ids whose text forms are the report ids seen by readers,
// each holding typed values keyed by a numeric value-name code.
class StatsReport {
 public:
  // The values double as indexes into the name table, so they must stay contiguous from 0.
  enum StatsType {
    kStatsReportTypeSession = 0,
    kStatsReportTypeTransport = 1,
    kStatsReportTypeComponent = 2,
    kStatsReportTypeCandidatePair = 3,
    kStatsReportTypeBwe = 4,
    kStatsReportTypeSsrc = 5,
    kStatsReportTypeRemoteSsrc = 6,
    kStatsReportTypeTrack = 7,
    kStatsReportTypeIceLocalCandidate = 8,
    kStatsReportTypeIceRemoteCandidate = 9,
    kStatsReportTypeCertificate = 10,
    kStatsReportTypeDataChannel = 11,
  };

  enum Direction { kSend = 0, kReceive = 1 };

  // Value names are plain codes 0-102; the collector and the reader agree on
  // what each one means.
  typedef int32_t StatsValueName;

  // An immutable identifier. A derived class that adds fields must override Equals and compare
  // them after the base check, or identifiers differing only in those fields count as equal.
  class IdBase : public rtc::RefCountInterface {
   public:
    StatsType type() const { return type_; }
    virtual bool Equals(const IdBase& other) const;
    virtual std::string ToString() const = 0;

   protected:
    explicit IdBase(StatsType type) : type_(type) {}
    // Protected, so outside code can't delete an identifier directly and its lifetime follows the
    // reference count.
    ~IdBase() override {}

    const StatsType type_;
  };
  typedef rtc::scoped_refptr<IdBase> Id;

  class Value {
   public:
    enum Type {
      kInt = 0,
      kInt64 = 1,
      kFloat = 2,
      kString = 3,
      kStaticString = 4,
      kBool = 5,
      kId = 6,
    };

    // |int_type| must be kInt or kInt64; it's needed because both widths arrive as int64_t.
    Value(StatsValueName name, int64_t value, Type int_type);
    Value(StatsValueName name, float f);
    Value(StatsValueName name, const std::string& value);
    Value(StatsValueName name, const char* value);
    Value(StatsValueName name, bool b);
    Value(StatsValueName name, const Id& value);
    ~Value();
    // A memberwise copy would leave two values deleting the same string or Id.
    Value(const Value&) = delete;
    Value& operator=(const Value&) = delete;

    StatsValueName name() const { return name_; }
    Type type() const { return type_; }

    // Whether adding this value over |other| would change nothing.
    bool Equals(const Value& other) const;

    // The accessors don't check type(), so call the one that matches it. The integer pair is
    // interchangeable, except that int_val() keeps only the low 32 bits of an int64.
    int int_val() const { return static_cast<int>(value_.int_); }
    int64_t int64_val() const { return value_.int_; }
    float float_val() const { return value_.float_; }
    const char* static_string_val() const { return value_.static_string_; }
    const std::string& string_val() const { return *value_.string_; }
    bool bool_val() const { return value_.bool_; }
    const Id& id_val() const { return *value_.id_; }

    std::string ToString() const;

   private:
    const StatsValueName name_;
    const Type type_;
    union {
      int64_t int_;
      float float_;
      bool bool_;
      std::string* string_;
      const char* static_string_;
      Id* id_;
    } value_;
  };

  typedef std::shared_ptr<Value> ValuePtr;
  typedef std::map<StatsValueName, ValuePtr> Values;

  // |id| must not be null, since type() and the collection's lookups dereference it.
  explicit StatsReport(const Id& id);
  StatsReport(const StatsReport&) = delete;
  StatsReport& operator=(const StatsReport&) = delete;

  static Id NewBweId();
  static Id NewTypedStringId(StatsType type, const std::string& id);
  static Id NewTypedIntId(StatsType type, int id);
  static Id NewDirectionalId(StatsType type, const std::string& id,
                               Direction direction);
  static Id NewCandidateId(bool local, const std::string& id);
  static Id NewChannelId(const std::string& content_name, int component);
  static Id NewConnectionId(const std::string& content_name, int component,
                               int index);

  // The name of a report kind; null for a code outside the known kinds.
  static const char* TypeToString(StatsType type);

  const Id& id() const { return id_; }
  StatsType type() const { return id_->type(); }
  const char* TypeName() const { return TypeToString(type()); }
  double timestamp() const { return timestamp_; }
  void set_timestamp(double t) { timestamp_ = t; }
  const Values& values() const { return values_; }

  void AddString(StatsValueName name, const std::string& value);
  void AddString(StatsValueName name, const char* value);  // static text
  void AddInt64(StatsValueName name, int64_t value);
  void AddInt(StatsValueName name, int value);
  void AddFloat(StatsValueName name, float value);
  void AddBoolean(StatsValueName name, bool value);
  void AddId(StatsValueName name, const Id& value);

  // Null when nothing is held under |name|; otherwise the report keeps ownership.
  const Value* FindValue(StatsValueName name) const;

 private:
  void Store(ValuePtr value);

  // Fixed for the report's life, whereas values and timestamp can change.
  const Id id_;
  double timestamp_ = 0.0;
  Values values_;
};

// The reports of one collection pass, in insertion order; the list owns and
// deletes them.
class StatsCollection {
 public:
  typedef std::list<StatsReport*> Container;
  // Const covers the list only: an element is still a StatsReport*, so a reader could modify the
  // report.
  typedef Container::const_iterator const_iterator;

  StatsCollection() {}
  ~StatsCollection();
  StatsCollection(const StatsCollection&) = delete;
  StatsCollection& operator=(const StatsCollection&) = delete;

  const_iterator begin() const { return list_.begin(); }
  const_iterator end() const { return list_.end(); }
  size_t size() const { return list_.size(); }

  StatsReport* InsertNew(const StatsReport::Id& id);
  StatsReport* FindOrAdd(const StatsReport::Id& id);
  // Returns an empty report with timestamp 0 whether or not a match existed; FindOrAdd instead
  // keeps the match and its values.
  StatsReport* ReplaceOrAdd(const StatsReport::Id& id);
  StatsReport* Find(const StatsReport::Id& id);
  const StatsReport* Find(const StatsReport::Id& id) const;

 private:
  Container list_;
};

typedef StatsCollection StatsReportList;

}  // namespace webrtc
