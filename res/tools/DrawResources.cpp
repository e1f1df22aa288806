// Draws Karvola's pictures: the program icon (179), the product picture (139), the
// tree's image strip (193), the toolbar buttons (128) and the small button bitmaps
// of the detail view (209 to 215). Built when KARVOLA_DRAW_RESOURCES is on: run it after
// changing a picture and commit the PNGs it writes.
//
//   cmake --build build --target draw-resources
//   QT_QPA_PLATFORM=offscreen build/bin/draw-resources res
//
// The 16-pixel pictures are drawn pixel by pixel (no smoothing) so they stay crisp;
// the tree strip is drawn entirely without smoothing, because its mask-colour copy
// must hold only opaque pixels and the mask colour.

#include <QColor>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <utility>
#include <vector>

namespace {

namespace Palette {
const QColor Outline(0x40, 0x40, 0x40);
const QColor FolderFill(0xF2, 0xC9, 0x4C);
const QColor FolderLight(0xFB, 0xE3, 0x94);
const QColor FolderEdge(0x9C, 0x74, 0x14);
const QColor PaperFill(0xFF, 0xFF, 0xFF);
const QColor PaperEdge(0x70, 0x70, 0x70);
const QColor PaperLine(0xA8, 0xB4, 0xC8);
const QColor PaperFold(0xD8, 0xD8, 0xD8);
const QColor PlusFill(0x3C, 0xB0, 0x48);
const QColor PlusEdge(0x1B, 0x5E, 0x20);
const QColor CrossFill(0xE5, 0x28, 0x28);
const QColor CrossEdge(0x8E, 0x10, 0x10);
const QColor BoardFill(0xB0, 0x7A, 0x40);
const QColor BoardEdge(0x6B, 0x43, 0x1A);
const QColor ClipFill(0xD0, 0xD4, 0xDA);
const QColor ClipEdge(0x55, 0x5B, 0x66);
const QColor Skin(0xF3, 0xC2, 0x98);
const QColor SkinEdge(0x9A, 0x62, 0x3A);
const QColor Shirt(0x2F, 0x6F, 0xD0);
const QColor ShirtEdge(0x17, 0x3C, 0x7A);
const QColor Gold(0xF2, 0xC1, 0x3A);
const QColor GoldLight(0xFC, 0xE8, 0x9A);
const QColor GoldEdge(0x8A, 0x62, 0x0E);
const QColor Steel(0xC4, 0xCA, 0xD3);
const QColor SteelLight(0xF0, 0xF2, 0xF5);
const QColor SteelEdge(0x4E, 0x55, 0x60);
const QColor CaseFill(0xC8, 0xCC, 0xD2);
const QColor CaseEdge(0x50, 0x54, 0x5C);
const QColor Screen(0x2F, 0x6F, 0xD0);
const QColor ScreenLight(0x8C, 0xB8, 0xF0);
const QColor Sea(0x2A, 0x7B, 0xD8);
const QColor SeaDark(0x12, 0x46, 0x92);
const QColor Land(0x4C, 0xB0, 0x4C);
const QColor TitleBar(0x1F, 0x5F, 0xC8);
const QColor InfoBlue(0x10, 0x50, 0xC0);
const QColor Led(0x30, 0xC0, 0x40);
const QColor PencilBody(0xF6, 0xC2, 0x2E);
const QColor PencilEdge(0x8A, 0x5A, 0x06);
const QColor Wood(0xF0, 0xD2, 0xA0);
const QColor Graphite(0x30, 0x30, 0x30);
const QColor Eraser(0xF0, 0x8C, 0x9C);
const QColor Band(0xA0, 0xA6, 0xAE);
const QColor Keyhole(0x2A, 0x1C, 0x05);
const QColor TreeMask(0, 128, 128);  // the tree strip's transparent colour
}  // namespace Palette

QImage NewImage(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// ---- Pixel drawing: whole pixels, no smoothing -------------------------------

void Fill(QPainter& p, int x, int y, int width, int height, const QColor& color)
{
    p.fillRect(x, y, width, height, color);
}

void Dot(QPainter& p, int x, int y, const QColor& color)
{
    p.fillRect(x, y, 1, 1, color);
}

// A filled box with a one-pixel border, all inside the given rectangle.
void Box(QPainter& p, int x, int y, int width, int height, const QColor& fill, const QColor& edge)
{
    p.fillRect(x, y, width, height, edge);
    p.fillRect(x + 1, y + 1, width - 2, height - 2, fill);
}

// Lays out a small picture given as rows of characters, one colour per character;
// a space or '.' leaves the pixel alone.
void Pattern(QPainter& p, int x, int y, std::initializer_list<const char*> rows,
             std::initializer_list<std::pair<char, QColor>> colors)
{
    int row = 0;
    for (const char* line : rows) {
        for (int column = 0; line[column] != '\0'; ++column) {
            for (const auto& [key, color] : colors) {
                if (line[column] == key)
                    Dot(p, x + column, y + row, color);
            }
        }
        ++row;
    }
}

// A green plus, 7 by 7, centred on (cx, cy): "add".
void Plus(QPainter& p, int cx, int cy)
{
    Fill(p, cx - 3, cy - 1, 7, 3, Palette::PlusEdge);
    Fill(p, cx - 1, cy - 3, 3, 7, Palette::PlusEdge);
    Fill(p, cx - 2, cy, 5, 1, Palette::PlusFill);
    Fill(p, cx, cy - 2, 1, 5, Palette::PlusFill);
}

// A red cross from (x, y), size by size pixels: strokes two pixels thick with a dark rim.
void RedCross(QPainter& p, int x, int y, int size)
{
    for (int i = 0; i < size; ++i) {
        Fill(p, x + i - 1, y + i, 4, 1, Palette::CrossEdge);
        Fill(p, x + size - 3 - i, y + i, 4, 1, Palette::CrossEdge);
    }
    for (int i = 0; i < size; ++i) {
        Fill(p, x + i, y + i, 2, 1, Palette::CrossFill);
        Fill(p, x + size - 2 - i, y + i, 2, 1, Palette::CrossFill);
    }
}

void ClosedFolder(QPainter& p)
{
    Box(p, 1, 2, 6, 3, Palette::FolderLight, Palette::FolderEdge);
    Box(p, 1, 4, 14, 10, Palette::FolderFill, Palette::FolderEdge);
    Fill(p, 2, 5, 12, 1, Palette::FolderLight);
    Fill(p, 2, 12, 12, 1, Palette::FolderEdge.lighter(150));
}

void OpenFolder(QPainter& p)
{
    // The back of the folder, with a sheet of paper standing in it.
    Box(p, 1, 2, 6, 3, Palette::FolderLight, Palette::FolderEdge);
    Box(p, 1, 4, 12, 10, Palette::FolderFill.darker(115), Palette::FolderEdge);
    Box(p, 3, 3, 8, 6, Palette::PaperFill, Palette::PaperEdge);
    // The front flap, tipped forward.
    p.setPen(Palette::FolderEdge);
    p.setBrush(Palette::FolderFill);
    const QPoint flap[] = {{4, 7}, {15, 7}, {12, 13}, {1, 13}};
    p.drawPolygon(flap, 4);
    Fill(p, 5, 8, 9, 1, Palette::FolderLight);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::NoBrush);
}

// A sheet of paper with a folded corner and lines of text.
void Page(QPainter& p)
{
    p.setPen(Palette::PaperEdge);
    p.setBrush(Palette::PaperFill);
    const QPoint sheet[] = {{2, 1}, {9, 1}, {12, 4}, {12, 14}, {2, 14}};
    p.drawPolygon(sheet, 5);
    p.setBrush(Palette::PaperFold);
    const QPoint fold[] = {{9, 1}, {9, 4}, {12, 4}};
    p.drawPolygon(fold, 3);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::NoBrush);
    for (int y = 4; y <= 10; y += 2)
        Fill(p, 4, y, y == 4 ? 4 : 6, 1, Palette::PaperLine);
}

