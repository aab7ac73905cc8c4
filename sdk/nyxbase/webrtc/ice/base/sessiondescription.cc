/*
 * Stores a session's contents, transport descriptions and groups in plain vectors and finds them
 * by linear search on the name. The session description owns the content descriptions through raw
 * pointers, so copying, removing and destroying handle them by hand, while transport infos and
 * groups are held by value. Lookups return pointers into the vectors, which adding or removing
 * entries can invalidate. Names are kept unique for transport infos and within a group, but not
 * for contents or for groups themselves.
 */
#include "webrtc/ice/base/sessiondescription.h"

#include <algorithm>
#include <utility>

namespace cricket {

const std::string* ContentGroup::FirstContentName() const {
  return content_names_.empty() ? nullptr : &content_names_.front();
}

bool ContentGroup::HasContentName(const std::string& content_name) const {
  return std::find(content_names_.begin(), content_names_.end(),
                   content_name) != content_names_.end();
}

void ContentGroup::AddContentName(const std::string& content_name) {
  // Keeps names unique and in the order they were added, which decides what FirstContentName
  // returns.
  if (!HasContentName(content_name))
    content_names_.push_back(content_name);
}

bool ContentGroup::RemoveContentName(const std::string& content_name) {
  ContentNames::iterator iter =
      std::find(content_names_.begin(), content_names_.end(), content_name);
  if (iter == content_names_.end())
    return false;
  // The rest keep their order, so removing "audio" from {"audio", "video"} makes "video" the first
  // name.
  content_names_.erase(iter);
  return true;
}

SessionDescription::SessionDescription() {}

SessionDescription::~SessionDescription() {
  // ContentInfo has no destructor of its own, so its description is freed here; deleting a null
  // one does nothing.
  for (ContentInfo& content : contents_)
    delete content.description;
}

SessionDescription* SessionDescription::Copy() const {
  SessionDescription* copy = new SessionDescription();
  // This copies the raw pointers, so for a moment both objects refer to the same descriptions. The
  // loop must replace each non-null one, or both destructors would delete it.
  copy->contents_ = contents_;
  for (ContentInfo& content : copy->contents_) {
    if (content.description)
      content.description = content.description->Copy();
  }
  copy->transport_infos_ = transport_infos_;
  copy->content_groups_ = content_groups_;
  return copy;
}

const ContentInfo* SessionDescription::GetContentByName(
    const std::string& name) const {
  // AddContent accepts duplicates; a later entry of the same name is reachable only through
  // contents().
  for (const ContentInfo& content : contents_) {
    if (content.name == name)
      return &content;
  }
  return nullptr;
}

ContentInfo* SessionDescription::GetContentByName(const std::string& name) {
  // The cast to const selects the const overload; without it this function would call itself
  // forever.
  return const_cast<ContentInfo*>(
      static_cast<const SessionDescription*>(this)->GetContentByName(name));
}

const ContentDescription* SessionDescription::GetContentDescriptionByName(
    const std::string& name) const {
  const ContentInfo* content = GetContentByName(name);
  // Null can mean either that there is no such content or that it was added without a description.
  return content ? content->description : nullptr;
}

ContentDescription* SessionDescription::GetContentDescriptionByName(
    const std::string& name) {
  ContentInfo* content = GetContentByName(name);
  return content ? content->description : nullptr;
}

void SessionDescription::AddContent(const std::string& name,
                                    const std::string& type,
                                    ContentDescription* description) {
  // This overload leaves the content marked as not rejected.
  contents_.push_back(ContentInfo(name, type, description));
}

void SessionDescription::AddContent(const std::string& name,
                                    const std::string& type,
                                    bool rejected,
                                    ContentDescription* description) {
  contents_.push_back(ContentInfo(name, type, rejected, description));
}

bool SessionDescription::RemoveContentByName(const std::string& name) {
  for (ContentInfos::iterator content = contents_.begin();
       content != contents_.end(); ++content) {
    if (content->name == name) {
      // Erasing the entry would not free the description, so it is deleted first. Returning right
      // after the erase avoids using the invalidated iterator. With two contents named "audio",
      // the second one is found from then on.
      delete content->description;
      contents_.erase(content);
      return true;
    }
  }
  return false;
}

bool SessionDescription::AddTransportInfo(const TransportInfo& transport_info) {
  if (GetTransportInfoByName(transport_info.content_name))
    return false;
  transport_infos_.push_back(transport_info);
  return true;
}

bool SessionDescription::AddTransportInfo(TransportInfo&& transport_info) {
  // The name is checked before the move, so a refused argument keeps its contents.
  if (GetTransportInfoByName(transport_info.content_name))
    return false;
  transport_infos_.push_back(std::move(transport_info));
  return true;
}

bool SessionDescription::RemoveTransportInfoByName(const std::string& name) {
  for (TransportInfos::iterator info = transport_infos_.begin();
       info != transport_infos_.end(); ++info) {
    // AddTransportInfo refuses a second entry for a name, so stopping at the first match is
    // enough.
    if (info->content_name == name) {
      transport_infos_.erase(info);
      return true;
    }
  }
  return false;
}

const TransportInfo* SessionDescription::GetTransportInfoByName(
    const std::string& name) const {
  for (const TransportInfo& info : transport_infos_) {
    if (info.content_name == name)
      return &info;
  }
  return nullptr;
}

TransportInfo* SessionDescription::GetTransportInfoByName(
    const std::string& name) {
  return const_cast<TransportInfo*>(
      static_cast<const SessionDescription*>(this)->GetTransportInfoByName(
          name));
}

const TransportDescription* SessionDescription::GetTransportDescriptionByName(
    const std::string& name) const {
  const TransportInfo* info = GetTransportInfoByName(name);
  // Points into the stored entry, so it lasts no longer than that entry does.
  return info ? &info->description : nullptr;
}

const ContentGroup* SessionDescription::GetGroupByName(
    const std::string& name) const {
  // AddGroup does not check for duplicates; with two groups of the same semantics the earlier one
  // is returned.
  for (const ContentGroup& group : content_groups_) {
    if (group.semantics() == name)
      return &group;
  }
  return nullptr;
}

bool SessionDescription::HasGroup(const std::string& name) const {
  return GetGroupByName(name) != nullptr;
}

void SessionDescription::RemoveGroupByName(const std::string& name) {
  for (ContentGroups::iterator group = content_groups_.begin();
       group != content_groups_.end(); ++group) {
    if (group->semantics() == name) {
      // Removes a single group, so HasGroup can still be true afterwards if another has the same
      // semantics.
      content_groups_.erase(group);
      return;
    }
  }
}

}  // namespace cricket
