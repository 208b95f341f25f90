#include "data/codificacao.h"

#include <bit>
#include <cstring>

namespace {

constexpr std::uint64_t kAltos = 0x8080808080808080;

/// The eight bytes at `p`, the first of them in the lowest byte (so that
/// counting the zero bits from the bottom finds the first byte marked).
std::uint64_t oito(const char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    if constexpr (std::endian::native == std::endian::big) {
        std::uint64_t r = 0;
        for (int k = 0; k < 8; ++k, w >>= 8) r = (r << 8) | (w & 0xFF);
        w = r;
    }
    return w;
}

/// The first byte from `p` on that is not ASCII, or `fim`: runs of 32 bytes
/// are tested with one branch, then words of eight, and in the word that
/// holds one its place is counted, not searched for.
const char* passaAscii(const char* p, const char* fim) {
    while (fim - p >= 32) {
        std::uint64_t a = 0;
        for (int k = 0; k < 32; k += 8) a |= oito(p + k);
        if ((a & kAltos) != 0) break;
        p += 32;
    }
    while (fim - p >= 8) {
        const std::uint64_t altos = oito(p) & kAltos;
        if (altos != 0) return p + static_cast<unsigned>(std::countr_zero(altos)) / 8;
        p += 8;
    }
    while (p < fim && static_cast<unsigned char>(*p) < 0x80) ++p;
    return p;
}

}  // namespace

void DetectorUtf8::alimenta(const char* dados, std::size_t tamanho) {
    const char* p = dados;
    const char* const fim = dados + tamanho;
    // The state is kept in locals while the block is read.
    int falta = falta_;
    unsigned char menor = menor_;
    unsigned char maior = maior_;
    bool valido = valido_;
    bool multibyte = multibyte_;
    while (valido && p < fim) {
        if (falta == 0) {
            p = passaAscii(p, fim);
            if (p == fim) break;
            // Two bytes whole in the block, the usual letter with an accent.
            const auto b = static_cast<unsigned char>(p[0]);
            if (b >= 0xC2 && b <= 0xDF && fim - p >= 2 &&
                (static_cast<unsigned char>(p[1]) & 0xC0) == 0x80) {
                p += 2;
                multibyte = true;
                continue;
            }
        }
        const auto b = static_cast<unsigned char>(*p++);
        if (falta > 0) {
            if (b < menor || b > maior) {
                valido = false;
                break;
            }
            menor = 0x80;
            maior = 0xBF;
            if (--falta == 0) multibyte = true;
            continue;
        }
        // The lead byte says how many continuation bytes follow and, for the
        // first of them, the range that keeps out overlong forms, surrogates
        // and code points above U+10FFFF.
        if (b >= 0xC2 && b <= 0xDF) {
            falta = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            falta = 2;
            if (b == 0xE0) menor = 0xA0;
            if (b == 0xED) maior = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            falta = 3;
            if (b == 0xF0) menor = 0x90;
            if (b == 0xF4) maior = 0x8F;
        } else {
            valido = false;
        }
    }
    falta_ = falta;
    menor_ = menor;
    maior_ = maior;
    valido_ = valido;
    multibyte_ = multibyte;
}
