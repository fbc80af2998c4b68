#!/usr/bin/env python3
"""A small HTTP server for the tests, bound to 127.0.0.1 on a free port.

Serves the folder given as the first argument. Prints "PORT <n>" once ready; the port is none
of those listed in the environment's LUMETTA_TAKEN_PORTS (separated by spaces).
Records each request's path and headers in <folder>/.requests.log (one JSON line each)
so tests can check what a client really sent. Honours "Range: bytes=N-".

A file's query string can ask for unusual behaviour (combinable):
  ?slow=MS    the body goes out in 16 KiB pieces, MS milliseconds apart
  ?cut=N      the first request for this exact path sends N body bytes, then drops the connection
  ?drop=N     every request sends N body bytes, then drops the connection
  ?nolength   no Content-Length; the end of the body is the end of the connection
  ?norange    the Range header is ignored: always 200 with the whole file
  ?auth=U:P   Basic authentication with that user and password is required (realm "Lumetta test")
  ?status=N   every request is answered with status N and a short body
  ?fail=N     the first N requests for this exact path are answered with 503
  ?short=N    the first request for this exact path gets a 206 whose range stops N bytes early
              (Content-Range still names the whole size)
  ?ignoreifrange  If-Range is ignored (a range is always served from the current file)
  ?disposition=V  the Content-Disposition header is V (percent-decoded to bytes first)
  ?redirect=URL   the answer is "302 Found" with Location URL
  ?novalidator    neither ETag nor Last-Modified is sent

A POST is answered like a GET of the same path; its body is recorded too.

Files carry an ETag and a Last-Modified taken from their size and modification time; a
request whose If-Range names neither gets the whole file (200).

The path "/endless", and any path below it, answers 200 without a length and sends zeros
until the client goes away (a body without end).

A path ending in "openapi.do" answers like the translation service, {"translation": [q]} for
the query's "q", but only after 2 seconds (a slow service).

With "--tls CERT KEY" after the folder it speaks HTTPS with that certificate.
"""
import base64
import http.server
import json
import os
import ssl
import sys
import threading
import time
import urllib.parse

PIECE = 16 * 1024
BEHAVIOURS = {"slow", "cut", "drop", "nolength", "norange", "auth", "status", "fail", "short", "ignoreifrange",
              "disposition", "novalidator"}

_cut_lock = threading.Lock()
_cut_done = set()
_short_done = set()
_fail_counts = {}


def _first_time(done, path):
    with _cut_lock:
        if path in done:
            return False
        done.add(path)
        return True


