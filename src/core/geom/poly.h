// Private to the geom module: real roots of small polynomials on an interval.
#pragma once

namespace quillery::geom::detail {

// Roots of c[0] + c[1]·t + … + c[degree]·t^degree in [lo, hi] (degree <= 5), ascending, written
// to `out` (room for `degree` values); returns their count. Each monotone stretch between the
// roots of the derivative is searched by safeguarded Newton, so no root is missed.
int roots_in(const double* c, int degree, double lo, double hi, double* out);

double poly_eval(const double* c, int degree, double t);

}  // namespace quillery::geom::detail
