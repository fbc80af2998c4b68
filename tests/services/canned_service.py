#!/usr/bin/env python3
"""A service that answers each API route with a fixed reply, for the client's error paths.

    canned_service.py REPLIES.json LOG

REPLIES maps a route ("Oauth2/access_token", "GeneralApi/GetConfig", ...) to
{"status": 200, "body": "..."} (with "location": a Location header) or {"hang": true} (the
request is read and never answered) or {"endless": true} (200 with zeros without end).
Routes not listed get 404. Every request's route and form fields go to LOG, one JSON line each.
Prints "PORT <n>" once ready.
"""
import http.server
import json
import sys
import threading
import time
import urllib.parse

replies_file, log_file = sys.argv[1], sys.argv[2]
lock = threading.Lock()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):
        pass

    def do_POST(self):
        query = urllib.parse.parse_qs(urllib.parse.urlsplit(self.path).query)
        route = query.get("s", [""])[0].strip("/")
        body = self.rfile.read(int(self.headers.get("Content-Length") or 0)).decode("utf-8")
        with lock, open(log_file, "a", encoding="utf-8") as log:
            log.write(json.dumps({"route": route, "fields": urllib.parse.parse_qsl(body, True)}) + "\n")
        with open(replies_file, encoding="utf-8") as f:
            reply = json.load(f).get(route, {"status": 404, "body": "not found"})
        if reply.get("hang"):
            time.sleep(3600)
            return
        if reply.get("endless"):
            self.send_response(200)
            self.send_header("Connection", "close")
            self.end_headers()
            self.close_connection = True
            try:
                while True:
                    self.wfile.write(bytes(64 * 1024))
                    time.sleep(0.002)
            except (BrokenPipeError, ConnectionResetError):
                return
        data = reply.get("body", "").encode("utf-8")
        self.send_response(reply.get("status", 200))
        self.send_header("Content-Type", "application/json")
        if "location" in reply:
            self.send_header("Location", reply["location"])
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
print("PORT %d" % server.server_address[1], flush=True)
server.serve_forever()
