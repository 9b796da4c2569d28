"""HTTP servers on 127.0.0.1 for the tests of remote recordings (and bench/python_remote.py):
one of our own that honours single byte ranges and counts the requests and bytes it
serves, and Python's http.server, which ignores ranges. Each serves one directory, runs
on a thread of its own and stops by itself after a time limit at the latest.

    with RangeServer(directory) as server:
        url = server.url("rec.vqr")
        ...
        server.requests   # [(path, range header or None, bytes sent), ...]
"""
import email.utils
import http.server
import os
import re
import threading
import time
import urllib.parse

RANGE = re.compile(r"bytes=(\d+)-(\d*)")
BLOCK = 1 << 16


class _Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def handle_error(self, request, client_address):
        pass  # a client that went away (the tests make them) is no news


class _Serving:
    """The thread, the time limit and the bookkeeping both servers share."""

    def __init__(self, root, handler, limit, tls=None):
        self.root = os.fspath(root)
        self.lock = threading.Lock()
        self.done = threading.Condition(self.lock)
        self.answered = []
        self.busy = 0
        handler.owner = self
        self.httpd = _Server(("127.0.0.1", 0), handler)
        self.port = self.httpd.server_address[1]
        self.limit = limit
        self.scheme = "http"
        if tls is not None:  # (certificate file, key file)
            import ssl
            context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            context.load_cert_chain(*tls)
            self.httpd.socket = context.wrap_socket(self.httpd.socket, server_side=True)
            self.scheme = "https"

    def __enter__(self):
        self.thread = threading.Thread(target=self.httpd.serve_forever, kwargs={"poll_interval": 0.05},
                                       daemon=True)
        self.thread.start()
        self.timer = threading.Timer(self.limit, self.httpd.shutdown)
        self.timer.daemon = True
        self.timer.start()
        return self

    def __exit__(self, *exception):
        self.timer.cancel()
        self.httpd.shutdown()
        self.httpd.server_close()
        self.thread.join(10)

    def url(self, path="", user=""):
        return f"{self.scheme}://{user}127.0.0.1:{self.port}/{path}"

    def start(self):
        with self.lock:
            self.busy += 1

    def record(self, path, ranged, sent):
        with self.lock:
            self.answered.append((path, ranged, sent))
            self.busy -= 1
            self.done.notify_all()

    @property
    def requests(self):
        """The requests answered, once none is being answered (a client may have its answer
        before the server has counted it); 10 s at most."""
        with self.lock:
            self.done.wait_for(lambda: self.busy == 0, timeout=10)
            return list(self.answered)

    def clear(self):
        with self.lock:
            self.done.wait_for(lambda: self.busy == 0, timeout=10)
            self.answered.clear()

    def sent(self):
        return sum(r[2] for r in self.requests)


