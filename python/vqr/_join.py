"""Recordings joined along time into one Dataset: xarray.open_dataset([day1, day2, ...],
engine="vqr").

They join as vqrcat joins them: the same sampling, starts that lie on one grid (a whole
number of samplings apart) and the same channels by number, each with the same name,
unit, code and calibration; in time order whatever the order given, on one grid from the
earliest start to the latest end, where a gap between them reads as undefined (NaN).
Recordings that overlap are refused, and so is a joined grid longer than 2147483647
samples (a data file's limit); every refusal is a ValueError naming the two recordings
and what differs, checked against the first one given.

The Dataset is the earliest recording's (its site, comment, position, station name and
channel attributes) on the joined grid, and its encoding describes the joined recording:
vqr_start_us is the joined grid's start, and vqr_offset and vqr_length each channel's
stored stretch on it as vqrcat stores it (from its first stored sample to its last, the
gaps inside as undefined samples; where no channel reaches the join's end, the first whose
recordings end there is stored up to it), so that vqr.write of the Dataset writes what
vqrcat writes.

A variable is lazy over the recordings' stored stretches: a window reads from the
recordings it spans and from nothing else, each through that recording's data file
objects, and the gaps are filled with NaN.
"""
import bisect

import numpy as np

from . import xarray_engine as engine

LONGEST = 2**31 - 1  # a data file's grid counts its samples in 32 bits


# The fields of a channel that recordings joined must have alike, in the order checked;
# True for those of the stored form (code and calibration), where the values would still
# combine as values.
_FIELDS = (("name", False), ("unit", False), ("code", True), ("scale", True),
           ("sensitivity", True), ("base", True))


class _Input:
    """One recording as given: what reads it (its data file objects) and its header,
    open while the join is planned."""

    def __init__(self, path):
        self.files = engine._DataFiles(path)
        self.f = engine._open_data_file(path)
        self.name = self.f.path
        self.start = engine._microseconds(self.f.start)
        self.step = engine._microseconds(self.f.sampling)
        self.length = self.f.length
        self.listed = self.f.channels  # a new list of copies at each call
        self.channels = {c.number: c for c in self.listed}
        self.described = {c.number: tuple(getattr(c, field) for field, _ in _FIELDS)
                          for c in self.channels.values()}


def _seconds(us):
    return f"{us / 1e6:.6f}".rstrip("0").rstrip(".") + " s"


def _instant(us):
    return str(np.datetime64(us, "us"))


def _check_own(one):
    numbers = set()
    for c in one.listed:
        if c.number in numbers:
            raise ValueError(f"{one.name}: channels share the number {c.number}")
        numbers.add(c.number)


def _check_against(one, first):
    """One recording against the first given: its grid, then its channels."""
    a, b = first.name, one.name
    if one.step != first.step:
        raise ValueError(f"{b}: its sampling ({_seconds(one.step)}) is not that of {a} "
                         f"({_seconds(first.step)})")
    if (one.start - first.start) % first.step:
        raise ValueError(f"{b}: it starts off the grid of {a} ({_instant(one.start)} is no "
                         f"whole number of samplings from {_instant(first.start)})")
    for number, c in first.channels.items():
        other = one.channels.get(number)
        if other is None:
            raise ValueError(f"{b}: it has no channel {number}, which {a} has")
        if one.described[number] == first.described[number]:
            continue
        for field, form in _FIELDS:
            va, vb = getattr(c, field), getattr(other, field)
            if va != vb:
                hint = "; open_mfdataset combines their values" if form else ""
                raise ValueError(f"{b}: channel {number}: its {field} ({vb}) is not that of "
                                 f"{a} ({va}){hint}")
    for number in one.channels:
        if number not in first.channels:
            raise ValueError(f"{b}: its channel {number} is not in {a}")


def _check_overlaps(ordered, at):
    """In time order, each recording against the furthest end before it: one that starts
    before that end overlaps the one that reaches it (an empty one overlaps nothing)."""
    reach, reacher = 0, None
    for k, one in enumerate(ordered):
        end = at[k] + one.length
        if k and end > at[k] and reach > at[k]:
            raise ValueError(f"{reacher.name} and {one.name} overlap")
        if end > reach:
            reach, reacher = end, one


class _Channel:
    """One channel on the joined grid: the pieces that store it (grid index from, to,
    and the recording's data files, channel position and start there), in grid order,
    and its stored stretch as vqrcat stores it."""

    def __init__(self, number, ordered, at):
        self.pieces = []
        self.own_end = 0  # where the recordings' channels end
        for one, start in zip(ordered, at):
            c = one.channels[number]
            self.own_end = max(self.own_end, start + c.offset + c.length)
            first = max(start + c.offset, start)  # a stretch before index 0 reads from there
            last = start + c.offset + c.length
            if last > first and c.code != "txt":
                self.pieces.append((first, last, one.files, c.index, start))
        self.end = self.pieces[-1][1] if self.pieces else self.own_end

    def stretch(self):
        offset = self.pieces[0][0] if self.pieces else self.end
        return (offset, self.end - offset)


