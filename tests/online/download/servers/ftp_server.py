"""An FTP server on 127.0.0.1 for the download tests (Debian's python3-pyftpdlib).

Serves ROOT to anonymous users (read only); with --no-anonymous nobody can log in. Prints
"PORT <n>" once it listens and stops when its standard input closes.
"""
import argparse
import logging
import sys
import threading

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import ThreadedFTPServer


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("root")
    parser.add_argument("--no-anonymous", action="store_true")
    args = parser.parse_args()
    logging.disable(logging.CRITICAL)
    authorizer = DummyAuthorizer()
    if not args.no_anonymous:
        authorizer.add_anonymous(args.root)
    handler = FTPHandler
    handler.authorizer = authorizer
    handler.passive_ports = None
    # A refused login is answered at once, not after the default 3 s pause.
    handler.auth_failed_timeout = 0
    server = ThreadedFTPServer(("127.0.0.1", 0), handler)
    print("PORT %d" % server.address[1], flush=True)
    threading.Thread(target=server.serve_forever, kwargs={"handle_exit": False}, daemon=True).start()
    sys.stdin.read()


if __name__ == "__main__":
    main()
