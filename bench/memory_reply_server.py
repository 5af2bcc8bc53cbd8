#!/usr/bin/env python3
"""Serves the replies of bench/memory_reply.sh until killed.

usage: memory_reply_server.py PORTFILE EMPTY_OBJECTS RELEASES
The project "empty" lists its apps as EMPTY_OBJECTS empty objects ([{},{},...]); the
project "rel" has the app "web" (id a1) with RELEASES deployment records shaped as the
platform sends them. The chosen port is written to PORTFILE once every reply is built.
"""
import random
import sys

from fake_api import dump, release_records, serve_routes

portfile, empty_objects, releases = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
routes = {
    "/v1/projects/empty/apps": b"[" + b",".join([b"{}"] * empty_objects) + b"]",
    "/v1/projects/rel/apps": dump([{"metadata": {"id": "a1"}, "spec": {"name": "web"}}]),
    "/v1/projects/rel/apps/a1/deployments": dump(release_records(random.Random(7), releases)),
}
serve_routes(routes, portfile)
