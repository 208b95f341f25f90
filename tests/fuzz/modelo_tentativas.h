#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace eventos {

/// The host's answer to wrong operator codes, modelled apart from it, from
/// what the terminals are sent: per address the count of wrong codes held
/// against it (each "NAO ENCONTRADO" one more, unless the operator file could
/// not be read; one forgiven for every 300 ticks without one; a right code
/// changes nothing), the wrong codes since
/// that count was last at 0, the wait they bring, whether an Enter came
/// during it, and the tick of its last log entry; an address is forgotten
/// once its count is back at 0 with no wait. A login ("PRODUTO: " after
/// "OPERADOR: ") from an address that has waited since its count was last at
/// 0, and since its last logged login, calls for one entry. The runs hold the
/// host to it.
///
/// Every address's wrong codes are also taken from one pool: 60 codes when
/// full, one back every 10 ticks. While it holds less than one, an address
/// waits unless it is known: the first address that logged in on a slot
/// since Inicia (one a slot). A known address's codes are taken too, below
/// zero. The entries of addresses not known come at most once a minute
/// together (a login's after its own wait's excepted), the pool's when a code
/// has emptied it, and each asks the bound on the sum of peer-caused entries
/// (`ModeloCota`); a known address's never does.
///
/// An Enter in a block that arrives during the wait is known to be kept
/// (when the address is remembered). One in the block that starts the wait
/// may be kept too, when it comes after the key that ended the code; the
/// model does not follow the field editor key by key, so it only allows that
/// one.
/// The bound on the sum of the log entries peers can cause: 100 when full,
/// one back every 6 ticks.
class ModeloCota {
public:
    bool pede() {
        if (saldo_ < 6) return false;
        saldo_ -= 6;
        return true;
    }
    /// An entry that was logged (its ask is known to have been granted).
    void logada() { saldo_ -= 6; }
    void tique() { saldo_ = std::min<std::int64_t>(saldo_ + 1, 600); }

private:
    std::int64_t saldo_ = 600;
};

class ModeloTentativas {
public:
    explicit ModeloTentativas(ModeloCota& cota) : cota_(cota) {}
    /// Wrong codes counted against an address that are answered at once.
    static constexpr std::uint32_t kLivres = 5;
    /// Ticks without a wrong code that forgive one.
    static constexpr std::int32_t kPerdao = 300;
    /// Ticks an address waits after a wrong code that brings its count to
    /// `contados`: none up to five, then 5, 10, 20, 40, 80, 160 and 320 from
    /// then on.
    static std::int32_t espera(std::uint32_t contados);

    struct Endereco {
        std::uint32_t contados = 0;  ///< the count, which sets the wait
        std::uint32_t erros = 0;     ///< wrong codes since the count was last at 0
        std::int32_t espera = 0;     ///< ticks left
        std::int32_t quietos = 0;    ///< ticks since the last wrong code or forgiveness
        bool enter = false;          ///< an Enter came during the wait
        bool talvez = false;         ///< the block that started the wait had an Enter
        bool esperou = false;        ///< has waited since the count was last at 0
        bool retido = false;         ///< has waited since its last logged login
        std::int64_t ultimaEntrada = 0;
    };
    /// A log entry the model calls for: of wrong codes, or of a login.
    struct Devida {
        int slot = 0;
        std::string endereco;
        std::uint32_t erros = 0;
        std::int32_t espera = 0;
        bool comeca = false;    ///< the first wait since the count was last at 0, else a minute on
        bool conjunto = false;  ///< the pool's entry: `erros` codes since it was full
    };

    /// A send to terminal n, whose address is `endereco`. Answers what it
    /// counted, for the summary, or nullptr.
    const char* enviado(int n, const std::string& endereco, std::string_view texto);
    /// The operator file could not be read in the lookup just made: the
    /// "NAO ENCONTRADO" that follows is no wrong code.
    void operadoresIlegiveis() { ilegiveis_ = true; }
    /// A block of `endereco`'s terminal dropped during the wait; `naoEncontrado`
    /// when the terminal shows "NAO ENCONTRADO". Answers whether an Enter was kept.
    bool bloqueado(const std::string& endereco, bool naoEncontrado, std::string_view bloco);
    /// The block being delivered now; empty between deliveries.
    void entregando(std::string_view bloco) { bloco_ = bloco; }
    /// An address whose wait ends in a tick, and whether an Enter is kept for
    /// sure or may be.
    struct Fim {
        std::string endereco;
        bool certo = false;
    };
    /// One tick: answers the addresses whose wait ends in it with an Enter
    /// kept, or perhaps kept.
    std::vector<Fim> tique();
    /// Wrong codes forgiven by the ticks since the last call.
    std::uint64_t tomaPerdoados();

    bool esperando(const std::string& endereco) const;
    /// "Inicia": no address known.
    void inicia() {
        conhecidos_.fill(std::string());
        entraram_.clear();
    }
    bool conhecido(const std::string& endereco) const;
    /// Logged in on any slot since "Inicia": the first of each slot, and up
    /// to 1,024 others.
    bool entrouDesdeInicio(const std::string& endereco) const {
        return conhecido(endereco) || entraram_.count(endereco) != 0;
    }
    /// A connection accepted on slot n: it has not logged in yet.
    void conectou(int n) {
        if (n >= 1 && n <= 32) entrouNaConexao_[static_cast<std::size_t>(n)] = false;
    }
    /// Whether the connection on slot n has logged in since it was accepted.
    bool entrouNaConexao(int n) const {
        return n >= 1 && n <= 32 && entrouNaConexao_[static_cast<std::size_t>(n)];
    }
    /// Takes the entry of wrong codes due, if there is one.
    std::optional<Devida> tomaDevida();
    /// A right code just checked on terminal n, whose address is `endereco`,
    /// has been logged: answers the entry the model calls for, if it calls
    /// for one, and takes it.
    std::optional<Devida> acerto(int n, const std::string& endereco);
    /// True when an entry was due and not written before the next wrong code,
    /// the login's prompt or the end of the event; cleared by asking.
    bool tomaFalta();
    const std::map<std::string, Endereco>& enderecos() const { return enderecos_; }

private:
    bool conjuntoVazio() const { return conjunto_ < 10; }
    bool portaAberta() const { return agora_ - ultimaPorta_ >= 60; }
    /// Whether a login of `endereco`, which has waited, is to be logged now,
    /// as far as the gate of the addresses not known goes.
    bool loginPassa(const std::string& endereco) const {
        return conhecido(endereco) || portaAberta() || endereco == ultimoPelaPorta_;
    }

    ModeloCota& cota_;
    std::map<std::string, Endereco> enderecos_;
    std::array<bool, 33> emLogin_{};  ///< "OPERADOR: " shown and no "PRODUTO: " since
    std::array<std::string, 33> conhecidos_{};
    std::set<std::string> entraram_;
    std::array<bool, 33> entrouNaConexao_{};
    std::int64_t conjunto_ = 600;     ///< the pool, in ticks; a code is 10
    std::uint32_t doConjunto_ = 0;    ///< codes taken since the pool was full
    std::int64_t ultimaPorta_ = -60;  ///< tick of the last entry of an address not known
    std::string ultimoPelaPorta_;
    std::optional<Devida> devida_;
    bool falta_ = false;
    std::string_view bloco_;
    std::int64_t agora_ = 0;
    bool ilegiveis_ = false;
    std::uint64_t perdoados_ = 0;
};

}  // namespace eventos
