#!/usr/bin/env python3
"""The browser's online service: sign-in, safety lists, configuration, certification requests,
the pages of the service panels, and a stand-in translation endpoint.

Everything it serves comes from one JSON data file that an administrator edits (see
service_data.json beside this program); the file is read again for every request, so an edit
takes effect at once. Certification requests (AddDomain) are appended, one JSON line each, to
the applications file (default: the data file's name + ".applications.jsonl").

    python3 service/lumetta_service.py [--data FILE] [--host 127.0.0.1] [--port 8088]
                                       [--applications FILE] [--log FILE]

--port 0 picks a free port. "PORT <n>" is printed once the service listens. --log appends
every request (method, path, form fields) as one JSON line, access tokens and secrets masked.

Endpoints (all paths are below the base URL, e.g. http://127.0.0.1:8088/):
  POST api/index.php?s=/Oauth2/access_token   password grant -> access_token, refresh_token, expires_in
  POST api/index.php?s=/GeneralApi/GetDomain   {"code":"00000","result":{"Safe":[...],"UnSafe":[...]}}
  POST api/index.php?s=/GeneralApi/GetConfig   {"code":"00000","result":{"2","3","4","5","6","fav_fix","domain"}}
  POST api/index.php?s=/GeneralApi/AddDomain   json=<application>; result true when stored
  GET  home/index.php?s=/Courier/index/category/N, /NetBank/index, /Software/index,
       /Software/Submit, /Index/down1        panel and site pages
  GET  openapi.do?keyfrom=&key=&type=data&doctype=json&version=1.1&q=TEXT
       {"errorCode":0,"query":TEXT,"translation":[...]}: the data file's "translations" entry for
       TEXT, otherwise "译：" followed by TEXT (deterministic, for trying the translation window).
A request with a missing or unknown access token gets {"code":"40001","result":"invalid token"};
a wrong password grant gets {"error":"invalid_client"} (no access_token).
"""
import argparse
import html
import http.server
import json
import os
import re
import secrets
import sys
import threading
import urllib.parse

AUTH_FAILED = {"code": "40001", "result": "invalid token"}
SECRET_FIELDS = {"access_token", "client_secret", "password"}
REQUIRED_APPLICATION = ("website_name", "domain", "contacts", "mobile")


class Service:
    def __init__(self, data_file, applications_file, log_file):
        self.data_file = data_file
        self.applications_file = applications_file
        self.log_file = log_file
        self.tokens = set()
        self.lock = threading.Lock()

    def data(self):
        with open(self.data_file, encoding="utf-8") as f:
            return json.load(f)

    def log(self, method, path, fields):
        if not self.log_file:
            return
        shown = [[name, "***" if name in SECRET_FIELDS and value else value] for name, value in fields]
        with self.lock, open(self.log_file, "a", encoding="utf-8") as f:
            f.write(json.dumps({"method": method, "path": path, "fields": shown}, ensure_ascii=False) + "\n")

    # --- API -------------------------------------------------------------------------------
    def access_token(self, fields):
        expected = self.data().get("credentials", {})
        given = dict(fields)
        names = ("client_id", "client_secret", "username", "password", "usertype")
        if given.get("grant_type") != "password" or any(given.get(n) != expected.get(n) for n in names):
            return {"error": "invalid_client"}
        token = secrets.token_hex(20)
        with self.lock:
            self.tokens.add(token)
        return {"access_token": token, "refresh_token": secrets.token_hex(20), "expires_in": 7200}

    def authorised(self, fields):
        # The token must be the first field and appear once.
        if not fields or fields[0][0] != "access_token":
            return False
        if sum(1 for name, _ in fields if name == "access_token") != 1:
            return False
        with self.lock:
            return fields[0][1] in self.tokens

    def get_domain(self, fields):
        d = self.data()
        return {"Safe": [{"domain": s.get("domain", ""), "name": s.get("name", "")} for s in d.get("safe", [])],
                "UnSafe": list(d.get("unsafe", []))}

    def get_config(self, fields):
        d = self.data()
        advert = d.get("advert", {"name": "", "url": ""})
        return {
            "2": json.dumps(advert, ensure_ascii=False),
            "3": d.get("home_page", ""),
            "4": d.get("hot_word", ""),
            "5": d.get("games_page", ""),
            "6": d.get("hot_word_url", ""),
            "fav_fix": [{"fav_name": f.get("name", ""), "fav_url": f.get("url", "")}
                        for f in d.get("fixed_favorites", [])],
            "domain": [{"domain": host} for host in d.get("ie_hosts", [])],
        }

    def add_domain(self, fields):
        try:
            application = json.loads(dict(fields).get("json", ""))
        except ValueError:
            return False
        if not isinstance(application, dict) or any(
                not isinstance(application.get(k), str) or not application[k].strip() for k in REQUIRED_APPLICATION):
            return False
        with self.lock, open(self.applications_file, "a", encoding="utf-8") as f:
            f.write(json.dumps(application, ensure_ascii=False) + "\n")
        return True

    def api(self, route, fields):
        if route == "Oauth2/access_token":
            return self.access_token(fields)
        calls = {"GeneralApi/GetDomain": self.get_domain, "GeneralApi/GetConfig": self.get_config,
                 "GeneralApi/AddDomain": self.add_domain}
        if route not in calls:
            return None
        if not self.authorised(fields):
            return AUTH_FAILED
        return {"code": "00000", "result": calls[route](fields)}

    # --- pages -----------------------------------------------------------------------------
    def page(self, route, base):
        d = self.data()
        match = re.fullmatch(r"Courier/index/category/(\d+)", route)
        if match:
            category = int(match.group(1))
            items = [c for c in d.get("couriers", []) if c.get("category", 0) == category]
            return page("快递", bridge_list(items))
        if route == "NetBank/index":
            return page("安全网银", bridge_list(d.get("banks", [])))
        if route == "Software/index":
            rows = "".join('<li><a href="%s">%s</a> %s</li>' % (
                html.escape(s.get("url", "")), html.escape(s.get("name", "")), html.escape(s.get("note", "")))
                for s in d.get("software", []))
            return page("软件市场", "<ul>%s</ul>" % rows)
        if route == "Software/Submit":
            return page("提供软件", "<p>%s</p>" % html.escape(d.get("submit_text", "")))
        if route == "Index/down1":
            return page("Lumetta", '<p>%s</p><p><a href="%s">%s</a></p>' % (
                html.escape(d.get("site_text", "")), html.escape(base), html.escape(base)))
        return None

    def translate(self, query):
        d = self.data()
        expected = d.get("translate_keys", {})
        if any(query.get(k, [""])[0] != v for k, v in expected.items()):
            return {"errorCode": 50}
        text = query.get("q", [""])[0]
        translated = d.get("translations", {}).get(text, "译：" + text)
        return {"errorCode": 0, "query": text, "translation": [translated]}