class _RangeHandler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    # Headers and body go out as separate writes: without TCP_NODELAY, each answer would
    # wait for the client's delayed acknowledgement (40 ms), as no real server lets it.
    disable_nagle_algorithm = True
    owner = None

    def log_message(self, *args):
        pass

    def do_GET(self):
        self.owner.start()
        owner = self.owner
        path = urllib.parse.unquote(urllib.parse.urlsplit(self.path).path)
        ranged = self.headers.get("Range")
        with owner.lock:
            owner.authorizations.append(self.headers.get("Authorization"))
        for name, pause in owner.delays.items():
            if path.endswith(name):
                time.sleep(pause)
        moved = next((to for name, to in owner.redirects.items() if path.endswith(name)), None)
        if moved is not None:
            owner.record(path, ranged, 0)
            self.send_response(302)
            self.send_header("Location", moved)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        file = os.path.normpath(os.path.join(owner.root, path.lstrip("/")))
        if not file.startswith(owner.root + os.sep) or not os.path.isfile(file):
            owner.record(path, ranged, 0)
            self.send_response(404)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        st = os.stat(file)
        size = st.st_size
        first, last = 0, size - 1
        match = RANGE.fullmatch(ranged or "")
        if match and not owner.ignore_ranges:
            first = int(match[1])
            last = min(int(match[2]) if match[2] else size - 1, size - 1)
            if first >= size:
                owner.record(path, ranged, 0)
                self.send_response(416)
                self.send_header("Content-Range", f"bytes */{size}")
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
            if any(path.endswith(name) for name in owner.misplaced):
                first, last = first + 1, min(last + 1, size - 1)
            self.send_response(206)
            self.send_header("Content-Range", f"bytes {first}-{last}/{size}")
        else:
            self.send_response(200)
        self.send_header("Content-Length", str(last - first + 1))
        self.send_header("ETag", f'"{st.st_ino:x}-{size:x}-{st.st_mtime_ns:x}"')
        self.send_header("Last-Modified", email.utils.formatdate(st.st_mtime, usegmt=True))
        self.end_headers()
        cut = next((n for name, n in owner.drops.items() if path.endswith(name)), None)
        sent = 0
        try:
            with open(file, "rb") as f:
                f.seek(first)
                left = last - first + 1
                while left > 0:
                    block = f.read(min(BLOCK, left))
                    if cut is not None and sent + len(block) > cut:
                        block = block[:cut - sent]
                        self.wfile.write(block)
                        sent += len(block)
                        self.wfile.flush()
                        self.close_connection = True
                        self.connection.shutdown(2)
                        break
                    self.wfile.write(block)
                    sent += len(block)
                    left -= len(block)
        except (BrokenPipeError, ConnectionResetError):
            self.close_connection = True
        finally:
            owner.record(path, ranged, sent)


class RangeServer(_Serving):
    """Honours "Range: bytes=A-B" (206 with Content-Range, 416 past the end), sends an
    ETag made of the file's inode, size and time; ignore_ranges = True makes it answer
    every request with the whole file (200); drops[NAME] = N cuts the connection after N
    bytes of the body of files whose path ends in NAME; delays[NAME] = seconds waits
    before answering them; redirects[NAME] = URL answers 302 to that URL; a NAME in
    misplaced gets the range one byte further on (with its Content-Range). tls (a
    certificate file and its key file) makes it an https server."""

    def __init__(self, root, limit=240, tls=None):
        handler = type("Handler", (_RangeHandler,), {})
        super().__init__(root, handler, limit, tls)
        self.ignore_ranges = False
        self.drops = {}
        self.delays = {}
        self.redirects = {}
        self.misplaced = set()  # names answered with the range one byte further on
        self.authorizations = []  # the Authorization header of each request, or None


class _PlainHandler(http.server.SimpleHTTPRequestHandler):
    disable_nagle_algorithm = True
    owner = None

    def log_message(self, *args):
        pass

    def do_GET(self):
        self.owner.start()
        try:
            file = self.send_head()
        except BaseException:
            self.owner.record(self.path, self.headers.get("Range"), 0)
            raise
        if file is None:
            self.owner.record(self.path, self.headers.get("Range"), 0)
            return
        try:
            self.copyfile(file, self.wfile)
        finally:
            file.close()

    def copyfile(self, source, outputfile):
        sent = 0
        try:
            while True:
                block = source.read(BLOCK)
                if not block:
                    break
                outputfile.write(block)
                sent += len(block)
        except (BrokenPipeError, ConnectionResetError):
            pass
        finally:
            self.owner.record(self.path, self.headers.get("Range"), sent)


class PlainServer(_Serving):
    """Python's http.server (SimpleHTTPRequestHandler), which answers a ranged request
    with the whole file; counts the bytes it got out before the client went away."""

    def __init__(self, root, limit=240):
        directory = os.fspath(root)

        class Handler(_PlainHandler):
            def __init__(self, *args, **kwargs):
                super().__init__(*args, directory=directory, **kwargs)

        super().__init__(root, Handler, limit)
