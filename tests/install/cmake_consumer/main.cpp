// Writes a small data file under argv[1] and reads it back through the installed library.
#include <iostream>

#include "datafile/vqr.h"

// Exit status 2 means a wrong argument count and 1 a failed write or read. The writer sits in its
// own block so that it is closed and destroyed before the reader opens the same base; both index
// the sole channel as 0.
int main(int argc, char** argv) {
  if (argc != 2) return 2;
  {
    vqr out;
    out.create(argv[1]);
    out.Date(DT::date("1 jan 2000 0:0:0")).Sampling(DT::time(10000000)).Length(3);
    out.add(1, vqr_code::f4, 0)->Name("X").Unit("V");
    const double values[3] = {1, 2, 3};
    if (out.write(1, 3, values) != 0 || !out.close(vqr_header::text)) return 1;
  }
  ivqr in(argv[1]);
  double back[3] = {};
  if (in.Status() != vqr_status::ok || in.read(1, 3, back, 0) != 0) return 1;
  std::cout << "channels " << in.Channels() << " length " << in.Length() << ' '
            << in.Chan(0)->Name() << ' ' << in.Chan(0)->Unit() << ' ' << back[0] << ' ' << back[1]
            << ' ' << back[2] << '\n';
  return 0;
}
