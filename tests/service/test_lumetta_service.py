"""The online service of our own, run as the standard-library command and under gunicorn:
tokens across processes, the administrator's data-file mistakes, whole application lines from
concurrent requests, and HTTPS with a certificate made for the test."""
import json
import os
import shutil
import ssl
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.error
import urllib.parse
import urllib.request
from concurrent.futures import ThreadPoolExecutor

SOURCE_DIR = os.environ.get("LUMETTA_SOURCE_DIR",
                            os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
SERVICE_DIR = os.path.join(SOURCE_DIR, "service")
sys.path.insert(0, SERVICE_DIR)

import lumetta_service  # noqa: E402

with open(os.path.join(SERVICE_DIR, "service_data.json"), encoding="utf-8") as _f:
    DATA = json.load(_f)
CREDENTIALS = dict(DATA["credentials"], grant_type="password")
GUNICORN = shutil.which("gunicorn")


class Folder:
    """A private folder with a data file, a secret file and, on request, a certificate."""

    def __init__(self, test):
        self.dir = tempfile.TemporaryDirectory()
        test.addCleanup(self.dir.cleanup)
        self.data = self.path("data.json")
        self.write_data(DATA)
        self.secret = self.write("secret", "s" * 40)

    def path(self, name):
        return os.path.join(self.dir.name, name)

    def write(self, name, text):
        with open(self.path(name), "w", encoding="utf-8") as f:
            f.write(text)
        return self.path(name)

    def write_data(self, data):
        with open(self.data, "w", encoding="utf-8") as f:
            json.dump(data, f, ensure_ascii=False, indent=2)

    def certificate(self):
        """(certificate, key) for 127.0.0.1, its own authority."""
        cert, key = self.path("cert.pem"), self.path("key.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                        "-nodes", "-keyout", key, "-out", cert, "-days", "2", "-subj", "/CN=127.0.0.1",
                        "-addext", "subjectAltName=IP:127.0.0.1"], check=True, capture_output=True)
        return cert, key


class Server:
    """A service process on 127.0.0.1; its standard error is kept for the test."""

    def __init__(self, test, command, env=None, ready=lambda line: None, scheme="http"):
        self.scheme = scheme
        self.context = None  # the TLS trust of the test's requests
        self.applications = None
        self.errors = []
        self.port = None
        found = threading.Event()
        self.process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                        env=dict(os.environ, **(env or {})))
        test.addCleanup(self.stop)

        def watch(stream):
            for line in stream:
                if stream is self.process.stderr:
                    self.errors.append(line)
                port = ready(line)
                if port:
                    self.port = port
                    found.set()
            found.set()  # the process ended

        self.readers = [threading.Thread(target=watch, args=(s,), daemon=True)
                        for s in (self.process.stdout, self.process.stderr)]
        for reader in self.readers:
            reader.start()
        found.wait(60)
        test.assertTrue(self.port, "the service did not start: %s" % "".join(self.errors))

    @classmethod
    def stdlib(cls, test, folder, *arguments, secret=True):
        command = [sys.executable, os.path.join(SERVICE_DIR, "lumetta_service.py"), "--port", "0",
                   "--data", folder.data, "--applications", folder.path("applications.jsonl")]
        if secret:
            command += ["--secret-file", folder.secret]
        scheme = "https" if "--certfile" in arguments else "http"
        server = cls(test, command + list(arguments), scheme=scheme,
                     ready=lambda line: int(line[5:]) if line.startswith("PORT ") else None)
        server.applications = folder.path("applications.jsonl")
        return server

    @classmethod
    def gunicorn(cls, test, folder, *arguments, workers=4):
        def ready(line):
            if "Listening at: " in line:
                return int(line.rsplit(":", 1)[1].split()[0].rstrip(")"))
            return None
        env = {"LUMETTA_SERVICE_DATA": folder.data, "LUMETTA_SERVICE_SECRET_FILE": folder.secret,
               "LUMETTA_SERVICE_APPLICATIONS": folder.path("applications.jsonl")}
        scheme = "https" if "--certfile" in arguments else "http"
        server = cls(test, [GUNICORN, "--pythonpath", SERVICE_DIR, "--workers", str(workers), "--bind",
                            "127.0.0.1:0", *arguments, "wsgi:application"], env=env, ready=ready, scheme=scheme)
        server.applications = folder.path("applications.jsonl")
        return server

    def stop(self):
        """Ends the process; afterwards self.errors holds all it wrote to standard error."""
        if self.process.poll() is None:
            self.process.terminate()
        self.process.wait(30)
        for reader in self.readers:
            reader.join(30)
        self.process.stdout.close()
        self.process.stderr.close()

    def url(self, path):
        return "%s://127.0.0.1:%d/%s" % (self.scheme, self.port, path)

    def get(self, path):
        with urllib.request.urlopen(self.url(path), timeout=30, context=self.context) as reply:
            return reply.read().decode("utf-8")

    def post(self, route, fields):
        body = urllib.parse.urlencode(fields).encode("ascii")
        with urllib.request.urlopen(self.url("api/index.php?s=/" + route), body, timeout=30,
                                    context=self.context) as reply:
            return json.loads(reply.read().decode("utf-8"))

    def sign_in(self):
        return self.post("Oauth2/access_token", CREDENTIALS)["access_token"]

    def call(self, action, token, *fields):
        return self.post("GeneralApi/" + action, [("access_token", token), *fields])


