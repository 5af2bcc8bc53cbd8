#!/usr/bin/env python3
"""Serves the replies of bench/oom_sweep.sh until killed.

usage: oom_sweep_server.py PORTFILE NUMBERS
The app list of project p1, its databases and their endpoints, and the organisations are
each a list of NUMBERS zeros ([0,0,...]). The chosen port is written to PORTFILE.
"""
import sys

from fake_api import serve_routes

portfile, numbers = sys.argv[1], int(sys.argv[2])
zeros = b"[" + b",".join([b"0"] * numbers) + b"]"
serve_routes({
    "/v1/projects/p1/apps": zeros,
    "/v1/projects/p1/service-instances": zeros,
    "/v1/projects/p1/service-endpoints": zeros,
    "/v1/orgs": zeros,
}, portfile)
