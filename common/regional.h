#pragma once

#include <string>

/// The desktop's regional number settings, handed in once at start-up as
/// Windows-1252 texts. Nothing in the core reads a global locale.
struct Regional {
    std::string separadorMilhar = ",";
    std::string separadorDecimal = ".";
};
