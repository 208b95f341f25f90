#include "console/frm_terminal_qt.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPixmap>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <tuple>
#include <utility>

#include "common/codepage.h"
#include "common/regional.h"
#include "console/caixa_log_qt.h"
#include "core/nucleo.h"

namespace {

// The window's texts, as Windows-1252 bytes. "semprena" and "Simuldor" are
// kept on purpose, as the people at the counters know them (docs/kept-behaviour.md).
constexpr std::string_view kTitulo = "Varnello - VT100   Vers\xE3o 1.0";
constexpr std::string_view kNotaBalanca =
    "* Balan\xE7"
    "a semprena na interface serial 0";
constexpr std::string_view kSimulador = "Simuldor de Impress\xE3o";
constexpr std::string_view kIpsConectados = "IP's Conectados:";
constexpr std::string_view kContato1 = "Suporte ao lojista do ponto de venda";
constexpr std::string_view kContato2 = "Central de atendimento: 0800 000 0000";
constexpr std::string_view kContato3 =
    "De segunda a s\xE1"
    "bado, das 8h \xE0s 20h";
constexpr std::string_view kContato4 = "suporte@pdv-exemplo.invalid";

// The logo's name for a screen reader: what the picture shows.
constexpr std::string_view kNomeLogo = "Logotipo VT100 Ponto de Venda";

/// Lines that the list of connected terminals keeps: the newest. It gets a
/// line per accepted connection, and a terminal that connects and hangs up
/// over and over adds hundreds a second; with every line kept, the list cost
/// each new connection more the longer it grew. A shop's day stays far below
/// the bound (32 terminals reconnecting a few times a day).
constexpr int kLinhasConectados = 1000;

// Outer size of the window, frame and title bar included, in logical pixels.
constexpr int kLarguraExterna = 10230 / 15;
constexpr int kAlturaExterna = 6705 / 15;

/// A rectangle given in twips, in logical pixels (15 twips to a pixel).
QRect twips(int esquerda, int topo, int largura, int altura) {
    return {qRound(esquerda / 15.0), qRound(topo / 15.0), qRound(largura / 15.0),
            qRound(altura / 15.0)};
}

QString paraTela(std::string_view bytes) {
    const std::string utf8 = codepage::cp1252ParaUtf8(bytes);
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string daTela(const QString& texto) {
    return codepage::utf8ParaCp1252(texto.toUtf8().toStdString());
}

/// The first installed family of the list; the desktop's own otherwise.
QString familia(std::initializer_list<const char*> nomes) {
    const QStringList instaladas = QFontDatabase::families();
    for (const char* nome : nomes) {
        QString f = QString::fromLatin1(nome);
        if (instaladas.contains(f, Qt::CaseInsensitive)) return f;
    }
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

/// Point sizes are given at 96 dots per inch and set in logical pixels, so
/// the text keeps its size relative to the layout at every scale.
QFont fonte(const QString& familia, double pontos, bool negrito) {
    QFont f(familia);
    f.setPixelSize(qRound(pontos * 96.0 / 72.0));
    f.setBold(negrito);
    return f;
}

QFont fonteSansSerif(double pontos = 9.75) {
    return fonte(familia({"MS Sans Serif", "Microsoft Sans Serif", "Liberation Sans", "Arimo",
                          "Nimbus Sans", "DejaVu Sans"}),
                 pontos, false);
}

QFont fonteArial(bool negrito) {
    return fonte(familia({"Arial", "Liberation Sans", "Arimo", "Nimbus Sans", "DejaVu Sans"}), 9.75,
                 negrito);
}

void fundo(QWidget* w, const QColor& fundo, const QColor& texto) {
    QPalette p = w->palette();
    p.setColor(QPalette::Window, fundo);
    p.setColor(QPalette::WindowText, texto);
    p.setColor(QPalette::Base, fundo);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

Regional regionalDoSistema() {
    const QLocale local = QLocale::system();
    Regional r;
    r.separadorMilhar = daTela(local.groupSeparator());
    r.separadorDecimal = daTela(local.decimalPoint());
    return r;
}

std::filesystem::path diretorioDoPrograma() {
    return {QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString()};
}

/// At a fractional scale factor (1.25, 1.5) the viewport of a framed box,
/// rounded to whole device pixels, can cover the bottom line of the box's
/// frame. The viewport then paints no background of its own: the box fills
/// it, under the frame, and the frame stays whole at every scale.
void molduraInteira(QAbstractScrollArea* caixa) {
    caixa->setBackgroundRole(QPalette::Base);
    caixa->setAutoFillBackground(true);
    caixa->viewport()->setAutoFillBackground(false);
}

/// The option buttons and the check box are 13 pixels high; their ticks are
/// drawn small enough to fit inside, as on the desktop the layout comes from.
class EstiloMarcas : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metrica, const QStyleOption* opcao,
                    const QWidget* widget) const override {
        switch (metrica) {
            case PM_IndicatorWidth:
            case PM_IndicatorHeight:
            case PM_ExclusiveIndicatorWidth:
            case PM_ExclusiveIndicatorHeight:
                return 12;
            default:
                return QProxyStyle::pixelMetric(metrica, opcao, widget);
        }
    }
};

}  // namespace

FrmTerminal::FrmTerminal(QWidget* parent) : QWidget(parent) {
    Q_INIT_RESOURCE(pdvhost);
    setObjectName(QStringLiteral("FrmTerminal"));
    setWindowTitle(paraTela(kTitulo));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFont(fonteSansSerif(8.25));
    fundo(this, Qt::white, palette().color(QPalette::WindowText));
    setFixedSize(kLarguraExterna, kAlturaExterna);

    criaControles();

    nucleo_ = std::make_unique<Nucleo>(*this, sockets_, diretorioDoPrograma(), regionalDoSistema());
    sockets_.aoPedirConexao = [this](std::int16_t i, std::int64_t pedido) {
        nucleo_->servidor.Server_ConnectionRequest(i, pedido);
    };
    sockets_.aoChegarDados = [this](std::int16_t i) { nucleo_->servidor.Server_DataArrival(i); };
    sockets_.aoErro = [this](std::int16_t i, std::int32_t numero, const std::string& descricao) {
        nucleo_->servidor.Server_Error(i, numero, descricao);
    };
    connect(btIniciar_, &QPushButton::clicked, this,
            [this] { nucleo_->servidor.btIniciar_Click(); });
    connect(btSair_, &QPushButton::clicked, this, &QWidget::close);
    // Enter in the port box presses the button beside it, as a form's
    // default button would: "Inicia", or "Termina" while listening.
    connect(vPorta_, &QLineEdit::returnPressed, btIniciar_, &QPushButton::click);
    connect(timer1_, &QTimer::timeout, this, [this] {
        nucleo_->espera.Timer1_Timer();
        nucleo_->servidor.Timer1_Timer();
    });
    timer1_->start();
}

FrmTerminal::~FrmTerminal() {
    // Every terminal sees its connection end with the window.
    sockets_.encerra();
    timer1_->stop();
}

void FrmTerminal::criaControles() {
    const QColor textoJanela = palette().color(QPalette::WindowText);
    auto* marcas = new EstiloMarcas;
    marcas->setParent(this);
    auto opcao = [this, marcas](const char* nome, std::string_view texto, QRect g) {
        auto* b = new QRadioButton(paraTela(texto), this);
        b->setObjectName(QString::fromLatin1(nome));
        b->setGeometry(g);
        b->setFont(fonteSansSerif());
        b->setStyle(marcas);
        return b;
    };
    auto rotulo = [this](const char* nome, std::string_view texto, QRect g) {
        auto* l = new QLabel(paraTela(texto), this);
        l->setObjectName(QString::fromLatin1(nome));
        l->setGeometry(g);
        fundo(l, Qt::white, palette().color(QPalette::WindowText));
        return l;
    };
    // Labels that size themselves to their text keep their top-left corner.
    auto ajustaAoTexto = [](QLabel* l) { l->resize(l->sizeHint()); };
    // A label sized to its text in a font wider than Arial's metrics (DejaVu
    // Sans, where no Arial-metric font is installed) would run past the
    // window's right edge: it then ends where the log box ends, and where even
    // the box's width is too short, its font gets smaller until the text fits.
    auto mantemDentro = [&ajustaAoTexto](QLabel* l, const QRect& caixa) {
        for (int px = l->font().pixelSize(); l->width() > caixa.width() && px > 6;) {
            QFont f = l->font();
            f.setPixelSize(--px);
            l->setFont(f);
            ajustaAoTexto(l);
        }
        if (l->geometry().right() > caixa.right()) {
            l->move(std::max(caixa.left(), caixa.right() + 1 - l->width()), l->y());
        }
    };

    optImprimirSerial1_ = opcao("optImprimirSerial1", "Serial 1", twips(7560, 360, 1000, 195));

    chkimprimir_ = new QCheckBox(QStringLiteral("Imprimir"), this);
    chkimprimir_->setObjectName(QStringLiteral("chkimprimir"));
    chkimprimir_->setGeometry(twips(6360, 120, 1335, 195));
    chkimprimir_->setFont(fonteSansSerif());
    chkimprimir_->setStyle(marcas);

    optImprimirParalela_ = opcao("optImprimirParalela", "Paralela", twips(8760, 360, 1245, 195));
    optImprimirSerial_ = opcao("optImprimirSerial", "Serial 0", twips(6360, 360, 1000, 195));
    grupoImpressao_ = new QButtonGroup(this);
    grupoImpressao_->setExclusive(true);
    grupoImpressao_->addButton(optImprimirSerial_);
    grupoImpressao_->addButton(optImprimirSerial1_);
    grupoImpressao_->addButton(optImprimirParalela_);
    optImprimirSerial1_->setChecked(true);

    btIniciar_ = new QPushButton(QStringLiteral("Inicia"), this);
    btIniciar_->setObjectName(QStringLiteral("btIniciar"));
    btIniciar_->setGeometry(twips(120, 480, 1575, 495));

    picture1_ = new QLabel(this);
    picture1_->setObjectName(QStringLiteral("Picture1"));
    // On a dense screen (a scale factor above 1) the logo is drawn from the
    // picture at twice its size, brought to the screen's pixels, instead of
    // a blurred enlargement of the small one.
    const QPixmap logo1x(QStringLiteral(":/pdvhost/logo.png"));
    const QSize tamanhoLogo = logo1x.size();
    const qreal densidade = devicePixelRatioF();
    QPixmap logo = logo1x;
    if (densidade > 1.0) {
        logo = QPixmap(QStringLiteral(":/pdvhost/logo@2x.png"));
        const QSize pixels(qRound(tamanhoLogo.width() * densidade),
                           qRound(tamanhoLogo.height() * densidade));
        if (logo.size() != pixels) {
            logo = logo.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
        logo.setDevicePixelRatio(densidade);
    }
    picture1_->setPixmap(logo);
    picture1_->setFrameShape(QFrame::NoFrame);
    fundo(picture1_, Qt::white, textoJanela);
    picture1_->setGeometry(QRect(twips(8520, 5280, 0, 0).topLeft(), tamanhoLogo));

    text1_ = new CaixaLog(this);
    text1_->setObjectName(QStringLiteral("Text1"));
    text1_->setGeometry(twips(5160, 1320, 4935, 3900));
    molduraInteira(text1_);
    text1_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    text1_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    vConectados_ = new QListWidget(this);
    vConectados_->setObjectName(QStringLiteral("VConectados"));
    vConectados_->setGeometry(twips(120, 1320, 4935, 3900));
    molduraInteira(vConectados_);
    vConectados_->setFont(fonteArial(true));
    vConectados_->setSortingEnabled(false);
    // Every line is one line of text in one font: the list then measures one
    // item instead of all of them at each new line (a terminal that keeps
    // reconnecting adds a line each time).
    vConectados_->setUniformItemSizes(true);
    {
        QPalette p = vConectados_->palette();
        p.setColor(QPalette::Text, QColor(0, 128, 0));
        vConectados_->setPalette(p);
    }

    timer1_ = new QTimer(this);
    timer1_->setObjectName(QStringLiteral("Timer1"));
    timer1_->setInterval(1000);

    btSair_ = new QPushButton(QStringLiteral("Sair"), this);
    btSair_->setObjectName(QStringLiteral("BtSair"));
    btSair_->setGeometry(twips(1800, 480, 1575, 495));
    btSair_->setFont(fonteArial(true));

    vPorta_ = new QLineEdit(QStringLiteral("1001"), this);
    vPorta_->setObjectName(QStringLiteral("VPorta"));
    vPorta_->setGeometry(twips(885, 75, 735, 360));
    vPorta_->setAlignment(Qt::AlignCenter);
    vPorta_->setFont(fonteArial(false));

    QLabel* label8 = rotulo("Label8", kNotaBalanca, twips(6120, 720, 3870, 240));
    label8->setFont(fonteArial(true));
    ajustaAoTexto(label8);
    mantemDentro(label8, text1_->geometry());

    rotulo("Label7", kContato4, twips(120, 6120, 4815, 255));
    rotulo("Label6", kContato3, twips(120, 5880, 4455, 255))->setWordWrap(true);
    rotulo("Label5", kContato2, twips(120, 5640, 4095, 255));
    rotulo("Label4", kContato1, twips(120, 5400, 3975, 255));

    // The two headings: white on black, centred, sized to their text.
    for (auto [nome, texto, g] :
         {std::tuple{"Label2", kSimulador, twips(5160, 1080, 4935, 240)},
          std::tuple{"Label3", kIpsConectados, twips(120, 1080, 4920, 240)}}) {
        QLabel* l = rotulo(nome, texto, g);
        fundo(l, Qt::black, Qt::white);
        l->setAlignment(Qt::AlignCenter);
        l->setFont(fonteArial(true));
        ajustaAoTexto(l);
    }

    QLabel* label1 = rotulo("Label1", "Porta:", twips(165, 120, 570, 240));
    label1->setFont(fonteArial(true));
    ajustaAoTexto(label1);

    nomeiaParaLeitores();
    ordenaTab();
}

void FrmTerminal::nomeiaParaLeitores() {
    // A screen reader names each box by the label a sighted person reads
    // beside it; the buddy makes the label say whom it labels.
    for (auto [rotulo, caixa] : {std::pair{"Label1", static_cast<QWidget*>(vPorta_)},
                                 std::pair{"Label3", static_cast<QWidget*>(vConectados_)},
                                 std::pair{"Label2", static_cast<QWidget*>(text1_)}}) {
        auto* l = findChild<QLabel*>(QString::fromLatin1(rotulo), Qt::FindDirectChildrenOnly);
        l->setBuddy(caixa);
        caixa->setAccessibleName(l->text());
    }
    picture1_->setAccessibleName(paraTela(kNomeLogo));
}

void FrmTerminal::ordenaTab() {
    // Tab follows the reading order: the port and its two buttons, the print
    // options, then the list and the log. The first of them takes the focus
    // when the window opens.
    QWidget* const ordem[] = {vPorta_,
                              btIniciar_,
                              btSair_,
                              chkimprimir_,
                              optImprimirSerial_,
                              optImprimirSerial1_,
                              optImprimirParalela_,
                              vConectados_,
                              text1_};
    for (std::size_t i = 1; i < std::size(ordem); ++i) setTabOrder(ordem[i - 1], ordem[i]);
    // Qt makes a group of option buttons one stop of Tab, the arrow keys
    // moving and selecting inside it, and the stop is the button that had the
    // focus last; until one has, it is the selected one, where a person
    // expects to come in.
    for (QRadioButton* b : {optImprimirSerial_, optImprimirParalela_}) {
        b->setFocusPolicy(Qt::ClickFocus);
    }
    // The chain is a ring; where the window itself sits in it (what would
    // take the focus first) is Qt's choice, so the port box is named.
    vPorta_->setFocus(Qt::OtherFocusReason);
}

void FrmTerminal::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    ajustaMoldura();
}

void FrmTerminal::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    // A window manager may add its frame only after the window is shown.
    if (!molduraAjustada_ && isVisible()) ajustaMoldura();
}

