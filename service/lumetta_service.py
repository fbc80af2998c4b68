#!/usr/bin/env python3
"""The browser's online service: sign-in, safety lists, configuration, certification requests,
the pages of the service panels, the licence page, and a stand-in translation endpoint.

Everything it serves comes from one JSON data file that an administrator edits (see
service_data.json beside this program). The file is looked at again for every request: an edit
that parses and has every field is used from the next request on; one that does not is reported
once on standard error with its line and column, and the service keeps answering from the last
good version. Certification requests (AddDomain) are appended, one JSON line each, to the
applications file (default: the data file's name + ".applications.jsonl"), under a file lock so
that several processes never interleave their lines.

Access tokens are signed (HMAC-SHA256) with a secret read from a file and carry their expiry, so
they are checked by signature and time alone: every process and machine given the same secret
accepts the others' tokens, and a restart signs nobody out. A client renews its token by
signing in again.

Two ways to run it:

  - the same application under gunicorn, for an organisation (see wsgi.py):
        LUMETTA_SERVICE_DATA=... LUMETTA_SERVICE_SECRET_FILE=... \\
            gunicorn --pythonpath service --workers 4 --bind 0.0.0.0:8088 wsgi:application
  - this command, for trying it out:
        python3 service/lumetta_service.py [--data FILE] [--host 127.0.0.1] [--port 8088]
            [--applications FILE] [--log FILE] [--secret-file FILE]
            [--certfile CERT --keyfile KEY]
    --port 0 picks a free port; "PORT <n>" is printed once the service listens. Without
    --secret-file the tokens are signed with a secret of this process only. --certfile and
    --keyfile serve HTTPS. --log appends every request (method, path, form fields) as one JSON
    line, access tokens and secrets masked.

Endpoints (all paths are below the base URL, e.g. http://127.0.0.1:8088/):
  POST api/index.php?s=/Oauth2/access_token   password grant -> access_token, refresh_token, expires_in
  POST api/index.php?s=/GeneralApi/GetDomain   {"code":"00000","result":{"Safe":[...],"UnSafe":[...]}}
  POST api/index.php?s=/GeneralApi/GetConfig   {"code":"00000","result":{"2","3","4","5","6","fav_fix","domain"}}
  POST api/index.php?s=/GeneralApi/AddDomain   json=<application>; result true when stored
  GET  home/index.php?s=/Courier/index/category/N, /NetBank/index, /Software/index,
       /Software/Submit, /Index/down1        panel and site pages
  GET  license.html                           the licence the setup program links
  GET  openapi.do?keyfrom=&key=&type=data&doctype=json&version=1.1&q=TEXT
       {"errorCode":0,"query":TEXT,"translation":[...]}: the data file's "translations" entry for
       TEXT, otherwise "译：" followed by TEXT (deterministic, for trying the translation window).
A request with a missing, altered or expired access token gets {"code":"40001","result":"invalid
token"}; a wrong password grant gets {"error":"invalid_client"} (no access_token).
"""
import argparse
import fcntl
import hashlib
import hmac
import html
import http.server
import json
import os
import re
import secrets
import ssl
import sys
import threading
import time
import urllib.parse

AUTH_FAILED = {"code": "40001", "result": "invalid token"}
SECRET_FIELDS = {"access_token", "client_secret", "password"}
REQUIRED_APPLICATION = ("website_name", "domain", "contacts", "mobile")
TOKEN_LIFETIME = 7200  # seconds
MIN_SECRET_LENGTH = 32  # bytes in the secret file
MAX_BODY = 1 << 20  # a form larger than this is refused unread

