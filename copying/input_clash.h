// The output must never overwrite or remove a file of its input.
#ifndef VQR_COPYING_INPUT_CLASH_H
#define VQR_COPYING_INPUT_CLASH_H

#include <string>
#include <vector>

class ivqr;

namespace copying {

// The first file that writing an output of channels channels under base would replace
// or remove (its header base.vqr, its sample files base.1 .. base.channels, and the files
// base.N that a header now under base names, which the commit removes) and that is also
// a file of one of inputs (its header or a sample file, by device and inode, under any
// name); "" when there is none.
std::string clashWithInput(const std::vector<const ivqr*>& inputs, const std::string& base,
                           int channels);

}  // namespace copying

#endif  // VQR_COPYING_INPUT_CLASH_H
