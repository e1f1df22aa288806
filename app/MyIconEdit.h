#pragma once

#include <QPointer>
#include <QRect>
#include <QWidget>

#include <optional>

class CMyButton;
class CMyEdit;

// A field followed by a small picture button: the button copies the field's text to the
// clipboard, or asks the main window to open the shown entry's web site.
//
// The icon sits 10 pixels after the end of the field's text as it was when SetIcon ran, so
// owners set the text first; a later change of the text leaves the icon where it is.
class CMyIconEdit : public QWidget {
    Q_OBJECT

public:
    static constexpr int kFieldId = 1;
    static constexpr int kIconId = 1067;

    // What pressing the icon does.
    enum IconAction { ActionCopyText = 1, ActionLoadWebSite = 2 };

    explicit CMyIconEdit(QWidget* parent = nullptr);
    ~CMyIconEdit() override;

    // Makes this a hidden child of parent at rect (parent's coordinates), with control id 1,
    // holding a field with the CMyEdit style bits.
    void Create(unsigned editStyle, const QRect& rect, QWidget* parent);

    int GetDlgCtrlID() const { return m_nID; }

    void SetText(const QString& text);
    QString GetText() const;
    // The character shown for every character of the text; 0 shows the text itself.
    void SetPasswordChar(QChar character);

    // Replaces the icon by a new one with these pictures (pressed, then normal), size and
    // action, at rect (this window's coordinates) or, without one, 10 pixels after the text.
    // The field is cut off where the icon begins.
    void SetIcon(int pressedBitmap, int normalBitmap, int width, int height, int action,
                 std::optional<QRect> rect = std::nullopt);
    // Removes the icon; the field takes the whole window.
    void RemoveIcon();
    // The icon's tooltip; nothing without an icon.
    void SetTip(const QString& text);
    // What the copy icon copies, for the status bar's word after a copy ("Password"); none
    // by default.
    void SetCopiedWhat(const QString& what) { m_strCopiedWhat = what; }

    // The icon's left edge plus its width; without an icon, the left edge of the last one
    // (0 when there never was one).
    int GetUsedWidth() const;

    CMyEdit* GetEdit() const { return m_pEdit; }
    CMyButton* GetIcon() const { return m_pIcon; }
    int GetIconAction() const { return m_nAction; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Command 1067, the icon pressed.
    void OnIconClicked();
    void PlaceField();
    void DropIcon();

    CMyEdit* m_pEdit;
    QPointer<CMyButton> m_pIcon;
    int m_nAction = 0;
    int m_nIconLeft = 0;
    int m_nID = 0;
    QString m_strCopiedWhat;
};
