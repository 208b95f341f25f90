#include "data/varredura.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string_view>

#include "common/codepage.h"
#include "common/numero.h"

namespace {

constexpr char kCR = '\r';
constexpr char kLF = '\n';

/// The result starts at column 7 (index 6).
constexpr std::size_t kInicioResto = 6;

/// Bytes loaded from memory into `w`, as a number with the first of them in
/// its lowest byte, so that the tests on it read the same on a processor of
/// either byte order: a carry or borrow runs from the lowest byte up.
std::uint64_t primeiroEmBaixo(std::uint64_t w) {
    if constexpr (std::endian::native == std::endian::big) {
        std::uint64_t r = 0;
        for (int k = 0; k < 8; ++k, w >>= 8) r = (r << 8) | (w & 0xFF);
        w = r;
    }
    return w;
}

/// The eight bytes at `p`.
std::uint64_t palavra(const char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return primeiroEmBaixo(w);
}

constexpr std::uint64_t kUns = 0x0101010101010101;
constexpr std::uint64_t kAltos = 0x8080808080808080;
/// The bytes of a word that hold a key.
constexpr std::uint64_t kCinco = 0x000000FFFFFFFFFF;

/// Marks the bytes of `w` below 0x0E, as CR (0x0D) and LF (0x0A) are and
/// text otherwise seldom holds (a tab does): masked with kAltos, such a byte
/// has its high bit set, because b - 0x0E borrows and ~b keeps the bytes
/// below 0x80 only. A word with no such byte has no mark; in one with some,
/// the lowest mark is exact and those above it may be false (a borrow only
/// runs up from a byte already marked).
std::uint64_t abaixoDe0E(std::uint64_t w) { return (w - kUns * 0x0E) & ~w; }

/// First CR or LF in [p, fim), or `fim` when there is none. Eight bytes are
/// tested at a time for a byte below 0x0E, one test for both values; a byte
/// so found that is neither CR nor LF is passed over. `alto` is set when a
/// byte above 0x7F is among those read and `altos` is kAltos (0: not looked
/// for); the word that holds the line end may also set it for a byte of the
/// next line, which only costs a look at a line that did not need one.
const char* procuraQuebra(const char* p, const char* fim, std::uint64_t altos, bool& alto) {
    std::uint64_t vistos = 0;
    while (fim - p >= 8) {
        const std::uint64_t w = palavra(p);
        vistos |= w;
        const std::uint64_t marcas = abaixoDe0E(w) & kAltos;
        if (marcas == 0) {
            p += 8;
            continue;
        }
        p += static_cast<unsigned>(std::countr_zero(marcas)) / 8;
        if (*p == kCR || *p == kLF) {
            alto = (vistos & altos) != 0;
            return p;
        }
        ++p;
    }
    while (p < fim && *p != kCR && *p != kLF) vistos |= static_cast<unsigned char>(*p++);
    alto = (vistos & altos) != 0;
    return p;
}

/// Whether the line that starts at `p`, in a block that ends at `fim`, is `n`
/// (eight or more) characters long, as the line before it: no byte below
/// 0x0E before p[n], and p[n] is CR or LF. The words tested depend on `p`
/// and `n` only, not on one another, so they are read side by side; the last
/// one ends at p[n - 1] and may overlap the one before. They are the line's
/// bytes exactly, so `alto` tells whether one of them is above 0x7F (when
/// `altos` is kAltos).
bool mesmoComprimento(const char* p, std::size_t n, const char* fim, std::uint64_t altos,
                      bool& alto) {
    if (n < 8 || static_cast<std::size_t>(fim - p) <= n) return false;
    std::uint64_t w = palavra(p + n - 8);
    std::uint64_t marcas = abaixoDe0E(w);
    std::uint64_t vistos = w;
    std::size_t k = 0;
    for (; k + 16 < n; k += 16) {
        const std::uint64_t a = palavra(p + k);
        const std::uint64_t b = palavra(p + k + 8);
        marcas |= abaixoDe0E(a) | abaixoDe0E(b);
        vistos |= a | b;
    }
    if (k + 8 < n) {
        w = palavra(p + k);
        marcas |= abaixoDe0E(w);
        vistos |= w;
    }
    alto = (vistos & altos) != 0;
    return (marcas & kAltos) == 0 && (p[n] == kCR || p[n] == kLF);
}

/// Columns 7 on of `linha`, counted in characters of `c`, as Windows-1252
/// bytes, blanks trimmed and control characters turned into "?".
std::string restoDaLinha(std::string_view linha, Codificacao c) {
    std::size_t inicio = kInicioResto;
    if (c == Codificacao::utf8) {
        // Past six characters: each is a lead byte and its continuation bytes.
        std::size_t caracteres = 0;
        for (inicio = 0; inicio < linha.size(); ++inicio) {
            if ((static_cast<unsigned char>(linha[inicio]) & 0xC0) == 0x80) continue;
            if (caracteres == kInicioResto) break;
            ++caracteres;
        }
    }
    if (inicio >= linha.size()) return {};
    const std::string_view resto = linha.substr(inicio);
    std::string texto =
        c == Codificacao::utf8 ? codepage::utf8ParaCp1252(resto) : std::string(resto);
    std::string campo(numero::apara(texto));
    codepage::trocaControles(campo);
    return campo;
}

}  // namespace

