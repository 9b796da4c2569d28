/*
 * Exposes data files and their channels to Python. An open function builds a DataFile that the
 * Python object then owns; its properties read the description copied when the file was opened,
 * and that access raises once the file is closed. Reading a channel resolves Python arguments to
 * an index, a window and a target array while the GIL is held, then drops the GIL before the
 * file's lock is waited for. That order matters: a read whose samples come from a Python callable
 * takes the GIL again while it holds the lock.
 */
#include "python/data_file_binding.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "datafile/codes.h"
#include "python/arguments.h"
#include "python/data_file.h"
#include "python/errors.h"
#include "python/frame.h"
#include "python/instants.h"
#include "python/texts.h"

namespace py = pybind11;

namespace vqrpy {

namespace {

constexpr const char* channelDoc =
    R"(One channel of a data file: a plain copy of its description, taken when the file was
opened (it stays valid after the file is closed).

index: position in the file, from 0 (what DataFile.read takes); number: the channel
number of the header; name, unit, comment: str; code: the stored form, "u2", "u3",
"u4" (unsigned integers of 2, 3, 4 bytes), "f4" (4-byte floats) or "txt" (no
stored numbers); scale, sensitivity, base: the calibration, value = (stored - zero) *
scale * sensitivity + base; rotation: float; delay: numpy.timedelta64[us]; offset: the
first grid index the sample file stores; length: the samples it stores; file: the
sample file's path; problem: why the sample file cannot give the samples it stores,
or None.)";

constexpr const char* dataFileDoc =
    R"(A data file opened for reading by vqr.open: its header's description and its channels.

The sample files are checked as the programs check them before they read: a channel
that stores samples needs a code with a stored form and a regular sample file at
least as long as its header says. What the check finds is listed in problems (the
file still opens, so that its header can be looked at), and a read of such a channel
raises vqr.Error, whatever its window.

Use it in a with block, or call close(): afterwards every use raises vqr.Error. One
object may be shared by several threads; its calls take turns, and reads release the
GIL while they work.)";

// The signature line closed by "--" is the form in which CPython separates a built-in's text
// signature from the rest of its docstring; the method docstrings below follow it too.
constexpr const char* openDoc =
    R"(open(name)
--

Returns a DataFile. Opens the data file NAME (its header NAME.vqr; the name may carry
the ".vqr" or not) for reading. Raises vqr.Error when the header cannot be opened or
is invalid; the sample files are checked at once, as the programs check them (what the
check finds is listed in DataFile.problems, and does not stop the open), and opened at
their first read.)";

constexpr const char* readDoc =
    R"(read(self, channel, start=0, count=None, undefined="nan", out=None)
--

Returns a numpy.ndarray of float64: the calibrated values of one channel for grid
indices start .. start + count - 1 (count None: up to the end). channel is a position
(int, from 0) or a name (str). Grid positions that the sample file does not store, and
stored undefined samples, read as NaN, or with undefined="keep" as the library's
undefined value (2e38 as a float). Raises IndexError for a channel position or window
outside the file, KeyError for an unknown or ambiguous name, vqr.Error for a channel
the check refuses (a "txt" channel that stores samples, a sample file missing, short
or not a regular file; see problems) and for a sample file that cannot be read. out: a
writable, contiguous float64 array of count values to read into (and return), in place
of a new one.)";

constexpr const char* timesDoc =
    R"(times(self, start=0, count=None)
--

Returns a numpy.ndarray of datetime64[us]: the instants of grid indices
start .. start + count - 1 (count None: up to the end): start + index * sampling. An
instant past the 64-bit microsecond count is NaT.)";

constexpr const char* toPandasDoc =
    R"(to_pandas(self, channels=None, start=0, count=None)
--

