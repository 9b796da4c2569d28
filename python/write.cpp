#include "python/write.h"

#include <pybind11/numpy.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "datafile/staged_output.h"
#include "datafile/vqr.h"
#include "python/arguments.h"
#include "python/channel_samples.h"
#include "python/errors.h"
#include "python/instants.h"
#include "python/texts.h"

namespace py = pybind11;

namespace vqrpy {

namespace {

constexpr const char* writeDoc =
    R"(write(name, start, sampling, arrays, names=None, units=None, code="f4", scale=1.0,
      sensitivity=1.0, base=0.0, *, numbers=None, comments=None, rotation=0.0,
      delay=0, site="", latitude="", longitude="", height="", comment="",
      stretches=None, trim=True)

The compiled writer behind vqr.write, which also takes frames and datasets and makes
these arguments of them.

Writes a new data file NAME (header NAME.vqr, sample files NAME.1, NAME.2, ...), one
channel per array, all on one grid: start (numpy.datetime64 or
datetime.datetime; an aware one is taken in UTC) and sampling (numpy.timedelta64,
datetime.timedelta or seconds, rounded to the microsecond). The arrays must be
one-dimensional, of one length, and convertible to float64; numeric arrays are
converted block by block as they are written, never copied whole (MemoryError when
memory runs out). Existing files of that name are replaced as a whole: the new files
are written under temporary names and put in place only once the new header is whole
on the disk, so a failure (vqr.Error) leaves the old file exactly as it was (or none)
and no temporary file, and a second write to the same name while one runs is refused
(vqr.Error).

Each channel stores the stretch of the grid from its first value that is not NaN to
its last (none when all are NaN): the grid indices before and after it read as
undefined without a byte in the sample file. trim=False stores every index;
stretches, one entry per channel, None or (offset, length), gives a channel's stretch
itself (every value outside it is not written). A data file is as long as its longest
stretch: where no other channel reaches the end of the grid, the last channel stores
undefined samples up to it (or an empty stretch at its end).

names, units, comments: lists of str, one per array (None: empty); a NUL character in
them, in the recording's texts or in NAME is ValueError. numbers: the channel numbers,
distinct, not negative (None: 1, 2, ...). code ("u2", "u3", "u4", "f4"), scale,
sensitivity, base, rotation (a number) and delay (an interval, not negative, as
sampling): one for all channels, or a list of one per channel; a calibration that is
not finite is ValueError, raised before anything is written. site, latitude,
longitude, height, comment: str, the header's texts about the recording as a whole.
A value x is stored as (x - base) / (scale * sensitivity), plus the code's
zero for the integer codes (32767, 8388607, 2147483647) and rounded half up.

Values a code cannot hold are stored as undefined and read back as NaN: NaN, +inf and
every value from 1.5e38 up in every code; for the integer codes every value whose
stored integer would lie below 0 or at or above the code's marker (65535, 16777215,
4294967295), -inf included; for "f4" every stored value above the 4-byte float
nearest 1e38 (9.9999997e37). "f4" keeps -inf and rounds the rest to the nearest
4-byte float. Reading gives back the stored values calibrated, and NaN where a
calibrated value would pass 9.9999997e37.)";

// The code's index in the library's table; ValueError for one without stored numbers.
int codeIndex(py::handle value) {
  const std::string code = headerText(value, "code");
  for (int i = vqr_code::u2; i <= vqr_code::f4; ++i)
    if (code == chan::cod[i]) return i;
  if (code == chan::cod[vqr_code::txt])
    throw py::value_error("code \"txt\" stores no numbers: use u2, u3, u4 or f4");
  throw py::value_error("unknown code \"" + code + "\": use u2, u3, u4 or f4");
}

// A calibration factor or offset. It must be finite: the header's reader refuses "nan"
// and "inf", so a file written with one could not be opened again.
double numberOf(py::handle value, const std::string& what) {
  if (PyBool_Check(value.ptr()) || !PyNumber_Check(value.ptr()) || PyUnicode_Check(value.ptr()))
    throw py::type_error(what + " must be a number");
  const double number = py::float_(py::reinterpret_borrow<py::object>(value));
  if (!std::isfinite(number))
    throw py::value_error(what + " must be a finite number, not " + std::string(py::repr(value)));
  return number;
}

// One value per channel: value itself for all, or a list or tuple of one per channel.
template <class T, class Convert>
std::vector<T> perChannel(py::handle value, std::size_t channels, const std::string& what,
                          Convert convert) {
  if (PyList_Check(value.ptr()) || PyTuple_Check(value.ptr())) {
    const auto items = py::reinterpret_borrow<py::sequence>(value);
    if (items.size() != channels)
      throw py::value_error(what + " has " + std::to_string(items.size()) + " entries for " +
                            std::to_string(channels) + " channels");
    std::vector<T> values;
    for (std::size_t i = 0; i < channels; ++i) values.push_back(convert(items[i], what));
    return values;
  }
  return std::vector<T>(channels, convert(value, what));
}

