#pragma once

#include "core/EntryFields.h"

#include "ui/Commands.h"

#include <QAbstractScrollArea>
#include <QPointer>
#include <QRect>
#include <QSize>

#include <array>
#include <string>
#include <string_view>
#include <vector>

class CKarvolaDoc;
class CMyButton;
class CMyEdit;
class CMyIconEdit;
class CMyMultiLineEdit;
class CommandRouter;
class QLabel;
class QMenu;
class QPainter;

// The right pane: shows the record the document holds. With no record it draws the welcome
// text, for a category a one-line heading; an entry's fields are laid out in OnUpdate.
// Drawing happens in document coordinates; the scroll position is subtracted on the way to
// the screen.
class CKarvolaView : public QAbstractScrollArea {
    Q_OBJECT

public:
    CKarvolaView(CKarvolaDoc* document, QWidget* parent = nullptr);
    ~CKarvolaView() override;

    CKarvolaDoc* GetDocument() const;

    // Once the frame is built: scroll sizes, the field controls (first time only) and the
    // first update.
    void OnInitialUpdate();

    // Control ids of the two buttons that show a masked password.
    static constexpr int kShowPasswordId = 1028;
    static constexpr int kShowPreviousPasswordId = 1029;
    // Control ids of the buttons that show a card's masked number and verification number.
    static constexpr int kShowCardNumberId = 33260;
    static constexpr int kShowVerificationNumberId = 33261;
    static constexpr int kCreditCardFieldCount = CountEntryDisplayFields(EntryKind::CreditCard);

    // Shows or hides the field controls of a record kind: logon fields, or credit card fields.
    void ShowFields(bool show, bool creditCard);
    // Empties every field control, so no value of the last record (a password above all)
    // stays in a window once the record is gone.
    void ClearFields();

    // Where the context menu's commands go; without one, the router of the main window.
    void SetCommandRouter(CommandRouter* router) { m_pRouter = router; }
    // The tree's item context menu at a screen point; returns it (it deletes itself on close).
    QMenu* ShowContextMenu(const QPoint& globalPos);

    // The field controls, for the frame's focus handling and for tests; null before
    // OnInitialUpdate.
    CMyEdit* DescriptionField() const { return m_pDescription; }
    CMyIconEdit* UserIdField() const { return m_pUserId; }
    CMyIconEdit* PasswordField() const { return m_pPassword; }
    CMyIconEdit* PreviousPasswordField() const { return m_pPreviousPassword; }
    CMyEdit* ExpiryField() const { return m_pExpiry; }
    CMyIconEdit* WebSiteField() const { return m_pWebSite; }
    CMyMultiLineEdit* NotesField() const { return m_pNotes; }
    CMyButton* ShowPasswordButton() const { return m_pShowPassword; }
    CMyButton* ShowPreviousPasswordButton() const { return m_pShowPreviousPassword; }
    CMyIconEdit* CreditCardField(int index) const { return m_creditCard[index]; }
    CMyButton* ShowCardNumberButton() const { return m_pShowCardNumber; }
    CMyButton* ShowVerificationNumberButton() const { return m_pShowVerificationNumber; }
    // The labels that show the welcome text, a category's heading and the fields' names.
    QLabel* WelcomeTitleLabel() const { return m_pWelcomeTitle; }
    QLabel* WelcomeTextLabel() const { return m_pWelcomeText; }
    QLabel* HeadingLabel() const { return m_pHeading; }
    // The label standing beside a field control, or null.
    QLabel* LabelOfField(const QWidget* control) const;
    // The rectangle of a field control in document coordinates.
    QRect DocumentRect(const QWidget* control) const;
    // Places the fields whose right edge is the view's width less 10.
    void PlaceFullWidthFields(int width);

    // The labels OnDraw writes beside an entry's fields, with the rows they sit on
    // (document coordinates); none unless an entry is shown.
    struct Label {
        QString text;
        QRect row;
    };
    std::vector<Label> EntryLabels() const;

