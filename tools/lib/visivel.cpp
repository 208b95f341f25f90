#include "tools/lib/visivel.h"

namespace ferramentas {

std::string visivel(std::string_view bytes, std::size_t maximo) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    const std::string_view s = bytes.substr(0, maximo);
    std::string r;
    r.reserve(s.size());
    for (char c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '\r') {
            r += "\\r";
        } else if (c == '\n') {
            r += "\\n";
        } else if (c == '\x1b') {
            r += "\\e";
        } else if (c == '\\') {
            r += "\\\\";
        } else if (u < 32 || u >= 127) {
            r += "\\x";
            r += kHex[u >> 4];
            r += kHex[u & 15];
        } else {
            r += c;
        }
    }
    if (bytes.size() > s.size()) r += "...";
    return r;
}

}  // namespace ferramentas