// names or units: None, or one str per channel.
std::vector<std::string> textsOf(py::handle value, std::size_t channels, const std::string& what) {
  if (value.is_none()) return std::vector<std::string>(channels);
  if (!PyList_Check(value.ptr()) && !PyTuple_Check(value.ptr()))
    throw py::type_error(what + " must be a list of str, one per channel");
  return perChannel<std::string>(value, channels, what, [](py::handle item, const std::string& w) {
    return textToWrite(item, w + " entries");
  });
}

struct Channel {
  SampleSource source;
  Stretch stretch;
  int number;
  int code;
  std::string name;
  std::string unit;
  std::string comment;
  double scale;
  double sensitivity;
  double base;
  double rotation;
  DT::time delay;
};

// The header's texts about the recording as a whole.
struct Recording {
  std::string site;
  std::string latitude;
  std::string longitude;
  std::string height;
  std::string comment;
};

// Whether numpy converts the type to float64 value by value, which a block of it can do
// as well as the whole array: booleans, integers and reals.
bool convertsInBlocks(const py::array& values) {
  const char kind = values.dtype().kind();
  return kind == 'b' || kind == 'i' || kind == 'u' || kind == 'f';
}

// One channel as a numpy array, converted now only where its type needs it (objects,
// complex numbers, anything not numeric). Running out of memory is MemoryError, any
// other failure of the conversion TypeError.
SampleSource channelArray(py::handle item, std::size_t index) {
  const std::string which = "channel " + std::to_string(index);
  if (py::hasattr(item, "vqr_block"))
    return {py::reinterpret_borrow<py::object>(item), static_cast<py::ssize_t>(py::len(item)),
            true};
  if (PyUnicode_Check(item.ptr()) || PyBytes_Check(item.ptr()))
    throw py::type_error(which + " is text, not numbers");
  const py::module_ numpy = py::module_::import("numpy");
  const auto convert = [&](const char* how, py::handle what) -> py::array {
    try {
      return numpy.attr(how)(what, py::arg("dtype") = py::none()).cast<py::array>();
    } catch (py::error_already_set& e) {
      if (e.matches(PyExc_MemoryError)) throw;
      throw py::type_error(which + " cannot be read as float64");
    }
  };
  py::array values = convert("asarray", item);
  const char kind = values.dtype().kind();
  if (kind == 'U' || kind == 'S') throw py::type_error(which + " is text, not numbers");
  if (!convertsInBlocks(values)) {
    try {
      values = values.attr("astype")("float64").cast<py::array>();
    } catch (py::error_already_set& e) {
      if (e.matches(PyExc_MemoryError)) throw;
      throw py::type_error(which + " cannot be read as float64");
    }
  }
  if (values.ndim() != 1)
    throw py::value_error(which + " has " + std::to_string(values.ndim()) + " dimensions, not one");
  return {values, values.size(), false};
}

std::vector<SampleSource> arraysOf(py::handle arrays) {
  if (PyUnicode_Check(arrays.ptr()) || !py::isinstance<py::iterable>(arrays))
    throw py::type_error("arrays must be a list of one-dimensional arrays");
  std::vector<SampleSource> all;
  for (py::handle item : arrays) {
    SampleSource values = channelArray(item, all.size());
    if (!all.empty() && values.size != all.front().size)
      throw py::value_error(
          "the arrays have different lengths: " + std::to_string(all.front().size) + " and " +
          std::to_string(values.size));
    all.push_back(std::move(values));
  }
  if (!all.empty() && all.front().size > INT_MAX)
    throw py::value_error("a data file holds at most 2147483647 samples per channel");
  return all;
}

// A refused output: the name, a directory in the way, the lock of the output, or a file
// it would replace that cannot be checked (the write protects no files of its own).
[[noreturn]] void refused(const StagedOutput& staged, const std::string& header) {
  const std::string& file = staged.refusedFile();
  switch (staged.refusal()) {
    case StagedOutput::Refusal::inTheWay:
      failed("cannot write", file,
             file == header ? vqr_status::headerWriteFailed : vqr_status::sampleFileUnopened);
    case StagedOutput::Refusal::lockHeld:
      throw FileError(vqr_status::headerWriteFailed, header,
                      "cannot write " + header + ": another write of it holds its lock " + file);
    case StagedOutput::Refusal::lockUnmade:
      throw FileError(vqr_status::headerWriteFailed, header,
                      "cannot write " + header + ": its lock file " + file + " cannot be made");
    case StagedOutput::Refusal::untouchable:
      throw FileError(vqr_status::headerWriteFailed, header,
                      "cannot write " + header + ": " + file + " cannot be checked");
    default:
      throw FileError(vqr_status::headerWriteFailed, header,
                      "cannot write " + header +
                          ": not a name a data file can have (a missing directory, white "
                          "space a header cannot keep, a control character or too long)");
  }
}