def bridge_list(items):
    # A click asks the browser, through a dialog text the panel windows recognise, to open the
    # address in a normal tab.
    rows = "".join(
        '<li><a href="#" onclick=\'alert(%s); return false;\'>%s</a></li>' % (
            html.escape(json.dumps("QUORIN:" + i.get("url", ""))), html.escape(i.get("name", "")))
        for i in items)
    return "<ul>%s</ul>" % rows


def page(title, body):
    return ('<!DOCTYPE html><html><head><meta charset="utf-8"><title>%s</title>'
            '<style>body{font:12px sans-serif;margin:8px}li{margin:4px 0}</style></head>'
            '<body><h3>%s</h3>%s</body></html>') % (html.escape(title), html.escape(title), body)


def make_handler(service):
    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, fmt, *args):
            pass

        def route(self):
            parts = urllib.parse.urlsplit(self.path)
            query = urllib.parse.parse_qs(parts.query, keep_blank_values=True)
            return parts.path, query.get("s", [""])[0].strip("/"), query

        def do_POST(self):
            path, route, _ = self.route()
            length = int(self.headers.get("Content-Length") or 0)
            body = self.rfile.read(length).decode("utf-8", "replace")
            fields = urllib.parse.parse_qsl(body, keep_blank_values=True)
            service.log("POST", self.path, fields)
            answer = service.api(route, fields) if path == "/api/index.php" else None
            if answer is None:
                self.reply(404, "text/plain", b"not found")
            else:
                self.reply(200, "application/json", json.dumps(answer, ensure_ascii=False).encode("utf-8"))

        def do_GET(self):
            path, route, query = self.route()
            service.log("GET", self.path, [])
            if path == "/openapi.do":
                answer = json.dumps(service.translate(query), ensure_ascii=False)
                self.reply(200, "application/json", answer.encode("utf-8"))
                return
            base = "http://%s/" % self.headers.get("Host", "")
            text = service.page(route, base) if path == "/home/index.php" else None
            if text is None:
                self.reply(404, "text/plain", b"not found")
            else:
                self.reply(200, "text/html; charset=utf-8", text.encode("utf-8"))

        def reply(self, status, content_type, data):
            self.send_response(status)
            self.send_header("Content-Type", content_type)
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data)

    return Handler


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description="The browser's online service.")
    parser.add_argument("--data", default=os.path.join(here, "service_data.json"))
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=8088)
    parser.add_argument("--applications")
    parser.add_argument("--log")
    args = parser.parse_args()
    service = Service(args.data, args.applications or args.data + ".applications.jsonl", args.log)
    service.data()  # a broken data file stops the start, not the first request
    server = http.server.ThreadingHTTPServer((args.host, args.port), make_handler(service))
    server.daemon_threads = True
    print("PORT %d" % server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    sys.exit(main())