Returns a pandas.DataFrame of the channels asked for (None: every one; else a list of
positions or names, as read takes them) over grid indices start .. start + count - 1
(count None: up to the end), read and nothing else: a float64 column per channel
(undefined: NaN) named after the channel (its number when it has no name), indexed by
a DatetimeIndex named "time", with each column's unit in df.attrs["units"] (a dict by
column) and its storage facts (code, calibration, stored stretch) in
df.attrs["vqr_encoding"], which vqr.write uses only while they hold for the column's
values. Needs pandas. A DatetimeIndex counts nanoseconds, from 1677-09-21 to
2262-04-11: a window whose instants lie outside raises ValueError (read() and times()
take every instant).)";

constexpr const char* channelByNumberDoc =
    R"(channel(self, channel=None, *, number=None)
--

    channel(channel) -> Channel
    channel(number=number) -> Channel

One channel's description: by position (int, from 0) or name (str), as read takes
them (IndexError for a position outside the file, KeyError for an unknown or
ambiguous name), or by its channel number (the last one, when the header repeats a
number, as the library reads it; KeyError when there is none). TypeError unless
exactly one of the two is given.)";

constexpr const char* openBytesDoc =
    R"(_open_bytes(name, header, fetch) -> DataFile

A data file whose header arrived as bytes (vqr._remote): name, a URL as messages show it,
gives the directory that the sample files' names follow; fetch(index, at, bytes) gives
the bytes of channel index's sample file that a read needs, in one call per read.)";

// Casting a const reference makes pybind11 copy the ChannelInfo, so the Python object owns its
// data and outlives the DataFile. It is also a snapshot: a channel object handed out before
// refuse() keeps the problem it had then.
py::object channelObject(const ChannelInfo& c) { return py::cast(c); }

// Holds the file open for Python: the object the bindings hand out.
using FileHolder = std::unique_ptr<DataFile>;

// The array a read fills: a new one, or out when it is a writable, contiguous float64
// array of exactly count values.
py::array_t<double> readTarget(py::handle out, int count) {
  // The new array is not initialised; DataFile::read fills all count values or throws, and then
  // the array is dropped unseen. An array given as out may be partly overwritten when a read fails
  // midway.
  if (out.is_none()) return py::array_t<double>(count);
  if (!py::isinstance<py::array>(out)) throw py::type_error("out must be a numpy array of float64");
  // Borrowed, not converted: a conversion to array_t could yield a copy, and the read would then
  // fill that copy instead of the caller's array.
  const auto given = py::reinterpret_borrow<py::array>(out);
  // The dtype is compared by identity with numpy's native float64, so integer, float32 and
  // byte-swapped arrays are refused. The contiguity flag matters because read writes through a
  // bare double pointer: a slice such as a[::2] of a longer array has a 16-byte stride, and
  // consecutive writes would land in the elements it skips.
  const bool fits = given.dtype().is(py::dtype::of<double>()) && given.ndim() == 1 &&
                    (given.flags() & py::array::c_style) != 0 && given.writeable();
  if (!fits) throw py::type_error("out must be a writable, contiguous 1-D array of float64");
  // The size must match exactly, in both directions: an array of 10 values for a window of 8
  // raises ValueError, so no stale values are left at its end.
  if (given.size() != count)
    throw py::value_error("out holds " + std::to_string(given.size()) + " values, the window " +
                          std::to_string(count));
  // The checks above make this cast valid without conversion. It adds a reference to the same
  // object, so Python gets back the very array it passed as out.
  return py::reinterpret_borrow<py::array_t<double>>(out);
}

// Everything that can be wrong with the arguments is raised here, with the GIL held and before a
// sample is read. The closed check comes first, then channel, window, mode and target, so a new
// array is allocated only for a request that is otherwise valid.
py::array readChannel(DataFile& file, py::handle channel, py::handle start, py::handle count,
                      const std::string& undefined, py::handle into) {
  const Description& about = file.description();
  const int index = channelIndex(about, channel);
  const Window window = windowOf(start, count, about.length);
  Undefined mode = Undefined::nan;
  if (undefined == "keep")
    mode = Undefined::marker;
  else if (undefined != "nan")
    throw py::value_error("undefined must be \"nan\" or \"keep\", not \"" + undefined + "\"");
  py::array_t<double> values = readTarget(into, window.count);
  // Taken while the GIL is held, since it goes through the Python array object; the read below
  // then needs only plain memory, which the reference in values keeps alive.
  double* out = values.mutable_data();
  {
    // The GIL must be dropped before read() waits for the file's lock. Otherwise this thread could
    // hold the GIL while waiting for a reader that has the lock and needs the GIL to call fetch,
    // and neither would go on. The scope takes the GIL back also when read() throws, before the
    // exception reaches Python.
    const py::gil_scoped_release unlocked;
    file.read(index, window.first, window.count, out, mode);
  }
  return std::move(values);
}