// Writes through vqr with the library's staged writer: the sample files go under temporary
// names, and only the commit puts the new file in place, so that a failure leaves an
// existing file of that name exactly as it was.
// Called with the GIL, which it holds only to take each block of samples from its array.
void writeFile(const std::string& name, DT::date start, DT::time sampling, const Recording& about,
               const std::vector<Channel>& channels, int length) {
  const std::string header = name + ivqr::ext;
  StagedOutput staged(name);
  bool prepared = false;
  {
    const py::gil_scoped_release unlocked;
    prepared = staged.prepare(static_cast<int>(channels.size()));
  }
  if (!prepared) refused(staged, header);
  vqr out;
  out.create(name);
  // Only the commit puts the output in place: on every other way out, no header.
  const DropChannelsOnExit noHeader(out);
  out.Date(start).Sampling(sampling).Length(length);
  out.Site(about.site).Latitude(about.latitude).Longitude(about.longitude);
  out.Height(about.height).Comment(about.comment);
  int longest = 0;  // the end of the channels written so far
  for (std::size_t i = 0; i < channels.size(); ++i) {
    const Channel& c = channels[i];
    const int number = c.number;
    chan* target =
        out.add(number, c.code, c.stretch.kind == Stretch::Kind::given ? c.stretch.offset : 0);
    if (target == nullptr) failed("cannot write", header, vqr_status::noChannel);
    target->Name(c.name).Unit(c.unit).Scale(c.scale).Sensitivity(c.sensitivity).Base(c.base);
    target->Rotation(c.rotation).Delay(c.delay).Comment(c.comment);
    if (length == 0) continue;  // an empty channel has no sample file
    const std::uint64_t bytes =
        static_cast<std::uint64_t>(length) * static_cast<std::uint64_t>(chan::lSize[c.code]);
    StagedOutput::Staging staging = StagedOutput::Staging::failed;
    {
      const py::gil_scoped_release unlocked;
      staging = staged.stage(*target, bytes);
    }
    switch (staging) {
      case StagedOutput::Staging::ready:
        break;
      case StagedOutput::Staging::noRoom:
        throw FileError(vqr_status::writeFailed, target->File(),
                        "cannot write " + target->File() + ": the disk (or the quota) is full");
      default:
        failed("cannot write", target->File(), vqr_status::sampleFileUnopened);
    }
    // The last channel keeps the file's length where no other channel reaches its end.
    const bool last = i + 1 == channels.size();
    int status = writeSamples(*target, c.source, c.stretch, length, last && longest < length);
    longest = std::max(longest, target->Length());
    // Done with this channel: its sample file is closed, so that a file of more channels
    // than the process may hold open files is written all the same.
    if (status <= 0 && !staged.finish(*target))
      status = target->Status() > 0 ? target->Status() : vqr_status::writeFailed;
    if (status > 0) failed("cannot write", target->File(), status);
  }
  bool committed = false;
  {
    const py::gil_scoped_release unlocked;
    committed = staged.commit(out);
  }
  if (!committed) failed("cannot write", header, vqr_status::headerWriteFailed);
}

// The channel numbers: None for 1, 2, ..., else one distinct int per channel.
std::vector<int> numbersOf(py::handle value, std::size_t channels) {
  std::vector<int> numbers;
  if (value.is_none()) {
    for (std::size_t i = 0; i < channels; ++i) numbers.push_back(static_cast<int>(i) + 1);
    return numbers;
  }
  if (!PyList_Check(value.ptr()) && !PyTuple_Check(value.ptr()))
    throw py::type_error("numbers must be a list of int, one per channel");
  numbers = perChannel<int>(value, channels, "numbers", [](py::handle item, const std::string&) {
    const long long number = indexOf(item, "a channel number");
    if (number < 0 || number > INT_MAX)
      throw py::value_error("channel number " + std::to_string(number) + " outside [0, " +
                            std::to_string(INT_MAX) + "]");
    return static_cast<int>(number);
  });
  std::vector<int> sorted = numbers;
  std::sort(sorted.begin(), sorted.end());
  const auto twice = std::adjacent_find(sorted.begin(), sorted.end());
  if (twice != sorted.end())
    throw py::value_error("channel number " + std::to_string(*twice) + " is given twice");
  return numbers;
}