void Pencil(QPainter& p)
{
    Pattern(p, 0, 0,
            {
                "................",
                "...........ee...",
                "..........eEEe..",
                ".........bEEEEe.",
                "........eBbEEe..",
                ".......eyyeBe...",
                "......eyyyye....",
                ".....eyyyye.....",
                "....eyyyye......",
                "...eyyyye.......",
                "..ewyyye........",
                "..ewwye.........",
                "..eggw..........",
                "..gge...........",
                "................",
                "................",
            },
            {{'e', Palette::PencilEdge},
             {'y', Palette::PencilBody},
             {'E', Palette::Eraser},
             {'b', Palette::Band.darker(130)},
             {'B', Palette::Band},
             {'w', Palette::Wood},
             {'g', Palette::Graphite}});
}

void DeleteCross(QPainter& p)
{
    Pattern(p, 0, 0,
            {
                "................",
                "..dd........dd..",
                ".drrd......drrd.",
                ".drrrd....drrrd.",
                "..drrrd..drrrd..",
                "...drrrddrrrd...",
                "....drrrrrrd....",
                ".....drrrrd.....",
                ".....drrrrd.....",
                "....drrrrrrd....",
                "...drrrddrrrd...",
                "..drrrd..drrrd..",
                ".drrrd....drrrd.",
                ".drrd......drrd.",
                "..dd........dd..",
                "................",
            },
            {{'d', Palette::CrossEdge}, {'r', Palette::CrossFill}});
}

