#pragma once

#include <QLineEdit>
#include <QPlainTextEdit>

class QProxyStyle;

// The program's edit fields: one background whatever their state (editable, read-only or
// disabled), the theme's (white under a light theme), its text colour on it, and Times New
// Roman at 12 points until the owner picks another face with SetFontFace.
//
// CMyEdit is the single-line field. A multi-line field (the notes of an entry) is the same
// field on a plain-text editor: CMyMultiLineEdit, which scrolls instead of wrapping lines,
// as the field is sized to its text by its owner.
class CMyEdit : public QLineEdit {
    Q_OBJECT

public:
    // Style bits for fields that owners create (CMyIconEdit::Create).
    enum StyleFlag : unsigned {
        StylePlain = 0,
        StylePassword = 1u << 0,  // shows '*' for every character
        StyleReadOnly = 1u << 1,
    };

    explicit CMyEdit(QWidget* parent = nullptr);
    ~CMyEdit() override;

    void ApplyStyle(unsigned style);

    int GetDlgCtrlID() const { return m_nID; }
    void SetDlgCtrlID(int id) { m_nID = id; }

    // Replaces the field's font by this face at this point size, bold when asked.
    void SetFontFace(const QString& face, int points, bool bold);

    // The character shown for every character of the text; 0 shows the text itself.
    // text() always gives the real text.
    void SetPasswordChar(QChar character);
    QChar GetPasswordChar() const;

    // The rectangle, in the field's coordinates, where the first character of its text is
    // drawn (the left edge of a left-aligned text that is not scrolled).
    QRect FormattingRect() const;

protected:
    bool event(QEvent* event) override;

private:
    QProxyStyle* m_pMaskStyle = nullptr;  // owned as a child, made on first use
    QChar m_chPassword;
    int m_nID = 0;
};

class CMyMultiLineEdit : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit CMyMultiLineEdit(QWidget* parent = nullptr);

    int GetDlgCtrlID() const { return m_nID; }
    void SetDlgCtrlID(int id) { m_nID = id; }

    void SetFontFace(const QString& face, int points, bool bold);

protected:
    bool event(QEvent* event) override;

private:
    int m_nID = 0;
};
