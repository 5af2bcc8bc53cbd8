#!/usr/bin/env python3
"""Writes a log page (and, for context runs, a page of hits) and serves it as GET /v1/logs.

usage: memory_logs_server.py nested LEVELS BYTES FILE PORTFILE
           one row whose "attributes" nests LEVELS objects (keys out of order) around a
           string of BYTES bytes
       memory_logs_server.py context ROWS HITS FILE PORTFILE
           a window page of ROWS realistic rows (FILE), and a page of HITS hits
           (FILE.hits) answered to the requests that carry a search text (q=)
       memory_logs_server.py shape NAME N FILE PORTFILE [hits]
           a page of hostile shape of size N (with "hits", a page of one hit answers the
           requests that carry a search text): one row whose "attributes" is
             deep       N objects nested, keys in order ({"a":...})
             unordered  N objects nested, keys out of order ({"b":1,"a":...})
             wide       one object of N members, keys out of order
             arrays     N arrays nested
             spaced     N arrays nested, a blank after each opening
             numbers    an array of N numbers whose canonical text is 3.6 times longer
             attribute  {"m": a string of N bytes that are no UTF-8}
           one row whose "message" is a string of N bytes (string), or N bytes that are
           no UTF-8, each standing for U+FFFD (invalid); one row whose "id" is N such
           bytes (id); N rows of one field each (rows); N bytes of rows whose "id" is 60
           such bytes (ids), or whose "attributes" nest objects 60 KB deep, keys out of
           order (small); about N bytes of rows {"id":"0"},{"id":"1"},... (shortids), of
           rows {} (empty) or of rows 1 (ones)
           The number of rows goes to FILE.rows.
The server answers until killed; the chosen port is written to PORTFILE once it listens.
"""
import json
import random
import sys

from fake_api import serve_log_page, write_file

T0 = 1_714_564_800_000_000_000


def realistic(rows):
    rnd = random.Random(42)
    paths = ["/api/orders", "/api/users", "/healthz", "/api/cart/items", "/static/app.js"]
    levels = ["info"] * 8 + ["warn", "error"]
    out = []
    for i in range(rows):
        level = levels[rnd.randrange(len(levels))]
        status = rnd.choice([200, 200, 200, 201, 304, 404, 500])
        ms = round(rnd.uniform(0.2, 900.0), 3)
        ts = T0 + (rows - i) * 7_300_001
        out.append({
            "id": "01HX%022d" % (rows - i),
            "createdAt": ts,
            "level": level,
            "process": "web",
            "instance": i % 3,
            "resourceId": "pod-7f9c-web-%d" % (i % 3),
            "message": "%s %s/%d %d %.3fms café" % (
                rnd.choice(["GET", "POST", "PUT"]), rnd.choice(paths), rnd.randrange(100000),
                status, ms),
            "attributes": {"http.status": status, "duration_ms": ms},
        })
    return json.dumps(out, ensure_ascii=False, separators=(",", ":")).encode()


def nested(levels, size):
    value = '"' + "x" * size + '"'
    attributes = '{"b":1,"a":' * levels + value + "}" * levels
    return ('[{"id":"n1","createdAt":%d,"level":"info","process":"web","instance":0,'
            '"message":"nested","attributes":%s}]' % (T0, attributes)).encode()


def shape(name, n):
    """The page of that shape and size, and its number of rows."""
    if name == "string":
        return ('[{"id":"s1","createdAt":%d,"message":"%s"}]' % (T0, "x" * n)).encode(), 1
    if name == "invalid":
        return (b'[{"id":"s1","createdAt":%d,"message":"' % T0) + b"\xff" * n + b'"}]', 1
    if name == "attribute":
        return ((b'[{"id":"s1","createdAt":%d,"message":"shape","attributes":{"m":"' % T0)
                + b"\xff" * n + b'"}}]'), 1
    if name == "id":
        return b'[{"id":"' + b"\xff" * n + b'","createdAt":%d,"message":"m"}]' % T0, 1
    if name == "small":
        levels = 5000
        row = ('{"id":"s","createdAt":%d,"attributes":%s}'
               % (T0, '{"b":1,"a":' * levels + "1" + "}" * levels)).encode()
        rows = [row] * max(1, n // (len(row) + 1))
        return b"[" + b",".join(rows) + b"]", len(rows)
    if name == "ids":
        row = b'{"id":"' + b"\xff" * 60 + b'"}'
        rows = [row] * max(1, n // (len(row) + 1))
        return b"[" + b",".join(rows) + b"]", len(rows)
    if name == "rows":
        rows = [b'{"message":"m"}'] * n
        return b"[" + b",".join(rows) + b"]", len(rows)
    if name == "shortids":
        rows, size = [], 1
        while size < n:
            rows.append(b'{"id":"%d"}' % len(rows))
            size += len(rows[-1]) + 1
        return b"[" + b",".join(rows) + b"]", len(rows)
    if name == "empty":
        rows = [b"{}"] * max(1, n // 3)
        return b"[" + b",".join(rows) + b"]", len(rows)
    if name == "ones":
        rows = [b"1"] * max(1, n // 2)
        return b"[" + b",".join(rows) + b"]", len(rows)
    if name == "deep":
        attributes = '{"a":' * n + "1" + "}" * n
    elif name == "unordered":
        attributes = '{"b":1,"a":' * n + "1" + "}" * n
    elif name == "wide":
        attributes = "{" + ",".join('"k%08d":1' % (n - i) for i in range(n)) + "}"
    elif name == "arrays":
        attributes = "[" * n + "]" * n
    elif name == "spaced":
        attributes = "[ " * n + "]" * n
    elif name == "numbers":
        attributes = "[" + ",".join(["9e14"] * n) + "]"
    else:
        sys.exit(__doc__)
    return ('[{"id":"s1","createdAt":%d,"message":"shape","attributes":%s}]'
            % (T0, attributes)).encode(), 1


def hits_page(count):
    return json.dumps([{"id": "h%d" % i, "resourceId": "pod-7f9c-web-%d" % (i % 3),
                        "createdAt": T0 + i * 1_000_000_000, "message": "hit"}
                       for i in range(count)], separators=(",", ":")).encode()


kind = sys.argv[1]
hits = None
if kind == "nested":
    levels, size, path, portfile = int(sys.argv[2]), int(sys.argv[3]), sys.argv[4], sys.argv[5]
    body = nested(levels, size)
elif kind == "context":
    rows, count, path, portfile = int(sys.argv[2]), int(sys.argv[3]), sys.argv[4], sys.argv[5]
    body = realistic(rows)
    hits = hits_page(count)
    write_file(path + ".hits", hits)
elif kind == "shape":
    name, n, path, portfile = sys.argv[2], int(sys.argv[3]), sys.argv[4], sys.argv[5]
    body, rows = shape(name, n)
    write_file(path + ".rows", str(rows).encode())
    if sys.argv[6:] == ["hits"]:
        hits = hits_page(1)
else:
    sys.exit(__doc__)
write_file(path, body)
serve_log_page(body, portfile, hits)
