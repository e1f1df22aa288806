#include "app/MyButton.h"

#include "app/ResourceImages.h"

#include "app/Fonts.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>

CMyButton::CMyButton(QWidget* parent) : QPushButton(parent)
{
}

CMyButton::~CMyButton() = default;

void CMyButton::Create(const QString& text, const QRect& rect, QWidget* parent, int id)
{
    setParent(parent);
    hide();
    setText(text);
    setGeometry(rect);
    m_nID = id;
    setFont(FaceFont(QString::fromLatin1(kTimesNewRoman), 10));
}

void CMyButton::SetColour(const QColor& colour)
{
    m_bUseFaceColour = true;
    m_crFace = colour;
    update();
}

void CMyButton::SetTextColour(const QColor& colour)
{
    m_crText = colour;
    update();
}

void CMyButton::SetShading(bool shading)
{
    m_bShading = shading;
    update();
}

bool CMyButton::SetNormalBitmap(int bitmapId)
{
    // Drawn sharp on a scaled screen where a double-size picture exists.
    m_normalBitmap = LoadPicture(BitmapPath(bitmapId), qApp->devicePixelRatio());
    m_bHasNormalBitmap = !m_normalBitmap.isNull();
    update();
    return m_bHasNormalBitmap;
}

bool CMyButton::SetPressedBitmap(int bitmapId)
{
    m_pressedBitmap = LoadPicture(BitmapPath(bitmapId), qApp->devicePixelRatio());
    m_bHasPressedBitmap = !m_pressedBitmap.isNull();
    update();
    return m_bHasPressedBitmap;
}

void CMyButton::SetTip(const QString& text)
{
    setToolTip(text);
}

void CMyButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const bool pressed = isDown();

    // A picture for this state is the whole button, copied unscaled to the top-left corner.
    if (pressed ? m_bHasPressedBitmap : m_bHasNormalBitmap) {
        painter.drawPixmap(0, 0, pressed ? m_pressedBitmap : m_normalBitmap);
        return;
    }

    QRect face = rect();
    PaintFace(painter, face);
    PaintFrame(painter, face, pressed);

    painter.setPen(m_crText);
    painter.setBackgroundMode(Qt::TransparentMode);
    painter.drawText(face, Qt::AlignCenter | Qt::TextSingleLine | Qt::TextShowMnemonic, text());
}

// Paints the face into rect; a coloured face leaves rect shrunk to inside its black rim.
void CMyButton::PaintFace(QPainter& painter, QRect& rect) const
{
    if (!m_bUseFaceColour) {
        painter.fillRect(rect, palette().color(QPalette::Button));
        return;
    }
    painter.fillRect(rect, Qt::black);
    rect.adjust(1, 1, -1, -1);
    if (rect.isEmpty())
        return;
    painter.fillRect(rect, m_crFace);
    if (!m_bShading)
        return;
    // The lower third fades from the face colour to black at the bottom edge.
    const int bottom = rect.top() + rect.height();  // exclusive
    const int shadeTop = bottom - rect.height() / 3;
    if (shadeTop >= bottom)
        return;
    QLinearGradient gradient(0, shadeTop, 0, bottom);
    gradient.setColorAt(0.0, m_crFace);
    gradient.setColorAt(1.0, Qt::black);
    painter.fillRect(QRect(rect.left(), shadeTop, rect.width(), bottom - shadeTop), gradient);
}

// A one-pixel 3D frame on the edge of rect: raised (light top-left, dark bottom-right) or
// sunken (the other way round).
void CMyButton::PaintFrame(QPainter& painter, const QRect& rect, bool pressed) const
{
    if (rect.isEmpty())
        return;
    const QColor light = palette().color(QPalette::Light);
    const QColor dark = palette().color(QPalette::Shadow);
    const QColor topLeft = pressed ? dark : light;
    const QColor bottomRight = pressed ? light : dark;
    const int x = rect.left();
    const int y = rect.top();
    const int w = rect.width();
    const int h = rect.height();
    painter.fillRect(x, y, w - 1, 1, topLeft);
    painter.fillRect(x, y, 1, h - 1, topLeft);
    painter.fillRect(x + w - 1, y, 1, h, bottomRight);
    painter.fillRect(x, y + h - 1, w, 1, bottomRight);
}
