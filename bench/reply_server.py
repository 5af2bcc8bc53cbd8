#!/usr/bin/env python3
"""Serves API replies of many shapes for bench/reply.sh until killed.

usage: reply_server.py PORTFILE SCALE
Each shape is a project of its own name. Its app list holds the shape's records followed by
the app "web" (id a1), whose deployment history is the same records again: `status` reads
the list, `releases` reads and writes the history. SCALE (1 by default) multiplies every
count. The project of the shape "projects" is not used: its records are the projects of ten
organisations, served under /v1/orgs. The project "lists" has only the app "web", with the
other listings: its runs, events and domains, the project's secrets (the app's own holding
as many keys) and databases with their endpoints. The chosen port is written to PORTFILE
once every reply is built.
"""
import json
import random
import sys

from fake_api import dump, release_records, serve_routes

portfile = sys.argv[1]
scale = float(sys.argv[2]) if len(sys.argv) > 2 else 1.0
rnd = random.Random(11)


def n(count):
    return max(1, int(count * scale))


def app(i, **extra):
    record = {
        "metadata": {"id": "app-%08x" % rnd.getrandbits(32),
                     "createdAt": "2024-05-%02dT12:%02d:%02dZ" % (1 + i % 28, i % 60, i * 7 % 60),
                     "labels": {"team": rnd.choice(["shop", "search", "infra"]), "tier": "web"}},
        "spec": {"name": "svc-%05d" % i, "image": "registry.example.dev/shop/svc-%d:1.%d" % (i, i % 40),
                 "replicas": 1 + i % 4, "size": rnd.choice(["small", "medium", "large"]),
                 "port": 8080, "public": i % 2 == 0},
        "status": {"phase": rnd.choice(["Running"] * 6 + ["Pending", "Failed"]),
                   "url": "https://svc-%05d.apps.example.dev" % i,
                   "readyReplicas": i % 4, "version": i % 90},
    }
    record.update(extra)
    return record


def apps(count):
    return [app(i) for i in range(count)]


def wide(count, members):
    out = []
    for i in range(count):
        a = app(i)
        a["metadata"]["labels"] = {"label-%03d" % k: "value-%d-%d" % (i, k) for k in range(members)}
        out.append(a)
    return out


