#!/usr/bin/env bash
# Writes the seeds of session_message_fuzzer: each text message of this
# folder encoded by protoc and wrapped, again by protoc, in the room
# envelope of its packet type. Run from anywhere after changing a message:
#   make_seeds.sh [PROTOC]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
protoc=${1:-protoc}
schema=$(cd "$here/../../../../pdu" && pwd)
out=$here/../fuzz/session_message
mkdir -p "$out"
# file message type
while read -r name message type; do
  body=$("$protoc" --encode="room_pdu.$message" --proto_path="$schema" \
           room_cmd_2.1.0.proto < "$here/$name.txt" | od -An -v -tx1 | tr -d ' \n' |
         sed 's/\(..\)/\\x\1/g')
  printf 'type: %s\npriority: 0\nsrc: 0\ndst: 9\nbody: "%s"\n' "$type" "$body" |
    "$protoc" --encode=room_pdu.Packet --proto_path="$schema" room_cmd_2.1.0.proto \
    > "$out/$name"
done <<'LIST'
join_rep JoinRep JOIN_REP
user_info_msg UserInfoMsg USER_INFO_MSG
pub_room_resource_msg PubRoomResourceMsg PUB_ROOM_RESOURCE_MSG
room_resource_infos RoomResourceInfos ROOM_RESOURCE_INFOS
unpub_room_resource_msg UnpubRoomResourceMsg UNPUB_ROOM_RESOURCE_MSG
pub_room_resource_msg_rep PubRoomResourceMsgRep PUB_ROOM_RESOURCE_MSG_REP
sub_room_resource_msg_rep SubRoomResourceMsgRep SUB_ROOM_RESOURCE_MSG_REP
LIST
