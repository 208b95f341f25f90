// The input decoder: which bytes each event reads, in which order, and the
// values they stand for.

#include "decodificador.h"

#include <iterator>
#include <limits>

namespace eventos {

namespace {

/// More addresses than slots, so that a full table refuses some.
std::string endereco(std::uint8_t b) {
    const unsigned k = b % 44u;
    if (k == 40) return "::1";
    if (k == 41) return "";
    if (k == 42) return "10.0.0.1";
    if (k == 43) return "255.255.255.255";
    return "127.0.0." + std::to_string(2 + k);
}

/// Indices the platform never reports, to see them turned away.
std::int16_t indiceFora(std::uint8_t b) {
    constexpr std::int16_t kFora[] = {0, -1, 33, 34, 64, 255, 256, 32767, -32768};
    return kFora[b % std::size(kFora)];
}

std::int32_t numeroErro(std::uint8_t b) {
    constexpr std::int32_t kNumeros[] = {1,
                                         10054,
                                         10053,
                                         0,
                                         -1,
                                         13,
                                         10048,
                                         std::numeric_limits<std::int32_t>::max(),
                                         std::numeric_limits<std::int32_t>::min()};
    // Bytes 0 to 17 run through the nine entries twice (10 gives 10054); from 18 on the byte is
    // the number itself.
    if (b < 2 * std::size(kNumeros)) return kNumeros[b % std::size(kNumeros)];
    return b;
}

}  // namespace

Regional regional(std::uint8_t b) {
    const Regional kRegionais[] = {{".", ","}, {",", "."}, {"", ","}, {".", "."}, {"\xA0", ","}};
    return kRegionais[b % std::size(kRegionais)];
}

// Reads at least the operation byte, so a loop until fim() ends. The order and number of reads are
// the input format: changing them gives saved inputs another meaning.
Evento decodifica(Leitor& l) {
    const std::uint8_t op = l.byte();
    switch (op % 12) {
        case 0:
        case 1:
        case 2: {
            PedidoConexao p;
            p.endereco = endereco(l.byte());
            const std::uint8_t b = l.byte();
            // One byte decides both whether the accept fails and with which number; from 24 on the
            // field stays empty, which is not the same as a failure numbered 0.
            if (b < 24) p.falhaAceite = numeroErro(b);
            return p;
        }
        case 3:
        case 4:
        case 5: {
            Bloco d;
            const std::uint8_t b = l.byte();
            // The same byte fills all three fields: 0xF1 sets fora and picks entry 7, 32767. The
            // index is filled for lower bytes too, since the run needs it when no connection is
            // open.
            d.conexao = b;
            d.fora = b >= 0xF0;
            d.indiceFora = indiceFora(b);
            // At most 255 bytes, cut at the input's end; the view needs the input to outlive the
            // event.
            d.bytes = l.bytes(l.byte());
            return d;
        }
        case 6:
            return Tique{};
        case 7: {
            ErroSocket e;
            const std::uint8_t b = l.byte();
            e.conexao = b;
            // The ranges nest: 0xE0 to 0xF7 leave the listener listening, 0xF8 and above lose it.
            e.daEscuta = b >= 0xE0;
            e.perdeEscuta = b >= 0xF8;
            e.numero = numeroErro(l.byte());
            e.descricao = std::string(l.bytes(l.byte() % 48));
            return e;
        }
        case 8:
            return FechamentoEmOrdem{l.byte()};
        case 9: {
            Clique c;
            const std::uint8_t b = l.byte();
            if (b < 48) c.falhaEscuta = numeroErro(b);
            return c;
        }
        case 10: {
            const std::uint8_t b = l.byte();
            // Byte 5 gives true and option 2.
            return OpcoesImpressao{(b & 1) != 0, (b >> 1) % 3};
        }
        default:  // 11
            return TextoPorta{std::string(l.bytes(l.byte() % 24))};
    }
}

}  // namespace eventos
