#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

/// Wrong operator codes in a row, counted per address. An operator code is
/// four digits: with nothing in the way, one peer on the network tries them
/// all in seconds. The first wrong codes in a row cost nothing, as a person
/// who mistypes needs; each one after them makes the address wait before its
/// next code is taken, the wait doubling up to a cap. A right code forgets
/// the address. The count belongs to the address, not to a slot, so a
/// reconnection does not clear it. Time is counted in ticks of the window's
/// one-second timer.
///
/// The table is bounded. Only addresses with a wrong code have an entry, and
/// between an "Inicia" and the next "Termina" at most 32 addresses hold a
/// slot, so the table always has room for every address that can type a
/// code: to make room it forgets an address that holds no slot.
class TentativasOperador {
public:
    /// Wrong codes in a row that are answered at once, as they always were.
    static constexpr std::uint32_t kErrosLivres = 5;
    /// Ticks of the wait after the first wrong code beyond those; each further
    /// one doubles it...
    static constexpr std::int32_t kEsperaInicial = 5;
    /// ... up to this: 5, 10, 20, 40, 80, 160, 320.
    static constexpr std::int32_t kEsperaMaxima = 320;
    /// Ticks between two log entries of one address while it goes on.
    static constexpr std::int64_t kTiquesEntreEntradas = 60;
    /// Addresses remembered at most.
    static constexpr std::size_t kMaxEnderecos = 64;

    /// Ticks an address waits after its n-th wrong code in a row (0: none).
    static std::int32_t esperaApos(std::uint32_t seguidos);

    /// What a wrong code brings.
    struct Decisao {
        std::uint32_t seguidos = 0;  ///< wrong codes in a row, this one included
        std::int32_t espera = 0;     ///< ticks before the next code is taken; 0: at once
        bool registra = false;       ///< log an entry for it
    };

    /// Tells whether an address holds a slot now; such an address is never
    /// forgotten to make room.
    using OcupaSlot = std::function<bool(const std::string&)>;

    /// A wrong code from `endereco` now.
    Decisao errou(const std::string& endereco, const OcupaSlot& ocupa);
    /// A right code from `endereco`: its count is forgotten.
    void acertou(const std::string& endereco);
    /// True while `endereco` waits: no code of it is taken.
    bool esperando(const std::string& endereco) const;
    /// An Enter from `endereco` while it waits: its prompt comes back when
    /// the wait ends. Nothing when it does not wait.
    void guardaEnter(const std::string& endereco);
    /// One tick of the one-second timer. Answers the addresses whose wait has
    /// just ended with an Enter kept.
    std::vector<std::string> tique();

    /// Wrong codes in a row from `endereco`; 0 when it has no entry.
    std::uint32_t seguidos(const std::string& endereco) const;
    /// Ticks left of the wait of `endereco`; 0 when it does not wait.
    std::int32_t esperaRestante(const std::string& endereco) const;
    /// Addresses remembered now.
    std::size_t tamanho() const { return enderecos_.size(); }

private:
    struct Entrada {
        std::uint32_t seguidos = 0;
        std::int32_t restante = 0;       ///< ticks left of the wait
        bool enterGuardado = false;      ///< an Enter came during the wait
        std::int64_t ultimoErro = 0;     ///< tick of the last wrong code
        std::int64_t ultimaEntrada = 0;  ///< tick of the last entry logged
    };

    /// Forgets the address whose last wrong code is the oldest among those
    /// that hold no slot (among all, should every one hold a slot).
    void abreEspaco(const OcupaSlot& ocupa);

    std::unordered_map<std::string, Entrada> enderecos_;
    std::int64_t agora_ = 0;
};
