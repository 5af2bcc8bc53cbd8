#!/usr/bin/env python3
"""Serves generated API replies for bench/scale.sh until killed.

usage: scale_server.py PORTFILE PG_COUNT... --releases N
For each PG_COUNT the project "pg{count}" has that many databases and one endpoint per
database, listed in another order, with a second endpoint for every tenth database.
The project "rel" has the app "web" (id a1) with N deployment records. The chosen port
is written to PORTFILE once every reply is built.
"""
import random
import sys

from fake_api import dump, release_records, serve_routes

args = sys.argv[1:]
portfile = args.pop(0)
releases = 0
if "--releases" in args:
    at = args.index("--releases")
    releases = int(args[at + 1])
    del args[at:at + 2]
pg_counts = [int(a) for a in args]

rnd = random.Random(7)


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
routes["/v1/projects/rel/apps/a1/deployments"] = dump(release_records(rnd, releases))
serve_routes(routes, portfile)
