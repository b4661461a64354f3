// Draws the application icon (resource 128) into its files: 16 and 32 pixels in the 16 colours
// of the old palette, 48, 64, 128 and 256 pixels in full colour, and the scalable SVG for the
// desktop, all from the one picture below. Run it after changing the picture:
// vantor_make_icon <folder>.

#include <cstdio>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QSvgGenerator>
#include <QVector>

namespace {

// The sixteen colours of the old display palette.
const QVector<QRgb> kPalette{
    qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
    qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
    qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
    qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255)};

// The picture in a 32 x 32 grid: a map tile with a page of entity text on it, its braces in red.
void paintIcon(QPainter& painter, int size, bool smooth) {
    painter.setRenderHint(QPainter::Antialiasing, smooth);
    painter.scale(size / 32.0, size / 32.0);

    // The map: a navy tile with a grid of floor plates.
    QPainterPath tile;
    tile.addRoundedRect(QRectF(1, 1, 30, 30), 4, 4);
    painter.fillPath(tile, QColor(0, 0, 128));
    painter.setPen(QPen(QColor(0, 128, 128), 1));
    for (int i = 8; i < 31; i += 8) {
        painter.drawLine(QPointF(i + 0.5, 2), QPointF(i + 0.5, 30));
        painter.drawLine(QPointF(2, i + 0.5), QPointF(30, i + 0.5));
    }

    // The page, its corner folded.
    QPainterPath page;
    page.moveTo(7, 4);
    page.lineTo(21, 4);
    page.lineTo(26, 9);
    page.lineTo(26, 28);
    page.lineTo(7, 28);
    page.closeSubpath();
    painter.fillPath(page, Qt::white);
    painter.setPen(QPen(Qt::black, 1));
    painter.drawPath(page);
    QPainterPath fold;
    fold.moveTo(21, 4);
    fold.lineTo(21, 9);
    fold.lineTo(26, 9);
    painter.fillPath(fold, QColor(192, 192, 192));
    painter.drawPath(fold);

    // The braces of one entity and its key/value lines.
    painter.setPen(QPen(QColor(255, 0, 0), 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.drawLine(QPointF(11, 8), QPointF(11, 10));
    painter.drawLine(QPointF(11, 22), QPointF(11, 24));
    painter.setPen(QPen(QColor(0, 128, 0), 2, Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(QPointF(13, 13), QPointF(18, 13));
    painter.drawLine(QPointF(13, 17), QPointF(22, 17));
    painter.setPen(QPen(QColor(128, 128, 128), 2, Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(QPointF(19.5, 13), QPointF(23, 13));
    painter.drawLine(QPointF(13, 20), QPointF(20, 20));
    painter.setPen(QPen(QColor(255, 0, 0), 2, Qt::SolidLine, Qt::SquareCap));
    painter.drawLine(QPointF(10, 9), QPointF(10, 23));
}

QImage drawIcon(int size, bool sixteenColours) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        paintIcon(painter, size, !sixteenColours);
    }
    if (!sixteenColours) {
        return image;
    }
    // Indexed with the sixteen colours and one transparent entry for the corners.
    QVector<QRgb> table = kPalette;
    table.push_back(qRgba(0, 0, 0, 0));
    QImage indexed(size, size, QImage::Format_Indexed8);
    indexed.setColorTable(table);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const QRgb pixel = image.pixel(x, y);
            int best = 16;
            if (qAlpha(pixel) >= 128) {
                int bestDistance = 1 << 30;
                for (int i = 0; i < 16; ++i) {
                    const int dr = qRed(pixel) - qRed(kPalette[i]);
                    const int dg = qGreen(pixel) - qGreen(kPalette[i]);
                    const int db = qBlue(pixel) - qBlue(kPalette[i]);
                    const int distance = dr * dr + dg * dg + db * db;
                    if (distance < bestDistance) {
                        bestDistance = distance;
                        best = i;
                    }
                }
            }
            indexed.setPixel(x, y, static_cast<uint>(best));
        }
    }
    return indexed;
}

// The picture at its own scale, as paths that any size can draw.
bool writeSvg(const QString& path) {
    QSvgGenerator svg;
    svg.setFileName(path);
    svg.setSize(QSize(32, 32));
    svg.setViewBox(QRect(0, 0, 32, 32));
    svg.setResolution(96);
    svg.setTitle(QStringLiteral("Vantor BSP Editor"));
    svg.setDescription(QStringLiteral("A map tile with a page of entity text on it"));
    QPainter painter;
    if (!painter.begin(&svg)) {
        return false;
    }
    paintIcon(painter, 32, true);
    return painter.end();
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: vantor_make_icon FOLDER\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const struct {
        int size;
        bool sixteenColours;
    } images[] = {{16, true}, {32, true}, {48, false}, {64, false}, {128, false}, {256, false}};
    for (const auto& image : images) {
        const QString path = folder + QStringLiteral("/vantor-bsp-editor-%1.png").arg(image.size);
        if (!drawIcon(image.size, image.sixteenColours).save(path)) {
            std::fprintf(stderr, "vantor_make_icon: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    const QString svgPath = folder + QStringLiteral("/vantor-bsp-editor.svg");
    if (!writeSvg(svgPath)) {
        std::fprintf(stderr, "vantor_make_icon: cannot write %s\n", qPrintable(svgPath));
        return 1;
    }
    return 0;
}