    // The label drawn beside a credit card field, e.g. "Card number:".
    static QString CreditCardLabel(int index);
    static std::string_view CreditCardTag(int index);

    // Stores the record in the document; every view updates.
    void SetRecord(std::string text, bool isCategory);

    // What the frame's commands act on. Each is false, leaving the output alone, when no
    // entry is shown (nothing, or a category).
    bool GetEntryText(std::string& text) const;
    bool GetUserID(std::string& text) const;
    bool GetPassword(std::string& text) const;
    // The entry's address and whether it is opened in the locked-down browser.
    bool GetWebSite(std::string& url, bool& lockDown) const;

    // Commands this pane carries (print commands, tried before the frame's).
    CommandHandlers& Handlers() { return m_handlers; }

    // The size of the document area that scrolls, in pixels.
    void SetScrollSizes(const QSize& size);
    QSize GetTotalSize() const { return m_totalSize; }
    QPoint GetScrollPosition() const;

    // The text drawn when no record is shown (string 129).
    static QString WelcomeText();

protected:
    // Runs on every change of the document: places the field controls for the record kind
    // and repaints.
    virtual void OnUpdate();
    // Draws the labels and texts of the shown record, in document coordinates.
    virtual void OnDraw(QPainter& painter);

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    struct PlacedControl {
        QWidget* control = nullptr;
        QRect rect;  // document coordinates
    };

    bool ShowsEntry() const;
    void CreateFields();
    void UpdateLogon(const std::string& record);
    void UpdateCreditCard(const std::string& record);
    // Places a logon entry's notes field, which reaches at least to the bottom of the view,
    // and sets the scroll sizes from the fields.
    void PlaceNotes(const QString& notes);
    void FillCommonTexts(const std::string& record, bool creditCard);
    // Moves a control to a rectangle in document coordinates, remembering it for scrolling.
    void Place(QWidget* control, const QRect& rect);
    void PlaceAll();
    void OnShowPassword(CMyIconEdit* field);
    void DrawWelcome(QPainter& painter);
    // Shows the labels the record asks for: the welcome text, a heading, the fields' labels.
    void UpdateTexts();
    CMyButton* ShowButtonOf(const CMyIconEdit* field) const;
    void UpdateScrollBars();

    QPointer<CKarvolaDoc> m_pDocument;
    CommandHandlers m_handlers;
    QPointer<CommandRouter> m_pRouter;
    QSize m_totalSize{100, 100};
    bool m_bInitialised = false;

    CMyEdit* m_pDescription = nullptr;
    CMyIconEdit* m_pUserId = nullptr;
    CMyIconEdit* m_pPassword = nullptr;
    CMyIconEdit* m_pPreviousPassword = nullptr;
    CMyEdit* m_pExpiry = nullptr;
    CMyIconEdit* m_pWebSite = nullptr;
    CMyMultiLineEdit* m_pNotes = nullptr;
    CMyButton* m_pShowPassword = nullptr;
    CMyButton* m_pShowPreviousPassword = nullptr;
    std::array<CMyIconEdit*, kCreditCardFieldCount> m_creditCard{};
    CMyIconEdit* m_pCardNumber = nullptr;
    CMyIconEdit* m_pVerificationNumber = nullptr;
    CMyButton* m_pShowCardNumber = nullptr;
    CMyButton* m_pShowVerificationNumber = nullptr;
    QLabel* m_pWelcomeTitle = nullptr;
    QLabel* m_pWelcomeText = nullptr;
    QLabel* m_pHeading = nullptr;
    struct FieldLabel {
        QWidget* control;
        QLabel* label;
    };
    std::vector<FieldLabel> m_fieldLabels;
    std::vector<PlacedControl> m_placed;
    QRect m_webSiteHome;  // where the web site field sits when an entry has no address
};
