// Bytes written out for messages, in the escapes of the simulator's key texts.

#include "tools/lib/visivel.h"

#include <gtest/gtest.h>

#include <string>

namespace ferramentas {
namespace {

TEST(Visivel, EscapesDasTeclasSemAmbiguidadeECorte) {
    const struct {
        std::string bytes;
        std::size_t maximo;
        std::string texto;
    } casos[] = {
        {"OPERADOR: 12", std::string::npos, "OPERADOR: 12"},
        {"VENDA\r\n\r", std::string::npos, "VENDA\\r\\n\\r"},
        {"\x1b[H\x1b[J", std::string::npos, "\\e[H\\e[J"},
        // A backslash is doubled, so it never reads as an escape.
        {"a\\e\\x1B", std::string::npos, "a\\\\e\\\\x1B"},
        {"\x02"
         "01234\x03",
         std::string::npos, "\\x0201234\\x03"},
        {std::string("\b\t\x7f\x80\xC7\xff\0", 7), std::string::npos,
         "\\x08\\x09\\x7F\\x80\\xC7\\xFF\\x00"},
        {"abcd", 3, "abc..."},
        {"abc", 3, "abc"},
        {"\x1b[H", 1, "\\e..."},  // the limit counts bytes, not what they become
        {"a", 0, "..."},
        {"", 0, ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(visivel(c.bytes, c.maximo), c.texto);
    }
}

}  // namespace
}  // namespace ferramentas
