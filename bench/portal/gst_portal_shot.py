#!/usr/bin/python3
"""The peer of portal_shot: the same portal calls (restore token in TOKEN_FILE, the new token saved
back), then a GStreamer pipeline reads one frame from the granted PipeWire node and writes a PNG.
    gst_portal_shot.py TOKEN_FILE OUT.png
"""
import os
import subprocess
import sys

from gi.repository import Gio, GLib

PORTAL = "org.freedesktop.portal.Desktop"
PATH = "/org/freedesktop/portal/desktop"
SCREEN_CAST = "org.freedesktop.portal.ScreenCast"


def main():
    token_file, out = sys.argv[1], sys.argv[2]
    bus = Gio.bus_get_sync(Gio.BusType.SESSION)
    sender = bus.get_unique_name()[1:].replace(".", "_")
    loop = GLib.MainLoop()
    counter = [0]

    def request(method, leading, options):
        counter[0] += 1
        token = "gst%d" % counter[0]
        path = "%s/request/%s/%s" % (PATH, sender, token)
        answer = []

        def on_response(_c, _s, _p, _i, _n, params):
            answer.append(params.unpack())
            loop.quit()

        sub = bus.signal_subscribe(None, "org.freedesktop.portal.Request", "Response", path,
                                   None, 0, on_response)
        options["handle_token"] = GLib.Variant("s", token)
        signature = "(" + "".join(t for t, _ in leading) + "a{sv})"
        bus.call_sync(PORTAL, PATH, SCREEN_CAST, method,
                      GLib.Variant(signature, tuple(v for _, v in leading) + (options,)),
                      None, 0, -1, None)
        loop.run()
        bus.signal_unsubscribe(sub)
        code, results = answer[0]
        if code != 0:
            sys.exit("portal answered %d to %s" % (code, method))
        return results

    session = request("CreateSession", [],
                      {"session_handle_token": GLib.Variant("s", "gstsession")})["session_handle"]
    sources = {"types": GLib.Variant("u", 1), "cursor_mode": GLib.Variant("u", 1),
               "persist_mode": GLib.Variant("u", 2)}
    if os.path.exists(token_file):
        with open(token_file) as f:
            sources["restore_token"] = GLib.Variant("s", f.read().strip())
    request("SelectSources", [("o", session)], sources)
    started = request("Start", [("o", session), ("s", "")], {})
    if "restore_token" in started:
        with open(token_file, "w") as f:
            f.write(started["restore_token"] + "\n")
    node = started["streams"][0][0]
    reply, fds = bus.call_with_unix_fd_list_sync(
        PORTAL, PATH, SCREEN_CAST, "OpenPipeWireRemote",
        GLib.Variant("(oa{sv})", (session, {})), None, 0, -1, None, None)
    fd = fds.get(reply.unpack()[0])
    subprocess.run(["gst-launch-1.0", "-q", "pipewiresrc", "fd=%d" % fd, "path=%d" % node,
                    "num-buffers=1", "!", "videoconvert", "!", "pngenc", "!", "filesink",
                    "location=" + out], pass_fds=[fd], check=True, timeout=60)


if __name__ == "__main__":
    main()
