#!/usr/bin/env python3
"""Serves the soak's pages from a folder on 127.0.0.1:PORT, several requests
at once: paths under /hang/ are never answered (the connection is held
until the client gives up), any other path that is no file answers 404."""
import http.server
import sys
import threading
import time
from functools import partial


class Handler(http.server.SimpleHTTPRequestHandler):
    def do_GET(self):
        if self.path.startswith("/hang/"):
            # Held, not answered: the page's time limit ends it.
            while not self.server.stopping.is_set():
                time.sleep(0.5)
            return
        super().do_GET()

    def log_message(self, *args):
        pass


folder, port = sys.argv[1], int(sys.argv[2])
server = http.server.ThreadingHTTPServer(("127.0.0.1", port), partial(Handler, directory=folder))
server.daemon_threads = True
server.stopping = threading.Event()
try:
    server.serve_forever()
finally:
    server.stopping.set()
