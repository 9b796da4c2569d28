"""Recordings on a server or in an object store, read through fsspec.

A recording is a small text header and one flat sample file per channel, so a remote
recording needs one request for its header and, for each window of a channel, one ranged
read of exactly the bytes the window stores. The header is parsed by the library itself
(vqr._vqr._open_bytes) and the fetched bytes are decoded by its decoders, so the rules of
the format stay in one place; this module only fetches bytes.

A header is another party's input: the names of its sample files are resolved against
the header's own URL (its scheme, host and port, below its directory), and a name with a
scheme, a leading "//" or a ".." that climbs above that directory is refused. Messages
show URLs without user information or query strings.

fsspec (and aiohttp for http and https) are needed only here, imported at the first
remote URL.
"""
import asyncio
import os
import re
import threading
import urllib.parse

from . import _vqr

HEADER_UNREADABLE = _vqr._HEADER_UNREADABLE
SAMPLE_FILE_UNOPENED = _vqr._SAMPLE_FILE_UNOPENED
READ_FAILED = _vqr._READ_FAILED
SIZES = _vqr._SAMPLE_SIZES  # bytes per sample, by code

# "scheme://..." or a chain "proto::...": what fsspec takes and a local path never is
# (a name like "c:x" is a relative local path).
URL = re.compile(r"[A-Za-z][A-Za-z0-9+.-]*(://|::)")
SCHEME = re.compile(r"[A-Za-z][A-Za-z0-9+.-]*:")
CONTENT_RANGE = re.compile(r"bytes (\d+)-(\d+)/(\d+|\*)")


def is_url(name):
    return isinstance(name, str) and URL.match(name) is not None


def _strip(part):
    """One URL of a chain without user information, query or fragment."""
    if "://" not in part:
        return part
    split = urllib.parse.urlsplit(part)
    netloc = split.netloc.rpartition("@")[2]
    return urllib.parse.urlunsplit((split.scheme, netloc, split.path, "", ""))


def shown(url):
    """url as messages show it: every URL of a chain without user information or query."""
    return "::".join(_strip(part) for part in url.split("::"))


def _printable(text):
    return "".join(c if c.isprintable() else f"\\x{ord(c):02x}" for c in text)


def header_url(url):
    """NAME.vqr for NAME or NAME.vqr, as for local names, on the path of the chain's last
    URL (its query, if any, kept after it)."""
    parts = url.split("::")
    last = parts[-1]
    if "://" in last:
        split = urllib.parse.urlsplit(last)
        path = split.path
        if not (len(path) > 4 and path[-4:].lower() == ".vqr"):
            path += ".vqr"
        last = urllib.parse.urlunsplit(split._replace(path=path))
    elif not (len(last) > 4 and last[-4:].lower() == ".vqr"):
        last += ".vqr"
    return "::".join(parts[:-1] + [last])


def error(status, path, message):
    """vqr.Error as the library raises it: the message, status and path."""
    raised = _vqr.Error(message)
    raised.status = status
    raised.path = path
    return raised


def _needs(url):
    try:
        import fsspec
    except ImportError:
        raise ImportError(f"{shown(url)}: remote recordings need fsspec "
                          "(Debian: python3-fsspec)") from None
    schemes = {part.split("://")[0].lower() for part in url.split("::") if "://" in part}
    if schemes & {"http", "https"}:
        try:
            import aiohttp  # noqa: F401
        except ImportError:
            raise ImportError(f"{shown(url)}: http and https URLs need aiohttp "
                              "(Debian: python3-aiohttp)") from None
    return fsspec


def _after_fork(fsspec):
    """fsspec's event loop runs on a thread of the process that made it, which a forked
    child does not have: a child starts a loop of its own (what fsspec.asyn.reset_lock is
    for), leaving a loop whose thread runs alone."""
    import fsspec.asyn
    thread = fsspec.asyn.iothread[0]
    if thread is not None and not thread.is_alive():
        fsspec.asyn.reset_lock()


def _below(name):
    """The segments of a relative name with "." and ".." taken out, or None when a ".."
    climbs above where the name starts."""
    segments = []
    for segment in name.split("/"):
        if segment == "..":
            if not segments:
                return None
            segments.pop()
        elif segment not in ("", "."):
            segments.append(segment)
    return segments


class Refused(Exception):
    """What went wrong with one request, in the words of a message."""

    def __init__(self, why, missing=False, short=False):
        super().__init__(why)
        self.missing = missing
        self.short = short


