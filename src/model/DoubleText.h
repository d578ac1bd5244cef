#pragma once

#include <QString>

namespace orvu {

// The shortest decimal text that reads back as the same double, in the form identities and
// exported cells use: plain digits with at least one fraction digit ("5.0", "0.0001",
// "9007199254740992.0", "-0.0") while the magnitude is between 0.0001 and 2^53, otherwise
// scientific with a signed two-digit-or-longer exponent ("1e-05", "1e+16", "1.5e+300");
// "inf", "-inf" and "nan" for the rest. Never depends on any locale.
QString shortestDoubleText(double value);

} // namespace orvu