py::array gridTimes(DataFile& file, py::handle start, py::handle count) {
  const Description& about = file.description();
  const Window window = windowOf(start, count, about.length);
  py::array times(py::dtype::from_args(py::str("datetime64[us]")),
                  std::vector<py::ssize_t>{window.count});
  // A datetime64[us] element is a 64-bit count of microseconds since 1970, so the array can be
  // filled as plain integers without making a Python object per instant.
  auto* out = static_cast<std::int64_t*>(times.mutable_data());
  {
    // The loop touches no Python object. It reads only start and sampling, which are set at
    // construction and changed by neither close() nor refuse(), so it does without the file's
    // lock. With first 100 and count 3 it writes the instants of grid indices 100, 101 and 102 to
    // out[0] to out[2].
    const py::gil_scoped_release unlocked;
    for (int k = 0; k < window.count; ++k)
      out[k] = unixMicroseconds(gridInstant(about.start, about.sampling, window.first + k));
  }
  return times;
}

// Texts pass through Python's own repr, which supplies the quotes and escapes, so an empty unit
// shows as '' and a quote inside a name stays readable.
std::string channelRepr(const ChannelInfo& c) {
  return "vqr.Channel(index=" + std::to_string(c.index) + ", number=" + std::to_string(c.number) +
         ", name=" + std::string(py::repr(text(c.name))) +
         ", unit=" + std::string(py::repr(text(c.unit))) +
         ", code=" + std::string(py::repr(text(c.code))) + ", offset=" + std::to_string(c.offset) +
         ", length=" + std::to_string(c.length) + ")";
}

void bindChannel(py::module_& module) {
  // No constructor is bound, so Python code cannot create a Channel itself. Numbers are exposed
  // directly, but strings go through text(): pybind11's own std::string conversion demands valid
  // UTF-8 and would raise on other bytes.
  py::class_<ChannelInfo>(module, "Channel", channelDoc)
      .def_readonly("index", &ChannelInfo::index, "Position in the file, from 0.")
      .def_readonly("number", &ChannelInfo::number, "The header's channel number.")
      .def_property_readonly(
          "name", [](const ChannelInfo& c) { return text(c.name); }, "str")
      .def_property_readonly(
          "unit", [](const ChannelInfo& c) { return text(c.unit); }, "str")
      .def_property_readonly(
          "code", [](const ChannelInfo& c) { return text(c.code); },
          "\"u2\", \"u3\", \"u4\", \"f4\" or \"txt\".")
      .def_readonly("scale", &ChannelInfo::scale, "Calibration factor.")
      .def_readonly("sensitivity", &ChannelInfo::sensitivity, "Calibration factor.")
      .def_readonly("base", &ChannelInfo::base, "Calibration offset, added last.")
      .def_readonly("rotation", &ChannelInfo::rotation, "The header's rotation.")
      .def_property_readonly(
          "delay", [](const ChannelInfo& c) { return timedelta64(c.delay); },
          "numpy.timedelta64[us]")
      .def_property_readonly(
          "comment", [](const ChannelInfo& c) { return text(c.comment); }, "str")
      .def_readonly("offset", &ChannelInfo::offset, "First grid index the sample file stores.")
      .def_readonly("length", &ChannelInfo::length, "Samples the sample file stores.")
      .def_property_readonly(
          "file", [](const ChannelInfo& c) { return text(c.file); }, "The sample file's path.")
      .def_property_readonly(
          "problem",
          [](const ChannelInfo& c) -> py::object {
            // ChannelInfo marks a channel without a problem by an empty string; Python sees None,
            // so both "is None" and a plain truth test work.
            if (c.problem.empty()) return py::none();
            return text(c.problem);
          },
          R"(Why the sample file cannot give the samples it stores (str), as found when the
file was opened; None when it can.)")
      .def("__repr__", &channelRepr);
}

