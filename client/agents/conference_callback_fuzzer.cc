// Blocks, arrays and counts built from bytes through every conference
// callback that reads a block: no text is read past its field (the bytes
// leave them unterminated), no array past its count, and a null array or
// an absurd count reads nothing.

#include <cstddef>
#include <cstdint>
#include <vector>

#include <QtGlobal>

#include "agents/conference_callback.h"
#include "agents/fuzz_input.h"
#include "mxsdk/mxsdk.h"

namespace {

// The callbacks log what they receive, which would swamp the fuzzer's output and slow each run, so
// messages are dropped.
void Quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The comma expression installs the handler and yields true. Being the initialiser of a local
  // static, it runs for the first input alone.
  static bool once = (qInstallMessageHandler(Quiet), true);
  (void)once;
  FuzzInput in(data, size);
  const uint8_t which = in.Byte();
  const int reason = in.Int();
  using C = Conference_CallBack;
  // Remainders 0 and 1 share a case and 11 falls to the default, so byte 26 picks case 2 and byte
  // 23 the default.
  switch (which % 12) {
    case 0:
    case 1: {
      std::vector<ConferenceInfoData> infos;
      int count = 0;
      const ConferenceInfoData* array = in.Array(infos, &count);
      // Holds the member arrays the blocks point into, so it has to outlive the callbacks below
      // and must not be resized once the pointers are set.
      std::vector<std::vector<ConferenceMemberData>> members(infos.size());
      for (size_t i = 0; i < infos.size(); ++i) {
        int n = 0;
        infos[i].members = in.Array(members[i], &n);
        // Takes the count from Array and not members[i].size(), so a count that disagrees with the
        // storage reaches the callback.
        infos[i].memberCount = n;
      }
      if (which % 12 == 0) {
        C::callback_onGetConferenceInfoList(1, reason, count, array, in.Text());
        C::callback_onGetHistoryConferenceInfoList(1, reason, count, array, in.Text());
      } else if (!infos.empty()) {
        // Guarded by the check for an empty vector, since there is no element 0 to point at
        // otherwise. Nothing here stores a request, so key 1 gives a default one.
        C::callback_onGetConferenceInfo(1, reason, &infos[0], in.Text());
        C::callback_onMemberJoinConference(1, reason, &infos[0], in.Text());
      }
      break;
    }
    case 2: {
      std::vector<ConferenceMemberData> members;
      int count = 0;
      const ConferenceMemberData* array = in.Array(members, &count);
      C::callback_onGetConferenceMemberInfoList(1, reason, in.Text(), count, array, in.Text());
      C::callback_onGetHistoryConferenceMemberInfoList(1, in.Text(), reason, count, array,
                                                       in.Text());
      // Passes the array as a single member, which also covers a null pointer.
      C::callback_onGetConferenceMemberInfo(1, reason, in.Text(), array, in.Text());
      break;
    }
    case 3: {
      std::vector<FailedMemberData> failed;
      int count = 0;
      const FailedMemberData* array = in.Array(failed, &count);
      C::callback_onConferenceInviteMember(1, reason, in.Text(), count, array, in.Text());
      C::callback_onConferenceKickoutMember(1, reason, in.Text(), count, array, in.Text());
      break;
    }
    case 4: {
      std::vector<RecordingFileData> files;
      int count = 0;
      const RecordingFileData* array = in.Array(files, &count);
      // The files are read for reason 200, which random integers would hardly ever hit. Odd values
      // therefore become 200 and even ones stay: 7 turns into 200, 6 remains 6.
      C::callback_onGetConferenceRecordList(1, in.Text(), reason & 1 ? 200 : reason, count, array);
      break;
    }
    case 5: {
      std::vector<ConferenceNotificationData> blocks = in.Records<ConferenceNotificationData>(1);
      std::vector<NotificationMemberData> members;
      std::vector<NotificationMemberDetailData> details;
      int n = 0;
      blocks[0].members = in.Array(members, &n);
      // Must be stored before the next Array call overwrites n with the number of details.
      blocks[0].memberCount = n;
      blocks[0].memberDetails = in.Array(details, &n);
      blocks[0].memberDetailCount = n;
      // An odd byte sends a null block, so both the conversion and the default message are
      // exercised.
      C::callback_onReceivedConferenceNotification(in.Byte() & 1 ? nullptr : &blocks[0],
                                                   in.Text());
      break;
    }
    case 6: {
      auto block = in.Records<InviteNotificationData>(1);
      C::callback_onReceivedConferenceInviteNotification(&block[0], in.Text());
      break;
    }
    case 7: {
      auto block = in.Records<AppointmentNotificationData>(1);
      C::callback_onReceivedConferenceAppointmentNotification(&block[0], in.Text());
      break;
    }
    case 8: {
      // Both reminders take the same block type, so one block serves the two calls.
      auto block = in.Records<ReminderNotificationData>(1);
      C::callback_onReceivedConferenceBeforeStartNotification(&block[0], in.Text());
      C::callback_onReceivedConferenceBeforeEndNotification(&block[0], in.Text());
      break;
    }
    case 9: {
      auto block = in.Records<EndNotificationData>(1);
      C::callback_onReceivedConferenceEndNotification(&block[0], in.Text());
      break;
    }
    case 10: {
      std::vector<ParticipantData> people;
      int count = 0;
      const ParticipantData* array = in.Array(people, &count);
      C::callback_onConferenceParticipantNotification(in.Text(), count, array);
      break;
    }
    default:
      // Remainder 11 covers callbacks that take only numbers and text, with arbitrary match keys.
      C::callback_onCreateConference(in.Int(), reason, in.Text(), in.Text());
      C::callBack_onLockConference(in.Int(), in.Text(), reason, in.Text());
      C::callback_onConferenceRequestMemberVideo(reason, in.Text(), in.Text(), in.Int(),
                                                 in.Text());
      C::callback_onConferenceAudioPlay(0, reason, in.Text());
      break;
  }
  return 0;
}