// A clipboard, 11 by 14 pixels from (x, y): board, paper, and the clip on top.
void Clipboard(QPainter& p, int x, int y, bool withText)
{
    Box(p, x, y + 1, 11, 13, Palette::BoardFill, Palette::BoardEdge);
    Fill(p, x + 2, y + 3, 7, 9, Palette::PaperFill);
    Box(p, x + 3, y, 5, 3, Palette::ClipFill, Palette::ClipEdge);
    if (withText) {
        for (int row = y + 5; row <= y + 10; row += 2)
            Fill(p, x + 3, row, 5, 1, Palette::PaperLine);
    }
}

void Person(QPainter& p, int x, int y)
{
    Pattern(p, x, y,
            {
                "..sss..",
                ".sSSSs.",
                ".sSSSs.",
                ".sSSSs.",
                "..sss..",
                ".bbbbb.",
                "bBBBBBb",
                "bBBBBBb",
                "bbbbbbb",
            },
            {{'s', Palette::SkinEdge}, {'S', Palette::Skin}, {'b', Palette::ShirtEdge}, {'B', Palette::Shirt}});
}

void Key(QPainter& p, int x, int y)
{
    Pattern(p, x, y,
            {
                ".eee.....",
                "eGGGe....",
                "eG.GeeeeE",
                "eGGGGGGGe",
                ".eeeeGeGe",
                ".....e.e.",
            },
            {{'e', Palette::GoldEdge}, {'G', Palette::Gold}, {'E', Palette::GoldEdge}});
}

void Printer(QPainter& p)
{
    Box(p, 4, 1, 8, 6, Palette::PaperFill, Palette::PaperEdge);
    Box(p, 1, 6, 14, 6, Palette::CaseFill, Palette::CaseEdge);
    Fill(p, 2, 7, 12, 1, Palette::CaseFill.lighter(115));
    Fill(p, 3, 9, 10, 1, Palette::CaseEdge);
    Dot(p, 12, 7, Palette::Led);
    Box(p, 4, 9, 8, 6, Palette::PaperFill, Palette::PaperEdge);
    Fill(p, 5, 11, 6, 1, Palette::PaperLine);
    Fill(p, 5, 13, 4, 1, Palette::PaperLine);
}

