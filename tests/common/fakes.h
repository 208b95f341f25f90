#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "interfaces/conjunto_sockets.h"
#include "interfaces/janela.h"

/// A socket set that records what is asked of it. Every send is kept as its
/// own element per connection index, so "one command, one send" is checkable.
struct FakeSockets : ConjuntoSockets {
    struct Socket {
        bool existe = false;
        bool conectado = false;
        bool escutando = false;
        std::int32_t porta = -1;
        std::string remoto;
        std::string pendente;         // data that "arrived" and is not read yet
        std::uint64_t fechadoEm = 0;  // stamp of the last connection's end
    };

    std::map<int, Socket> sockets;
    std::map<int, std::vector<std::string>> enviados;  // sends per index, each its own element
    std::vector<std::string> chamadas;                 // every call, in order, as text
    std::map<std::int64_t, std::string> pedidos;       // pending requests: id -> address
    std::set<std::int64_t> recusados;
    std::string enderecoPedido;       // what remoteHostIP(0) answers during a request
    ResultadoSocket resultadoListen;  // what the next listen answers
    ResultadoSocket resultadoAccept;  // what the next accept answers
    std::uint64_t fechamentos = 0;    // the last stamp given to a connection's end

    FakeSockets() { sockets[0].existe = true; }

    void defineLocalPort(int n, std::int32_t porta) override {
        sockets[n].porta = porta;
        chamadas.push_back("LocalPort " + std::to_string(n) + " " + std::to_string(porta));
    }
    ResultadoSocket listen(int n) override {
        chamadas.push_back("Listen " + std::to_string(n));
        if (resultadoListen.ok) sockets[n].escutando = true;
        return resultadoListen;
    }
    ResultadoSocket accept(int n, std::int64_t pedido) override {
        chamadas.push_back("Accept " + std::to_string(n) + " " + std::to_string(pedido));
        if (!resultadoAccept.ok) return resultadoAccept;
        Socket& s = sockets[n];
        s.conectado = true;
        s.remoto = pedidos.count(pedido) ? pedidos[pedido] : enderecoPedido;
        pedidos.erase(pedido);
        return {};
    }
    void recusa(std::int64_t pedido) override {
        chamadas.push_back("Recusa " + std::to_string(pedido));
        recusados.insert(pedido);
        pedidos.erase(pedido);
    }
    std::string remoteHostIP(int n) override {
        if (n == 0) return enderecoPedido;
        return sockets[n].remoto;
    }
    void close(int n) override {
        chamadas.push_back("Close " + std::to_string(n));
        termina(n);
        sockets[n].escutando = false;
    }
    void cria(int n) override {
        chamadas.push_back("Cria " + std::to_string(n));
        sockets[n] = Socket{};
        sockets[n].existe = true;
        sockets[n].fechadoEm = ++fechamentos;
    }
    void destroi(int n) override {
        chamadas.push_back("Destroi " + std::to_string(n));
        sockets.erase(n);
    }
    std::string leDados(int n) override {
        std::string d;
        d.swap(sockets[n].pendente);
        return d;
    }
    void envia(int n, std::string_view texto) override {
        if (!sockets[n].conectado) return;  // a closed connection sends nothing
        enviados[n].emplace_back(texto);
    }
    bool conectado(int n) override {
        auto it = sockets.find(n);
        return it != sockets.end() && it->second.conectado;
    }
    std::uint64_t fechadoEm(int n) override {
        auto it = sockets.find(n);
        if (it == sockets.end() || it->second.conectado) return 0;
        return it->second.fechadoEm;
    }
    bool escutando(int n) override {
        auto it = sockets.find(n);
        return it != sockets.end() && it->second.escutando;
    }
    void retomaAceite(int n) override { chamadas.push_back("RetomaAceite " + std::to_string(n)); }

    /// The connection of socket n ends, if it is open: a close, or the
    /// terminal's own close that the core is not told about.
    void termina(int n) {
        Socket& s = sockets[n];
        if (!s.conectado) return;
        s.conectado = false;
        s.fechadoEm = ++fechamentos;
    }

    /// The sends to socket n since the last call, and forgets them.
    std::vector<std::string> tomaEnviados(int n) {
        std::vector<std::string> v;
        v.swap(enviados[n]);
        return v;
    }
};

/// A main window that records what is asked of it; every log append as bytes.
struct FakeJanela : Janela {
    std::string caption = "Inicia";
    std::string porta = "1001";
    std::vector<std::string> conectados;
    std::vector<std::string> anexos;  // each log append, as bytes
    bool chkImprimir = false;
    int opcao = 1;  // 0 "Serial 0", 1 "Serial 1", 2 "Paralela"

    std::string captionIniciar() override { return caption; }
    void defineCaptionIniciar(std::string_view c) override { caption = std::string(c); }
    std::string textoPorta() override { return porta; }
    void limpaConectados() override { conectados.clear(); }
    void adicionaConectado(std::string_view linha) override { conectados.emplace_back(linha); }
    void anexaLog(std::string_view texto) override { anexos.emplace_back(texto); }
    DestinoImpressao destinoImpressao() override {
        if (!chkImprimir) return DestinoImpressao::Nenhum;
        if (opcao == 0) return DestinoImpressao::Serial0;
        return opcao == 2 ? DestinoImpressao::Paralela : DestinoImpressao::Serial1;
    }

    /// The whole log text.
    std::string log() const {
        std::string s;
        for (const auto& a : anexos) s += a;
        return s;
    }
};
