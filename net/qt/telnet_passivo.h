#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

/// The telnet side of one terminal connection, passive: a connection is a
/// telnet client only once it has sent a telnet command (IAC, 255, followed
/// by a command byte 240 to 254), and until then its bytes pass both ways
/// untouched. From then on the host agrees to echo (WILL ECHO) and to
/// suppress go-ahead both ways (WILL SGA, DO SGA), so that the client sends
/// each key at once and shows only what the host echoes; it refuses every
/// other option once (DONT, WONT) and never asks for anything on its own.
/// Commands and subnegotiations are taken out of the input wherever they
/// fall, also across reads; CR LF and CR NUL become the one CR a terminal's
/// Enter is; IAC IAC is the byte 255; every 255 sent is doubled.
///
/// Bounds against a hostile peer: nothing of a subnegotiation is kept (its
/// body is skipped as it arrives), so the state is this object's few bytes
/// whatever the input; each byte costs a constant; the input never grows (a
/// read gives at most one byte more than it holds: a 255 held back from the
/// read before); and the answers to one connection never pass
/// kMaxBytesRespostas bytes over its life, since each option is refused at
/// most once and the three agreed ones change at most kMaxMudancas times.
///
/// Written here rather than on Debian's libtelnet (0.21, in Debian 12 and
/// 13): besides the detection of a telnet client and the Enter rules, which
/// would be ours anyway, that library answers a refused option every time it
/// is offered (an answer per request, unbounded), hands the body of a
/// subnegotiation longer than 16 KB on as data, and starts inflating the
/// input with zlib when a peer sends IAC SB COMPRESS2 IAC SE that was never
/// negotiated (about 1 KB became 1 MB of keys when tried).
class TelnetPassivo {
public:
    /// Changes of the agreed options (on and off) answered on one connection.
    static constexpr int kMaxMudancas = 16;
    /// The most the host ever answers one connection: every option refused
    /// once each way, and the changes.
    static constexpr std::size_t kMaxBytesRespostas = std::size_t{256 * 2 + kMaxMudancas} * 3;

    /// Takes the bytes of one read: what the terminal typed is appended to
    /// `teclas`, the host's answers to the negotiation to `respostas` (to be
    /// sent as they are, before anything else sent after this read).
    void recebe(std::string_view lidos, std::string& teclas, std::string& respostas);
    /// Appends `texto` to `destino` as it goes on the wire: each 255 doubled
    /// once the connection speaks telnet, unchanged before.
    void envia(std::string_view texto, std::string& destino) const;
    /// True once the connection has sent a telnet command.
    bool ativo() const { return ativo_; }

private:
    enum class Estado : std::uint8_t {
        dados,     ///< plain bytes
        iac,       ///< after an IAC
        opcao,     ///< after IAC and WILL, WONT, DO or DONT: the option byte
        sub,       ///< inside a subnegotiation
        subIac,    ///< an IAC inside a subnegotiation
        iacBruto,  ///< not telnet yet, an IAC at the end of the last read
    };
    /// An option's state, one way: RFC 1143's NO and YES (a passive side
    /// never asks, so it is never waiting for an answer), and whether a
    /// refusal was already sent.
    struct Opcao {
        bool sim = false;
        bool recusada = false;
    };

    /// One byte in telnet mode.
    void byteTelnet(unsigned char c, std::string& teclas, std::string& respostas);
    /// One byte of data in telnet mode: CR LF and CR NUL become CR.
    void dado(unsigned char c, std::string& teclas);
    /// IAC and a command byte (240 to 255) in telnet mode.
    void comando(unsigned char c, std::string& teclas);
    /// IAC, verb (WILL, WONT, DO, DONT) and option: the answer, if any.
    void negocia(unsigned char verbo, unsigned char opcao, std::string& respostas);
    /// Appends IAC, `verbo`, `opcao` to `respostas`.
    static void responde(unsigned char verbo, unsigned char opcao, std::string& respostas);

    bool ativo_ = false;
    Estado estado_ = Estado::dados;
    unsigned char verbo_ = 0;         ///< the verb whose option byte comes next
    bool depoisDeCr_ = false;         ///< the last byte typed was CR
    int mudancas_ = 0;                ///< changes of agreed options answered
    std::array<Opcao, 256> nosso_{};  ///< the host's side of each option (DO, DONT)
    std::array<Opcao, 256> dele_{};   ///< the terminal's side (WILL, WONT)
};
