// End to end: the real host window, listening on a free port, and several
// simulated counter terminals (the pdvterm program) connected from their own
// loopback addresses at once. What each terminal shows goes through a VT100
// emulator inside the simulator; the tests read its screen dumps, its
// printers' files and the host's log.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "console/frm_terminal_qt.h"
#include "tests/common/porta_reservada.h"
#include "tests/common/registro_venda.h"

namespace {

using Linhas = std::vector<std::string>;

/// One screen dump of the simulator: its rows, trailing blanks cut.
struct Tela {
    Linhas linhas;
    int linhaCursor = 0;
    int colunaCursor = 0;
};

/// The screens a simulator printed, by title, in the order printed.
std::map<std::string, Tela> leTelas(const QByteArray& saida) {
    std::map<std::string, Tela> telas;
    const std::string s = saida.toStdString();
    std::size_t pos = 0;
    const std::string abre = "--- screen: ";
    const std::string fecha = "--- end of screen ---\n";
    while ((pos = s.find(abre, pos)) != std::string::npos) {
        const std::size_t fimTitulo = s.find(" (cursor at row ", pos);
        const std::size_t fimCabecalho = s.find('\n', pos);
        const std::size_t fim = s.find(fecha, fimCabecalho);
        if (fimTitulo == std::string::npos || fimCabecalho == std::string::npos ||
            fim == std::string::npos) {
            break;
        }
        Tela t;
        std::sscanf(s.c_str() + fimTitulo, " (cursor at row %d, column %d)", &t.linhaCursor,
                    &t.colunaCursor);
        std::size_t l = fimCabecalho + 1;
        while (l < fim) {
            const std::size_t nl = s.find('\n', l);
            t.linhas.push_back(s.substr(l, nl - l));
            l = nl + 1;
        }
        telas[s.substr(pos + abre.size(), fimTitulo - pos - abre.size())] = t;
        pos = fim;
    }
    return telas;
}

std::string leArquivo(const QString& caminho) {
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly)) return "<missing>";
    return f.readAll().toStdString();
}

/// A simulated terminal: the pdvterm program run on a script, connected from
/// its own loopback address, its printers writing into a directory of its own.
struct Terminal {
    Terminal(QString endereco, std::string roteiro, QStringList extra = {})
        : endereco(std::move(endereco)), roteiro(std::move(roteiro)), extra(std::move(extra)) {}

    QString endereco;
    std::string roteiro;
    QStringList extra;
    QTemporaryDir dir;
    QProcess processo;

    bool iniciado = false;
    QByteArray saida;  // what it printed: the screen dumps
    QByteArray erros;

    QString impressoras() const { return dir.filePath("impressoras"); }
    std::string impresso(const char* porta) const {
        return leArquivo(impressoras() + "/" + porta + ".txt");
    }
};

class VendaE2E : public ::testing::Test {
protected:
    void SetUp() override {
        janela_ = std::make_unique<FrmTerminal>();
        janela_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(janela_.get()));

        porta_ = reserva_.porta();
        ASSERT_NE(porta_, 0);
        auto* vporta = controle<QLineEdit>("VPorta");
        vporta->setFocus();
        QTest::keyClick(vporta, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(vporta, QString::number(porta_));
        ASSERT_EQ(vporta->text(), QString::number(porta_));

        auto* iniciar = controle<QPushButton>("btIniciar");
        QTest::mouseClick(iniciar, Qt::LeftButton);
        ASSERT_EQ(iniciar->text(), QString("Termina"));
    }

    void TearDown() override {
        for (auto& t : terminais_) {
            if (t->processo.state() != QProcess::NotRunning) {
                t->processo.kill();
                t->processo.waitForFinished(5000);
            }
        }
        janela_.reset();
    }

    template <class T>
    T* controle(const char* nome) {
        T* c = janela_->findChild<T*>(nome);
        EXPECT_NE(c, nullptr) << nome;
        return c;
    }

    /// Clicks a check box or an option button on its box, as a person does.
    void clica(QAbstractButton* b) {
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
    }

    Terminal& novoTerminal(QString endereco, std::string roteiro, QStringList extra = {}) {
        terminais_.push_back(
            std::make_unique<Terminal>(std::move(endereco), std::move(roteiro), std::move(extra)));
        return *terminais_.back();
    }

