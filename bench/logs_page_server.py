#!/usr/bin/env python3
"""Writes a log page to a file and serves it as GET /v1/logs.

usage: logs_page_server.py KIND N FILE PORTFILE
  KIND is one of
    rows      N realistic rows, whose attributes hold two numbers
    shuffled  N realistic rows whose attributes hold 10 scalars and an array, keys in
              another order in every row
    sorted    the same with the keys in ascending order
    scalars   N realistic rows whose attributes hold 20 scalars, keys as a producer
              writes them (not in order)
    otel      N realistic rows with attributes as OpenTelemetry sends them: 10 keys, one
              a nested object, one an array
    long      N realistic rows whose message is a few KiB long, as are two strings of
              their attributes
    empty     a page of about N bytes of empty rows: [{},{},...]
The server answers every GET with the file (with its Content-Length and a scan-meta
header) until killed; the chosen port is written to PORTFILE once it listens.
"""
import json
import random
import sys

from fake_api import serve_log_page, write_file

kind, count, path, portfile = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]

PATHS = ["/api/orders", "/api/users", "/healthz", "/api/cart/items", "/static/app.js"]
WORDS = ["alpha", "bravo", "charlie", "delta", "echo", "foxtrot", "golf", "hotel", "india"]


def ten_and_array(rnd, status, ms, route):
    """10 scalar members and an array, keys in their natural order."""
    return {
        "http.method": rnd.choice(["GET", "POST", "PUT"]),
        "http.route": route,
        "http.status": status,
        "duration_ms": ms,
        "bytes_out": rnd.randrange(100, 90000),
        "cache": rnd.choice([True, False]),
        "user_id": "u-%06d" % rnd.randrange(1000000),
        "region": rnd.choice(["eu-west", "us-east", "ap-south"]),
        "retry": None if rnd.random() < 0.8 else rnd.randrange(1, 4),
        "ratio": round(rnd.random(), 4),
        "tags": [rnd.choice(WORDS) for _ in range(rnd.randrange(1, 5))],
    }


def twenty_scalars(rnd, status, ms, route):
    a = ten_and_array(rnd, status, ms, route)
    del a["tags"]
    for k in range(10):
        a["k8s.label.%s" % WORDS[k % len(WORDS)] + str(k)] = rnd.choice(WORDS) + "-" + str(k)
    return a


def otel(rnd, status, ms, route):
    return {
        "service.name": "web",
        "service.version": "1.%d.%d" % (rnd.randrange(10), rnd.randrange(100)),
        "http": {"method": rnd.choice(["GET", "POST", "PUT"]), "route": route,
                 "status_code": status, "flavor": "1.1"},
        "net.peer.ip": "10.0.%d.%d" % (rnd.randrange(256), rnd.randrange(256)),
        "duration_ms": ms,
        "exception": None,
        "thread.id": rnd.randrange(1, 64),
        "events": [{"name": "db.query", "ms": round(rnd.uniform(0.1, 50), 2)},
                   {"name": "render", "ms": round(rnd.uniform(0.1, 20), 2)}],
        "sampled": rnd.random() < 0.1,
        "telemetry.sdk.language": "python",
    }


def long_attributes(rnd, status, ms, route):
    return {"http.status": status, "duration_ms": ms,
            "request.body": " ".join(rnd.choice(WORDS) for _ in range(rnd.randrange(200, 600))),
            "stack": "\n".join("  at frame%d (file%d.py:%d)" % (j, j, rnd.randrange(900))
                               for j in range(rnd.randrange(20, 80)))}


def page(rows, shape):
    rnd = random.Random(42)
    levels = [("info", 9)] * 8 + [("warn", 13), ("error", 17)]
    t0 = 1_714_564_800_000_000_000
    out = []
    for i in range(rows):
        level, sev = levels[rnd.randrange(len(levels))]
        route = rnd.choice(PATHS)
        p = route + "/" + str(rnd.randrange(100000))
        status = rnd.choice([200, 200, 200, 201, 304, 404, 500])
        ms = round(rnd.uniform(0.2, 900.0), 3)
        ts = t0 + (rows - i) * 7_300_001
        message = "%s %s %d %.3fms café" % (rnd.choice(["GET", "POST", "PUT"]), p, status, ms)
        if shape == "rows":
            attributes = {"http.status": status, "duration_ms": ms}
        elif shape in ("shuffled", "sorted"):
            attributes = ten_and_array(rnd, status, ms, route)
            keys = list(attributes)
            if shape == "sorted":
                keys.sort()
            else:
                rnd.shuffle(keys)
            attributes = {k: attributes[k] for k in keys}
        elif shape == "scalars":
            attributes = twenty_scalars(rnd, status, ms, route)
        elif shape == "otel":
            attributes = otel(rnd, status, ms, route)
        elif shape == "long":
            attributes = long_attributes(rnd, status, ms, route)
            message += " " + " ".join(rnd.choice(WORDS) for _ in range(rnd.randrange(300, 900)))
        else:
            sys.exit(__doc__)
        out.append({
            "id": "01HX%022d" % (rows - i),
            "createdAt": ts,
            "tsOrigin": ts - 1500 if i % 5 else None,
            "tsObserved": ts,
            "level": level,
            "severityNumber": sev,
            "source": "container",
            "stream": "stderr" if level == "error" else "stdout",
            "process": "web",
            "instance": i % 3,
            "resourceId": "pod-7f9c-web-%d" % (i % 3),
            "component": None,
            "nodeId": "node-%d" % (i % 7),
            "message": message,
            "attributes": attributes,
            "traceId": "%032x" % rnd.getrandbits(128),
            "spanId": "%016x" % rnd.getrandbits(64),
        })
    return json.dumps(out, ensure_ascii=False, separators=(",", ":")).encode()


if kind == "empty":
    body = b"[" + b",".join([b"{}"] * max(1, count // 3)) + b"]"
else:
    body = page(count, kind)
write_file(path, body)
serve_log_page(body, portfile)
