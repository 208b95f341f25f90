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
/// what the terminals are sent: per address the wrong codes in a row (each
/// "NAO ENCONTRADO" one more, unless the operator file could not be read;
/// the first "PRODUTO: " after an "OPERADOR: " forgets them), the wait they
/// bring, whether an Enter came during it, and the tick of its last log
/// entry. The runs hold the host to it.
///
/// An Enter in a block that arrives during the wait is known to be kept. One
/// in the block that starts the wait may be kept too, when it comes after the
/// key that ended the code; the model does not follow the field editor key by
/// key, so it only allows that one.
class ModeloTentativas {
public:
    /// Wrong codes in a row answered at once.
    static constexpr std::uint32_t kLivres = 5;
    /// Ticks an address waits after its n-th wrong code in a row: none for
    /// the first five, then 5, 10, 20, 40, 80, 160 and 320 from then on.
    static std::int32_t espera(std::uint32_t seguidos);

    struct Endereco {
        std::uint32_t seguidos = 0;
        std::int32_t espera = 0;  ///< ticks left
        bool enter = false;       ///< an Enter came during the wait
        bool talvez = false;      ///< the block that started the wait had an Enter
        std::int64_t ultimaEntrada = 0;
    };
    /// The log entry the last wrong code calls for.
    struct Devida {
        int slot = 0;
        std::string endereco;
        std::uint32_t seguidos = 0;
        std::int32_t espera = 0;
        bool comeca = false;  ///< the first wait of a run, else a minute on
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

    bool esperando(const std::string& endereco) const;
    /// Takes the entry due, if there is one.
    std::optional<Devida> tomaDevida();
    /// True when an entry was due and not written before the next wrong code
    /// or the end of the event; cleared by asking.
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
};

}  // namespace eventos
