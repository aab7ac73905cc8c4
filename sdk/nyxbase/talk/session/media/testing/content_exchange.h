// Offer/answer applied straight to two channels, without a session: the
// content of one name from each description, in the order a session would.
#pragma once

#include <string>

#include "gtest/gtest.h"
#include "talk/session/media/channel.h"
#include "talk/session/media/mediasession.h"

namespace cricket {
namespace testing {

inline const MediaContentDescription* Media(const SessionDescription* sdesc,
                                            const std::string& name) {
  return static_cast<const MediaContentDescription*>(
      sdesc->GetContentDescriptionByName(name));
}

// Offerer's local and remote content, then the answerer's.
inline void ApplyContents(BaseChannel* offerer,
                          BaseChannel* answerer,
                          const SessionDescription* offer,
                          const SessionDescription* answer,
                          const std::string& name) {
  std::string error;
  ASSERT_TRUE(offerer->SetLocalContent(Media(offer, name), CA_OFFER, &error))
      << error;
  ASSERT_TRUE(answerer->SetRemoteContent(Media(offer, name), CA_OFFER, &error))
      << error;
  ASSERT_TRUE(
      answerer->SetLocalContent(Media(answer, name), CA_ANSWER, &error))
      << error;
  ASSERT_TRUE(
      offerer->SetRemoteContent(Media(answer, name), CA_ANSWER, &error))
      << error;
}

}  // namespace testing
}  // namespace cricket
