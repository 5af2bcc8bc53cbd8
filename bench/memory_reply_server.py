#!/usr/bin/env python3
"""Serves the replies of bench/memory_reply.sh until killed.

usage: memory_reply_server.py PORTFILE EMPTY_OBJECTS RELEASES
The project "empty" lists its apps as EMPTY_OBJECTS empty objects ([{},{},...]); the
project "rel" has the app "web" (id a1) with RELEASES deployment records shaped as the
platform sends them. The chosen port is written to PORTFILE once every reply is built.
"""
import http.server
import json
import os
import random
import sys
import threading

portfile, empty_objects, releases = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
rnd = random.Random(7)


def dump(value):
    return json.dumps(value, separators=(",", ":")).encode()


records = []
for i in range(releases):
    v = releases - i
    records.append({
        "id": "dep-%08x" % rnd.getrandbits(32),
        "version": v,
        "outcome": rnd.choice(["succeeded"] * 8 + ["failed", "rolled-back"]),
        "image": "registry.example.dev/shop/web:sha-%012x" % rnd.getrandbits(48),
        "createdBy": rnd.choice(["ci", "ana@example.dev", "deploy-bot"]),
        "createdAt": "2024-%02d-%02dT%02d:%02d:00Z" % (1 + v % 12, 1 + v % 28, v % 24, v % 60),
        "spec": {"replicas": 1 + v % 4, "size": "small", "port": 8080},
    })

routes = {
    "/v1/projects/empty/apps": b"[" + b",".join([b"{}"] * empty_objects) + b"]",
    "/v1/projects/rel/apps": dump([{"metadata": {"id": "a1"}, "spec": {"name": "web"}}]),
    "/v1/projects/rel/apps/a1/deployments": dump(records),
}
del records


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def do_GET(self):
        body = routes.get(self.path)
        if body is None:
            self.send_response(404)
            body = b'{"detail":"no such route"}'
        else:
            self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


# Never outlives a forgotten run by much.
threading.Timer(3600, lambda: os._exit(0)).start()
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
with open(portfile, "w") as f:
    f.write(str(server.server_address[1]))
server.serve_forever()
