#pragma once

// A session's contents (one per media or data section), the transport
// description of each content and the content groups, independent of SDP.

#include <string>
#include <vector>

#include "webrtc/base/constructormagic.h"
#include "webrtc/ice/base/transportdescription.h"

namespace cricket {

// The description of one content; its media kinds belong to the
// negotiation layer.
class ContentDescription {
 public:
  virtual ~ContentDescription() {}
  // A new independent copy of the same class; the caller owns it.
  virtual ContentDescription* Copy() const = 0;
};

struct ContentInfo {
  ContentInfo() : rejected(false), description(nullptr) {}
  ContentInfo(const std::string& name,
              const std::string& type,
              ContentDescription* description)
      : name(name), type(type), rejected(false), description(description) {}
  ContentInfo(const std::string& name,
              const std::string& type,
              bool rejected,
              ContentDescription* description)
      : name(name), type(type), rejected(rejected), description(description) {}

  std::string name;
  std::string type;
  bool rejected;
  // Owned by the session description that holds the entry.
  ContentDescription* description;
};

typedef std::vector<std::string> ContentNames;

// Contents bound together, such as by "BUNDLE".
class ContentGroup {
 public:
  explicit ContentGroup(const std::string& semantics)
      : semantics_(semantics) {}

  const std::string& semantics() const { return semantics_; }
  const ContentNames& content_names() const { return content_names_; }

  // Null when empty.
  const std::string* FirstContentName() const;
  bool HasContentName(const std::string& content_name) const;
  // Ignored when already there.
  void AddContentName(const std::string& content_name);
  bool RemoveContentName(const std::string& content_name);

 private:
  std::string semantics_;
  ContentNames content_names_;
};

struct TransportInfo {
  TransportInfo() {}
  TransportInfo(const std::string& content_name,
                const TransportDescription& description)
      : content_name(content_name), description(description) {}
  std::string content_name;
  TransportDescription description;
};

typedef std::vector<ContentInfo> ContentInfos;
typedef std::vector<TransportInfo> TransportInfos;
typedef std::vector<ContentGroup> ContentGroups;

class SessionDescription {
 public:
  SessionDescription();
  ~SessionDescription();

  // A deep copy: each content's description is its own copy.
  SessionDescription* Copy() const;

  // The first content of |name|, or null.
  const ContentInfo* GetContentByName(const std::string& name) const;
  ContentInfo* GetContentByName(const std::string& name);
  const ContentDescription* GetContentDescriptionByName(
      const std::string& name) const;
  ContentDescription* GetContentDescriptionByName(const std::string& name);
  const ContentInfos& contents() const { return contents_; }

  // Appends without looking for the name; takes |description| over.
  void AddContent(const std::string& name,
                  const std::string& type,
                  ContentDescription* description);
  void AddContent(const std::string& name,
                  const std::string& type,
                  bool rejected,
                  ContentDescription* description);
  // Deletes the first content of |name| with its description.
  bool RemoveContentByName(const std::string& name);

  // False, and nothing changes, when the content already has one.
  bool AddTransportInfo(const TransportInfo& transport_info);
  bool AddTransportInfo(TransportInfo&& transport_info);
  bool RemoveTransportInfoByName(const std::string& name);
  const TransportInfo* GetTransportInfoByName(const std::string& name) const;
  TransportInfo* GetTransportInfoByName(const std::string& name);
  const TransportDescription* GetTransportDescriptionByName(
      const std::string& name) const;
  const TransportInfos& transport_infos() const { return transport_infos_; }

  const ContentGroup* GetGroupByName(const std::string& name) const;
  bool HasGroup(const std::string& name) const;
  void AddGroup(const ContentGroup& group) { content_groups_.push_back(group); }
  // The first group of |name|; nothing when there is none.
  void RemoveGroupByName(const std::string& name);
  const ContentGroups& groups() const { return content_groups_; }

 private:
  ContentInfos contents_;
  TransportInfos transport_infos_;
  ContentGroups content_groups_;

  RTC_DISALLOW_COPY_AND_ASSIGN(SessionDescription);
};

}  // namespace cricket
