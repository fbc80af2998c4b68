#!/usr/bin/env python3
"""A small HTTP server for the tests, bound to 127.0.0.1 on a free port.

Serves the folder given as the first argument. Prints "PORT <n>" once ready.
Records each request's path and headers in <folder>/.requests.log (one JSON line each)
so tests can check what a client really sent. Honours "Range: bytes=N-".
"""
import http.server
import json
import os
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):
        pass

    def _record(self):
        entry = {"method": self.command, "path": self.path, "headers": dict(self.headers.items())}
        with open(os.path.join(self.directory, ".requests.log"), "a", encoding="utf-8") as log:
            log.write(json.dumps(entry) + "\n")

    def do_GET(self):
        self._record()
        rng = self.headers.get("Range", "")
        path = self.translate_path(self.path)
        if rng.startswith("bytes=") and os.path.isfile(path):
            start = int(rng[6:].split("-")[0] or 0)
            with open(path, "rb") as f:
                data = f.read()[start:]
            self.send_response(206)
            self.send_header("Content-Type", self.guess_type(path))
            self.send_header("Content-Length", str(len(data)))
            self.send_header("Content-Range", "bytes %d-%d/%d" % (start, start + len(data) - 1, start + len(data)))
            self.end_headers()
            self.wfile.write(data)
            return
        super().do_GET()

    def do_HEAD(self):
        self._record()
        super().do_HEAD()


def main():
    folder = sys.argv[1]
    handler = lambda *a, **kw: Handler(*a, directory=folder, **kw)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    print("PORT %d" % server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