// A globe of the given diameter (odd sizes centre best) from (x, y), drawn pixel by
// pixel: sea, land, a rim, and a highlight.
void Globe(QPainter& p, int x, int y, int size)
{
    const qreal radius = size / 2.0;
    for (int row = 0; row < size; ++row) {
        for (int column = 0; column < size; ++column) {
            const qreal dx = column + 0.5 - radius;
            const qreal dy = row + 0.5 - radius;
            const qreal distance = std::sqrt(dx * dx + dy * dy);
            if (distance > radius)
                continue;
            // Normalised position on the disc, for the land masses.
            const qreal u = dx / radius;
            const qreal v = dy / radius;
            const bool land = ((u + 0.25) * (u + 0.25) * 2.2 + (v + 0.3) * (v + 0.3) * 1.3 < 0.28) ||
                              ((u - 0.45) * (u - 0.45) * 3.0 + (v - 0.35) * (v - 0.35) * 1.6 < 0.22) ||
                              ((u - 0.35) * (u - 0.35) * 6.0 + (v + 0.55) * (v + 0.55) * 6.0 < 0.08);
            QColor color = land ? Palette::Land : Palette::Sea;
            if (distance > radius - 1.1)
                color = Palette::SeaDark;
            else if (u + v < -0.9)
                color = color.lighter(125);
            Dot(p, x + column, y + row, color);
        }
    }
}

void PopupWindow(QPainter& p)
{
    Box(p, 0, 1, 16, 14, Palette::PaperFill, Palette::ShirtEdge);
    Fill(p, 0, 1, 16, 3, Palette::TitleBar);
    Fill(p, 12, 2, 2, 1, Palette::PaperFill);
    // A password field showing two asterisks.
    Box(p, 1, 6, 14, 7, Palette::PaperFill, Palette::PaperEdge);
    for (const int x : {2, 9}) {
        Pattern(p, x, 7,
                {
                    "..k..",
                    "k.k.k",
                    ".kkk.",
                    "k.k.k",
                    "..k..",
                },
                {{'k', Palette::Outline}});
    }
}

// ---- The tree's pictures ------------------------------------------------------

void Computer(QPainter& p)
{
    Box(p, 1, 0, 12, 10, Palette::Screen, Palette::CaseEdge);
    Fill(p, 2, 1, 10, 8, Palette::CaseFill);
    Fill(p, 3, 2, 8, 6, Palette::Screen);
    Fill(p, 3, 2, 4, 1, Palette::ScreenLight);
    Fill(p, 3, 3, 2, 1, Palette::ScreenLight);
    Fill(p, 6, 10, 2, 2, Palette::CaseEdge);
    Box(p, 3, 12, 8, 2, Palette::CaseFill, Palette::CaseEdge);
    // The network cable runs from the back to a wall socket at the right.
    Fill(p, 11, 12, 3, 1, Palette::Graphite);
    Fill(p, 13, 12, 1, 2, Palette::Graphite);
    Box(p, 12, 13, 4, 3, Palette::Led, Palette::PlusEdge);
}

void SpeechBubble(QPainter& p)
{
    Pattern(p, 0, 0,
            {
                "...kkkkkkkkkk...",
                "..kwwwwwwwwwwk..",
                ".kwwwwwbbwwwwwk.",
                ".kwwwwwbbwwwwwk.",
                ".kwwwwwwwwwwwwk.",
                ".kwwwwbbbwwwwwk.",
                ".kwwwwwbbwwwwwk.",
                ".kwwwwwbbwwwwwk.",
                ".kwwwwwbbwwwwwk.",
                ".kwwwwbbbbwwwwk.",
                "..kwwwwwwwwwwk..",
                "...kkwwkkkkkk...",
                ".....kwk........",
                "....kwk.........",
                "...kk...........",
                "................",
            },
            {{'k', Palette::Outline}, {'w', Palette::PaperFill}, {'b', Palette::InfoBlue}});
}

