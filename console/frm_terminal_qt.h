#pragma once

// The controls (`Text1`, `VConectados`, `VPorta`, `btIniciar`, `chkimprimir`,
// the three `optImprimir...`) keep their names from the design: see "Names
// kept from the design" in docs/development.md.

#include <QWidget>
#include <memory>
#include <string>
#include <string_view>

#include "interfaces/janela.h"
#include "net/qt/conjunto_sockets_qt.h"

class CaixaLog;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTimer;
struct Nucleo;

/// The host's only window. It owns the controls, the socket set and the
/// one-second timer, routes clicks, socket notifications and ticks to the
/// core, and carries out the core's requests on its controls. It decides
/// nothing itself: every text it is given or asked for is Windows-1252 bytes,
/// converted only to show it to a person and back when reading a control.
class FrmTerminal : public QWidget, public Janela {
    Q_OBJECT

public:
    explicit FrmTerminal(QWidget* parent = nullptr);
    ~FrmTerminal() override;

    /// The exact text of the log `Text1`: Windows-1252 bytes, CR LF breaks.
    std::string textoLog() const;
    /// The socket set, for tests that need the listener's real port.
    ConjuntoSocketsQt& sockets() { return sockets_; }
    Nucleo& nucleo() { return *nucleo_; }

    std::string captionIniciar() override;
    void defineCaptionIniciar(std::string_view caption) override;
    std::string textoPorta() override;
    void limpaConectados() override;
    void adicionaConectado(std::string_view linha) override;
    void anexaLog(std::string_view texto) override;
    DestinoImpressao destinoImpressao() override;

protected:
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void criaControles();
    /// Names the boxes and the logo for screen readers.
    void nomeiaParaLeitores();
    /// Sets the order that Tab follows through the controls.
    void ordenaTab();
    /// Gives the window its outer size and puts it at the centre of its
    /// screen, once the frame the window system adds is known.
    void ajustaMoldura();

    ConjuntoSocketsQt sockets_;
    std::unique_ptr<Nucleo> nucleo_;

    QRadioButton* optImprimirSerial1_ = nullptr;
    QCheckBox* chkimprimir_ = nullptr;
    QRadioButton* optImprimirParalela_ = nullptr;
    QRadioButton* optImprimirSerial_ = nullptr;
    QButtonGroup* grupoImpressao_ = nullptr;
    QPushButton* btIniciar_ = nullptr;
    QLabel* picture1_ = nullptr;
    CaixaLog* text1_ = nullptr;
    QListWidget* vConectados_ = nullptr;
    QTimer* timer1_ = nullptr;
    QPushButton* btSair_ = nullptr;
    QLineEdit* vPorta_ = nullptr;

    bool molduraAjustada_ = false;
    bool centrada_ = false;
    int tentativasMoldura_ = 0;
};