// The stored stretch of each channel: None for all (trimmed, or whole without trim), else
// one entry per channel, None or (offset, length) within the grid of length indices.
std::vector<Stretch> stretchesOf(py::handle value, std::size_t channels, int length, bool trim) {
  Stretch computed;
  computed.kind = trim ? Stretch::Kind::trimmed : Stretch::Kind::whole;
  if (value.is_none()) return std::vector<Stretch>(channels, computed);
  if (!PyList_Check(value.ptr()) && !PyTuple_Check(value.ptr()))
    throw py::type_error("stretches must be a list of None or (offset, length), one per channel");
  return perChannel<Stretch>(
      value, channels, "stretches", [&](py::handle item, const std::string&) {
        if (item.is_none()) return computed;
        const auto pair = py::reinterpret_borrow<py::sequence>(item);
        if (!py::isinstance<py::tuple>(item) || pair.size() != 2)
          throw py::type_error("a stretch must be None or (offset, length)");
        const long long offset = indexOf(pair[0], "a stretch's offset");
        const long long stored = indexOf(pair[1], "a stretch's length");
        if (offset < 0 || stored < 0 || offset + stored > length)
          throw py::value_error("stretch (" + std::to_string(offset) + ", " +
                                std::to_string(stored) + ") outside the grid of " +
                                std::to_string(length) + " samples");
        return Stretch{Stretch::Kind::given, static_cast<int>(offset), static_cast<int>(stored)};
      });
}

void write(py::handle name, py::handle start, py::handle sampling, py::handle arrays,
           py::handle names, py::handle units, py::handle code, py::handle scale,
           py::handle sensitivity, py::handle base, py::handle numbers, py::handle comments,
           py::handle rotation, py::handle delay, py::handle site, py::handle latitude,
           py::handle longitude, py::handle height, py::handle comment, py::handle stretches,
           bool trim) {
  const std::string path = pathOf(name, "name");
  const DT::date first = dateOf(start, "start");
  const DT::time step = samplingOf(sampling, "sampling");
  std::vector<SampleSource> samples = arraysOf(arrays);
  const std::size_t n = samples.size();
  const int length = samples.empty() ? 0 : static_cast<int>(samples.front().size);
  const std::vector<Stretch> stored = stretchesOf(stretches, n, length, trim);
  const std::vector<std::string> nameTexts = textsOf(names, n, "names");
  const std::vector<std::string> unitTexts = textsOf(units, n, "units");
  const std::vector<std::string> commentTexts = textsOf(comments, n, "comments");
  const std::vector<int> channelNumbers = numbersOf(numbers, n);
  const std::vector<int> codes = perChannel<int>(
      code, n, "code", [](py::handle item, const std::string&) { return codeIndex(item); });
  const std::vector<double> scales = perChannel<double>(scale, n, "scale", numberOf);
  const std::vector<double> sensitivities =
      perChannel<double>(sensitivity, n, "sensitivity", numberOf);
  const std::vector<double> bases = perChannel<double>(base, n, "base", numberOf);
  const std::vector<double> rotations = perChannel<double>(rotation, n, "rotation", numberOf);
  const std::vector<DT::time> delays =
      perChannel<DT::time>(delay, n, "delay", [](py::handle item, const std::string&) {
        // The header's interval text has no sign: a negative delay would not read back.
        const DT::time delay = intervalOf(item, "delay");
        if (static_cast<long long>(delay) < 0) throw py::value_error("delay must not be negative");
        return delay;
      });
  const Recording about{textToWrite(site, "site"), textToWrite(latitude, "latitude"),
                        textToWrite(longitude, "longitude"), textToWrite(height, "height"),
                        textToWrite(comment, "comment")};

  std::vector<Channel> channels;
  for (std::size_t i = 0; i < n; ++i)
    channels.push_back({std::move(samples[i]), stored[i], channelNumbers[i], codes[i], nameTexts[i],
                        unitTexts[i], commentTexts[i], scales[i], sensitivities[i], bases[i],
                        rotations[i], delays[i]});
  writeFile(path, first, step, about, channels, length);
}

}  // namespace

void bindWrite(py::module_& module) {
  module.def("write", &write, py::arg("name"), py::arg("start"), py::arg("sampling"),
             py::arg("arrays"), py::arg("names") = py::none(), py::arg("units") = py::none(),
             py::arg("code") = "f4", py::arg("scale") = 1.0, py::arg("sensitivity") = 1.0,
             py::arg("base") = 0.0, py::kw_only(), py::arg("numbers") = py::none(),
             py::arg("comments") = py::none(), py::arg("rotation") = 0.0, py::arg("delay") = 0,
             py::arg("site") = "", py::arg("latitude") = "", py::arg("longitude") = "",
             py::arg("height") = "", py::arg("comment") = "", py::arg("stretches") = py::none(),
             py::arg("trim") = true, writeDoc);
}

}  // namespace vqrpy