// ---- The program icon and the product picture ---------------------------------

// A padlock in front of a key-ring with a key, drawn smoothly in a 256-unit square.
void VaultArt(QPainter& p, qreal size, bool withRing)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 256.0, size / 256.0);
    // Outlines are about one pixel wide at small sizes and a few units at large ones.
    const qreal line = std::max(5.0, 256.0 / size);

    if (withRing) {
        // The key hangs from the ring, behind the lock.
        p.save();
        p.translate(66, 144);
        p.rotate(108);
        QLinearGradient keyShade(0, -12, 0, 12);
        keyShade.setColorAt(0, Palette::GoldLight);
        keyShade.setColorAt(1, Palette::Gold.darker(115));
        QPainterPath key;
        key.addEllipse(QPointF(0, 0), 30, 30);
        key.addRect(QRectF(24, -9, 80, 18));
        key.addRect(QRectF(72, 5, 11, 20));
        key.addRect(QRectF(90, 5, 11, 14));
        key = key.simplified();
        QPainterPath hole;
        hole.addEllipse(QPointF(-6, 0), 11, 11);
        key = key.subtracted(hole);
        p.setPen(QPen(Palette::GoldEdge, line));
        p.setBrush(keyShade);
        p.drawPath(key);
        p.restore();

        QLinearGradient ringShade(40, 30, 150, 150);
        ringShade.setColorAt(0, Palette::SteelLight);
        ringShade.setColorAt(1, Palette::Steel.darker(130));
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Palette::SteelEdge, 18 + line * 2));
        p.drawEllipse(QPointF(96, 92), 58, 58);
        p.setPen(QPen(QBrush(ringShade), 18));
        p.drawEllipse(QPointF(96, 92), 58, 58);
    }

    // The shackle.
    const qreal left = withRing ? 118 : 72;
    const qreal right = withRing ? 216 : 184;
    const qreal top = withRing ? 44 : 20;
    QPainterPath shackle;
    shackle.moveTo(left, 150);
    shackle.lineTo(left, top + (right - left) / 2);
    shackle.arcTo(QRectF(left, top, right - left, right - left), 180, -180);
    shackle.lineTo(right, 150);
    QLinearGradient shackleShade(left, 0, right, 0);
    shackleShade.setColorAt(0, Palette::SteelLight);
    shackleShade.setColorAt(1, Palette::Steel.darker(125));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Palette::SteelEdge, 26 + line * 2, Qt::SolidLine, Qt::FlatCap));
    p.drawPath(shackle);
    p.setPen(QPen(QBrush(shackleShade), 26, Qt::SolidLine, Qt::FlatCap));
    p.drawPath(shackle);

    // The body.
    const QRectF body = withRing ? QRectF(92, 124, 152, 122) : QRectF(36, 112, 184, 136);
    QLinearGradient bodyShade(body.topLeft(), body.bottomRight());
    bodyShade.setColorAt(0, Palette::GoldLight);
    bodyShade.setColorAt(0.45, Palette::Gold);
    bodyShade.setColorAt(1, Palette::Gold.darker(135));
    p.setPen(QPen(Palette::GoldEdge, line));
    p.setBrush(bodyShade);
    p.drawRoundedRect(body, 22, 22);

    // The keyhole.
    const QPointF centre(body.center().x(), body.top() + body.height() * 0.42);
    const qreal hole = body.width() * 0.09;
    QPainterPath keyhole;
    keyhole.addEllipse(centre, hole, hole);
    QPainterPath slot;
    slot.moveTo(centre.x() - hole * 0.55, centre.y());
    slot.lineTo(centre.x() + hole * 0.55, centre.y());
    slot.lineTo(centre.x() + hole * 0.9, centre.y() + hole * 3.2);
    slot.lineTo(centre.x() - hole * 0.9, centre.y() + hole * 3.2);
    slot.closeSubpath();
    keyhole = keyhole.united(slot);
    p.setPen(Qt::NoPen);
    p.setBrush(Palette::Keyhole);
    p.drawPath(keyhole);
    p.restore();
}