async def _http_get(fs, url, first, size):
    """GET url, the bytes first .. first + size - 1 only when first is not None: the body,
    the ETag and the file's size. A ranged answer without 206 and the Content-Range asked
    for is refused and its connection closed, so that a server that ignores ranges never
    sends the whole file."""
    import aiohttp
    session = await fs.set_session()
    options = dict(fs.kwargs)
    headers = dict(options.pop("headers", None) or {})
    if first is not None:
        headers["Range"] = f"bytes={first}-{first + size - 1}"
        headers["Accept-Encoding"] = "identity"  # the bytes as stored, counted as stored
        # A sample file is fetched where the header lies, not where an answer points.
        options["allow_redirects"] = False
    response = await session.get(fs.encode_url(url), headers=headers, **options)
    kept = False
    try:
        answer = f"{response.status} {response.reason or ''}".strip()
        if response.status in (404, 410):
            raise Refused(f"the server answered {answer}", missing=True)
        if first is None:
            if response.status != 200:
                raise Refused(f"the server answered {answer}")
            body = await response.read()
            kept = True
            return body, response.headers.get("ETag"), len(body)
        if response.status == 416:
            raise Refused(f"the server answered {answer}", short=True)
        if 300 <= response.status < 400:
            raise Refused(f"the server answered {answer}, sending the reader elsewhere, which "
                          "is not followed for a sample file")
        span = CONTENT_RANGE.fullmatch(response.headers.get("Content-Range", "").strip())
        closed = "the connection was closed, nothing more was read"
        if response.status != 206:
            raise Refused(f"the server ignored the byte range asked for (it answered {answer} "
                          f"without 206 and a matching Content-Range); {closed}")
        if span is None or int(span[1]) != first or int(span[2]) != first + size - 1:
            given = _printable(response.headers.get("Content-Range", ""))[:80]
            raise Refused(f"the server answered another byte range than bytes {first}-"
                          f"{first + size - 1} (Content-Range \"{given}\"); {closed}")
        if response.content_length is not None and response.content_length != size:
            raise Refused(f"the server announced {response.content_length} bytes for {size}")
        try:
            body = await response.content.readexactly(size)
        except asyncio.IncompleteReadError as cut:
            raise Refused(f"the connection was dropped after {len(cut.partial)} of {size} "
                          "bytes") from None
        kept = True
        total = None if span[3] == "*" else int(span[3])
        return body, response.headers.get("ETag"), total
    except aiohttp.ClientPayloadError as cut:
        raise Refused(f"the connection was dropped ({type(cut).__name__})") from None
    finally:
        if kept:
            response.release()
        else:
            response.close()  # closes the connection: the rest is never read


