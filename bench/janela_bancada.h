#pragma once

#include <QHostAddress>
#include <QTcpServer>
#include <string>
#include <string_view>

#include "interfaces/janela.h"

/// What the benchmarks that run the core on a socket set share: the window
/// as the core sees it, and a free port to listen on.
namespace bancada {

/// The window as the core sees it: a caption, a port text, a log.
struct JanelaBancada : Janela {
    std::string caption = "Inicia";
    std::string porta;
    std::string log;
    void anexaLog(std::string_view texto) override { log += texto; }
    DestinoImpressao destinoImpressao() override { return DestinoImpressao::Nenhum; }
    std::string captionIniciar() override { return caption; }
    void defineCaptionIniciar(std::string_view c) override { caption = c; }
    std::string textoPorta() override { return porta; }
    void limpaConectados() override {}
    void adicionaConectado(std::string_view) override {}
};

/// A port no one listens on now, chosen by the system.
inline quint16 portaLivre() {
    QTcpServer s;
    s.listen(QHostAddress::AnyIPv4, 0);
    return s.serverPort();
}

}  // namespace bancada
