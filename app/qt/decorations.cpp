/*
 * Paints the right panel's two decoration pixmaps at whatever size the caller passes. One is a
 * rounded blue card with a gold chip and a caption. The other is a vertical blue gradient band
 * with centred text. Both functions keep no state and build a fresh pixmap on each call.
 */
#include "decorations.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace decorations {

QPixmap cardPicture(const QSize& size) {
    QPixmap pixmap(size);
    // The card picture starts transparent so that the area outside the rounded card shows the
    // label's background. The banner needs no such fill because fillRect covers every pixel.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The card is inset 12 px left and right and 22 px top and bottom. For example, a 120×100 size
    // gives a card from (12,22) to (108,78), 96×56 px.
    const QRectF card = QRectF(QPointF(0, 0), QSizeF(size)).adjusted(12, 22, -12, -22);
    QLinearGradient face(card.topLeft(), card.bottomRight());
    face.setColorAt(0, QColor(0x2f, 0x6d, 0xb5));
    face.setColorAt(1, QColor(0x1b, 0x3f, 0x7a));
    p.setPen(QPen(QColor(0x12, 0x2c, 0x55), 1));
    p.setBrush(face);
    p.drawRoundedRect(card, 7, 7);

    // The chip sits 14 px in from the card's left edge, with its top 32% of the way down. On a 56
    // px card that is 17.92 px below the card's top, and the chip is always 24×19 px.
    const QRectF chip(card.left() + 14, card.top() + card.height() * 0.32, 24, 19);
    QLinearGradient gold(chip.topLeft(), chip.bottomRight());
    gold.setColorAt(0, QColor(0xf3, 0xd7, 0x7a));
    gold.setColorAt(1, QColor(0xc0, 0x94, 0x2c));
    p.setPen(QPen(QColor(0x8a, 0x6a, 0x1c), 1));
    p.setBrush(gold);
    p.drawRoundedRect(chip, 3, 3);
    // The two centre lines split the chip into four contact fields.
    p.drawLine(QPointF(chip.left(), chip.center().y()), QPointF(chip.right(), chip.center().y()));
    p.drawLine(QPointF(chip.center().x(), chip.top()), QPointF(chip.center().x(), chip.bottom()));

    p.setPen(QColor(255, 255, 255, 220));
    QFont font = p.font();
    font.setPixelSize(12);
    font.setBold(true);
    p.setFont(font);
    p.drawText(card.adjusted(0, 0, -10, -8), Qt::AlignRight | Qt::AlignBottom, QStringLiteral("SLE4442"));
    return pixmap;
}

QPixmap bannerPicture(const QSize& size) {
    QPixmap pixmap(size);
    QPainter p(&pixmap);
    QLinearGradient band(QPointF(0, 0), QPointF(0, size.height()));
    band.setColorAt(0, QColor(0xdc, 0xe6, 0xf2));
    band.setColorAt(1, QColor(0x9c, 0xb4, 0xd4));
    p.fillRect(pixmap.rect(), band);
    p.setPen(QColor(0x1b, 0x3f, 0x7a));
    QFont font = p.font();
    font.setPixelSize(20);
    font.setBold(true);
    p.setFont(font);
    p.drawText(pixmap.rect(), Qt::AlignCenter, QStringLiteral("Pexan"));
    return pixmap;
}

}  // namespace decorations
