// The libraries on several threads at once, as their headers allow it: different data
// file objects on different threads, and the channels of one data file each on a thread
// of its own while the file object itself rests. Run under ThreadSanitizer (the
// VQR_SANITIZE_THREAD build), a data race here fails the test.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "datafile/vqr.h"
#include "support/test_support.h"
#include "vqr_files.h"

namespace {

using testing_support::TempDir;
using vqr_files::samples;

constexpr int threads = 6;
constexpr int count = 5000;
constexpr int storedCodes = vqr_code::f4 + 1;  // u2 to f4, one per thread in turn

// Thread k gets whole numbers from k * 1000 to k * 1000 + 499, repeating every 500 samples: k = 2
// gives 2000 to 2499. The ranges do not overlap, so samples that land in another thread's channel
// fail the comparison.
std::vector<double> valuesOf(int k) {
  std::vector<double> values(count);
  for (int i = 0; i < count; ++i) values[static_cast<std::size_t>(i)] = k * 1000 + i % 500;
  return values;
}

TEST(Threads, DifferentFilesOnDifferentThreads) {
  TempDir dir;
  std::vector<int> results(threads, -1);
  std::vector<std::thread> workers;
  for (int k = 0; k < threads; ++k) {
    // k is copied because the loop changes it while the workers run; the rest is captured by
    // reference and outlives the joins. Each worker stores into its own element, so results needs
    // no lock.
    workers.emplace_back([&, k] {
      const std::string base = dir / ("rec" + std::to_string(k));
      const std::vector<double> values = valuesOf(k);
      {
        vqr out;
        out.create(base);
        out.Date(DT::date(std::string("1 jan 2020 0:0:0"))).Sampling(DT::time(250000));
        out.add(1, k % storedCodes, 0)->Name("n").Unit("u");
        // An early return leaves the slot at -1, which tells a failed write or close from samples
        // that read back wrong, 1.
        if (out.write(1, count, values.data()) != vqr_status::ok || !out.close(vqr_header::text))
          return;
      }
      ivqr in(base);
      results[static_cast<std::size_t>(k)] =
          in.Status() == vqr_status::ok && samples(in, 1, count) == values ? 0 : 1;
    });
  }
  for (std::thread& t : workers) t.join();
  EXPECT_EQ(results, std::vector<int>(threads, 0));
}

TEST(Threads, ChannelsOfOneFileEachOnItsOwnThread) {
  TempDir dir;
  const std::string base = dir / "rec";
  vqr out;
  out.create(base);
  std::vector<chan*> targets;
  // The channels are all added before the first worker starts, and out is left alone until the
  // joins.
  for (int k = 0; k < threads; ++k) targets.push_back(out.add(k + 1, k % storedCodes, k));
  std::vector<int> written(threads, -1);
  std::vector<std::thread> workers;
  for (int k = 0; k < threads; ++k) {
    workers.emplace_back([&, k] {
      const std::vector<double> values = valuesOf(k);
      chan& c = *targets[static_cast<std::size_t>(k)];
      // Closing the sample file between the halves makes the second write reopen it, and it must
      // add its 2500 samples after the first 2500.
      int status = c.write(count / 2, values.data());
      if (status == 0) status = c.closeFile();
      if (status == 0) status = c.write(count - count / 2, values.data() + count / 2);
      written[static_cast<std::size_t>(k)] = status == 0 ? c.closeFile() : status;
    });
  }
  for (std::thread& t : workers) t.join();
  // The joined threads have to go, as the second join loop would throw on them.
  workers.clear();
  EXPECT_EQ(written, std::vector<int>(threads, 0));
  ASSERT_TRUE(out.close(vqr_header::text));

  ivqr in(base);
  ASSERT_EQ(in.Status(), vqr_status::ok);
  std::vector<int> read(threads, -1);
  for (int k = 0; k < threads; ++k) {
    workers.emplace_back([&, k] {
      chan& c = *in.Chan(k);
      // Channel k + 1 starts at offset k, so a read from position 0 gives k undefined samples and
      // then the values: for k = 3, 5003 samples of which the first 3 are undefined.
      std::vector<double> back(static_cast<std::size_t>(count + k));
      const int status = c.read(count + k, back.data(), 0);
      std::vector<double> expected(static_cast<std::size_t>(k), UNDEF::Undef);
      const std::vector<double> values = valuesOf(k);
      expected.insert(expected.end(), values.begin(), values.end());
      read[static_cast<std::size_t>(k)] = status == 0 && back == expected ? c.closeFile() : 1;
    });
  }
  for (std::thread& t : workers) t.join();
  EXPECT_EQ(read, std::vector<int>(threads, 0));
}

}  // namespace