# What every version of the data file must hold: a type, a list of one schema, or an object of
# named fields ({str: schema}: any names).
TEXT = str
DATA_SCHEMA = {
    "credentials": {"client_id": TEXT, "client_secret": TEXT, "username": TEXT, "password": TEXT,
                    "usertype": TEXT},
    "home_page": TEXT,
    "games_page": TEXT,
    "hot_word": TEXT,
    "hot_word_url": TEXT,
    "advert": {"name": TEXT, "url": TEXT},
    "fixed_favorites": [{"name": TEXT, "url": TEXT}],
    "ie_hosts": [TEXT],
    "safe": [{"domain": TEXT, "name": TEXT}],
    "unsafe": [TEXT],
    "couriers": [{"category": int, "name": TEXT, "url": TEXT}],
    "banks": [{"name": TEXT, "url": TEXT}],
    "software": [{"name": TEXT, "url": TEXT, "note": TEXT}],
    "submit_text": TEXT,
    "site_text": TEXT,
    "license_text": TEXT,
    "translate_keys": {"keyfrom": TEXT, "key": TEXT},
    "translations": {str: object},  # a stand-in: any answer, also a wrong one
}


# --- tokens --------------------------------------------------------------------------------
class TokenSigner:
    """Access tokens "<expiry>.<nonce>.<signature>": the expiry in Unix seconds, and an
    HMAC-SHA256 over both with the secret."""

    def __init__(self, secret, lifetime=TOKEN_LIFETIME, clock=time.time):
        self.secret = secret
        self.lifetime = lifetime
        self.clock = clock

    def signature(self, expiry, nonce):
        return hmac.new(self.secret, ("access_token.%d.%s" % (expiry, nonce)).encode("ascii"),
                        hashlib.sha256).hexdigest()

    def token(self, expiry, nonce=None):
        nonce = nonce or secrets.token_hex(8)
        return "%d.%s.%s" % (expiry, nonce, self.signature(expiry, nonce))

    def issue(self):
        """A new token and the seconds it lives."""
        return self.token(int(self.clock()) + self.lifetime), self.lifetime

    def valid(self, token):
        parts = token.split(".")
        if len(parts) != 3 or not parts[0].isascii() or not parts[0].isdigit() or not parts[1].isalnum():
            return False
        expiry = int(parts[0])
        return hmac.compare_digest(parts[2], self.signature(expiry, parts[1])) and self.clock() < expiry


def read_secret(path):
    """The signing secret in the administrator's file (surrounding white space ignored)."""
    with open(path, "rb") as f:
        secret = f.read().strip()
    if len(secret) < MIN_SECRET_LENGTH:
        raise SystemExit("%s: the secret must be at least %d bytes (for example: head -c 48 /dev/urandom "
                         "| base64 > %s)" % (path, MIN_SECRET_LENGTH, path))
    return secret


# --- the data file -------------------------------------------------------------------------
class PlacedObject(dict):
    """A JSON object that knows where it starts in its file."""
    line = 1
    column = 1


def parse_placed(text):
    """JSON text whose objects are PlacedObjects; raises json.JSONDecodeError."""
    decoder = json.JSONDecoder()

    def parse_object(s_and_end, *args, **kwargs):
        fields, end = json.decoder.JSONObject(s_and_end, *args, **kwargs)
        placed = PlacedObject(fields)
        start = s_and_end[1] - 1  # the "{"
        placed.line = text.count("\n", 0, start) + 1
        placed.column = start - text.rfind("\n", 0, start)
        return placed, end

    decoder.parse_object = parse_object
    decoder.scan_once = json.scanner.py_make_scanner(decoder)
    return decoder.decode(text)


def schema_problem(value, schema, name, where):
    """(object, problem) for the first place where value does not follow schema, else None.
    name is the value's path in the file ("" for the whole file)."""
    if isinstance(value, PlacedObject):
        where = value
    label = name or "the file"
    if isinstance(schema, type):
        if isinstance(value, schema) and not isinstance(value, bool):
            return None
        return where, "%s must be %s" % (label, {str: "a text", int: "a whole number"}[schema])
    if isinstance(schema, list):
        if not isinstance(value, list):
            return where, "%s must be a list" % label
        for index, item in enumerate(value):
            problem = schema_problem(item, schema[0], "%s[%d]" % (name, index), where)
            if problem:
                return problem
        return None
    if not isinstance(value, dict):
        return where, "%s must be an object" % label
    if str in schema:
        named = {key: schema[str] for key in value}
    else:
        missing = [key for key in schema if key not in value]
        if missing:
            return where, "%s lacks \"%s\"" % (label, missing[0])
        named = schema
    for key, field_schema in named.items():
        problem = schema_problem(value[key], field_schema, "%s.%s" % (name, key) if name else key, where)
        if problem:
            return problem
    return None