void FrmTerminal::ajustaMoldura() {
    if (molduraAjustada_) return;
    const QMargins m = windowHandle() != nullptr ? windowHandle()->frameMargins() : QMargins();
    const bool conhecida = !m.isNull();
    molduraAjustada_ = conhecida;
    if (!conhecida && isVisible() && tentativasMoldura_ < 40) {
        ++tentativasMoldura_;
        QTimer::singleShot(50, this, [this] { ajustaMoldura(); });
    }
    // The outer size is the designed one where the frame leaves room for every
    // control; a taller frame (a title bar drawn by Qt itself under Wayland,
    // for one) makes the window grow by the difference instead of cutting the
    // bottom lines.
    const QRect controles = childrenRect();
    setFixedSize(std::max(kLarguraExterna - m.left() - m.right(), controles.right() + 1),
                 std::max(kAlturaExterna - m.top() - m.bottom(), controles.bottom() + 1));
    if (centrada_ && !conhecida) return;
    centrada_ = true;
    if (const QScreen* tela = screen(); tela != nullptr) {
        const QRect area = tela->availableGeometry();
        move(area.x() + (area.width() - kLarguraExterna) / 2,
             area.y() + (area.height() - kAlturaExterna) / 2);
    }
}

void FrmTerminal::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The window has one size. Window decorations that offer a maximise button
    // anyway (Qt's own under Wayland shows one whatever the window's flags
    // say) get the window back to its normal state when it is pressed.
    if (event->type() == QEvent::WindowStateChange &&
        (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) != 0) {
        setWindowState(windowState() & ~(Qt::WindowMaximized | Qt::WindowFullScreen));
    }
}

