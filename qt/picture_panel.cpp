/*
 * Paints the laid-out loop picture with QPainter and answers tool-tip requests from the same
 * layout. ShowPicture and resizeEvent both go through LayOut, which rebuilds drawing_ from
 * picture_ and the panel's current size. paintEvent and event only read drawing_, so a tip matches
 * the layout that is painted.
 */
#include "qt/picture_panel.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

namespace {

QColor ToQColor(vemto::PictureColour colour) {
    const vemto::Rgb rgb = vemto::ColourOf(colour);
    return QColor(rgb.red, rgb.green, rgb.blue);
}

QString ToQString(std::u16string_view text) { return QString::fromUtf16(text.data(), qsizetype(text.size())); }

// A text box reaching far enough either way from its anchor for any line.
constexpr int kTextReach = 4096;

// The anchor x is the box's left edge, middle or right edge by alignment. Centred text at x = 100
// gets a box starting at 100 - 2048 = -1948, whose middle is 100 again. Alignment() must name the
// same side, or the text lands far from its anchor.
QRect TextBox(const vemto::DrawnText& text) {
    switch (text.align) {
        case vemto::TextAlign::Left: return QRect(text.x, text.y, kTextReach, vemto::kPictureTextHeight);
        case vemto::TextAlign::Centre:
            return QRect(text.x - kTextReach / 2, text.y, kTextReach, vemto::kPictureTextHeight);
        case vemto::TextAlign::Right:
            return QRect(text.x - kTextReach, text.y, kTextReach, vemto::kPictureTextHeight);
    }
    return {};
}

int Alignment(vemto::TextAlign align) {
    const int horizontal = align == vemto::TextAlign::Left     ? Qt::AlignLeft
                           : align == vemto::TextAlign::Centre ? Qt::AlignHCenter
                                                               : Qt::AlignRight;
    return horizontal | Qt::AlignVCenter | Qt::TextSingleLine;
}

}  // namespace

PicturePanel::PicturePanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("PICTURE"));
    // Qt no longer clears the panel before a paint, so paintEvent has to fill the whole of rect()
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    LayOut();
}

void PicturePanel::ShowPicture(const vemto::LogPicture& picture) {
    picture_ = picture;
    LayOut();
    update();
}

void PicturePanel::LayOut() { drawing_ = vemto::DrawPicture(picture_, vemto::PictureBox{width(), height(), 0, 64}); }

void PicturePanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayOut();
}

void PicturePanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), ToQColor(vemto::PictureColour::Background));
    // The order sets the stacking: lines cover rectangles, and texts cover both.
    for (const vemto::DrawnRect& r : drawing_.rects) painter.fillRect(r.x, r.y, r.width, r.height, ToQColor(r.colour));
    for (const vemto::DrawnLine& l : drawing_.lines) {
        painter.setPen(ToQColor(l.colour));
        painter.drawLine(l.x1, l.y1, l.x2, l.y2);
    }
    for (const vemto::DrawnText& t : drawing_.texts) {
        painter.setPen(ToQColor(t.colour));
        painter.drawText(TextBox(t), Alignment(t.align), ToQString(t.text));
    }
}

bool PicturePanel::event(QEvent* event) {
    if (event->type() != QEvent::ToolTip) return QWidget::event(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const auto tip = vemto::HoverTip(drawing_, help->pos().x(), help->pos().y());
    if (tip) {
        QToolTip::showText(help->globalPos(), ToQString(*tip), this);
    } else {
        // With nothing under the pointer an old tip must go, and the ignored event may pass on to
        // the parent widget.
        QToolTip::hideText();
        event->ignore();
    }
    return true;
}
