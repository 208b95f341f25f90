#include "console/frm_terminal_qt.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <initializer_list>
#include <tuple>

#include "common/codepage.h"
#include "common/regional.h"
#include "net/nucleo.h"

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

// Outer size of the window, frame and title bar included, in logical pixels.
constexpr int kLarguraExterna = 10230 / 15;
constexpr int kAlturaExterna = 6705 / 15;

// Characters that stand for a lone CR or a lone LF of the log in the box, so
// that every line break the box shows is a CR LF of the log.
constexpr char16_t kCrSozinho = 0x240D;
constexpr char16_t kLfSozinho = 0x240A;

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

/// Line breaks a block of the log box holds before the host's next line break
/// starts a new block. Up to there the host's breaks are line separators inside
/// the block. A block costs the box far more memory than a character does, and
/// an append lays out only the last block, so blocks of a bounded size keep the
/// time of an append independent of the length of the log. The bound is in
/// lines because the box keeps, for every block it has laid out, an array of
/// its lines that grows in powers of two: 44 bytes a line after a 16-byte
/// header here, so 46 lines (45 breaks) fill 2 KB to the last few bytes, where
/// a bound in characters left most blocks' arrays a third empty.
constexpr int kQuebrasPorBloco = 45;
/// Characters after which the next line break starts a new block anyway, so
/// that a log of long lines still lays out a bounded block at each append.
constexpr int kCaracteresPorBloco = 4096;

/// What the last block of the log box holds so far.
struct UltimoBloco {
    int quebras = 0;
    int caracteres = 0;
};

/// Log bytes as the box shows them: CR LF becomes a line break, a lone CR or
/// LF a visible mark; every other byte its Windows-1252 character. A line break
/// is a line separator until the last block `bloco` reaches one of the bounds,
/// then a new block (a "\n" for QTextCursor::insertText). `bloco` is left at
/// what the last block then holds.
QString logParaTela(std::string_view bytes, UltimoBloco& bloco) {
    QString r;
    r.reserve(static_cast<qsizetype>(bytes.size()));
    const auto quebra = [&r, &bloco] {
        if (bloco.quebras >= kQuebrasPorBloco || bloco.caracteres >= kCaracteresPorBloco) {
            r += QChar(u'\n');
            bloco = {};
        } else {
            r += QChar(QChar::LineSeparator);
            ++bloco.quebras;
            ++bloco.caracteres;
        }
    };
    std::size_t i = 0;
    while (i < bytes.size()) {
        std::size_t j = bytes.find_first_of("\r\n", i);
        if (j == std::string_view::npos) j = bytes.size();
        if (j > i) {
            const QString trecho = paraTela(bytes.substr(i, j - i));
            r += trecho;
            bloco.caracteres += static_cast<int>(trecho.size());
        }
        if (j == bytes.size()) break;
        if (bytes[j] == '\r' && j + 1 < bytes.size() && bytes[j + 1] == '\n') {
            quebra();
            i = j + 2;
        } else {
            r += QChar(bytes[j] == '\r' ? kCrSozinho : kLfSozinho);
            ++bloco.caracteres;
            i = j + 1;
        }
    }
    return r;
}

/// Line separators in the text of a block: each is a CR LF of the log.
int separadoresNoTexto(const QString& texto) {
    return static_cast<int>(texto.count(QChar(QChar::LineSeparator)));
}

/// Counts the line separators of each block from `de` to `ate` (both included)
/// again and keeps the count as the block's state.
void recontaSeparadores(QTextBlock de, const QTextBlock& ate) {
    for (QTextBlock b = de; b.isValid(); b = b.next()) {
        b.setUserState(separadoresNoTexto(b.text()));
        if (b == ate) break;
    }
}

/// Line separators in a block, from its kept count when it has one.
int separadoresNoBloco(const QTextBlock& b) {
    const int contados = b.userState();
    return contados >= 0 ? contados : separadoresNoTexto(b.text());
}