void FrmTerminal::closeEvent(QCloseEvent* event) {
    // Closing ends the program: the listener and every connection end now.
    timer1_->stop();
    sockets_.encerra();
    event->accept();
}

std::string FrmTerminal::textoLog() const { return text1_->texto(); }

std::string FrmTerminal::captionIniciar() { return daTela(btIniciar_->text()); }

void FrmTerminal::defineCaptionIniciar(std::string_view caption) {
    btIniciar_->setText(paraTela(caption));
}

std::string FrmTerminal::textoPorta() { return daTela(vPorta_->text()); }

void FrmTerminal::limpaConectados() { vConectados_->clear(); }

void FrmTerminal::adicionaConectado(std::string_view linha) {
    vConectados_->addItem(paraTela(linha));
    while (vConectados_->count() > kLinhasConectados) delete vConectados_->takeItem(0);
    // The newest connection is the line a person looks for: past the 17 or
    // so lines the box shows, the list follows it.
    vConectados_->scrollToBottom();
}

void FrmTerminal::anexaLog(std::string_view texto) { text1_->anexa(texto); }

DestinoImpressao FrmTerminal::destinoImpressao() {
    if (chkimprimir_->checkState() == Qt::Unchecked) return DestinoImpressao::Nenhum;
    if (optImprimirSerial_->isChecked()) return DestinoImpressao::Serial0;
    if (optImprimirSerial1_->isChecked()) return DestinoImpressao::Serial1;
    if (optImprimirParalela_->isChecked()) return DestinoImpressao::Paralela;
    return DestinoImpressao::Nenhum;  // the group keeps one selected; never reached
}
