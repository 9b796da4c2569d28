#include "vqrdump/grid.h"

namespace vqrdump {

std::string instantText(const DT::date& when) { return when.good() ? when.getstr(6) : ""; }

std::string instantText(const ivqr& file, int k) {
  DT::date at;
  vqr_grid::instant(file, k, at);
  return instantText(at);
}

}  // namespace vqrdump