class Handler(http.server.SimpleHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):
        pass

    def _record(self, body=b""):
        entry = {"method": self.command, "path": self.path, "headers": dict(self.headers.items()),
                 "body": body.decode("latin-1")}
        with open(os.path.join(self.directory, ".requests.log"), "a", encoding="utf-8") as log:
            log.write(json.dumps(entry) + "\n")

    def do_GET(self):
        self._record()
        self._serve()

    def _serve(self):
        path = self.translate_path(self.path)
        query = urllib.parse.parse_qs(urllib.parse.urlsplit(self.path).query, keep_blank_values=True)
        if urllib.parse.urlsplit(self.path).path.split("/")[1] == "endless":
            self._send_endless()
            return
        if urllib.parse.urlsplit(self.path).path.endswith("openapi.do"):
            self._translate(query.get("q", [""])[0])
            return
        if "auth" in query and not self._authorised(query["auth"][0]):
            return
        if "redirect" in query:
            self._send_redirect(query["redirect"][0])
            return
        options = {name: values for name, values in query.items() if name in BEHAVIOURS}
        if "status" in options:
            self._send_status(int(options["status"][0]))
            return
        if "fail" in options:
            with _cut_lock:
                count = _fail_counts.get(self.path, 0)
                _fail_counts[self.path] = count + 1
            if count < int(options["fail"][0]):
                self._send_status(503)
                return
        rng = self.headers.get("Range", "")
        if not os.path.isfile(path):
            super().do_GET()
            return
        size = os.path.getsize(path)
        stat = os.stat(path)
        etag = '"%x-%x"' % (stat.st_mtime_ns, size)
        modified = self.date_time_string(int(stat.st_mtime))
        if_range = self.headers.get("If-Range")
        if if_range and if_range not in (etag, modified) and "ignoreifrange" not in options:
            rng = ""
        if rng.startswith("bytes=") and "norange" not in options:
            start = int(rng[6:].split("-")[0] or 0)
            length = max(size - start, 0)
            if "short" in options and _first_time(_short_done, self.path):
                length = max(length - int(options["short"][0]), 0)
            self.send_response(206)
            self.send_header("Content-Type", self.guess_type(path))
            self._send_length(options, length)
            self.send_header("Content-Range", "bytes %d-%d/%d" % (start, start + length - 1, size))
        elif options or if_range:
            start, length = 0, size
            self.send_response(200)
            self.send_header("Content-Type", self.guess_type(path))
            self._send_length(options, length)
        else:
            super().do_GET()
            return
        if "novalidator" not in options:
            self.send_header("ETag", etag)
            self.send_header("Last-Modified", modified)
        if "disposition" in options:
            # Taken from the raw query: the header may hold bytes that are not UTF-8.
            raw = [p for p in urllib.parse.urlsplit(self.path).query.split("&") if p.startswith("disposition=")]
            value = urllib.parse.unquote_to_bytes(raw[0][len("disposition="):]).decode("latin-1")
            self.send_header("Content-Disposition", value)
        self.end_headers()
        try:
            self._send_body(path, options, start, length)
        except (BrokenPipeError, ConnectionResetError):
            self.close_connection = True

    def _send_length(self, options, length):
        if "nolength" in options:
            self.send_header("Connection", "close")
            self.close_connection = True
        else:
            self.send_header("Content-Length", str(length))

    def _send_body(self, path, options, start, length):
        limit = length
        if "cut" in options:
            with _cut_lock:
                if self.path not in _cut_done:
                    _cut_done.add(self.path)
                    limit = min(length, int(options["cut"][0]))
                    self.close_connection = True
        if "drop" in options:
            limit = min(length, int(options["drop"][0]))
            self.close_connection = True
        delay = int(options["slow"][0]) / 1000.0 if "slow" in options else 0
        with open(path, "rb") as f:
            if not delay:
                if limit > 0:  # a count of 0 would mean "to the end of the file"
                    self.connection.sendfile(f, start, limit)
                return
            f.seek(start)
            sent = 0
            while sent < limit:
                piece = f.read(min(PIECE, limit - sent))
                if not piece:
                    break
                self.wfile.write(piece)
                sent += len(piece)
                time.sleep(delay)

    def _send_endless(self):
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Connection", "close")
        self.end_headers()
        self.close_connection = True
        piece = bytes(64 * 1024)
        try:
            while True:
                self.wfile.write(piece)
                time.sleep(0.002)
        except (BrokenPipeError, ConnectionResetError):
            pass

    def _translate(self, q):
        time.sleep(2)
        body = json.dumps({"translation": [q]})
        data = body.encode("utf-8")
        try:
            self.send_response(200)
            self.send_header("Content-Type", "application/json; charset=utf-8")
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data)
        except (BrokenPipeError, ConnectionResetError):
            self.close_connection = True

    def _send_status(self, status):
        body = b"status %d" % status
        self.send_response(status)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def _authorised(self, credentials):
        expected = "Basic " + base64.b64encode(credentials.encode()).decode()
        if self.headers.get("Authorization", "") == expected:
            return True
        body = b"<html><head><title>401</title></head><body>unauthorised</body></html>"
        self.send_response(401)
        self.send_header("WWW-Authenticate", 'Basic realm="Lumetta test"')
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
        return False

    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", "0") or 0))
        self._record(body)
        self._serve()

    def _send_redirect(self, location):
        self.send_response(302)
        self.send_header("Location", location)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def do_HEAD(self):
        self._record()
        super().do_HEAD()


def fresh_server(handler):
    """A server on a port none of the test program's earlier servers had: what a client keeps
    for an address (a failure, an icon, a cached page) belongs to that earlier server."""
    taken = {int(port) for port in os.environ.get("LUMETTA_TAKEN_PORTS", "").split()}
    held = []
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    while server.server_address[1] in taken:
        held.append(server)  # bound until a fresh port is found, so it is not handed out again
        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    for old in held:
        old.server_close()
    return server


def main():
    folder = sys.argv[1]
    handler = lambda *a, **kw: Handler(*a, directory=folder, **kw)
    server = fresh_server(handler)
    if len(sys.argv) >= 5 and sys.argv[2] == "--tls":
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(sys.argv[3], sys.argv[4])
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print("PORT %d" % server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
