#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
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
/// An Enter in a block that arrives during the wait is known to be kept. One
/// in the block that starts the wait may be kept too, when it comes after the
/// key that ended the code; the model does not follow the field editor key by
/// key, so it only allows that one.
class ModeloTentativas {
public:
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
        bool comeca = false;  ///< the first wait since the count was last at 0, else a minute on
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
    std::map<std::string, Endereco> enderecos_;
    std::array<bool, 33> emLogin_{};  ///< "OPERADOR: " shown and no "PRODUTO: " since
    std::optional<Devida> devida_;
    bool falta_ = false;
    std::string_view bloco_;
    std::int64_t agora_ = 0;
    bool ilegiveis_ = false;
    std::uint64_t perdoados_ = 0;
};

}  // namespace eventos