def read_data(path):
    """The data file's content, or raises ValueError "FILE:LINE:COLUMN: problem"."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    try:
        data = parse_placed(text)
    except json.JSONDecodeError as error:
        raise ValueError("%s:%d:%d: %s" % (path, error.lineno, error.colno, error.msg)) from None
    problem = schema_problem(data, DATA_SCHEMA, "", PlacedObject())
    if problem:
        where, what = problem
        raise ValueError("%s:%d:%d: %s" % (path, where.line, where.column, what))
    return data


class DataFile:
    """The administrator's data file, read again whenever it changed. A version that cannot be
    read, does not parse or lacks a field is reported once and the last good one stays."""

    def __init__(self, path, report):
        self.path = path
        self.report = report
        self.lock = threading.Lock()
        self.stamp = None
        self.reported = None
        self.good = self.load(read_data(path))  # a broken file stops the start

    @staticmethod
    def load(data):
        return {"data": data, "GetDomain": domain_result(data), "GetConfig": config_result(data)}

    def current(self):
        try:
            st = os.stat(self.path)
            stamp = (st.st_ino, st.st_size, st.st_mtime_ns, st.st_ctime_ns)
        except OSError:
            stamp = None
        with self.lock:
            if stamp != self.stamp:
                self.stamp = stamp
                try:
                    self.good = self.load(read_data(self.path))
                    self.reported = None
                except (OSError, ValueError) as error:
                    message = str(error)
                    if message != self.reported:
                        self.reported = message
                        self.report("data file not used, still answering from the last good version: " + message)
            return self.good


def domain_result(d):
    return {"Safe": [{"domain": s["domain"], "name": s["name"]} for s in d["safe"]], "UnSafe": list(d["unsafe"])}


def config_result(d):
    return {
        "2": json.dumps(d["advert"], ensure_ascii=False),
        "3": d["home_page"],
        "4": d["hot_word"],
        "5": d["games_page"],
        "6": d["hot_word_url"],
        "fav_fix": [{"fav_name": f["name"], "fav_url": f["url"]} for f in d["fixed_favorites"]],
        "domain": [{"domain": host} for host in d["ie_hosts"]],
    }


def append_line(path, text):
    """One line at the end of path; the file lock keeps lines of other processes whole."""
    with open(path, "ab") as f:
        fcntl.flock(f, fcntl.LOCK_EX)
        f.write(text.encode("utf-8") + b"\n")
        f.flush()


def report(message):
    print("lumetta_service: " + message, file=sys.stderr, flush=True)


# --- the service ---------------------------------------------------------------------------
class Service:
    def __init__(self, data_file, applications_file, secret, log_file=None, lifetime=TOKEN_LIFETIME):
        self.data_file = DataFile(data_file, report)
        self.applications_file = applications_file
        self.log_file = log_file
        self.signer = TokenSigner(secret, lifetime)

    def data(self):
        return self.data_file.current()["data"]

    def log(self, method, path, fields):
        if not self.log_file:
            return
        shown = [[name, "***" if name in SECRET_FIELDS and value else value] for name, value in fields]
        append_line(self.log_file, json.dumps({"method": method, "path": path, "fields": shown}, ensure_ascii=False))

    # --- API -------------------------------------------------------------------------------
    def access_token(self, fields):
        expected = self.data()["credentials"]
        given = dict(fields)
        names = ("client_id", "client_secret", "username", "password", "usertype")
        if given.get("grant_type") != "password" or any(
                not hmac.compare_digest(given.get(n, "").encode("utf-8"), expected[n].encode("utf-8"))
                for n in names):
            return {"error": "invalid_client"}
        token, lifetime = self.signer.issue()
        # No refresh grant: a client renews by signing in again.
        return {"access_token": token, "refresh_token": secrets.token_hex(20), "expires_in": lifetime}

    def authorised(self, fields):
        # The token must be the first field and appear once.
        if not fields or fields[0][0] != "access_token":
            return False
        if sum(1 for name, _ in fields if name == "access_token") != 1:
            return False
        return self.signer.valid(fields[0][1])

    def add_domain(self, fields):
        try:
            application = json.loads(dict(fields).get("json", ""))
        except ValueError:
            return False
        if not isinstance(application, dict) or any(
                not isinstance(application.get(k), str) or not application[k].strip() for k in REQUIRED_APPLICATION):
            return False
        append_line(self.applications_file, json.dumps(application, ensure_ascii=False))
        return True

    def api(self, route, fields):
        if route == "Oauth2/access_token":
            return self.access_token(fields)
        if route not in ("GeneralApi/GetDomain", "GeneralApi/GetConfig", "GeneralApi/AddDomain"):
            return None
        if not self.authorised(fields):
            return AUTH_FAILED
        if route == "GeneralApi/AddDomain":
            return {"code": "00000", "result": self.add_domain(fields)}
        return {"code": "00000", "result": self.data_file.current()[route.split("/")[1]]}

    # --- pages -----------------------------------------------------------------------------
    def page(self, route, base):
        d = self.data()
        match = re.fullmatch(r"Courier/index/category/(\d+)", route)
        if match:
            category = int(match.group(1))
            return page("快递", bridge_list([c for c in d["couriers"] if c["category"] == category]))
        if route == "NetBank/index":
            return page("安全网银", bridge_list(d["banks"]))
        if route == "Software/index":
            rows = "".join('<li><a href="%s">%s</a> %s</li>' % (
                html.escape(s["url"]), html.escape(s["name"]), html.escape(s["note"])) for s in d["software"])
            return page("软件市场", "<ul>%s</ul>" % rows if rows else EMPTY_LIST)
        if route == "Software/Submit":
            return page("提供软件", "<p>%s</p>" % html.escape(d["submit_text"]))
        if route == "Index/down1":
            return page("Lumetta", '<p>%s</p><p><a href="%s">%s</a></p>' % (
                html.escape(d["site_text"]), html.escape(base), html.escape(base)))
        return None

    def license(self):
        paragraphs = [p.strip() for p in self.data()["license_text"].split("\n\n") if p.strip()]
        return page("Lumetta 许可协议", "".join("<p>%s</p>" % html.escape(p) for p in paragraphs))

    def translate(self, query):
        d = self.data()
        if any(query.get(k, [""])[0] != v for k, v in d["translate_keys"].items()):
            return {"errorCode": 50}
        text = query.get("q", [""])[0]
        return {"errorCode": 0, "query": text, "translation": [d["translations"].get(text, "译：" + text)]}

    # --- one HTTP exchange, whichever server carries it -------------------------------------
    def respond(self, method, path, query_text, body, scheme, host):
        """(status, content type, bytes) for one request."""
        query = urllib.parse.parse_qs(query_text, keep_blank_values=True)
        route = query.get("s", [""])[0].strip("/")
        full_path = path + ("?" + query_text if query_text else "")
        if method == "POST":
            fields = urllib.parse.parse_qsl(body.decode("utf-8", "replace"), keep_blank_values=True)
            self.log("POST", full_path, fields)
            answer = self.api(route, fields) if path == "/api/index.php" else None
            if answer is None:
                return 404, "text/plain", b"not found"
            return 200, "application/json", json.dumps(answer, ensure_ascii=False).encode("utf-8")
        self.log(method, full_path, [])
        if path == "/openapi.do":
            return 200, "application/json", json.dumps(self.translate(query), ensure_ascii=False).encode("utf-8")
        if path == "/license.html":
            text = self.license()
        elif path == "/home/index.php":
            text = self.page(route, "%s://%s/" % (scheme, host))
        else:
            text = None
        if text is None:
            return 404, HTML, page("页面不存在", "<p>服务上没有这个页面。</p>").encode("utf-8")
        return 200, HTML, text.encode("utf-8")


HTML = "text/html; charset=utf-8"
EMPTY_LIST = "<p>暂无内容。</p>"


def bridge_list(items):
    # A click asks the browser, through a dialog text the panel windows recognise, to open the
    # address in a normal tab.
    rows = "".join(
        '<li><a href="#" onclick=\'alert(%s); return false;\'>%s</a></li>' % (
            html.escape(json.dumps("QUORIN:" + i["url"])), html.escape(i["name"]))
        for i in items)
    return "<ul>%s</ul>" % rows if rows else EMPTY_LIST


def page(title, body):
    return ('<!DOCTYPE html><html lang="zh-CN"><head><meta charset="utf-8"><title>%s</title>'
            '<style>body{font:12px sans-serif;margin:8px}li{margin:4px 0}</style></head>'
            '<body><h3>%s</h3>%s</body></html>') % (html.escape(title), html.escape(title), body)


# --- servers -------------------------------------------------------------------------------
def wsgi_application(service):
    def application(environ, start_response):
        method = environ["REQUEST_METHOD"]
        body = b""
        if method == "POST":
            try:
                length = int(environ.get("CONTENT_LENGTH") or 0)
            except ValueError:
                length = -1
            if not 0 <= length <= MAX_BODY:
                start_response("413 Payload Too Large", [("Content-Type", "text/plain"), ("Content-Length", "9")])
                return [b"too large"]
            body = environ["wsgi.input"].read(length)
        status, content_type, data = service.respond(
            method, environ.get("PATH_INFO", ""), environ.get("QUERY_STRING", ""), body,
            environ.get("wsgi.url_scheme", "http"), environ.get("HTTP_HOST", ""))
        start_response("%d %s" % (status, http.HTTPStatus(status).phrase),
                       [("Content-Type", content_type), ("Content-Length", str(len(data)))])
        return [data]

    return application


def make_handler(service, scheme):
    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"
        timeout = 60  # an idle or stalled connection does not hold its thread for ever

        def log_message(self, fmt, *args):
            pass

        def exchange(self, body):
            parts = urllib.parse.urlsplit(self.path)
            self.reply(*service.respond(self.command, parts.path, parts.query, body, scheme,
                                        self.headers.get("Host", "")))

        def do_POST(self):
            try:
                length = int(self.headers.get("Content-Length") or 0)
            except ValueError:
                length = -1
            if not 0 <= length <= MAX_BODY:
                self.close_connection = True
                self.reply(413, "text/plain", b"too large")
                return
            self.exchange(self.rfile.read(length))

        def do_GET(self):
            self.exchange(b"")

        def reply(self, status, content_type, data):
            self.send_response(status)
            self.send_header("Content-Type", content_type)
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data)

    return Handler


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    request_queue_size = 1024  # browsers starting together are queued, not refused


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description="The browser's online service.")
    parser.add_argument("--data", default=os.path.join(here, "service_data.json"))
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=8088)
    parser.add_argument("--applications")
    parser.add_argument("--log")
    parser.add_argument("--secret-file", help="the token signing secret (shared by every process)")
    parser.add_argument("--certfile", help="serve HTTPS with this certificate (PEM, chain included)")
    parser.add_argument("--keyfile", help="the certificate's private key (PEM)")
    args = parser.parse_args()
    if bool(args.certfile) != bool(args.keyfile):
        parser.error("--certfile and --keyfile go together")
    if args.secret_file:
        secret = read_secret(args.secret_file)
    else:
        secret = secrets.token_bytes(32)
        report("no --secret-file: tokens are valid in this process only")
    try:
        service = Service(args.data, args.applications or args.data + ".applications.jsonl", secret, args.log)
    except (OSError, ValueError) as error:
        raise SystemExit("lumetta_service: %s" % error)
    scheme = "https" if args.certfile else "http"
    server = Server((args.host, args.port), make_handler(service, scheme))
    if args.certfile:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.certfile, args.keyfile)
        # The handshake happens on the connection's own thread, at its first read.
        server.socket = context.wrap_socket(server.socket, server_side=True, do_handshake_on_connect=False)
    print("PORT %d" % server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    sys.exit(main())