// The padlock alone, pixel by pixel, for the 16-pixel icon: at that size the ring
// would be a smudge.
void SmallPadlock(QPainter& p)
{
    Pattern(p, 0, 0,
            {
                "................",
                ".....kkkkkk.....",
                "....kLLLLLSk....",
                "...kLSkkkkSSk...",
                "...kLk....kSk...",
                "...kLk....kSk...",
                "..eeeeeeeeeeee..",
                "..eYYYYYYYYYYe..",
                "..eYGGGhhGGGGe..",
                "..eYGGhhhhGGDe..",
                "..eYGGhhhhGGDe..",
                "..eYGGGhhGGGDe..",
                "..eYGGGhhGGGDe..",
                "..eGDDDDDDDDDe..",
                "..eeeeeeeeeeee..",
                "................",
            },
            {{'k', Palette::SteelEdge},
             {'L', Palette::SteelLight},
             {'S', Palette::Steel},
             {'e', Palette::GoldEdge},
             {'Y', Palette::GoldLight},
             {'G', Palette::Gold},
             {'D', Palette::Gold.darker(125)},
             {'h', Palette::Keyhole}});
}

QImage ProgramIcon(int size)
{
    QImage image = NewImage(size, size);
    QPainter p(&image);
    if (size < 32)
        SmallPadlock(p);
    else
        VaultArt(p, size, true);
    return image;
}

QImage ProductPicture()
{
    QImage image = NewImage(70, 50);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient background(0, 0, 0, 50);
    background.setColorAt(0, QColor(0x3A, 0x78, 0xD8));
    background.setColorAt(1, QColor(0x12, 0x3C, 0x86));
    p.setPen(QPen(QColor(0x0C, 0x2A, 0x60), 1));
    p.setBrush(background);
    p.drawRoundedRect(QRectF(0.5, 0.5, 69, 49), 7, 7);

    // A password field with hidden characters...
    p.setPen(QPen(QColor(0x0C, 0x2A, 0x60), 1));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(34.5, 29.5, 32, 13), 3, 3);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x20, 0x20, 0x30));
    for (int i = 0; i < 4; ++i)
        p.drawEllipse(QPointF(44 + i * 6.5, 36), 2.1, 2.1);
    // ...guarded by the lock and key-ring.
    p.translate(2, 4);
    VaultArt(p, 42, true);
    p.resetTransform();
    p.end();
    return image;
}

// ---- Button bitmaps of the detail view ----------------------------------------

// The pressed look of a small button picture: a pale sunken square behind the
// picture, which moves one pixel down and right.
// Every picture below is drawn for a screen that scales by `scale` (1 or 2): the image is that
// many times larger, and the drawing the same in its own units, so a scaled screen shows it
// sharp instead of blown up.
QImage NewScaledImage(int width, int height, int scale)
{
    return NewImage(width * scale, height * scale);
}

QImage Pressed(const QImage& normal, int scale)
{
    QImage image = NewScaledImage(normal.width() / scale, normal.height() / scale, scale);
    QPainter p(&image);
    p.scale(scale, scale);
    const int width = normal.width() / scale;
    const int height = normal.height() / scale;
    Box(p, 0, 0, width, height, QColor(0xCF, 0xE0, 0xF5), QColor(0x7A, 0x9C, 0xC6));
    Fill(p, 1, 1, width - 2, 1, QColor(0xA8, 0xC2, 0xE4));
    Fill(p, 1, 1, 1, height - 2, QColor(0xA8, 0xC2, 0xE4));
    p.resetTransform();
    p.drawImage(scale, scale, normal);
    return image;
}

