#pragma once

// The fixed values of the main window's conference list and member list
// requests to the conference agent. What they mean is the conference
// service's; tests/fixtures/mx_service.py reads this table (one
// "constexpr int name = value;" a line) to know what a request asks for.

namespace conf_list_request {

// Current list: the three integers after the user id.
constexpr int kCurrentArg1 = 2;
constexpr int kCurrentArg2 = 0;
constexpr int kCurrentArg3 = 3;
// History list: the two integers after the two texts.
constexpr int kHistoryArg1 = 0;
constexpr int kHistoryArg2 = 3;
// History list: the integer after the state selector.
constexpr int kHistoryArgAfterSelector = -1;
// State selectors: current list 1 not started, -1 in progress; history
// list -1 ended, 1 cancelled.
constexpr int kSelectorUnstarted = 1;
constexpr int kSelectorStarted = -1;
constexpr int kSelectorEnded = -1;
constexpr int kSelectorCancelled = 1;
// Pages: a tab asks for page 0 of 10; the member lists for page -1 of 20.
constexpr int kListPageNo = 0;
constexpr int kListPageSize = 10;
constexpr int kMemberPageNo = -1;
constexpr int kMemberPageSize = 20;
// History members: the member id type and the integer after the page size.
constexpr int kHistoryMemberIdType = 2;
constexpr int kHistoryMemberArg = 0;

}  // namespace conf_list_request
