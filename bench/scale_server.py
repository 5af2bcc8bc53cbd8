#!/usr/bin/env python3
"""Serves generated API replies for bench/scale.sh until killed.

usage: scale_server.py PORTFILE PG_COUNT... --releases N
For each PG_COUNT the project "pg{count}" has that many databases and one endpoint per
database, listed in another order, with a second endpoint for every tenth database.
The project "rel" has the app "web" (id a1) with N deployment records. The chosen port
is written to PORTFILE once every reply is built.
"""
import http.server
import json
import os
import random
import sys
import threading

args = sys.argv[1:]
portfile = args.pop(0)
releases = 0
if "--releases" in args:
    at = args.index("--releases")
    releases = int(args[at + 1])
    del args[at:at + 2]
pg_counts = [int(a) for a in args]

rnd = random.Random(7)


def dump(value):
    return json.dumps(value, ensure_ascii=False, separators=(",", ":")).encode()


def pg_replies(count):
    instances, endpoints = [], []
    for i in range(count):
        iid = "inst-%08x" % rnd.getrandbits(32)
        instances.append({
            "metadata": {"id": iid, "createdAt": "2024-05-01T12:%02d:%02dZ" % (i // 60 % 60, i % 60)},
            "spec": {"name": "db-%05d" % i, "offering": "postgres-16", "size": "small",
                     "params": {"replicas": 1 + i % 2, "autoFailover": i % 3 == 0}},
            "status": {"phase": "Ready" if i % 9 else "Provisioning"},
        })
        ep = {"metadata": {"id": "ep-%d" % i}, "spec": {"instance": iid, "network": "net-paas", "port": 5432},
              "status": {"vip": "10.%d.%d.%d" % (i >> 16 & 255, i >> 8 & 255, i & 255)}}
        endpoints.append(ep)
        if i % 10 == 0:
            endpoints.append({"metadata": {"id": "ep-%d-b" % i}, "spec": {"instance": iid},
                              "status": {"vip": "10.255.0.1"}})
    rnd.shuffle(endpoints)
    return dump(instances), dump(endpoints)


routes = {}
for n in pg_counts:
    inst, eps = pg_replies(n)
    routes["/v1/projects/pg%d/service-instances" % n] = inst
    routes["/v1/projects/pg%d/service-endpoints" % n] = eps

routes["/v1/projects/rel/apps"] = dump([{"metadata": {"id": "a1"}, "spec": {"name": "web"}}])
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
routes["/v1/projects/rel/apps/a1/deployments"] = dump(records)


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