QImage CopyButton(int scale)
{
    QImage image = NewScaledImage(18, 16, scale);
    QPainter p(&image);
    p.scale(scale, scale);
    Clipboard(p, 3, 1, true);
    return image;
}

QImage WebButton(int scale)
{
    QImage image = NewScaledImage(16, 16, scale);
    QPainter p(&image);
    p.scale(scale, scale);
    Globe(p, 1, 1, 13);
    return image;
}

// A blue disc with a white question mark, 20 by 20; pressed, it is darker and
// sits one pixel lower.
QImage QuestionButton(bool pressed, int scale)
{
    QImage image = NewScaledImage(20, 20, scale);
    QPainter p(&image);
    p.scale(scale, scale);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal shift = pressed ? 0.8 : 0.0;
    const QPointF centre(10 + shift, 10 + shift);
    QRadialGradient disc(centre.x() - 3, centre.y() - 3, 12);
    disc.setColorAt(0, pressed ? QColor(0x3C, 0x74, 0xC8) : QColor(0x7A, 0xB0, 0xF4));
    disc.setColorAt(1, pressed ? QColor(0x0C, 0x30, 0x78) : QColor(0x16, 0x4A, 0xA8));
    p.setPen(QPen(QColor(0x0A, 0x28, 0x64), 1));
    p.setBrush(disc);
    p.drawEllipse(centre, 9.0 - shift / 2, 9.0 - shift / 2);

    QPainterPath mark;
    mark.moveTo(centre.x() - 3.0, centre.y() - 2.6);
    mark.cubicTo(centre.x() - 3.0, centre.y() - 6.6, centre.x() + 3.4, centre.y() - 6.6, centre.x() + 3.2,
                 centre.y() - 2.8);
    mark.cubicTo(centre.x() + 3.0, centre.y() - 0.6, centre.x(), centre.y() - 0.4, centre.x(), centre.y() + 2.0);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(mark);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(centre.x(), centre.y() + 5.0), 1.4, 1.4);
    return image;
}

// ---- Strips -----------------------------------------------------------------

using CellPainter = std::function<void(QPainter&)>;

// Cells of 16 by 16 side by side (times scale); an empty painter leaves its cell empty.
QImage Strip(const std::vector<CellPainter>& cells, int scale = 1)
{
    QImage image = NewScaledImage(16 * static_cast<int>(cells.size()), 16, scale);
    QPainter p(&image);
    p.scale(scale, scale);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (!cells[i])
            continue;
        p.save();
        p.translate(16 * static_cast<int>(i), 0);
        p.setClipRect(0, 0, 16, 16);
        cells[i](p);
        p.restore();
    }
    return image;
}

QImage Cell(const CellPainter& paint, int scale = 1)
{
    return Strip({paint}, scale);
}

// The strip on the mask colour, for code that wants the classic masked bitmap.
QImage OnMaskColour(const QImage& strip)
{
    QImage image(strip.size(), QImage::Format_RGB32);
    image.fill(Palette::TreeMask);
    QPainter p(&image);
    p.drawImage(0, 0, strip);
    return image;
}

bool HasPartialAlpha(const QImage& image)
{
    const QImage plain = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < plain.height(); ++y) {
        for (int x = 0; x < plain.width(); ++x) {
            const int alpha = qAlpha(plain.pixel(x, y));
            if (alpha != 0 && alpha != 255)
                return true;
        }
    }
    return false;
}

