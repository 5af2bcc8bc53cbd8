#!/usr/bin/env python3
"""Serves the replies of bench/memory_reply.sh until killed.

usage: memory_reply_server.py PORTFILE EMPTY_OBJECTS RELEASES
The project "empty" lists its apps as EMPTY_OBJECTS empty objects ([{},{},...]); the
project "rel" has the app "web" (id a1) with RELEASES deployment records shaped as the
platform sends them. The projects of one long string list their apps as
[{"metadata":{"id":"<the string>"}}], status 200 or 500 (the project name ends in "-500"):
"string" holds 200 MiB of "a", "bytes" 200 MiB of the byte 0xFF (not UTF-8), and
"unclosed" a string of 250 MiB of "a" without its closing quote; "detail-500" answers 500
with {"detail":"<200 MiB of a>"}. The projects "long", "ff" and "zeros" and the
organisations hold the long texts and lists of the human listings (see below). The project "over" answers 300 MiB, more than a reply
may hold, announcing its length; "over-chunked" the same without announcing it. The long
bodies are written as they are sent, never held whole. The chosen port is written to
PORTFILE once every reply is ready.
"""
import http.server
import os
import random
import sys
import threading

from fake_api import dump, release_records

MIB = 1 << 20
portfile, empty_objects, releases = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])

# A body as pieces: (bytes, times), written one after the other.
held = {
    "/v1/projects/empty/apps": [(b"[" + b",".join([b"{}"] * empty_objects) + b"]", 1)],
    "/v1/projects/rel/apps": [(dump([{"metadata": {"id": "a1"}, "spec": {"name": "web"}}]), 1)],
    "/v1/projects/rel/apps/a1/deployments":
        [(dump(release_records(random.Random(7), releases)), 1)],
}


def one_string(fill, length, closed=True):
    tail = b'"}}]' if closed else b""
    return [(b'[{"metadata":{"id":"', 1), (fill * MIB, length // MIB), (tail, 1)]


streamed = {
    "string": one_string(b"a", 200 * MIB),
    "bytes": one_string(b"\xff", 200 * MIB),
    "unclosed": one_string(b"a", 250 * MIB, closed=False),
}
routes = {}  # path: (status, pieces, announce the length)
for path, pieces in held.items():
    routes[path] = (200, pieces, True)
for name, pieces in streamed.items():
    routes["/v1/projects/%s/apps" % name] = (200, pieces, True)
    routes["/v1/projects/%s-500/apps" % name] = (500, pieces, True)
routes["/v1/projects/detail-500/apps"] = (500, [(b'{"detail":"', 1), (b"a" * MIB, 200),
                                               (b'"}', 1)], True)
# Human listings and the long texts they print: the app "web" (id a1) of the project
# "long" has 250 MiB of "a" in its status message, one release's image, one run's name and
# one event's message; that of "ff" 84 MiB of the byte 0xFF (252 MiB once replaced) in its
# status message; that of "zeros" lists its releases and runs as 16 MiB of [0,0,...].
web = dump([{"metadata": {"id": "a1"}, "spec": {"name": "web"}}])
long_a = (b"a" * MIB, 250)
for project in ("long", "ff", "zeros"):
    routes["/v1/projects/%s/apps" % project] = (200, [(web, 1)], True)
for path, head, tail in [("", b'{"status":{"message":"', b'"}}'),
                         ("/deployments", b'[{"version":1,"image":"', b'"}]'),
                         ("/runs", b'[{"name":"', b'","status":"Done"}]'),
                         ("/events", b'[{"at":1,"kind":"k","message":"', b'"}]')]:
    routes["/v1/projects/long/apps/a1" + path] = (200, [(head, 1), long_a, (tail, 1)], True)
routes["/v1/projects/ff/apps/a1"] = (200, [(b'{"status":{"message":"', 1), (b"\xff" * MIB, 84),
                                          (b'"}}', 1)], True)
zeros = [(b"[0", 1), (b",0" * (MIB // 2), 15), (b",0" * (MIB // 2 - 1), 1), (b"]", 1)]  # 8M zeros
routes["/v1/projects/zeros/apps/a1/deployments"] = (200, zeros, True)
routes["/v1/projects/zeros/apps/a1/runs"] = (200, zeros, True)
# `projects list` over ten organisations, each answering 16 MiB of [0,0,...] (128 MiB once
# parsed: the second is beyond what the listing may hold).
routes["/v1/orgs"] = (200, [(dump([{"metadata": {"id": "o%d" % i}} for i in range(10)]), 1)], True)
for i in range(10):
    routes["/v1/orgs/o%d/projects" % i] = (200, zeros, True)
routes["/v1/projects/over/apps"] = (200, [(b"[", 1), (b" " * MIB, 300), (b"]", 1)], True)
routes["/v1/projects/over-chunked/apps"] = (200, [(b"[", 1), (b" " * MIB, 300), (b"]", 1)], False)


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def do_GET(self):
        status, pieces, announce = routes.get(self.path, (404, [(b'{"detail":"no such route"}', 1)], True))
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        if announce:
            self.send_header("Content-Length", str(sum(len(b) * n for b, n in pieces)))
        else:
            self.send_header("Transfer-Encoding", "chunked")
        self.end_headers()
        try:
            for data, times in pieces:
                for _ in range(times):
                    if announce:
                        self.wfile.write(data)
                    elif data:
                        self.wfile.write(b"%x\r\n%s\r\n" % (len(data), data))
            if not announce:
                self.wfile.write(b"0\r\n\r\n")
        except (BrokenPipeError, ConnectionResetError):
            self.close_connection = True

    def log_message(self, *args):
        pass


# Ends by itself after an hour, so that it never outlives a forgotten run by much.
threading.Timer(3600, lambda: os._exit(0)).start()
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
with open(portfile, "w") as f:
    f.write(str(server.server_address[1]))
server.serve_forever()