    /// Starts every terminal not yet run, and serves the host's events until
    /// they have all ended, or the deadline has passed.
    void executa(int prazoMs = 60000) {
        std::vector<Terminal*> rodando;
        for (auto& t : terminais_) {
            if (t->iniciado) continue;
            t->iniciado = true;
            const QString script = t->dir.filePath("roteiro.txt");
            QFile f(script);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(t->roteiro.data(), static_cast<qint64>(t->roteiro.size()));
            f.close();
            QStringList args = {
                "--host",      "127.0.0.1", "--port",        QString::number(porta_),
                "--bind",      t->endereco, "--printer-dir", t->impressoras(),
                "--key-delay", "30",        "--script",      script};
            args += t->extra;
            t->processo.start(PDVTERM_PATH, args);
            ASSERT_TRUE(t->processo.waitForStarted(5000)) << t->endereco.toStdString();
            rodando.push_back(t.get());
        }
        QDeadlineTimer prazo(prazoMs);
        auto acabaram = [&] {
            for (Terminal* t : rodando) {
                if (t->processo.state() != QProcess::NotRunning) return false;
            }
            return true;
        };
        while (!acabaram() && !prazo.hasExpired()) QTest::qWait(10);
        for (Terminal* t : rodando) {
            t->saida = t->processo.readAllStandardOutput();
            t->erros = t->processo.readAllStandardError();
            EXPECT_EQ(t->processo.state(), QProcess::NotRunning)
                << t->endereco.toStdString() << " still running at the deadline";
            EXPECT_EQ(t->processo.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(t->processo.exitCode(), 0)
                << t->endereco.toStdString() << ": " << t->erros.toStdString() << "\n"
                << t->saida.toStdString();
        }
    }

    static std::map<std::string, Tela> telas(const Terminal& t) { return leTelas(t.saida); }

    std::string log() const { return janela_->textoLog(); }

    apoio::PortaReservada reserva_;  // held for the whole test
    std::unique_ptr<FrmTerminal> janela_;
    quint16 porta_ = 0;
    std::vector<std::unique_ptr<Terminal>> terminais_;
};

// The operator and the products of samples/usuario.txt and samples/produto.txt.
constexpr const char* kOperador = "0001";
// The weighed product's description is Windows-1252: P, A tilde, O, ...
constexpr const char* kDescricaoContado = "LEITE INTEGRAL 1L";
constexpr const char* kValorContado = "4,79";
constexpr const char* kDescricaoPesado = "P\xc3O FRANC\xcaS";
constexpr const char* kValorPesado = "14,90";

const std::string kLogin = std::string("wait \"OPERADOR: \"\n") + "keys " + std::string(kOperador) +
                           "\n" + "wait \"PRODUTO: \"\n";

using apoio::registroImpresso;
using apoio::registroLog;

TEST_F(VendaE2E, TresCaixasAoMesmoTempoContadoPesadoEOperadorErrado) {
    clica(controle<QCheckBox>("chkimprimir"));  // print, on "Serial 1" as chosen at start
    ASSERT_TRUE(controle<QCheckBox>("chkimprimir")->isChecked());

    Terminal& contado = novoTerminal("127.0.0.2",
                                     "wait \"OPERADOR: \"\n"
                                     "screen operador\n"
                                     "keys " +
                                         std::string(kOperador).substr(0, 3) +
                                         "\n"
                                         "wait \"OPERADOR: ***\"\n"
                                         "screen tres digitos\n"
                                         "keys " +
                                         std::string(kOperador).substr(3) +
                                         "\n"
                                         "wait \"PRODUTO: \"\n"
                                         "screen produto\n"
                                         "keys 101\n"
                                         "wait \"PRODUTO: 101\"\n"
                                         "keys <enter>\n"
                                         "wait QTD:\n"
                                         "screen quantidade\n"
                                         "keys 3<enter>\n"
                                         "wait VENDA FINALIZADA\n"
                                         "screen fechado\n"
                                         "keys <enter>\n"
                                         "wait \"PRODUTO: \"\n"
                                         "screen proximo\n");
    Terminal& pesado = novoTerminal("127.0.0.3",
                                    kLogin +
                                        "keys 205<enter>\n"
                                        "wait AGUARDANDO PESO...\n"
                                        "screen aguardando\n"
                                        "wait VENDA FINALIZADA\n"
                                        "screen fechado\n",
                                    {"--weight", "01234", "--scale-delay", "500"});
    Terminal& errado = novoTerminal("127.0.0.4",
                                    "wait \"OPERADOR: \"\n"
                                    "keys 9876\n"
                                    "wait NAO ENCONTRADO\n"
                                    "screen nao encontrado\n"
                                    "keys <enter>\n"
                                    "wait \"OPERADOR: \"\n"
                                    "screen de novo\n");
    executa();

    const auto c = telas(contado);
    EXPECT_EQ(c.at("operador").linhas, Linhas{"OPERADOR:"});
    EXPECT_EQ(c.at("operador").colunaCursor, 11);
    EXPECT_EQ(c.at("tres digitos").linhas, Linhas{"OPERADOR: ***"});
    EXPECT_EQ(c.at("produto").linhas, Linhas{"PRODUTO:"});
    EXPECT_EQ(c.at("quantidade").linhas, (Linhas{"PRODUTO: 101", "QTD:"}));
    EXPECT_EQ(c.at("quantidade").linhaCursor, 2);
    EXPECT_EQ(c.at("quantidade").colunaCursor, 5);
    EXPECT_EQ(c.at("fechado").linhas, Linhas{"VENDA FINALIZADA"});
    EXPECT_EQ(c.at("proximo").linhas, Linhas{"PRODUTO:"});
    EXPECT_EQ(c.at("final").linhas, Linhas{"PRODUTO:"});  // the Enter was not typed into it

    const auto p = telas(pesado);
    EXPECT_EQ(p.at("aguardando").linhas, Linhas{"AGUARDANDO PESO..."});
    EXPECT_EQ(p.at("fechado").linhas, Linhas{"VENDA FINALIZADA"});

    const auto e = telas(errado);
    EXPECT_EQ(e.at("nao encontrado").linhas, (Linhas{"OPERADOR", "NAO ENCONTRADO"}));
    EXPECT_EQ(e.at("de novo").linhas, Linhas{"OPERADOR:"});

    EXPECT_EQ(contado.impresso("serial1"), registroImpresso(kDescricaoContado, kValorContado, "3"));
    EXPECT_EQ(pesado.impresso("serial1"),
              registroImpresso(kDescricaoPesado, kValorPesado, "1.234"));
    for (const Terminal* t : {&contado, &pesado, &errado}) {
        EXPECT_EQ(t->impresso("serial0"), "<missing>") << t->endereco.toStdString();
        EXPECT_EQ(t->impresso("parallel"), "<missing>") << t->endereco.toStdString();
    }
    EXPECT_EQ(errado.impresso("serial1"), "<missing>");

    // The two items in the log, whole, in whichever order they closed.
    const std::string r1 = registroLog(kDescricaoContado, kValorContado, "3");
    const std::string r2 = registroLog(kDescricaoPesado, kValorPesado, "1.234");
    EXPECT_TRUE(log() == r1 + r2 || log() == r2 + r1) << log();

    std::vector<std::string> conectados;
    auto* lista = controle<QListWidget>("VConectados");
    for (int i = 0; i < lista->count(); ++i) {
        const std::string l = lista->item(i)->text().toStdString();
        conectados.push_back(l.substr(0, l.find(" - ")));
    }
    std::sort(conectados.begin(), conectados.end());
    EXPECT_EQ(conectados, (std::vector<std::string>{"127.0.0.2", "127.0.0.3", "127.0.0.4"}));
}

TEST_F(VendaE2E, BalancaMudaEPedidaDeNovoAteResponder) {
    Terminal& t = novoTerminal("127.0.0.5",
                               kLogin +
                                   "keys 205<enter>\n"
                                   "wait AGUARDANDO PESO...\n"
                                   "timeout 8000\n"
                                   "wait-asks 2\n"
                                   "screen pedido de novo\n"
                                   "weight 00150\n"
                                   "scale on\n"
                                   "wait-asks 3\n"
                                   "wait VENDA FINALIZADA\n",
                               {"--silent-scale"});
    QElapsedTimer relogio;
    relogio.start();
    executa();
    // The host asks again three to four seconds after a request goes
    // unanswered, on its one-second timer; nothing comes sooner.
    EXPECT_GE(relogio.elapsed(), 6000);

    EXPECT_EQ(telas(t).at("pedido de novo").linhas, Linhas{"AGUARDANDO PESO..."});
    EXPECT_EQ(telas(t).at("final").linhas, Linhas{"VENDA FINALIZADA"});
    EXPECT_EQ(log(), registroLog(kDescricaoPesado, kValorPesado, "0.150"));
    EXPECT_EQ(t.impresso("serial1"), "<missing>");  // Imprimir is not ticked at start
}

TEST_F(VendaE2E, ImpressaoVaiParaAPortaEscolhidaNaJanela) {
    clica(controle<QCheckBox>("chkimprimir"));
    struct Caso {
        const char* opcao;
        const char* arquivo;
    };
    const std::vector<Caso> casos = {
        {"optImprimirSerial", "serial0"},
        {"optImprimirParalela", "parallel"},
        {"optImprimirSerial1", "serial1"},
    };
    int n = 6;
    std::string esperadoLog;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.opcao);
        clica(controle<QRadioButton>(c.opcao));
        ASSERT_TRUE(controle<QRadioButton>(c.opcao)->isChecked());
        // A weighed item: on serial 0 the scale's request shares the port
        // with the printer, and only the printed lines reach the paper.
        Terminal& t = novoTerminal(QString("127.0.0.%1").arg(n++),
                                   kLogin + "keys 205<enter>\nwait VENDA FINALIZADA\n");
        executa();
        for (const char* arquivo : {"serial0", "serial1", "parallel"}) {
            EXPECT_EQ(t.impresso(arquivo),
                      std::string(arquivo) == c.arquivo
                          ? registroImpresso(kDescricaoPesado, kValorPesado, "1.234")
                          : "<missing>")
                << arquivo;
        }
        esperadoLog += registroLog(kDescricaoPesado, kValorPesado, "1.234");
    }

    clica(controle<QCheckBox>("chkimprimir"));  // printing off: the log alone
    Terminal& t = novoTerminal("127.0.0.9", kLogin +
                                                "keys 101<enter>\nwait QTD:\n"
                                                "keys 1<enter>\nwait VENDA FINALIZADA\n");
    executa();
    for (const char* arquivo : {"serial0", "serial1", "parallel"}) {
        EXPECT_EQ(t.impresso(arquivo), "<missing>") << arquivo;
    }
    esperadoLog += registroLog(kDescricaoContado, kValorContado, "1");
    EXPECT_EQ(log(), esperadoLog);
}

