// Fuzzes the whole conversion: arbitrary bytes as the input header (with the scratch
// directory's small sample files), converted into a scratch output that is removed after
// each run. The run must end with status 0 or 1; after 0 the output must read back with
// the expected length and, for small outputs, exactly the re-gridded samples; after 1 it
// must have left no header; after either no staged file or lock.
#include <sys/stat.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <streambuf>
#include <string>
#include <vector>

#include "datafile/vqr.h"
#include "scratch.h"
#include "support/regrid_model.h"
#include "tool/convert.h"

namespace {

// Inputs whose samples (held whole in memory by the tool) or whose output would exceed
// this many samples are skipped: they only cost time and disk, and find nothing new.
constexpr double maxSamples = 1 << 20;
// Outputs up to this many samples in all are compared sample by sample with the input.
constexpr long long maxCompared = 4096;

class NullBuffer : public std::streambuf {
 protected:
  int overflow(int c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// The tool's summary and messages go to the standard streams; they are not wanted here.
class Silenced {
 public:
  Silenced() : out(std::cout.rdbuf(&sink)), err(std::cerr.rdbuf(&sink)) {}
  ~Silenced() {
    std::cout.rdbuf(out);
    std::cerr.rdbuf(err);
  }
  Silenced(const Silenced&) = delete;
  Silenced& operator=(const Silenced&) = delete;

 private:
  NullBuffer sink;
  std::streambuf* out;
  std::streambuf* err;
};

const std::string& outputDir() {
  static const std::string dir = [] {
    std::string d = vqr_fuzz::scratchDir() + "/out";
    if (::mkdir(d.c_str(), 0700) != 0) vqr_fuzz::fail("cannot make " + d);
    return d;
  }();
  return dir;
}

void removeOutput() {
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(outputDir(), ignored))
    std::filesystem::remove_all(entry.path(), ignored);
}

// What a value read from the input becomes after a trip through an "f4" output channel
// with the default calibration.
double throughF4(double x) {
  if (!UNDEF::isValid(x)) return UNDEF::Undef;
  return static_cast<double>(static_cast<float>(x));
}

void compareSamples(ivqr& input, ivqr& output, int outLength) {
  const long long step = input.Sampling();
  const int n = input.Length();
  std::vector<double> in(static_cast<std::size_t>(n));
  std::vector<double> got(static_cast<std::size_t>(outLength));
  for (int i = 0; i < input.Channels(); ++i) {
    if (n > 0 && input.Chan(i)->read<double>(n, in.data(), 0) > 0) return;
    std::vector<double> expected =
        regrid_model::oneSecond(in, step, outLength, static_cast<double>(UNDEF::Undef));
    for (double& value : expected) value = throughF4(value);
    if (outLength > 0 && output.read<double>(i + 1, outLength, got.data(), 0) != vqr_status::ok)
      vqr_fuzz::fail("output channel " + std::to_string(i + 1) + " cannot be read back");
    for (int p = 0; p < outLength; ++p) {
      const auto q = static_cast<std::size_t>(p);
      if (!(got[q] == expected[q]))
        vqr_fuzz::fail("output channel " + std::to_string(i + 1) + " sample " + std::to_string(p) +
                       " is " + std::to_string(got[q]) + ", expected " +
                       std::to_string(expected[q]));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 8 || std::memcmp(data, ivqr::vqr_type_id[vqr_header::text].c_str(), 8) != 0) return 0;
  const std::string base = vqr_fuzz::scratchDir() + "/rec";
  {
    std::ofstream header(base + ".vqr", std::ios::binary | std::ios::trunc);
    header.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!header) vqr_fuzz::fail("cannot write the scratch header");
  }

  ivqr input(base);
  if (input.Status() != vqr_status::ok)
    return 0;  // the tool only reports it: nothing more to reach
  for (int i = 0; i < input.Channels(); ++i)
    if (!vqr_fuzz::insideScratch(input.Chan(i)->File())) return 0;
  const double length = input.Length();
  const double step = static_cast<double>(static_cast<long long>(input.Sampling()));
  const double outLength = length > 0 ? std::floor((length - 1) * step / 1e6) + 1 : 0;
  if (length * input.Channels() > maxSamples || outLength * input.Channels() > maxSamples) return 0;

  const std::string out = outputDir() + "/o";
  std::string arg0 = "vqr2sec", arg1 = base + ".vqr", arg2 = out;
  char* argv[] = {arg0.data(), arg1.data(), arg2.data(), nullptr};
  int status;
  {
    Silenced quiet;
    status = runVqr2sec(3, argv);
  }

  struct stat st {};
  const bool header = ::stat((out + ".vqr").c_str(), &st) == 0;
  if (status == 1 && header) vqr_fuzz::fail("a failed conversion left an output header");
  // A run that ended by itself, either way, leaves no staged file and no lock behind.
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(outputDir(), ignored)) {
    const std::string name = entry.path().filename().string();
    if (name.find(".tmp") != std::string::npos || name.find(".lock") != std::string::npos)
      vqr_fuzz::fail("the conversion left " + name);
  }
  if (status != 0 && status != 1) vqr_fuzz::fail("exit status " + std::to_string(status));
  if (status == 0) {
    ivqr output(out);
    if (output.Status() != vqr_status::ok) vqr_fuzz::fail("the output header does not read back");
    if (output.Channels() != input.Channels() || output.Length() != outLength ||
        static_cast<long long>(output.Sampling()) != DT::usPerSecond)
      vqr_fuzz::fail("the output header has " + std::to_string(output.Channels()) +
                     " channels of length " + std::to_string(output.Length()) + ", expected " +
                     std::to_string(input.Channels()) + " of " + std::to_string(outLength));
    if (static_cast<long long>(outLength) * input.Channels() <= maxCompared && step > 0)
      compareSamples(input, output, static_cast<int>(outLength));
  }
  removeOutput();
  return 0;
}