class TokenTest(unittest.TestCase):
    def test_token_checks(self):
        now = [1_000_000.0]
        signer = lumetta_service.TokenSigner(b"k" * 32, lifetime=60, clock=lambda: now[0])
        token, lifetime = signer.issue()
        expiry, nonce, signature = token.split(".")
        other = lumetta_service.TokenSigner(b"o" * 32, clock=lambda: now[0])
        cases = [
            ("issued", token, True),
            ("signed with another secret", other.token(int(expiry), nonce), False),
            ("expiry moved on", "%d.%s.%s" % (int(expiry) + 3600, nonce, signature), False),
            ("nonce changed", "%s.%s.%s" % (expiry, "0" * len(nonce), signature), False),
            ("empty", "", False),
            ("two parts", "%s.%s" % (expiry, signature), False),
            ("four parts", token + ".x", False),
            ("non-ASCII digits", "١٢٣.%s.%s" % (nonce, signature), False),
        ]
        for name, candidate, accepted in cases:
            with self.subTest(name):
                self.assertEqual(signer.valid(candidate), accepted)
        self.assertEqual((lifetime, int(expiry)), (60, 1_000_060))
        now[0] = 1_000_059.9
        self.assertTrue(signer.valid(token))
        now[0] = 1_000_060
        self.assertFalse(signer.valid(token))

    def test_short_secret_is_refused(self):
        folder = Folder(self)
        with self.assertRaises(SystemExit):
            lumetta_service.read_secret(folder.write("short", "only sixteen chars\n"))

    # A token from one process is accepted by another with the same secret, and refused by one
    # with another secret or once it expired.
    def test_tokens_across_processes(self):
        folder, other = Folder(self), Folder(self)
        other.write("secret", "t" * 40)
        issuer = Server.stdlib(self, folder)
        peer = Server.stdlib(self, folder)
        stranger = Server.stdlib(self, other)

        before = int(time.time())
        answer = issuer.post("Oauth2/access_token", CREDENTIALS)
        token = answer["access_token"]
        self.assertEqual(answer["expires_in"], lumetta_service.TOKEN_LIFETIME)
        self.assertGreaterEqual(int(token.split(".")[0]), before + answer["expires_in"])
        self.assertEqual(peer.call("GetDomain", token)["code"], "00000")
        self.assertEqual(stranger.call("GetDomain", token), lumetta_service.AUTH_FAILED)

        signer = lumetta_service.TokenSigner(lumetta_service.read_secret(folder.secret))
        self.assertEqual(peer.call("GetConfig", signer.token(int(time.time()) + 60))["code"], "00000")
        self.assertEqual(peer.call("GetConfig", signer.token(int(time.time()) - 1)), lumetta_service.AUTH_FAILED)

        # A restart signs nobody out.
        issuer.stop()
        self.assertEqual(Server.stdlib(self, folder).call("GetConfig", token)["code"], "00000")


class DataFileTest(unittest.TestCase):
    def test_problems_name_line_and_column(self):
        def without(path, key):
            data = json.loads(json.dumps(DATA))
            holder = data
            for step in path:
                holder = holder[step]
            del holder[key]
            return json.dumps(data, indent=2, ensure_ascii=False)

        text = json.dumps(DATA, indent=2, ensure_ascii=False)
        lines = text.split("\n")
        safe_item = lines.index('  "safe": [') + 2  # the second item's "{"
        cases = [
            ("syntax", text.replace('"hot_word":', '"hot_word"', 1), "%d:14: Expecting ':' delimiter" % (
                lines.index(next(line for line in lines if '"hot_word":' in line)) + 1)),
            ("top-level field", without([], "games_page"), '1:1: the file lacks "games_page"'),
            ("nested field", without(["safe", 1], "name"), '%d:5: safe[1] lacks "name"' % (safe_item + 4)),
            ("wrong type", text.replace('"category": 2', '"category": "2"'), "couriers[3].category must be"),
            ("not an object", "[]", "1:1: the file must be an object"),
        ]
        folder = Folder(self)
        for name, content, expected in cases:
            with self.subTest(name):
                folder.write("data.json", content)
                with self.assertRaises(ValueError) as raised:
                    lumetta_service.read_data(folder.data)
                self.assertIn(folder.data + ":", str(raised.exception))
                self.assertIn(expected, str(raised.exception))

    # A broken edit keeps the last good answers and is reported once; a good edit is used
    # from the next request on.
    def test_broken_edits_keep_the_last_good_version(self):
        folder = Folder(self)
        server = Server.stdlib(self, folder)
        token = server.sign_in()
        self.assertEqual(server.call("GetConfig", token)["result"]["4"], DATA["hot_word"])

        text = json.dumps(DATA, ensure_ascii=False, indent=2)
        folder.write("data.json", text.replace('"hot_word":', '"hot_word"', 1))
        for _ in range(2):
            self.assertEqual(server.call("GetConfig", token)["result"]["4"], DATA["hot_word"])
            self.assertIn("<title>快递</title>", server.get("home/index.php?s=/Courier/index/category/0"))
        missing = dict(DATA)
        del missing["banks"]
        folder.write_data(missing)
        for _ in range(2):
            self.assertEqual(server.call("GetDomain", token)["result"]["Safe"][0]["domain"], "www.baidu.com")
            self.assertIn("中国工商银行", server.get("home/index.php?s=/NetBank/index"))
        self.assertEqual(server.sign_in().count("."), 2)

        folder.write_data(dict(DATA, hot_word="新的热词"))
        self.assertEqual(server.call("GetConfig", token)["result"]["4"], "新的热词")

        server.stop()
        reports = [line for line in server.errors if "data file" in line]
        self.assertEqual(len(reports), 2, reports)
        self.assertIn("Expecting ':' delimiter", reports[0])
        self.assertIn(':1:1: the file lacks "banks"', reports[1])

    def test_a_broken_file_stops_the_start(self):
        folder = Folder(self)
        folder.write("data.json", "{")
        process = subprocess.run([sys.executable, os.path.join(SERVICE_DIR, "lumetta_service.py"), "--port", "0",
                                  "--data", folder.data], capture_output=True, text=True, timeout=60)
        self.assertNotEqual(process.returncode, 0)
        self.assertIn(folder.data + ":1:2:", process.stderr)


