// The window at the scale factor of the desktop (QT_SCALE_FACTOR; ctest runs
// this at 1, 1.25, 1.5 and 2): every control lies whole inside the window and
// the framed boxes show all four edges of their frame, drawn in device pixels.

#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QWidget>
#include <cmath>

#include "apoio.h"

namespace {

/// True when some pixel of the device row (or column) segment is darker than
/// the white of the window: a frame line drawn there.
bool linhaDesenhada(const QImage& img, QPoint de, QPoint ate) {
    const int passos = std::max(std::abs(ate.x() - de.x()), std::abs(ate.y() - de.y()));
    int escuros = 0;
    for (int k = 0; k <= passos; ++k) {
        const int x = de.x() + (ate.x() - de.x()) * k / std::max(passos, 1);
        const int y = de.y() + (ate.y() - de.y()) * k / std::max(passos, 1);
        if (!img.rect().contains(x, y)) continue;
        if (qGray(img.pixel(x, y)) < 245) ++escuros;
    }
    return escuros * 10 >= (passos + 1) * 9;  // nine in ten pixels at least
}

TEST(Escala, ControlesInteirosEMoldurasCompletas) {
    apoio::Host h;
    ASSERT_TRUE(apoio::mostraNaMoldura(h.janela));
    const qreal escala = h.janela.devicePixelRatioF();
    SCOPED_TRACE("scale " + std::to_string(escala));

    for (const QWidget* w : h.janela.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        EXPECT_TRUE(h.janela.rect().contains(w->geometry()))
            << w->objectName().toStdString() << " goes beyond the window";
    }

    const QImage img = h.janela.grab().toImage();
    ASSERT_EQ(img.width(), qRound(h.janela.width() * escala));
    ASSERT_EQ(img.height(), qRound(h.janela.height() * escala));

    // Every text label's words are drawn in the picture: dark pixels in the
    // last device row of text it has and nothing dark on the window's own
    // bottom row, where a cut line of text would end.
    for (const QLabel* l : h.janela.findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        if (l->text().isEmpty()) continue;
        const QRect g = l->geometry();
        int escuros = 0;
        for (int y = qRound(g.top() * escala); y < qRound((g.bottom() + 1) * escala); ++y) {
            for (int x = qRound(g.left() * escala); x < qRound((g.right() + 1) * escala); ++x) {
                if (img.rect().contains(x, y) && qGray(img.pixel(x, y)) < 128) ++escuros;
            }
        }
        EXPECT_GT(escuros, 0) << l->objectName().toStdString() << " shows no text";
    }
    int escurosNaBase = 0;
    for (int x = 0; x < img.width(); ++x) {
        if (qGray(img.pixel(x, img.height() - 1)) < 128) ++escurosNaBase;
    }
    EXPECT_EQ(escurosNaBase, 0) << "something is cut at the window's bottom edge";
    for (const char* nome : {"VConectados", "Text1"}) {
        SCOPED_TRACE(nome);
        auto* caixa = h.controle<QAbstractScrollArea>(nome);
        ASSERT_NE(caixa, nullptr);
        const QRect g = caixa->geometry();
        // The frame's lines: the device rows and columns of the box's edges,
        // each searched in the pixel or two the rounding can put it in.
        auto dev = [escala](int v) { return static_cast<int>(std::floor(v * escala)); };
        const int esq = dev(g.left()), dir = dev(g.right() + 1) - 1;
        const int topo = dev(g.top()), base = dev(g.bottom() + 1) - 1;
        const int meioX0 = dev(g.left() + 4), meioX1 = dev(g.right() - 4);
        const int meioY0 = dev(g.top() + 4), meioY1 = dev(g.bottom() - 4);
        auto algumaDe = [&](auto linha) {
            for (int d = 0; d <= 1; ++d) {
                if (linha(d)) return true;
            }
            return false;
        };
        EXPECT_TRUE(algumaDe([&](int d) {
            return linhaDesenhada(img, {meioX0, topo + d}, {meioX1, topo + d});
        })) << "top edge";
        EXPECT_TRUE(algumaDe([&](int d) {
            return linhaDesenhada(img, {meioX0, base - d}, {meioX1, base - d});
        })) << "bottom edge";
        EXPECT_TRUE(algumaDe([&](int d) {
            return linhaDesenhada(img, {esq + d, meioY0}, {esq + d, meioY1});
        })) << "left edge";
        EXPECT_TRUE(algumaDe([&](int d) {
            return linhaDesenhada(img, {dir - d, meioY0}, {dir - d, meioY1});
        })) << "right edge";
    }

    // The logo keeps its size on the layout and is drawn from enough pixels
    // for the screen: the picture at twice the size serves scales above 1.
    auto* logo = h.controle<QLabel>("Picture1");
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->size(), QSize(104, 56));
    EXPECT_GE(logo->pixmap().width(), qRound(104 * escala));
}

}  // namespace