/// The box's text back into log bytes, one byte per character and CR LF per
/// line break, so positions in the box map onto the log by counting breaks.
std::string logDaTela(const QString& texto) {
    std::string r;
    r.reserve(static_cast<std::size_t>(texto.size()));
    for (const QChar c : texto) {
        const char16_t u = c.unicode();
        if (u == QChar::ParagraphSeparator || u == QChar::LineSeparator) {
            r += "\r\n";
        } else if (u == kCrSozinho) {
            r += '\r';
        } else if (u == kLfSozinho) {
            r += '\n';
        } else if (u < 0x80) {
            r += static_cast<char>(u);
        } else if (c.isSurrogate()) {
            r += '?';
        } else {
            r += daTela(QString(c));
        }
    }
    return r;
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

/// The log box: Shift+Enter makes the same line break as Enter, since the
/// log knows only one kind of line break.
class CaixaLog : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;

protected:
    void keyPressEvent(QKeyEvent* e) override {
        if (e->matches(QKeySequence::InsertLineSeparator)) {
            insertPlainText(QStringLiteral("\n"));
            return;
        }
        QPlainTextEdit::keyPressEvent(e);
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
    connect(timer1_, &QTimer::timeout, this, [this] {
        nucleo_->espera.Timer1_Timer();
        nucleo_->servidor.Timer1_Timer();
    });
    connect(text1_->document(), &QTextDocument::contentsChange, this,
            [this](int posicao, int removidos, int inseridos) {
                if (!escrevendoLog_) espelhaEdicao(posicao, removidos, inseridos);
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
    // The log only grows; an undo history would grow with it and let a key
    // take back an entry the host wrote.
    text1_->setUndoRedoEnabled(false);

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

std::string FrmTerminal::textoLog() const { return log_; }

std::string FrmTerminal::captionIniciar() { return daTela(btIniciar_->text()); }

void FrmTerminal::defineCaptionIniciar(std::string_view caption) {
    btIniciar_->setText(paraTela(caption));
}

std::string FrmTerminal::textoPorta() { return daTela(vPorta_->text()); }

void FrmTerminal::limpaConectados() { vConectados_->clear(); }

void FrmTerminal::adicionaConectado(std::string_view linha) {
    vConectados_->addItem(paraTela(linha));
}

void FrmTerminal::anexaLog(std::string_view texto) {
    if (texto.empty()) return;
    QTextDocument* doc = text1_->document();
    const bool seguindo = text1_->textCursor().atEnd() && !text1_->textCursor().hasSelection();

    escrevendoLog_ = true;
    QTextCursor c(doc);
    c.movePosition(QTextCursor::End);
    const QTextBlock primeiro = c.block();
    UltimoBloco bloco{separadoresNoBloco(primeiro), primeiro.length() - 1};
    std::string_view resto = texto;
    QString mostrado;
    if (!log_.empty() && log_.back() == '\r' && resto.front() == '\n') {
        // The CR that ended the log and this LF make one line break.
        c.deletePreviousChar();
        --bloco.caracteres;
        mostrado += logParaTela("\r\n", bloco);
        resto.remove_prefix(1);
    }
    mostrado += logParaTela(resto, bloco);
    c.insertText(mostrado);
    recontaSeparadores(primeiro, doc->lastBlock());
    escrevendoLog_ = false;
    log_.append(texto);

    if (seguindo) text1_->ensureCursorVisible();
}

void FrmTerminal::espelhaEdicao(int posicao, int /*removidos*/, int inseridos) {
    // Positions map onto the log's bytes by counting line breaks: every
    // character is one byte and every break, between blocks or a line
    // separator inside one, is CR LF. The text before `posicao` and after the
    // inserted range is the same as before the edit, so only the middle is
    // taken from the box. Each block keeps the count of its line separators;
    // the blocks the edit touched are counted again.
    const QTextDocument* doc = text1_->document();
    const int caracteres = doc->characterCount() - 1;  // without the final block's end
    const int inicio = std::clamp(posicao, 0, caracteres);
    const int fim = std::clamp(posicao + inseridos, inicio, caracteres);
    const QTextBlock blocoInicio = doc->findBlock(inicio);
    const QTextBlock blocoFim = doc->findBlock(fim);

    std::size_t antes = static_cast<std::size_t>(inicio);
    for (QTextBlock b = doc->firstBlock(); b.isValid() && b != blocoInicio; b = b.next()) {
        antes += 1 + static_cast<std::size_t>(separadoresNoBloco(b));  // and the block's end
    }
    antes += static_cast<std::size_t>(
        separadoresNoTexto(blocoInicio.text().left(inicio - blocoInicio.position())));
    std::size_t depois = static_cast<std::size_t>(caracteres - fim);
    for (QTextBlock b = blocoFim.next(); b.isValid(); b = b.next()) {
        depois += 1 + static_cast<std::size_t>(separadoresNoBloco(b));
    }
    depois += static_cast<std::size_t>(
        separadoresNoTexto(blocoFim.text().mid(fim - blocoFim.position())));
    recontaSeparadores(blocoInicio, blocoFim);

    QTextCursor c(text1_->document());
    c.setPosition(inicio);
    c.setPosition(fim, QTextCursor::KeepAnchor);
    const std::string meio = logDaTela(c.selectedText());

    if (antes + depois > log_.size()) {
        // Not reachable while box and log agree; read the whole box again.
        log_ = logDaTela(doc->toRawText());
        recontaSeparadores(doc->firstBlock(), doc->lastBlock());
        return;
    }
    log_.replace(antes, log_.size() - antes - depois, meio);
}

DestinoImpressao FrmTerminal::destinoImpressao() {
    if (chkimprimir_->checkState() == Qt::Unchecked) return DestinoImpressao::Nenhum;
    if (optImprimirSerial_->isChecked()) return DestinoImpressao::Serial0;
    if (optImprimirSerial1_->isChecked()) return DestinoImpressao::Serial1;
    if (optImprimirParalela_->isChecked()) return DestinoImpressao::Paralela;
    return DestinoImpressao::Nenhum;  // the group keeps one selected; never reached
}
