#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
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
///
/// Counts per address alone give a peer with many address aliases five free
/// codes on each. So the wrong codes of every address are also counted
/// together, in one pool that holds `kCodigosDoConjunto` codes and gets one
/// back every `kTiquesPorCodigo` ticks. An address that has not logged in
/// since "Inicia" has its codes taken only while the pool holds at least one:
/// otherwise it waits, as a held-back address does, whatever its own count.
/// The shop's own counters are the exception: the first address that logs in
/// on each of the 32 slots after "Inicia" is known until the next one, and a
/// known address waits only for its own count. Its wrong codes are still
/// taken from the pool (which may then run below zero), so that codes from
/// known and unknown addresses together come no faster than the faster of
/// the two bounds. There are at most 32 known addresses: a peer who knows a
/// code and logs in from many aliases gets no more.
///
/// The log hears of the unknown addresses' wrong codes at most once a
/// minute, however many addresses they come from.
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
    /// Wrong codes the pool of every address holds when it is full: more than
    /// a shop's counters mistype before they have logged in, far less than
    /// the five free codes of many aliases.
    static constexpr std::int64_t kCodigosDoConjunto = 60;
    /// Ticks in which the pool gets one code back: all 10,000 codes through
    /// it take (10,000 - 60) x 10 ticks, more than 27 hours.
    static constexpr std::int64_t kTiquesPorCodigo = 10;
    /// Slots whose first login is remembered.
    static constexpr std::size_t kSlots = 32;
    /// Addresses remembered as having logged in since "Inicia", besides the
    /// first of each slot (each costs about a hundred bytes).
    static constexpr std::size_t kMaxEntraram = 1024;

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
        /// The entry is of the pool: codes of addresses not known are held
        /// back, `espera` ticks, and `erros` counts the wrong codes the pool
        /// has taken since it was last full.
        bool doConjunto = false;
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
    /// `endereco` has logged in on `slot` (1 to 32): it is known from now on
    /// if it is the first to log in on that slot since `inicia`.
    void entrou(const std::string& endereco, int slot);
    /// "Inicia": no address is known.
    void inicia();
    /// True when `endereco` is one of the first to log in on a slot since
    /// "Inicia".
    bool conhecido(const std::string& endereco) const;
    /// True when `endereco` has logged in on any slot since "Inicia": a
    /// terminal that connections without a login must not keep out. The
    /// first of each slot always; the others up to kMaxEntraram of them,
    /// which a peer who knows a code can fill but never empty of the firsts.
    bool entrouDesdeInicio(const std::string& endereco) const;
    /// True while `endereco` waits, for its own count or, not being known,
    /// for the pool: no code of it is taken.
    bool esperando(const std::string& endereco) const;
    /// True while the pool holds no code: addresses not known wait.
    bool conjuntoVazio() const { return conjunto_ < kTiquesPorCodigo; }
    /// Ticks until the pool holds a code again; 0 when it holds one.
    std::int64_t esperaDoConjunto() const;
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
    /// that hold no slot and are not known (among all, should every one).
    void abreEspaco(const OcupaSlot& ocupa);
    /// The gate of the log entries of addresses not known: one a minute.
    bool portaAberta() const { return agora_ - ultimaEntradaConjunto_ >= kTiquesEntreEntradas; }
    /// An entry of `endereco` passes the gate now.
    void passaPelaPorta(const std::string& endereco) {
        ultimaEntradaConjunto_ = agora_;
        ultimoPelaPorta_ = endereco;
    }

    std::unordered_map<std::string, Entrada> enderecos_;
    std::int64_t agora_ = 0;
    /// The pool, in ticks: a code is worth kTiquesPorCodigo of them.
    std::int64_t conjunto_ = kCodigosDoConjunto * kTiquesPorCodigo;
    /// Wrong codes taken from the pool since it was last full.
    std::uint32_t doConjunto_ = 0;
    /// Tick of the last entry of an address not known (or of the pool).
    std::int64_t ultimaEntradaConjunto_ = -kTiquesEntreEntradas;
    /// The address of that entry.
    std::string ultimoPelaPorta_;
    /// Per slot, the first address that logged in on it since "Inicia".
    std::array<std::string, kSlots + 1> conhecidos_{};
    /// The other addresses that logged in since "Inicia", up to kMaxEntraram.
    std::unordered_set<std::string> entraram_;
};