class ServingTest(unittest.TestCase):
    def servers(self, folder, *arguments):
        """The standard-library command and, when installed, gunicorn with several workers."""
        yield "stdlib", Server.stdlib(self, folder, *arguments)
        if GUNICORN:
            yield "gunicorn", Server.gunicorn(self, folder, *arguments)
        else:
            print("gunicorn is not installed: only the standard-library command is tried", file=sys.stderr)

    # Applications sent at once, through several processes, each make one whole line.
    def test_concurrent_applications_make_whole_lines(self):
        for name, server in self.servers(Folder(self)):
            with self.subTest(name):
                token = server.sign_in()

                def apply(index):
                    application = {"website_name": "站点%d" % index, "domain": "example%d.com" % index,
                                   "contacts": "张三", "mobile": "13800000000",
                                   "company_address": chr(0x4e00 + index) * 20000}
                    return server.call("AddDomain", token, ("json", json.dumps(application, ensure_ascii=False)))

                with ThreadPoolExecutor(16) as pool:
                    answers = list(pool.map(apply, range(48)))
                self.assertTrue(all(answer == {"code": "00000", "result": True} for answer in answers))
                with open(server.applications, encoding="utf-8") as f:
                    stored = [json.loads(line) for line in f.read().split("\n") if line]
                self.assertEqual(sorted(a["domain"] for a in stored), sorted("example%d.com" % i for i in range(48)))
                for application in stored:
                    index = int(application["domain"][7:-4])
                    self.assertEqual(application["company_address"], chr(0x4e00 + index) * 20000)
                os.remove(server.applications)

    # Both ways serve HTTPS with the administrator's certificate: sign-in, answers and pages.
    def test_https(self):
        folder = Folder(self)
        cert, key = folder.certificate()
        for name, server in self.servers(folder, "--certfile", cert, "--keyfile", key):
            with self.subTest(name):
                server.context = ssl.create_default_context(cafile=cert)
                token = server.sign_in()
                self.assertEqual(server.call("GetConfig", token)["result"]["3"], DATA["home_page"])
                self.assertIn("许可协议", server.get("license.html"))
                self.assertIn('href="%s"' % server.url(""), server.get("home/index.php?s=/Index/down1"))
                with self.assertRaises(urllib.error.URLError):
                    urllib.request.urlopen(server.url("license.html"), timeout=30)  # no trust, no answer

    # Every page a panel or the setup program opens is served in Chinese; an unknown one too.
    def test_pages(self):
        server = Server.stdlib(self, Folder(self))
        pages = {
            "home/index.php?s=/Courier/index/category/0": "顺丰速运",
            "home/index.php?s=/Courier/index/category/9": "暂无内容",
            "home/index.php?s=/NetBank/index": "中国建设银行",
            "home/index.php?s=/Software/index": "示例软件",
            "home/index.php?s=/Software/Submit": "提供软件",
            "home/index.php?s=/Index/down1": "双内核",
            "license.html": "许可协议",
        }
        for path, text in pages.items():
            with self.subTest(path):
                self.assertIn(text, server.get(path))
        with self.assertRaises(urllib.error.HTTPError) as missing:
            server.get("home/index.php?s=/Nothing/here")
        self.assertEqual(missing.exception.code, 404)
        self.assertIn("页面不存在", missing.exception.read().decode("utf-8"))


if __name__ == "__main__":
    unittest.main()
