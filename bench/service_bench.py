#!/usr/bin/env python3
"""Browsers starting against the online service of our own: each simulated browser signs in,
then asks GetDomain and GetConfig, and starts again, each request on a connection of its own as
the browser's client makes them. Runs against gunicorn (when installed) and against the
standard-library command, both on 127.0.0.1, and prints requests per second, the median and
99th-percentile latency and the number of errors. It prints figures and asserts nothing.

    python3 bench/service_bench.py [--browsers 200] [--seconds 30] [--workers 4]
"""
import argparse
import asyncio
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

SERVICE_DIR = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "service")
REQUEST_TIMEOUT = 10  # seconds; a request still unanswered then counts as an error


def start(command, env, ready):
    """The server process and its port, once ready(line) finds it in the server's output."""
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                               env=dict(os.environ, **env))
    found = threading.Event()
    port = []

    def watch():
        for line in process.stdout:
            if not port and ready(line):
                port.append(ready(line))
                found.set()
        found.set()

    threading.Thread(target=watch, daemon=True).start()
    found.wait(60)
    if not port:
        process.kill()
        raise SystemExit("the service did not start: %s" % " ".join(command))
    return process, port[0]


async def exchange(port, route, fields):
    """(latency in seconds, decoded JSON answer) of one POST on a new connection."""
    body = urllib.parse.urlencode(fields).encode("ascii")
    request = ("POST /api/index.php?s=/%s HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n"
               "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: %d\r\n"
               "Connection: close\r\n\r\n" % (route, port, len(body))).encode("ascii") + body
    began = time.perf_counter()
    reader, writer = await asyncio.open_connection("127.0.0.1", port)
    try:
        writer.write(request)
        await writer.drain()
        head, _, payload = (await reader.read()).partition(b"\r\n\r\n")
    finally:
        writer.close()
    latency = time.perf_counter() - began
    if not head.startswith(b"HTTP/1.1 200") and not head.startswith(b"HTTP/1.0 200"):
        raise ValueError(head.split(b"\r\n", 1)[0].decode("latin-1"))
    return latency, json.loads(payload)


async def browser(port, credentials, deadline, latencies, errors):
    async def call(route, fields, good):
        try:
            latency, answer = await asyncio.wait_for(exchange(port, route, fields), REQUEST_TIMEOUT)
        except (OSError, ValueError, asyncio.TimeoutError):
            errors.append(route)
            return None
        latencies.append(latency)
        if not good(answer):
            errors.append(route)
            return None
        return answer

    while time.perf_counter() < deadline:
        answer = await call("Oauth2/access_token", credentials, lambda a: a.get("access_token"))
        if answer is None:
            continue
        for action in ("GetDomain", "GetConfig"):
            await call("GeneralApi/" + action, [("access_token", answer["access_token"])],
                       lambda a: a.get("code") == "00000")


async def load(port, browsers, seconds, credentials):
    latencies, errors = [], []
    began = time.perf_counter()
    await asyncio.gather(*(browser(port, credentials, began + seconds, latencies, errors)
                           for _ in range(browsers)))
    return latencies, errors, time.perf_counter() - began


def percentile(sorted_values, fraction):
    return sorted_values[min(len(sorted_values) - 1, int(fraction * len(sorted_values)))]


def measure(name, command, env, ready, args, credentials):
    process, port = start(command, env, ready)
    try:
        latencies, errors, elapsed = asyncio.run(load(port, args.browsers, args.seconds, credentials))
    finally:
        process.terminate()
        process.wait(60)
    latencies.sort()
    answered = len(latencies)
    print("%-34s %9.0f %9.1f %9.1f %7d %9d" % (
        name, answered / elapsed, 1000 * percentile(latencies, 0.5) if latencies else 0,
        1000 * percentile(latencies, 0.99) if latencies else 0, len(errors), answered), flush=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--browsers", type=int, default=200)
    parser.add_argument("--seconds", type=float, default=30)
    parser.add_argument("--workers", type=int, default=4)
    args = parser.parse_args()

    folder = tempfile.TemporaryDirectory()
    data = os.path.join(folder.name, "data.json")
    shutil.copy(os.path.join(SERVICE_DIR, "service_data.json"), data)
    secret = os.path.join(folder.name, "secret")
    with open(secret, "w") as f:
        f.write(os.urandom(32).hex())
    with open(data, encoding="utf-8") as f:
        credentials = dict(json.load(f)["credentials"], grant_type="password")
    env = {"LUMETTA_SERVICE_DATA": data, "LUMETTA_SERVICE_SECRET_FILE": secret,
           "LUMETTA_SERVICE_APPLICATIONS": os.path.join(folder.name, "applications.jsonl")}

    print("%d simulated browsers for %g s on 127.0.0.1 (sign-in, GetDomain, GetConfig; a connection "
          "per request)" % (args.browsers, args.seconds))
    print("%-34s %9s %9s %9s %7s %9s" % ("server", "req/s", "p50 ms", "p99 ms", "errors", "requests"))
    gunicorn = shutil.which("gunicorn")
    if gunicorn:
        measure("gunicorn, %d workers" % args.workers,
                [gunicorn, "--pythonpath", SERVICE_DIR, "--workers", str(args.workers), "--bind", "127.0.0.1:0",
                 "--log-level", "info", "wsgi:application"],
                env, lambda line: "Listening at: " in line and int(line.rsplit(":", 1)[1].split()[0].rstrip(")")),
                args, credentials)
    else:
        print("gunicorn is not installed (Debian package gunicorn): skipped")
    measure("standard-library command",
            [sys.executable, os.path.join(SERVICE_DIR, "lumetta_service.py"), "--port", "0", "--data", data,
             "--secret-file", secret, "--applications", env["LUMETTA_SERVICE_APPLICATIONS"]],
            {}, lambda line: line.startswith("PORT ") and int(line[5:]), args, credentials)
    folder.cleanup()


if __name__ == "__main__":
    main()