class Recording:
    """One remote recording: its URL, fsspec's options, the read-ahead, and its header's
    bytes, fetched once. Pickles as these (a Dask worker fetches no header); the file
    system, what was seen of each sample file and the read-ahead blocks are the process's
    own."""

    def __init__(self, url, storage_options=None, read_ahead=0):
        if isinstance(read_ahead, bool) or not isinstance(read_ahead, int) or read_ahead < 0:
            raise ValueError(f"read_ahead must be a number of bytes >= 0, not {read_ahead!r}")
        self.url = header_url(url)
        self.storage_options = dict(storage_options or {})
        self.read_ahead = read_ahead
        self.shown = shown(self.url)
        self.header = None
        self._state()
        self.header = self._fetch_header()

    def _state(self):
        self._fs = None
        self._lock = threading.Lock()
        self._seen = {}     # sample file -> (ETag, size) of its first answer
        self._blocks = {}   # sample file -> (at, bytes) fetched with read-ahead
        self._targets = None

    def __getstate__(self):
        return {"url": self.url, "storage_options": self.storage_options,
                "read_ahead": self.read_ahead, "shown": self.shown, "header": self.header}

    def __setstate__(self, state):
        self.__dict__.update(state)
        self._state()

    # The file system and the path of the header in it.
    def _filesystem(self):
        with self._lock:
            # A forked child cannot use its parent's event loop or connections.
            if self._fs is None or self._pid != os.getpid():
                self._pid = os.getpid()
                fsspec = _needs(self.url)
                _after_fork(fsspec)
                self._fs, self._path = fsspec.core.url_to_fs(self.url, **self.storage_options)
                try:
                    from fsspec.implementations.http import HTTPFileSystem
                    self._http = isinstance(self._fs, HTTPFileSystem)
                except ImportError:
                    self._http = False
            return self._fs

    def _get(self, target, first=None, size=None):
        """(body, ETag, size of the file) of target, or Refused."""
        fs = self._filesystem()
        if self._http:
            from fsspec.asyn import sync
            try:
                return sync(fs.loop, _http_get, fs, target, first, size)
            except Refused:
                raise
            except (asyncio.TimeoutError, TimeoutError) as late:
                raise Refused(f"no answer within the timeout ({type(late).__name__})") from None
            except Exception as failed:
                # aiohttp's errors, dropped connections and refused ones among them; their
                # texts may hold the URL with its query, so only their kind is shown.
                raise Refused(f"the request failed ({type(failed).__name__})") from None
        try:
            if first is None:
                body = fs.cat_file(target)
            else:
                body = fs.cat_file(target, start=first, end=first + size)
        except FileNotFoundError:
            raise Refused("it does not exist", missing=True) from None
        except Exception as failed:
            raise Refused(f"the read failed ({type(failed).__name__})") from None
        if first is not None and len(body) != size:
            raise Refused(f"it gave {len(body)} bytes for {size}", short=True)
        return body, None, None

    def _fetch_header(self):
        self._filesystem()
        try:
            body, _, _ = self._get(self.url if self._http else self._path)
        except Refused as why:
            reason = _vqr._reason(HEADER_UNREADABLE)
            raise error(HEADER_UNREADABLE, self.shown,
                        f"cannot open data file {self.shown}: {reason}: {why} "
                        f"(status {HEADER_UNREADABLE})") from None
        return body

    def _resolve(self, f):
        """Where each channel's sample file is fetched from, or why its name is refused."""
        directory = self.shown[:self.shown.rfind("/") + 1]
        if self._http:
            split = urllib.parse.urlsplit(self.url)
            base = urllib.parse.urlunsplit(split._replace(query="", fragment=""))
        else:
            base = self._path.split("?")[0] if "://" in self._path else self._path
        base = base[:base.rfind("/") + 1] if "/" in base else ""
        targets = []
        for c in f.channels:
            if c.length == 0:  # never fetched, as a local read never opens its file
                targets.append((None, None))
                continue
            name = c.file[len(directory):] if c.file.startswith(directory) else c.file
            segments = _below(name)
            why = None
            if SCHEME.match(name):
                why = "it has a scheme of its own"
            elif name.startswith("//"):
                why = "it starts with \"//\", which names another host"
            # A backslash is a separator to some servers: it may not climb either.
            elif segments is None or _below(name.replace("\\", "/")) is None:
                why = "it climbs above the header's directory"
            elif not segments:
                why = "it names no file"
            if why is not None:
                targets.append((None, f"its sample file name \"{_printable(name)}\" is refused: "
                                      f"{why}; a header names files below its own directory"))
                continue
            path = "/".join(segments)
            targets.append((base + (urllib.parse.quote(path) if self._http else path), None))
        return targets

    def open(self):
        """A DataFile of the library for this recording; reads fetch their bytes."""
        self._filesystem()
        f = _vqr._open_bytes(self.shown[:-4], self.header, self.fetch)
        with self._lock:
            if self._targets is None:
                self._targets = self._resolve(f)
                self._info = [(c.number, c.file, c.length * SIZES.get(c.code, 0))
                              for c in f.channels]
        for index, (target, why) in enumerate(self._targets):
            if why is not None:
                f._refuse(index, SAMPLE_FILE_UNOPENED, why)
        return f

    def fetch(self, index, at, size):
        """The bytes at .. at + size - 1 of channel index's sample file: one request, of
        exactly those bytes unless a read-ahead was asked for."""
        target = self._targets[index][0]
        number, name, stored = self._info[index]

        def failed(status, why):
            return error(status, name, f"cannot read channel {number} of {self.shown}: "
                                       f"{why} (status {status})")

        with self._lock:
            block = self._blocks.get(target)
        if block is not None and block[0] <= at and at + size <= block[0] + len(block[1]):
            return block[1][at - block[0]:at - block[0] + size]
        wanted = max(size, min(size + self.read_ahead, stored - at))
        try:
            body, etag, total = self._get(target, at, wanted)
        except Refused as why:
            if why.missing:
                return_status, text = SAMPLE_FILE_UNOPENED, f"its sample file {name} is missing"
            elif why.short:
                return_status = READ_FAILED
                text = f"its sample file {name} is shorter than its header says"
            else:
                return_status, text = READ_FAILED, f"its sample file {name} cannot be read"
            raise failed(return_status, f"{text}: {why}") from None
        if total is not None and total < stored:
            raise failed(READ_FAILED, f"its sample file {name} is shorter than its header says "
                                      f"({total} bytes for {stored})")
        with self._lock:
            seen = self._seen.setdefault(target, (etag, total))
            if wanted > size:
                self._blocks[target] = (at, body)
        if seen != (etag, total):
            raise failed(READ_FAILED, f"its sample file {name} changed while the recording is "
                                      f"open (ETag {seen[0]} and size {seen[1]}, now ETag {etag} "
                                      f"and size {total}); its samples are not mixed")
        return body if wanted == size else body[:size]


def open(url, storage_options=None, read_ahead=0):
    return Recording(url, storage_options, read_ahead).open()


def local_only(name, storage_options, read_ahead):
    """A local name takes neither fsspec's options nor a read-ahead."""
    if storage_options or read_ahead:
        raise ValueError("storage_options and read_ahead are for URLs (http://, memory://, "
                         f"...), not for the local name {name!r}")
