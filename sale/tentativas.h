#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

/// Wrong operator codes counted per address. An operator code is four
/// digits: with nothing in the way, one peer on the network tries them all
/// in seconds. The first wrong codes cost nothing, as a person who mistypes
/// needs; each one after them makes the address wait before its next code is
/// taken, the wait doubling up to a cap. The free allowance comes back with
/// time, not with a right code: one wrong code is forgiven for every
/// `kTiquesPerdao` ticks in which the address types no wrong code, and a
/// right code changes nothing of the count (a guesser who knows one code
/// would otherwise win its free codes back at every login). The count
/// belongs to the address, not to a slot, so a reconnection does not clear
/// it. Time is counted in ticks of the window's one-second timer.
///
/// An address is forgotten when it holds nothing: its count back at 0 and no
/// wait. The table is bounded too. Between an "Inicia" and the next
/// "Termina" at most 32 addresses hold a slot, so the table always has room
/// for every address that can type a code: to make room it forgets the
/// address whose last wrong code is the oldest among those that hold no slot.
/// The bound is large: a peer would have to cycle through more than a
/// thousand address aliases to get one of its counts forgotten that way.
class TentativasOperador {
public:
    /// Wrong codes counted against an address that are answered at once.
    static constexpr std::uint32_t kErrosLivres = 5;
    /// Ticks of the wait after the first wrong code beyond those; each further
    /// one doubles it...
    static constexpr std::int32_t kEsperaInicial = 5;
    /// ... up to this: 5, 10, 20, 40, 80, 160, 320.
    static constexpr std::int32_t kEsperaMaxima = 320;
    /// Ticks without a wrong code from an address that forgive it one (five
    /// minutes): a counter who mistypes now and then never waits, and a
    /// guesser gets about one code per five minutes in the long run.
    static constexpr std::int64_t kTiquesPerdao = 300;
    /// Ticks between two log entries of wrong codes of one address while it
    /// goes on.
    static constexpr std::int64_t kTiquesEntreEntradas = 60;
    /// Addresses remembered at most (each costs about a hundred bytes).
    static constexpr std::size_t kMaxEnderecos = 1024;

    /// Ticks an address waits after a wrong code that brings its count to
    /// `contados` (0: none).
    static std::int32_t esperaApos(std::uint32_t contados);

    /// What a wrong code brings.
    struct Decisao {
        /// Wrong codes from the address since its count was last at 0, this
        /// one included: the number its log entry gives.
        std::uint32_t erros = 0;
        std::int32_t espera = 0;  ///< ticks before the next code is taken; 0: at once
        bool registra = false;    ///< log an entry for it
    };

    /// Tells whether an address holds a slot now; such an address is never
    /// forgotten to make room.
    using OcupaSlot = std::function<bool(const std::string&)>;

    /// A wrong code from `endereco` now.
    Decisao errou(const std::string& endereco, const OcupaSlot& ocupa);
    /// A right code from `endereco`: its count stays. When the address has
    /// waited since its count was last at 0, and has not logged in since that
    /// wait, answers the wrong codes it typed since its count was last at 0:
    /// the login is to be logged. Otherwise nothing.
    std::optional<std::uint32_t> acertou(const std::string& endereco);
    /// True while `endereco` waits: no code of it is taken.
    bool esperando(const std::string& endereco) const;
    /// An Enter from `endereco` while it waits: its prompt comes back when
    /// the wait ends. Nothing when it does not wait.
    void guardaEnter(const std::string& endereco);
    /// One tick of the one-second timer: waits run down, wrong codes are
    /// forgiven, addresses that hold nothing are forgotten. Answers the
    /// addresses whose wait has just ended with an Enter kept.
    std::vector<std::string> tique();

    /// The count of wrong codes held against `endereco`, which sets its
    /// waits; 0 when it has no entry.
    std::uint32_t contados(const std::string& endereco) const;
    /// Ticks left of the wait of `endereco`; 0 when it does not wait.
    std::int32_t esperaRestante(const std::string& endereco) const;
    /// Addresses remembered now.
    std::size_t tamanho() const { return enderecos_.size(); }

private:
    struct Entrada {
        std::uint32_t contados = 0;      ///< the count: +1 a wrong code, -1 a forgiveness
        std::uint32_t erros = 0;         ///< wrong codes since the count was last at 0
        std::int32_t restante = 0;       ///< ticks left of the wait
        std::int64_t quietos = 0;        ///< ticks since the last wrong code or forgiveness
        bool enterGuardado = false;      ///< an Enter came during the wait
        bool esperou = false;            ///< has waited since the count was last at 0
        bool retido = false;             ///< has waited since its last login was logged
        std::int64_t ultimoErro = 0;     ///< tick of the last wrong code
        std::int64_t ultimaEntrada = 0;  ///< tick of the last entry of wrong codes
    };

    /// Forgets the address whose last wrong code is the oldest among those
    /// that hold no slot (among all, should every one hold a slot).
    void abreEspaco(const OcupaSlot& ocupa);

    std::unordered_map<std::string, Entrada> enderecos_;
    std::int64_t agora_ = 0;
};
