// Choice of the data set of a polynomial family for an azimuth time.
//
// A family is a non-empty vector of polynomials (poly or a class derived from
// it) in ascending order of their reference azimuth time taz0_s; t(i) below
// is the reference time of data set i and n the number of data sets.  An
// azimuth time that is not a number selects data set 0; it never leads
// outside the family.
#pragma once

#include <vector>

#include "metadata_sections/poly.h"

// The data set of the plain evaluation: 0 when az <= t(0), else the first
// i >= 1 with az <= t(i), else n - 1.
template <class P>
int poly_select_set(const std::vector<P>& sets, double az) {
  const int n = static_cast<int>(sets.size());
  if (!(az > sets[0].taz0_s)) return 0;
  for (int i = 1; i < n; ++i)
    if (az <= sets[static_cast<size_t>(i)].taz0_s) return i;
  return n - 1;
}

// The interval of az: 0 when az <= t(0), n - 1 when az >= t(n-1), else i
// with t(i) < az <= t(i+1).
template <class P>
int poly_bracket_set(const std::vector<P>& sets, double az) {
  const int n = static_cast<int>(sets.size());
  if (!(az > sets[0].taz0_s)) return 0;
  if (!(az < sets.back().taz0_s)) return n - 1;
  for (int i = 0; i + 1 < n; ++i)
    if (az <= sets[static_cast<size_t>(i) + 1].taz0_s) return i;
  return n - 2;
}
