#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTcpServer>
#include <QTimer>
#include <QWindow>
#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/frm_terminal_qt.h"
#include "tests/common/porta_reservada.h"

namespace apoio {

/// What a terminal sees when it is taken on: clear screen, "OPERADOR: ".
inline constexpr std::string_view kPromptOperador =
    "\x1b[H\x1b[J"
    "OPERADOR: ";

/// Runs the event loop until `condicao` holds or `ms` milliseconds have gone
/// by; each round waits for the next event, or 2 ms at most. The rounds are
/// bounded too, a thousand a millisecond: a loop kept busy by a zero timer
/// (an engine run on the window's thread) turns fast, and a fixed count of
/// rounds would end it early on a loaded machine.
template <class Condicao>
bool espera(Condicao condicao, int ms = 5000) {
    const QDeadlineTimer prazo(ms);
    const std::int64_t voltas = std::int64_t{1000} * ms;
    for (std::int64_t volta = 0; volta < voltas; ++volta) {
        if (condicao()) return true;
        if (prazo.hasExpired()) break;
        QTimer despertador;
        despertador.setSingleShot(true);
        despertador.start(2);
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return condicao();
}

/// A counter terminal: a TCP client bound to its own loopback address.
class Terminal {
public:
    explicit Terminal(std::string endereco) : endereco_(std::move(endereco)) {}
    ~Terminal() { fecha(); }
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    /// Connects from its address to the host on 127.0.0.1:porta.
    bool conecta(quint16 porta) {
        fecha();
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd_ < 0) return false;
        if (recepcao_ > 0) {
            ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &recepcao_, sizeof recepcao_);
        }
        sockaddr_in local{};
        local.sin_family = AF_INET;
        ::inet_pton(AF_INET, endereco_.c_str(), &local.sin_addr);
        sockaddr_in host{};
        host.sin_family = AF_INET;
        host.sin_port = htons(porta);
        ::inet_pton(AF_INET, "127.0.0.1", &host.sin_addr);
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
            ::connect(fd_, reinterpret_cast<sockaddr*>(&host), sizeof host) != 0) {
            fecha();
            return false;
        }
        ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
        recebido.clear();
        fechado = false;
        return true;
    }

    /// Makes the next connection's receive buffer this small, so that a
    /// terminal that does not read pushes back early.
    void defineRecepcao(int bytes) { recepcao_ = bytes; }

    /// Sends what the system takes at once; answers how many bytes that was.
    std::size_t tentaEnviar(std::string_view bytes) {
        if (fd_ < 0) return 0;
        const ssize_t r = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        return r > 0 ? static_cast<std::size_t>(r) : 0;
    }

    void envia(std::string_view bytes) {
        if (fd_ >= 0) (void)::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    }

    /// Takes in whatever has arrived; notes the end of the connection.
    void drena() {
        char buf[4096];
        while (fd_ >= 0 && !fechado) {
            const ssize_t r = ::recv(fd_, buf, sizeof buf, 0);
            if (r > 0) {
                recebido.append(buf, static_cast<std::size_t>(r));
            } else if (r == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
                fechado = true;
            } else {
                break;
            }
        }
    }

    /// Waits until the received bytes end with `fim`.
    bool esperaFim(std::string_view fim, int ms = 5000) {
        return espera(
            [&] {
                drena();
                return recebido.size() >= fim.size() &&
                       std::string_view(recebido).substr(recebido.size() - fim.size()) == fim;
            },
            ms);
    }

    /// Waits until the host has ended the connection.
    bool esperaFechado(int ms = 5000) {
        return espera(
            [&] {
                drena();
                return fechado;
            },
            ms);
    }

    /// Sends one key and waits for the bytes it brings back to end with `eco`.
    bool tecla(std::string_view k, std::string_view eco) {
        envia(k);
        return esperaFim(eco);
    }

    /// Ends the connection with a reset (RST) instead of FIN.
    void reseta() {
        if (fd_ < 0) return;
        linger l{1, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &l, sizeof l);
        fecha();
    }

    /// Ends the sending half: the host sees an orderly close.
    void encerraEnvio() {
        if (fd_ >= 0) ::shutdown(fd_, SHUT_WR);
    }

    void fecha() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

    std::string recebido;
    bool fechado = false;

private:
    std::string endereco_;
    int fd_ = -1;
    int recepcao_ = 0;
};

/// The real window, with its controls at hand by name.
struct Host {
    PortaReservada reserva;  // held for the window's whole life
    FrmTerminal janela;
    quint16 porta = reserva.porta();

    template <class T>
    T* controle(const char* nome) {
        return janela.findChild<T*>(QString::fromLatin1(nome));
    }
    QPushButton* btIniciar() { return controle<QPushButton>("btIniciar"); }
    QLineEdit* vPorta() { return controle<QLineEdit>("VPorta"); }

    std::vector<std::string> conectados() {
        std::vector<std::string> linhas;
        auto* lista = controle<QListWidget>("VConectados");
        linhas.reserve(static_cast<std::size_t>(lista->count()));
        for (int i = 0; i < lista->count(); ++i)
            linhas.push_back(lista->item(i)->text().toStdString());
        return linhas;
    }

    /// Types the port held for it into VPorta and presses "Inicia".
    bool inicia() {
        vPorta()->setText(QString::number(porta));
        btIniciar()->click();
        return btIniciar()->text() == QStringLiteral("Termina");
    }
};

/// The terminal at 127.0.0.n.
inline std::string loopback(int n) { return "127.0.0." + std::to_string(n); }

/// Shows the window and waits until it is laid out in its frame: on a
/// platform that draws a frame (a real X or Wayland display), until the frame
/// is known and the window has had time to take its final size; offscreen,
/// where no frame comes, as soon as it is visible.
inline bool mostraNaMoldura(FrmTerminal& janela) {
    janela.show();
    if (!espera([&] { return janela.isVisible(); })) return false;
    if (QGuiApplication::platformName() == QStringLiteral("offscreen")) return true;
    const bool moldura = espera(
        [&] { return janela.windowHandle() && !janela.windowHandle()->frameMargins().isNull(); },
        3000);
    espera([] { return false; }, 200);  // the size set once the frame is known
    return moldura;
}

/// Shows the window and waits until it is the active one, so that keys and
/// shortcuts reach the control with the focus.
inline bool mostraAtiva(FrmTerminal& janela) {
    janela.show();
    janela.activateWindow();
    return espera(
        [&] { return janela.isActiveWindow() && QApplication::focusWidget() != nullptr; });
}

/// How many times `parte` occurs in `texto`, side by side or apart.
inline int vezes(std::string_view texto, std::string_view parte) {
    int n = 0;
    for (std::size_t p = texto.find(parte); p != std::string_view::npos;
         p = texto.find(parte, p + parte.size())) {
        ++n;
    }
    return n;
}

}  // namespace apoio
