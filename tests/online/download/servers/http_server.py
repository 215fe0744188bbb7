"""An HTTP (or, with --tls, HTTPS) server on 127.0.0.1 for the download and lookup tests.

Prints "PORT <n>" once it listens. Routes:
  /page                 a small HTML page
  /headers              the request's User-Agent and Referer, one per line
  /status/<code>        an answer with that status and a small error page
  /redirect/<n>         a chain of n redirects ending at "arrived"
  /redirect-ftp         a redirect to an ftp:// address
  /slow                 waits --slow seconds before answering
  /endless              an answer without a length that never ends
  /announced-huge       announces 1 GB and sends a little
  /gzipped              100000 bytes sent gzip-compressed
  /fixture/<name>       a file of the first fixture folder that has it
  /ws/2/artist/, /ws/2/release/
                        recorded web-service answers (see service_answer)
  /_log                 the raw paths of the requests so far (except /_ ones), one per line
Anything else is a 404 with an error page.
"""
import argparse
import gzip
import os
import ssl
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

ERROR_PAGE = b"<html><head><title>Error</title></head><body><h1>Not here</h1></body></html>"

# How the web service words a refusal.
SERVICE_ERROR = (b'<?xml version="1.0" encoding="UTF-8"?><error><text>Invalid query: bad syntax</text>'
                 b'<text>For usage, please see the documentation.</text></error>')

log = []
log_lock = threading.Lock()


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, status, body, content_type="text/html; charset=utf-8", headers=()):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)

    def fixture_path(self, name):
        for folder in self.server.fixtures:
            path = os.path.join(folder, name)
            if os.path.isfile(path):
                return path
        return None

    def fixture(self, name):
        with open(self.fixture_path(name), "rb") as f:
            return f.read()

    def service_answer(self, kind, query):
        # The decoded query picks the answer, so that a test can ask for a failure by name.
        text = urllib.parse.unquote_plus(query)
        if "FAIL503" in text:
            return self.answer(503, ERROR_PAGE)
        if "FAIL400" in text:
            return self.answer(400, SERVICE_ERROR, "application/xml")
        if "NOTXML" in text:
            return self.answer(200, ERROR_PAGE)
        if "BROKEN" in text:
            return self.answer(200, b"<?xml version=\"1.0\"?><metadata><artist-list><artist id=\"", "application/xml")
        if "NOTHING" in text:
            return self.answer(200, b"<?xml version=\"1.0\"?><metadata created=\"2026-01-01\"/>", "application/xml")
        return self.answer(200, self.fixture("v2-%s-search.xml" % kind), "application/xml")

    def do_GET(self):
        raw = self.path
        path, _, query = raw.partition("?")
        if not path.startswith("/_"):
            with log_lock:
                log.append(raw)
        if path == "/_log":
            with log_lock:
                return self.answer(200, "".join(line + "\n" for line in log).encode(), "text/plain")
        if path == "/page":
            return self.answer(200, b"<html><body>a page</body></html>")
        if path == "/headers":
            body = "User-Agent: %s\nReferer: %s\n" % (self.headers.get("User-Agent", ""), self.headers.get("Referer", ""))
            return self.answer(200, body.encode(), "text/plain")
        if path.startswith("/status/"):
            return self.answer(int(path[len("/status/"):]), ERROR_PAGE)
        if path.startswith("/redirect/"):
            n = int(path[len("/redirect/"):])
            if n == 0:
                return self.answer(200, b"arrived", "text/plain")
            return self.answer(302, b"", headers=[("Location", "/redirect/%d" % (n - 1))])
        if path == "/redirect-ftp":
            return self.answer(302, b"", headers=[("Location", "ftp://127.0.0.1:9/file.txt")])
        if path == "/slow":
            time.sleep(self.server.slow)
            return self.answer(200, b"late")
        if path == "/endless":
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Connection", "close")
            self.end_headers()
            chunk = b"x" * 65536
            try:
                while True:
                    self.wfile.write(chunk)
            except OSError:
                return
        if path == "/announced-huge":
            self.send_response(200)
            self.send_header("Content-Length", str(10 ** 9))
            self.end_headers()
            try:
                self.wfile.write(b"x" * 1024)
            except OSError:
                pass
            self.close_connection = True
            return
        if path == "/gzipped":
            # 100000 bytes that travel as a few hundred, announced with their compressed length.
            return self.answer(200, gzip.compress(b"z" * 100000), "text/plain", headers=[("Content-Encoding", "gzip")])
        if path.startswith("/fixture/"):
            name = os.path.basename(path[len("/fixture/"):])
            if self.fixture_path(name):
                return self.answer(200, self.fixture(name), "application/octet-stream")
        for kind in ("artist", "release"):
            if path == "/ws/2/%s/" % kind:
                return self.service_answer(kind, query)
        return self.answer(404, ERROR_PAGE)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--fixtures", action="append", default=[], help="a folder of fixtures (repeatable)")
    parser.add_argument("--slow", type=float, default=10.0)
    parser.add_argument("--tls", nargs=2, metavar=("CERT", "KEY"))
    args = parser.parse_args()
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    server.fixtures = args.fixtures or ["."]
    server.slow = args.slow
    if args.tls:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.tls[0], args.tls[1])
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print("PORT %d" % server.server_address[1], flush=True)
    # The test closes our standard input when it is done, or dies: either way we stop.
    threading.Thread(target=server.serve_forever, daemon=True).start()
    sys.stdin.read()


if __name__ == "__main__":
    main()