def long_strings(count, length):
    words = "the quick brown fox jumps over the lazy dog while the build runs again "
    text = (words * (length // len(words) + 1))[:length]
    return [app(i, description=text) for i in range(count)]


def nested(count, depth):
    out = []
    for i in range(count):
        v = [i, i + 1]
        for _ in range(depth):
            v = [v, [i % 7]]
        out.append(app(i, matrix=v, grid=[[r * c for c in range(8)] for r in range(8)]))
    return out


def escaped(count):
    text = 'line one\n\t"quoted" back\\slash path/to \u00e9t\u00e9 \u4e2d\u6587 \U0001F600 \x01end'
    return [app(i, note=text, lines=[text] * 4) for i in range(count)]


def unicode_text(count):
    text = "café crème brûlée — 東京都 中文文本 Ελληνικά русский текст 😀🚀 naïve façade"
    return [app(i, note=text, lines=[text] * 4) for i in range(count)]


def numbers(count):
    return [app(i, samples=[rnd.randrange(-10**12, 10**12) for _ in range(8)],
                ratios=[round(rnd.uniform(-1000, 1000), rnd.randrange(1, 9)) for _ in range(8)],
                tiny=[1e-7 * (i + 1), 6.02e23, 0.1])
            for i in range(count)]


def deep(count, depth):
    out = []
    for i in range(count):
        v = [i]
        for _ in range(depth):
            v = [v, {"k": i % 7}]
        out.append(app(i, deep=v))
    return out


def small_strings(count, per):
    return [app(i, tags=["t%d" % ((i + k) % 97) for k in range(per)]) for i in range(count)]


def many_members(count, per):
    return [app(i, ports=[{"name": "p%d" % k, "port": 8000 + k, "protocol": "tcp",
                           "public": k % 2 == 0, "note": "port %d of svc-%05d" % (k, i)}
                          for k in range(per)])
            for i in range(count)]


WEB = {"metadata": {"id": "a1"}, "spec": {"name": "web"}}
WEB_APP = {"metadata": {"id": "a1"}, "spec": {"name": "web", "replicas": 2, "size": "small"},
           "status": {"phase": "Running", "readyReplicas": 2, "version": 7,
                      "url": "https://web.apps.example.dev"}}

shapes = {
    "apps": apps(n(10000)),
    "releases": release_records(rnd, n(20000)),
    "wide": wide(n(1000), 200),
    "long": long_strings(n(40), 128 * 1024),
    "nested": nested(n(2000), 24),
    "escaped": escaped(n(4000)),
    "unicode": unicode_text(n(4000)),
    "numbers": numbers(n(5000)),
    "deep": deep(n(1000), 100),
    "strings": small_strings(n(2000), 60),
    "members": many_members(n(1000), 12),
}

routes = {}


def add(name, body):
    routes["/v1/projects/%s/apps" % name] = body[0]
    routes["/v1/projects/%s/apps/a1" % name] = dump(WEB_APP)
    routes["/v1/projects/%s/apps/a1/deployments" % name] = body[1]


for name, records in shapes.items():
    if name != "escaped":
        add(name, (dump(records + [WEB]), dump(records)))

# The same escaped text as the platform may send it: every non-ASCII character escaped.
esc = json.dumps(shapes["escaped"], separators=(",", ":")).encode()
add("escaped", (esc[:-1] + b"," + dump(WEB) + b"]", esc))

# Text that is not UTF-8 (a byte 0xFF, a lone lead byte, a surrogate's bytes) in every record.
bad = dump(shapes["unicode"]).replace("brûlée".encode(), b"br\xffl\xc3e\xed\xa0\x80")
add("invalid", (bad[:-1] + b"," + dump(WEB) + b"]", bad))

orgs = [{"metadata": {"id": "org-%d" % k}, "spec": {"name": "org %d" % k}} for k in range(10)]
routes["/v1/orgs"] = dump(orgs)
for k in range(10):
    projects = [{"metadata": {"id": "proj-%d-%04d" % (k, i), "createdAt": "2024-05-01T12:00:00Z"},
                 "spec": {"name": "project %d of org %d" % (i, k), "region": "eu-west",
                          "labels": {"cost-center": "cc-%d" % (i % 17)}}}
                for i in range(n(10000))]
    routes["/v1/orgs/org-%d/projects" % k] = dump(projects)

lists = "/v1/projects/lists"
routes[lists + "/apps"] = dump([WEB])
routes[lists + "/apps/a1"] = dump(WEB_APP)
routes[lists + "/apps/a1/runs"] = dump([
    {"id": "run-%06d" % i, "name": "migrate-%06d" % i, "createdAt": "2024-05-01T12:00:00Z",
     "status": rnd.choice(["succeeded", "failed", "running"]), "command": ["rake", "db:migrate"]}
    for i in range(n(10000))])
routes[lists + "/apps/a1/events"] = dump([
    {"at": 1714564800 + i, "kind": rnd.choice(["deploy", "scale", "restart"]),
     "message": "replica %d of web became ready after %d s" % (i, i % 60)}
    for i in range(n(10000))])
routes[lists + "/apps/a1/domains"] = dump([
    {"id": "dom-%06d" % i, "hostname": "host-%06d.example.dev" % i, "isDefault": i == 0,
     "status": {"dns": "ok", "certificate": "issued"}}
    for i in range(n(10000))])
secrets = [{"metadata": {"id": "sec-%06d" % i},
            "spec": {"name": "app-svc-%06d" % i, "keys": ["KEY_%d" % k for k in range(5)]}}
           for i in range(n(10000))]
secrets.append({"metadata": {"id": "sec-web"},
                "spec": {"name": "app-web", "keys": ["KEY_%06d" % k for k in range(n(10000))]}})
routes[lists + "/secrets"] = dump(secrets)
instances, endpoints = [], []
for i in range(n(10000)):
    iid = "inst-%08x" % rnd.getrandbits(32)
    instances.append({"metadata": {"id": iid, "createdAt": "2024-05-01T12:00:00Z"},
                      "spec": {"name": "db-%05d" % i, "offering": "postgres-16", "size": "small",
                               "params": {"replicas": 1 + i % 2, "autoFailover": i % 3 == 0}},
                      "status": {"phase": "Ready" if i % 9 else "Provisioning"}})
    endpoints.append({"metadata": {"id": "ep-%d" % i},
                      "spec": {"instance": iid, "network": "net-paas", "port": 5432},
                      "status": {"vip": "10.%d.%d.%d" % (i >> 16 & 255, i >> 8 & 255, i & 255)}})
rnd.shuffle(endpoints)
routes[lists + "/service-instances"] = dump(instances)
routes[lists + "/service-endpoints"] = dump(endpoints)

serve_routes(routes, portfile)