class _JoinedArray(engine._ChannelArray):
    """One channel of the joined recordings: a window reads the pieces it spans, each
    into its part of one array, and NaN between them."""

    def __init__(self, pieces, length):
        super().__init__(None, None, length)
        self.pieces = pieces
        self.ends = [piece[1] for piece in pieces]

    def _window(self, start, count):
        out = np.empty(count, dtype=np.float64)
        stop = start + count
        filled = start
        reads = []
        for first, last, files, channel, at in self.pieces[bisect.bisect_right(self.ends,
                                                                               start):]:
            if first >= stop:
                break
            a, b = max(first, start), min(last, stop)
            out[filled - start:a - start] = np.nan
            reads.append((files, channel, a - at, out[a - start:b - start]))
            filled = b
        out[filled - start:] = np.nan
        _fill(reads)
        return out


# A window of at least this many samples from several recordings reads them on several
# threads (each read releases the GIL); below it, handing reads over costs more.
_SHARED = 1 << 16


def _fill(reads):
    """Does the reads (data files, channel position, its grid index, the array to fill):
    one at a time, or for a large window in groups of about equal size, one on this thread
    and the others on the engine's reading threads, with large local reads cut into
    pieces."""
    total = sum(len(out) for *_, out in reads)
    groups = 1
    if len(reads) > 1 and total >= _SHARED:
        engine._pool()
        groups = engine._reader_count
    if groups < 2:
        for files, channel, start, out in reads:
            files.fill(channel, start, out)
        return
    jobs = []
    for files, channel, start, out in reads:
        # A remote recording's window stays one ranged read of its bytes.
        step = len(out) if isinstance(files.path, engine._remote.Recording) else engine._PIECE
        jobs += [(files, channel, start + a, out[a:a + step]) for a in range(0, len(out), step)]
    groups = min(groups, len(jobs))
    sizes = np.cumsum([len(job[3]) for job in jobs])
    edges = [0] + [int(np.searchsorted(sizes, total * g // groups)) for g in range(1, groups)]
    edges.append(len(jobs))
    parts = [jobs[a:b] for a, b in zip(edges, edges[1:]) if b > a]

    def run(part):
        for files, channel, start, out in part:
            files.read_into(channel, start, out)

    pool = engine._pool()
    others = [pool.submit(run, part) for part in parts[1:]]
    try:
        run(parts[0])
    finally:
        for done in others:
            done.result()


def open_joined(paths, drop, decode_times, use_cftime, pack):
    """The Dataset of the recordings at paths (header paths or remote recordings) joined."""
    if not paths:
        raise ValueError("no recordings to join: the list is empty")
    inputs = []
    try:
        for path in paths:
            inputs.append(_Input(path))
        dataset = _join(inputs, drop, decode_times, use_cftime, pack)
    except BaseException:
        for one in inputs:
            one.f.close()
        raise
    # The headers read stay open for the first reads.
    for one in inputs:
        one.files.free.append(one.f)
    return dataset


def _join(inputs, drop, decode_times, use_cftime, pack):
    first_given = inputs[0]
    for k, one in enumerate(inputs):
        _check_own(one)
        if k:
            _check_against(one, first_given)
    ordered = sorted(inputs, key=lambda one: one.start)  # stable: equal starts as given
    earliest = ordered[0]
    step = earliest.step
    at = [(one.start - earliest.start) // step for one in ordered]
    n = max(start + one.length for start, one in zip(at, ordered))
    if n > LONGEST:
        raise ValueError(f"the joined recording would be longer than {LONGEST} samples")
    _check_overlaps(ordered, at)

    f = earliest.f
    channels = {c.number: _Channel(c.number, ordered, at) for c in earliest.listed}
    # Only a channel's own end can be the join's end: where none is stored up to it, the
    # first whose recordings end there is (with undefined samples), as vqrcat does.
    if max((c.end for c in channels.values()), default=n) < n:
        reaching = next(c for c in channels.values() if c.own_end == n)
        reaching.end = n
    numeric = [c for c in earliest.listed
               if c.code != "txt" or all(one.channels[c.number].length == 0 for one in ordered)]
    grid = engine._Grid(earliest.start, step, n)
    return engine._dataset(f, grid, numeric, lambda c: _JoinedArray(channels[c.number].pieces, n),
                           lambda c: channels[c.number].stretch(),
                           _Closing([one.files for one in inputs]), drop, decode_times,
                           use_cftime, pack)


class _Closing:
    """Closes the data files of every recording joined (and pickles with the dataset)."""

    def __init__(self, files):
        self.files = files

    def __call__(self):
        for files in self.files:
            files.close()
