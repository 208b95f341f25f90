#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ferramentas {

/// `bytes` written out for a message, in the escapes of the simulator's key
/// texts: \r, \n, \e for ESC, \\ for a backslash, and \xHH (upper-case hex)
/// for every other byte below 32 or from 127 up; printable ASCII as it is.
/// Escaping the backslash keeps two different texts from reading alike.
/// With `maximo`, only the first `maximo` bytes are written, followed by
/// "..." when there were more.
std::string visivel(std::string_view bytes, std::size_t maximo = std::string_view::npos);

}  // namespace ferramentas
