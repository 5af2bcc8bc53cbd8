#!/usr/bin/env python3
"""Writes a log page to a file and serves it as GET /v1/logs.

usage: logs_page_server.py rows N FILE PORTFILE     N realistic rows
       logs_page_server.py empty BYTES FILE PORTFILE a page of about BYTES bytes of
                                                    empty rows: [{},{},...]
The server answers every GET with the file (with its Content-Length and a scan-meta
header) until killed; the chosen port is written to PORTFILE once it listens.
"""
import json
import random
import sys

from fake_api import serve_log_page, write_file

kind, count, path, portfile = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]


def realistic(rows):
    rnd = random.Random(42)
    paths = ["/api/orders", "/api/users", "/healthz", "/api/cart/items", "/static/app.js"]
    levels = [("info", 9)] * 8 + [("warn", 13), ("error", 17)]
    t0 = 1_714_564_800_000_000_000
    out = []
    for i in range(rows):
        level, sev = levels[rnd.randrange(len(levels))]
        p = rnd.choice(paths) + "/" + str(rnd.randrange(100000))
        status = rnd.choice([200, 200, 200, 201, 304, 404, 500])
        ms = round(rnd.uniform(0.2, 900.0), 3)
        ts = t0 + (rows - i) * 7_300_001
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
            "message": "%s %s %d %.3fms café" % (
                rnd.choice(["GET", "POST", "PUT"]), p, status, ms),
            "attributes": {"http.status": status, "duration_ms": ms},
            "traceId": "%032x" % rnd.getrandbits(128),
            "spanId": "%016x" % rnd.getrandbits(64),
        })
    return json.dumps(out, ensure_ascii=False, separators=(",", ":")).encode()


if kind == "rows":
    body = realistic(count)
elif kind == "empty":
    body = b"[" + b",".join([b"{}"] * max(1, count // 3)) + b"]"
else:
    sys.exit("usage: logs_page_server.py rows N|empty BYTES FILE PORTFILE")
write_file(path, body)
serve_log_page(body, portfile)