Varredura::Varredura(std::int16_t codigo) : codigo_(codigo) {
    // The five digits that are the only all-digit key of this code, first
    // digit in the lowest byte, as `palavra` reads them. A negative code
    // keeps a pattern with bytes above the fifth set, which no key equals.
    if (codigo >= 0) {
        padrao_ = 0;
        int v = codigo;
        for (std::size_t k = 0; k < kLarguraChave; ++k) {
            padrao_ = (padrao_ << 8) | static_cast<unsigned char>('0' + v % 10);
            v /= 10;
        }
    }
}

void Varredura::alimenta(const char* dados, std::size_t tamanho) {
    if (tamanho == 0) return;
    const char* const fim = dados + tamanho;
    const char* p = dados;              // start of the current line
    if (depoisDeCR_ && *p == kLF) ++p;  // second half of a CR LF
    depoisDeCR_ = false;
    bool alto = false;
    const char* const q = procuraQuebra(p, fim, altos_, alto);
    if (q != fim) {
        const auto n = static_cast<std::size_t>(q - p);
        if (colunas_ > 0) {
            // The line that the previous block began ends here.
            trecho(p, n);
            fechaLinha();
        } else {
            if (alto) detectaLinha(p, n);
            linhaInteira(p, n);
        }
        p = linhasInteiras(seguinte(q, fim), n, fim);
        if (primeiroAlto_ != nullptr) {
            // From the first line that holds a byte above 0x7F to the end of
            // the last whole line, line ends included (a sequence they cut is
            // no UTF-8), in one run: the lines before it are ASCII.
            detectaLinha(primeiroAlto_, static_cast<std::size_t>(p - primeiroAlto_));
            primeiroAlto_ = nullptr;
        }
    }
    // The line goes on in the next block.
    trecho(p, static_cast<std::size_t>(fim - p));
}

std::string Varredura::termina() {
    if (colunas_ > 0) fechaLinha();
    return restoDaLinha(resultado_, detector_.codificacao());
}

void Varredura::detectaLinha(const char* p, std::size_t n) {
    detector_.alimenta(p, n);
    detector_.fimDeLinha();
    if (!detector_.valido()) altos_ = 0;  // Windows-1252: nothing more to look at
}

