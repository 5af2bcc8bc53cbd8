"""What the benchmarks' local API servers share (imported by bench/*_server.py).

Each server builds its replies first, then listens on a free port of 127.0.0.1 and
writes that port to its PORTFILE, which tells the benchmark script it is ready; it
answers until killed.
"""
import http.server
import json
import os
import threading

# A log page's scan figures, sent beside it as the platform does.
LOG_META_HEADER = "x-tavro-log-meta"


def dump(value):
    """Compact JSON bytes, as the platform sends them."""
    return json.dumps(value, ensure_ascii=False, separators=(",", ":")).encode()


def release_records(rnd, count):
    """COUNT deployment records of the app "web", newest first, drawn from RND."""
    records = []
    for i in range(count):
        v = count - i
        records.append({
            "id": "dep-%08x" % rnd.getrandbits(32),
            "version": v,
            "outcome": rnd.choice(["succeeded"] * 8 + ["failed", "rolled-back"]),
            "image": "registry.example.dev/shop/web:sha-%012x" % rnd.getrandbits(48),
            "createdBy": rnd.choice(["ci", "ana@example.dev", "deploy-bot"]),
            "createdAt": "2024-%02d-%02dT%02d:%02d:00Z" % (1 + v % 12, 1 + v % 28, v % 24, v % 60),
            "spec": {"replicas": 1 + v % 4, "size": "small", "port": 8080},
        })
    return records


def write_file(path, data):
    with open(path, "wb") as f:
        f.write(data)


class _JsonHandler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def send_json(self, status, body, headers=()):
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


def _serve(handler, portfile):
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    with open(portfile, "w") as f:
        f.write(str(server.server_address[1]))
    server.serve_forever()


def serve_routes(routes, portfile):
    """Answers each GET whose path is a key of ROUTES with its bytes, any other with 404.

    The server ends by itself after an hour, so that it never outlives a forgotten run
    by much.
    """

    class Handler(_JsonHandler):
        def do_GET(self):
            body = routes.get(self.path)
            if body is None:
                self.send_json(404, b'{"detail":"no such route"}')
            else:
                self.send_json(200, body)

    threading.Timer(3600, lambda: os._exit(0)).start()
    _serve(Handler, portfile)


def serve_log_page(page, portfile, hits=None):
    """Answers every GET with the log PAGE and its scan-meta header; when HITS is given,
    the requests that carry a search text (q=) get HITS instead."""
    meta = json.dumps({"segmentsListed": 40, "segmentsFetched": 38, "bytesScanned": len(page),
                       "partial": False})

    class Handler(_JsonHandler):
        def do_GET(self):
            reply = hits if hits is not None and "&q=" in self.path else page
            self.send_json(200, reply, [(LOG_META_HEADER, meta)])

    _serve(Handler, portfile)
