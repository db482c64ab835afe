#include "orbit/orbit_fit.h"

#include <new>
#include <stdexcept>
#include <vector>

#include "orbit/poly_fit.h"
#include "runtime/call_scope.h"
#include "runtime/error_codes.h"

namespace {

constexpr const char* kModule = "interp_orb";

}  // namespace

int orb_interp(double t0, const double* samples, double dt, double* cx, double* cy, double* cz,
               int m) {
  VLR_SCOPE("orb_interp", kModule);
  if (m < 1) VLR_FAIL("Too few points for the polynomial degree", 1);
  // The sizes come from the callers' counts, which may come from a file.
  std::vector<double> t, y, c;
  try {
    t.resize(static_cast<size_t>(m));
    y.resize(static_cast<size_t>(m));
    c.resize(static_cast<size_t>(m));
  } catch (const std::bad_alloc&) {
    VLR_FAIL("Memory allocation failed!", vlr::kLibAlloc);
  } catch (const std::length_error&) {
    VLR_FAIL("Memory allocation failed!", vlr::kLibAlloc);
  }
  for (int i = 0; i < m; ++i) t[i] = t0 + i * dt;
  double* out[3] = {cx, cy, cz};
  for (int a = 0; a < 3; ++a) {
    for (int i = 0; i < m; ++i) y[i] = samples[3 * i + a];
    VLR_CALL(dpolfit(t.data(), y.data(), m, c.data(), m - 1));
    // Ascending from the fit, descending in the result.
    for (int k = 0; k < m; ++k) out[a][m - 1 - k] = c[k];
  }
  return 0;
}