/// The lines of `texto` from each "--- screen: " line to its "--- end of
/// screen ---", all screens in order.
std::string blocosDeTela(const std::string& texto) {
    std::string r;
    std::istringstream in(texto);
    bool dentro = false;
    for (std::string l; std::getline(in, l);) {
        if (l.rfind("--- screen: ", 0) == 0) dentro = true;
        if (dentro) r += l + "\n";
        if (l == "--- end of screen ---") dentro = false;
    }
    return r;
}

/// The lines of `texto` that begin with `prefixo`, in order.
std::string linhasCom(const std::string& texto, const std::string& prefixo) {
    std::string r;
    std::istringstream in(texto);
    for (std::string l; std::getline(in, l);) {
        if (l.rfind(prefixo, 0) == 0) r += l + "\n";
    }
    return r;
}

/// The bytes a rendering with \r, \n, \\ and \xHH stands for; its own line
/// breaks are only layout.
std::string desfazEscapes(const std::string& texto) {
    std::string r;
    for (std::size_t i = 0; i < texto.size(); ++i) {
        const char c = texto[i];
        if (c == '\n') continue;
        if (c != '\\' || i + 1 >= texto.size()) {
            r += c;
            continue;
        }
        const char e = texto[++i];
        if (e == 'r') {
            r += '\r';
        } else if (e == 'n') {
            r += '\n';
        } else if (e == 'x' && i + 2 < texto.size()) {
            r += static_cast<char>(std::stoi(texto.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            r += e;
        }
    }
    return r;
}

// docs/sale-session.txt is what a person reads to see a sale at a counter:
// replayed here against the real host, so it cannot drift from what the host
// does. Regenerate it when the host changes on purpose.
TEST_F(VendaE2E, SessaoDeVendaDosDocsRepeteTelaATela) {
    clica(controle<QCheckBox>("chkimprimir"));  // "Imprimir" ticked, "Serial 1" chosen
    const std::string roteiro = leArquivo(PDV_DOCS_DIR "/sale-session.script");
    const std::string gravado = leArquivo(PDV_DOCS_DIR "/sale-session.txt");
    ASSERT_NE(roteiro, "<missing>");
    ASSERT_NE(gravado, "<missing>");

    Terminal& t = novoTerminal("127.0.0.2", roteiro, {"-v"});
    executa();

    EXPECT_EQ(blocosDeTela(t.saida.toStdString()), blocosDeTela(gravado));
    EXPECT_EQ(linhasCom(t.erros.toStdString(), "pdvterm: "), linhasCom(gravado, "pdvterm: "));

    const std::string marca = "printers/serial1.txt afterwards (";
    const std::size_t m = gravado.find(marca);
    ASSERT_NE(m, std::string::npos);
    const std::size_t corpo = gravado.find("\n\n", m);
    ASSERT_NE(corpo, std::string::npos);
    const std::string papel = t.impresso("serial1");
    EXPECT_EQ(papel, desfazEscapes(gravado.substr(corpo + 2)));
    EXPECT_EQ(
        gravado.substr(m + marca.size(), gravado.find(' ', m + marca.size()) - m - marca.size()),
        std::to_string(papel.size()));
}

/// A script printed in the manual: the page and line of its fence, and its text.
struct RoteiroImpresso {
    std::string pagina;
    int linha;
    std::string texto;
};

/// The fenced blocks of a Markdown page whose info string is "pdvterm-script",
/// their text as printed (a fence indented under a list item gives up that
/// indentation, as Markdown reads it).
std::vector<RoteiroImpresso> roteirosDaPagina(const std::string& pagina, const std::string& md) {
    std::vector<RoteiroImpresso> roteiros;
    std::istringstream in(md);
    std::string l;
    int numero = 0;
    RoteiroImpresso* aberto = nullptr;
    std::size_t recuo = 0;
    while (std::getline(in, l)) {
        ++numero;
        const std::size_t inicio = l.find_first_not_of(' ');
        const std::string_view resto =
            inicio == std::string::npos ? std::string_view() : std::string_view(l).substr(inicio);
        if (aberto == nullptr) {
            if (resto == "```pdvterm-script") {
                roteiros.push_back({pagina, numero, ""});
                aberto = &roteiros.back();
                recuo = inicio;
            }
            continue;
        }
        if (resto == "```") {
            aberto = nullptr;
            continue;
        }
        aberto->texto += l.substr(std::min(recuo, inicio == std::string::npos ? l.size() : inicio));
        aberto->texto += '\n';
    }
    EXPECT_EQ(aberto, nullptr) << pagina << ": a pdvterm-script fence is not closed";
    return roteiros;
}

// Every script the manual prints, as printed, against the real host: each one
// must run through (exit status 0), so an example cannot drift from what
// pdvterm reads or from what the host shows. The scripts are taken from the
// pages at test time; each runs from an address of its own.
TEST_F(VendaE2E, RoteirosDoManualRodamComoImpressos) {
    std::vector<std::string> paginas = {
        std::filesystem::path(PDV_DOCS_DIR "/../README.md").lexically_normal().string()};
    for (const auto& e : std::filesystem::directory_iterator(PDV_DOCS_DIR)) {
        if (e.path().extension() == ".md") paginas.push_back(e.path().string());
    }
    std::sort(paginas.begin(), paginas.end());
    std::vector<RoteiroImpresso> roteiros;
    for (const std::string& p : paginas) {
        const std::string md = leArquivo(QString::fromStdString(p));
        ASSERT_NE(md, "<missing>") << p;
        for (RoteiroImpresso& r : roteirosDaPagina(p, md)) roteiros.push_back(std::move(r));
    }
    // The simulator's page teaches the language by a script: it must be found.
    ASSERT_TRUE(std::any_of(roteiros.begin(), roteiros.end(), [](const RoteiroImpresso& r) {
        return r.pagina.ends_with("/pdvterm.md");
    }));
    ASSERT_LE(roteiros.size(), 200u);  // addresses 127.0.0.2 to 127.0.0.201

    for (std::size_t i = 0; i < roteiros.size(); ++i) {
        const RoteiroImpresso& r = roteiros[i];
        SCOPED_TRACE(r.pagina + ":" + std::to_string(r.linha));
        Terminal& t = novoTerminal(QString("127.0.0.%1").arg(2 + i), r.texto);
        executa();
        EXPECT_EQ(t.erros.toStdString(), "");
        EXPECT_NE(t.saida.toStdString().find("--- screen: final ("), std::string::npos)
            << t.saida.toStdString();
    }
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // A desktop with Brazilian regional settings: the point groups thousands,
    // so the scale's five digits read as a weight with three decimals.
    qputenv("LC_ALL", "pt_BR.UTF-8");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