const char* Varredura::linhasInteiras(const char* p, std::size_t n, const char* fim) {
    for (;;) {
        bool alto = false;
        while (mesmoComprimento(p, n, fim, altos_, alto)) {
            if (alto && primeiroAlto_ == nullptr) primeiroAlto_ = p;
            if (!outroCodigo(p, n, fim)) linhaInteira(p, n);
            p = seguinte(p + n, fim);
        }
        std::size_t anterior = 0;
        do {
            const char* const q = procuraQuebra(p, fim, altos_, alto);
            if (q == fim) return p;
            anterior = n;
            n = static_cast<std::size_t>(q - p);
            if (alto && primeiroAlto_ == nullptr) primeiroAlto_ = p;
            if (!outroCodigo(p, n, fim)) linhaInteira(p, n);
            p = seguinte(q, fim);
        } while (n != anterior);
    }
}

const char* Varredura::seguinte(const char* q, const char* fim) {
    const char* const p = q + 1;
    if (*q != kCR) return p;
    if (p == fim) {
        depoisDeCR_ = true;
        return p;
    }
    return *p == kLF ? p + 1 : p;
}

bool Varredura::outroCodigo(const char* p, std::size_t n, const char* fim) const {
    if (n < kLarguraChave || fim - p < 8) return false;
    const std::uint64_t w = palavra(p) & kCinco;
    // No high bit in w, w + 0x46.. (bytes above '9') or w - 0x30.. (bytes
    // below '0'): all five bytes are digits. A carry or borrow between
    // bytes only starts at a byte that is already marked.
    const std::uint64_t fora =
        (w | (w + ((kUns * 0x46) & kCinco)) | (w - ((kUns * 0x30) & kCinco))) & kAltos & kCinco;
    return (fora | static_cast<std::uint64_t>(w == padrao_)) == 0;
}

bool Varredura::casa(const char* colunas, std::size_t n) const {
    std::size_t i = 0;
    while (i < n && colunas[i] == ' ') ++i;
    while (n > i && colunas[n - 1] == ' ') --n;
    int v = 0;
    for (std::size_t k = i; k < n; ++k) {
        const unsigned d = static_cast<unsigned char>(colunas[k]) - unsigned{'0'};
        if (d > 9) {
            return numero::valor(std::string_view(colunas + i, n - i)) ==
                   static_cast<double>(codigo_);
        }
        v = v * 10 + static_cast<int>(d);
    }
    return v == codigo_;
}

void Varredura::linhaInteira(const char* p, std::size_t n) {
    if (n > kLinhaMaxima || !casa(p, std::min(n, kLarguraChave))) return;
    resultado_.assign(p, n);
}

void Varredura::trecho(const char* p, std::size_t n) {
    if (n == 0) return;
    if (altos_ != 0) {
        detector_.alimenta(p, n);
        if (!detector_.valido()) altos_ = 0;
    }
    std::size_t naChave = 0;  // bytes of this piece gathered in `chave_`
    if (colunas_ < kLarguraChave) {
        const std::size_t falta = kLarguraChave - colunas_;
        naChave = n < falta ? n : falta;
        std::memcpy(chave_ + colunas_, p, naChave);
        if (colunas_ + naChave == kLarguraChave) {
            decide(kLarguraChave);
            if (estado_ == Estado::casa) resto_.assign(chave_, kLarguraChave);
        }
    }
    if (colunas_ + n > kLinhaMaxima) {
        // Too long to be a record: nothing more of it is kept.
        estado_ = Estado::naoCasa;
        std::string().swap(resto_);
    } else if (estado_ == Estado::casa) {
        resto_.append(p + naChave, n - naChave);
    }
    colunas_ += n;
}

void Varredura::decide(std::size_t tamanhoChave) {
    estado_ = casa(chave_, tamanhoChave) ? Estado::casa : Estado::naoCasa;
}

void Varredura::fechaLinha() {
    detector_.fimDeLinha();
    if (estado_ == Estado::indefinido) {
        // Shorter than the key: the line is what was gathered of it.
        decide(colunas_);
        if (estado_ == Estado::casa) resto_.assign(chave_, colunas_);
    }
    if (estado_ == Estado::casa) resultado_ = resto_;
    resto_.clear();
    colunas_ = 0;
    estado_ = Estado::indefinido;
}
