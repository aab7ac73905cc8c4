#!/usr/bin/python3
"""A GStreamer receiver of RED-wrapped ULPFEC video RTP for interop tests.

    gst_ulpfec_peer.py LISTEN_PORT FORWARD_PORT RED_PT FEC_PT

Receives on 127.0.0.1:LISTEN_PORT, unwraps RED with rtpreddec, and hands
the stream to rtpbin, whose storage keeps one second of packets for
rtpulpfecdec, the FEC decoder rtpbin puts behind its jitter buffer. Every
packet rtpbin lets out (recovered ones included) is forwarded unchanged to
127.0.0.1:FORWARD_PORT. Two quiet seconds on the listening socket end the
run; the last line printed is "recovered N unrecovered M".
"""

import sys

import gi

gi.require_version('Gst', '1.0')
from gi.repository import Gst  # noqa: E402


def main():
    listen_port, forward_port, red_pt, fec_pt = (int(a) for a in sys.argv[1:5])
    Gst.init(None)
    pipeline = Gst.parse_launch(
        'udpsrc address=127.0.0.1 port=%d timeout=2000000000 '
        'caps="application/x-rtp,media=video,clock-rate=90000,'
        'encoding-name=RAW,payload=%d" ! rtpreddec pt=%d ! '
        'bin.recv_rtp_sink_0 rtpbin name=bin latency=300 do-lost=true'
        % (listen_port, red_pt, red_pt))
    rtpbin = pipeline.get_by_name('bin')
    decoders = []

    def pt_map(_bin, _session, pt):
        return Gst.Caps.from_string(
            'application/x-rtp,media=video,clock-rate=90000,'
            'encoding-name=RAW,payload=%d' % pt)

    def fec_decoder(element, session):
        element.emit('get-storage', session).set_property(
            'size-time', 1000000000)
        decoder = Gst.ElementFactory.make('rtpulpfecdec')
        decoder.set_property('pt', fec_pt)
        decoder.set_property(
            'storage', element.emit('get-internal-storage', session))
        decoders.append(decoder)
        return decoder

    def pad_added(_bin, pad):
        if not pad.get_name().startswith('recv_rtp_src'):
            return
        sink = Gst.ElementFactory.make('udpsink')
        sink.set_property('host', '127.0.0.1')
        sink.set_property('port', forward_port)
        sink.set_property('sync', False)
        sink.set_property('async', False)
        pipeline.add(sink)
        sink.sync_state_with_parent()
        pad.link(sink.get_static_pad('sink'))

    rtpbin.connect('request-pt-map', pt_map)
    rtpbin.connect('request-fec-decoder', fec_decoder)
    rtpbin.connect('pad-added', pad_added)
    pipeline.set_state(Gst.State.PLAYING)
    bus = pipeline.get_bus()
    while True:
        msg = bus.timed_pop_filtered(
            30 * Gst.SECOND,
            Gst.MessageType.ERROR | Gst.MessageType.EOS |
            Gst.MessageType.ELEMENT)
        if msg is None:
            break
        if msg.type == Gst.MessageType.ELEMENT:
            if msg.get_structure().get_name() == 'GstUDPSrcTimeout':
                if decoders:
                    break
            continue
        if msg.type == Gst.MessageType.ERROR:
            print('error', msg.parse_error())
        break
    recovered = sum(d.get_property('recovered') for d in decoders)
    unrecovered = sum(d.get_property('unrecovered') for d in decoders)
    pipeline.set_state(Gst.State.NULL)
    print('recovered %d unrecovered %d' % (recovered, unrecovered), flush=True)


if __name__ == '__main__':
    main()
