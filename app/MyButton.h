#pragma once

#include <QColor>
#include <QPixmap>
#include <QPushButton>

// A push button that paints itself: a picture when it has one for its state, otherwise a
// face in its own colour (black rim, the lower third shading down to black) or in the
// system's button colour, with a raised or sunken 3D frame and its text centred on one line.
// Focus and disabled states look the same as the normal state.
//
// A button made with Create takes the program's 10-point Times New Roman; one that a dialog
// places (constructed and put in place by the dialog) keeps the dialog's font.
class CMyButton : public QPushButton {
    Q_OBJECT

public:
    explicit CMyButton(QWidget* parent = nullptr);
    ~CMyButton() override;

    // Makes the button a child of parent at rect (parent's coordinates), with this text and
    // control id, in its own font. It stays hidden until the owner shows it.
    void Create(const QString& text, const QRect& rect, QWidget* parent, int id);

    int GetDlgCtrlID() const { return m_nID; }
    void SetDlgCtrlID(int id) { m_nID = id; }

    // Switches the face colour on and sets it.
    void SetColour(const QColor& colour);
    void SetTextColour(const QColor& colour);
    QColor TextColour() const { return m_crText; }
    // Whether a coloured face shades its lower third down to black (on by default).
    void SetShading(bool shading);

    // Loads picture ":/res/bitmap<id>.png" for the state. False, and no picture for that
    // state, when the program's resources lack it.
    bool SetNormalBitmap(int bitmapId);
    bool SetPressedBitmap(int bitmapId);
    bool HasNormalBitmap() const { return m_bHasNormalBitmap; }
    bool HasPressedBitmap() const { return m_bHasPressedBitmap; }

    void SetTip(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void PaintFace(QPainter& painter, QRect& rect) const;
    void PaintFrame(QPainter& painter, const QRect& rect, bool pressed) const;

    QPixmap m_normalBitmap;
    QPixmap m_pressedBitmap;
    bool m_bHasNormalBitmap = false;
    bool m_bHasPressedBitmap = false;
    QColor m_crText{Qt::black};
    QColor m_crFace{Qt::black};
    bool m_bUseFaceColour = false;
    bool m_bShading = true;
    int m_nID = 0;
};