bool Save(const QImage& image, const QString& path)
{
    const QImage::Format format = image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    if (!image.convertToFormat(format).save(path, "PNG")) {
        std::fprintf(stderr, "Cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s %dx%d\n", qPrintable(path), image.width(), image.height());
    return true;
}

}  // namespace

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "Usage: %s RES_FOLDER\n", argv[0]);
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!out.exists() || !out.mkpath(QStringLiteral("toolbar"))) {
        std::fprintf(stderr, "No folder %s\n", argv[1]);
        return 2;
    }
    bool ok = true;
    auto save = [&](const QImage& image, const QString& name) { ok = Save(image, out.filePath(name)) && ok; };

    for (const int size : {16, 32, 48, 64, 128, 256})
        save(ProgramIcon(size), QStringLiteral("icon179_%1.png").arg(size));
    save(ProductPicture(), QStringLiteral("bitmap139.png"));

    // The tree's images: 0 category, 12 category holding an expired entry,
    // 9 entry, 13 expired entry, 10 a folder; the others stay empty.
    auto expired = [](const CellPainter& picture) {
        return [picture](QPainter& p) {
            picture(p);
            RedCross(p, 5, 5, 11);
        };
    };
    std::vector<CellPainter> treeCells(14);
    treeCells[0] = Computer;
    treeCells[9] = SpeechBubble;
    treeCells[10] = ClosedFolder;
    treeCells[12] = expired(Computer);
    treeCells[13] = expired(SpeechBubble);
    const QImage tree = Strip(treeCells);
    if (HasPartialAlpha(tree)) {
        std::fprintf(stderr, "The tree strip has half-transparent pixels; its masked copy would show them\n");
        ok = false;
    }
    save(tree, QStringLiteral("bitmap193_alpha.png"));
    save(OnMaskColour(tree), QStringLiteral("bitmap193.png"));

    // Toolbar 128, one button per command in toolbar order.
    const std::vector<std::pair<int, CellPainter>> buttons = {
        {57601, OpenFolder},
        {32774,
         [](QPainter& p) {
             ClosedFolder(p);
             Plus(p, 12, 12);
         }},
        {32772,
         [](QPainter& p) {
             Page(p);
             Plus(p, 12, 12);
         }},
        {32790, Pencil},
        {32791, DeleteCross},
        {57634,
         [](QPainter& p) {
             Clipboard(p, 0, 1, true);
             Person(p, 9, 7);
         }},
        {32785,
         [](QPainter& p) {
             Clipboard(p, 0, 1, true);
             Key(p, 7, 10);
         }},
        {32798, [](QPainter& p) { Clipboard(p, 2, 1, false); }},
        {32803, Printer},
        {1033, [](QPainter& p) { Globe(p, 0, 0, 15); }},
        {32822, PopupWindow},
    };
    std::vector<CellPainter> toolbarCells;
    // Each button and detail-pane picture also at twice its size ("NAME@2x.png"), for screens
    // that scale by 2.
    const auto suffix = [](int scale) { return scale == 1 ? QString() : QStringLiteral("@%1x").arg(scale); };
    for (const auto& [id, paint] : buttons) {
        for (const int scale : {1, 2})
            save(Cell(paint, scale), QStringLiteral("toolbar/%1%2.png").arg(id).arg(suffix(scale)));
        toolbarCells.push_back(paint);
    }
    save(Strip(toolbarCells), QStringLiteral("toolbar128.png"));

    for (const int scale : {1, 2}) {
        const QImage copy = CopyButton(scale);
        save(copy, QStringLiteral("bitmap209%1.png").arg(suffix(scale)));
        save(Pressed(copy, scale), QStringLiteral("bitmap210%1.png").arg(suffix(scale)));
        save(QuestionButton(false, scale), QStringLiteral("bitmap211%1.png").arg(suffix(scale)));
        save(QuestionButton(true, scale), QStringLiteral("bitmap213%1.png").arg(suffix(scale)));
        const QImage web = WebButton(scale);
        save(web, QStringLiteral("bitmap214%1.png").arg(suffix(scale)));
        save(Pressed(web, scale), QStringLiteral("bitmap215%1.png").arg(suffix(scale)));
    }
    return ok ? 0 : 1;
}
