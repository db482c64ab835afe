// Polynomial fits of equally spaced orbit samples.
#pragma once

// The polynomial of degree m-1 through the m samples (x, y, z per sample) at
// t0 + i dt, per axis into cx, cy, cz (m coefficients each) in descending
// order: element 0 multiplies t^(m-1), element m-1 is the constant term.
// 0; 1 when m < 1 or the fit fails; 7 when memory runs out.
int orb_interp(double t0, const double* samples, double dt, double* cx, double* cy, double* cz,
               int m);
