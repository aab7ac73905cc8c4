#!/usr/bin/env bash
# Writes the seeds of p2p_message_fuzzer: each text message of this folder
# encoded by protoc and wrapped, again by protoc, in the room envelope of
# its packet type, from the peer (node 4) to us (node 3). Run from anywhere
# after changing a message:
#   make_seeds.sh [PROTOC]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
protoc=${1:-protoc}
schema=$(cd "$here/../../../../pdu" && pwd)
out=$here/../fuzz/p2p_message
mkdir -p "$out"
# file message type
while read -r name message type; do
  body=$(grep -v '^#' "$here/$name.txt" |
         "$protoc" --encode="room_pdu.$message" --proto_path="$schema" \
           room_cmd_2.1.0.proto | od -An -v -tx1 | tr -d ' \n' |
         sed 's/\(..\)/\\x\1/g')
  printf 'type: %s\npriority: 0\nsrc: 4\ndst: 3\nbody: "%s"\n' "$type" "$body" |
    "$protoc" --encode=room_pdu.Packet --proto_path="$schema" room_cmd_2.1.0.proto \
    > "$out/$name"
done <<'LIST'
offer_req OfferReq OFFER_REQ
offer_rep OfferRep OFFER_REP
candidate_msg CandidateMsg CANDIDATE_MSG
candidate_msg1 CandidateMsg1 CANDIDATE_MSG1
sub_room_resource_req SubRoomResourceReq SUB_ROOM_RESOURCE_REQ
sub_room_resource_rep SubRoomResourceRep SUB_ROOM_RESOURCE_REP
sub_room_resource_msg SubRoomResourceMsg SUB_ROOM_RESOURCE_MSG
unpub_room_resource_msg UnpubRoomResourceMsg UNPUB_ROOM_RESOURCE_MSG
LIST