// A read-only property of the description; vqr.Error once the file is closed.
template <class Get>
void describe(py::class_<DataFile, FileHolder>& type, const char* name, Get get, const char* doc) {
  // get is captured by value because the property outlives this call. The description is asked for
  // at each access, not at binding time, which is what makes a property raise after close().
  type.def_property_readonly(
      name, [get](const DataFile& file) { return get(file.description()); }, doc);
}

}  // namespace

void bindDataFile(py::module_& module) {
  bindChannel(module);
  // The unique_ptr holder makes the Python object sole owner of a DataFile, which cannot be
  // copied. Python destroys it with the GIL held, as the destructor of a file with a fetch object
  // requires.
  py::class_<DataFile, FileHolder> type(module, "DataFile", dataFileDoc);
  describe(
      type, "path", [](const Description& d) { return text(d.header); },
      "The header file's path, NAME.vqr.");
  describe(
      type, "start",
      [](const Description& d) { return datetime64(gridInstant(d.start, d.sampling, 0)); },
      "numpy.datetime64[us]: the instant of grid index 0.");
  describe(
      type, "end",
      [](const Description& d) {
        // The last index is length - 1: a grid of 5 samples with a step of 10 s ends 40 s after
        // its start, and a grid of one sample ends where it starts.
        return datetime64(gridInstant(d.start, d.sampling, d.length - 1));
      },
      R"(numpy.datetime64[us]: the instant of the last grid index, start + (length - 1) *
sampling (NaT past the 64-bit microsecond count).)");
  describe(
      type, "sampling",
      [](const Description& d) { return timedelta64(static_cast<long long>(d.sampling)); },
      "numpy.timedelta64[us]: the grid's step.");
  describe(
      type, "length", [](const Description& d) { return d.length; },
      "The grid's length: the largest channel end (offset + stored samples).");
  describe(
      type, "site", [](const Description& d) { return text(d.site); }, "str");
  describe(
      type, "latitude", [](const Description& d) { return text(d.latitude); },
      "str, as written in the header.");
  describe(
      type, "longitude", [](const Description& d) { return text(d.longitude); },
      "str, as written in the header.");
  describe(
      type, "height", [](const Description& d) { return text(d.height); },
      "str, as written in the header.");
  describe(
      type, "comment", [](const Description& d) { return text(d.comment); }, "str");
  describe(
      type, "channels",
      [](const Description& d) {
        // Each access builds a new list of new copies, so changing the list leaves the file as it
        // is. Code that loops by index does better to keep the list than to ask for the property
        // at each step.
        py::list channels;
        for (const ChannelInfo& c : d.channels) channels.append(channelObject(c));
        return channels;
      },
      "list of Channel, in the header's order.");
  describe(
      type, "problems",
      [](const Description& d) {
        py::list problems;
        // Built from the current description, so a channel refused later through _refuse is listed
        // as well. The text names the header's channel number, not the position that read() takes.
        for (const ChannelInfo& c : d.channels)
          if (!c.problem.empty())
            problems.append(text("channel " + std::to_string(c.number) + ": " + c.problem));
        return problems;
      },
      R"(list of str: what the check of the sample files found when the file was opened, one
"channel N: REASON" per channel that cannot give its samples, in the header's
order (the reasons vqrdump gives); empty when every channel can.)");
  // Bound without describe(), whose access to the description would raise for the closed file this
  // property has to report.
  type.def_property_readonly(
      "closed", [](const DataFile& file) { return !file.isOpen(); }, "Whether close() was called.");
  type.def(
      "channel",
      [](const DataFile& file, py::handle channel, py::handle number) {
        const Description& about = file.description();
        // Equal means that both were left out or both were given; either way it is unclear which
        // channel is meant.
        if (channel.is_none() == number.is_none())
          throw py::type_error("channel() takes a channel (position or name) or number=");
        if (!channel.is_none())
          return channelObject(
              about.channels[static_cast<std::size_t>(channelIndex(about, channel))]);
        const long long wanted = indexOf(number, "number");
        // Searched from the back so that the last of several equal numbers wins: with numbers 1,
        // 2, 2, asking for 2 gives the channel at position 2, not 1.
        for (auto c = about.channels.rbegin(); c != about.channels.rend(); ++c)
          if (c->number == wanted) return channelObject(*c);
        throw py::key_error("no channel number " + std::to_string(wanted));
      },
      py::arg("channel") = py::none(), py::kw_only(), py::arg("number") = py::none(),
      channelByNumberDoc);
  type.def("read", &readChannel, py::arg("channel"), py::arg("start") = 0,
           py::arg("count") = py::none(), py::arg("undefined") = "nan", py::arg("out") = py::none(),
           readDoc);
  type.def("times", &gridTimes, py::arg("start") = 0, py::arg("count") = py::none(), timesDoc);
  type.def("to_pandas", &toPandas, py::arg("channels") = py::none(), py::arg("start") = 0,
           py::arg("count") = py::none(), toPandasDoc);
  // Closing waits for a read in progress, so the GIL is dropped first, as in readChannel: that
  // read may need it to finish.
  type.def(
      "close",
      [](DataFile& file) {
        const py::gil_scoped_release unlocked;
        file.close();
      },
      "close(self)\n--\n\nCloses the file and its sample files; closing again does nothing.");
  // Takes and returns the Python object itself, so the name bound by "with ... as" is the same
  // DataFile, not a second wrapper.
  type.def(
      "__enter__", [](py::object self) { return self; }, "__enter__() -> DataFile");
  // The exception details are accepted and ignored. The result is None, so an exception raised
  // inside the with block goes on after the file is closed.
  type.def(
      "__exit__",
      [](DataFile& file, py::args) {
        const py::gil_scoped_release unlocked;
        file.close();
      },
      "__exit__(*exception)\n\nCloses the file.");
  // Uses only isOpen() and pathName(), which work on a closed file too, so that printing one does
  // not raise.
  type.def("__repr__", [](const DataFile& file) {
    const std::string state = file.isOpen() ? "" : " (closed)";
    return "<vqr.DataFile " + std::string(py::repr(text(file.pathName()))) + state + ">";
  });

  // The status must not be 0, which the read takes as "not refused". An index outside the
  // channels, a negative one included, fails the bounds check in refuse() and arrives in Python as
  // IndexError.
  type.def(
      "_refuse",
      [](DataFile& file, int index, int status, const std::string& reason) {
        const py::gil_scoped_release unlocked;
        file.refuse(index, status, reason);
      },
      py::arg("index"), py::arg("status"), py::arg("reason"),
      "_refuse(index, status, reason)\n\nRefuses every read of channel index (vqr._remote).");

  // The GIL is kept throughout, unlike in open, because the constructor stores a Python object.
  // The header's bytes are copied into a string by length, so zero bytes within them survive.
  module.def(
      "_open_bytes",
      [](const std::string& name, py::bytes header, py::object fetch) {
        return std::make_unique<DataFile>(name, std::string(header), std::move(fetch));
      },
      py::arg("name"), py::arg("header"), py::arg("fetch"), openBytesDoc);
  module.def(
      "_reason", [](int status) { return std::string(vqr_status::reason(status)); },
      py::arg("status"), "_reason(status) -> str\n\nThe library's words for a status.");

  module.def(
      "open",
      [](py::handle name) {
        // The path is extracted from the Python object before the GIL is dropped; opening the
        // header and checking the sample files then run without it. Turning the result into a
        // Python object happens after the scope has taken the GIL back.
        const std::string path = pathOf(name, "name");
        const py::gil_scoped_release unlocked;
        return std::make_unique<DataFile>(path);
      },
      py::arg("name"), openDoc);
}

}  // namespace vqrpy
