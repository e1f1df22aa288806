#include "app/KarvolaView.h"

#include "app/Fonts.h"
#include "app/KarvolaDoc.h"
#include "app/LeftView.h"
#include "app/MyButton.h"
#include "app/MyEdit.h"
#include "app/MyIconEdit.h"
#include "app/ResourceImages.h"
#include "app/Resources.h"
#include "app/print/ViewPrinting.h"
#include "core/Expiry.h"
#include "core/VaultText.h"
#include "ui/Commands.h"
#include "ui/UiText.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QTextDocument>
#include <QtMath>

#include <algorithm>
#include <utility>

namespace {

// A rectangle given by its edges, right and bottom exclusive.
QRect Edges(int left, int top, int right, int bottom)
{
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

constexpr int kFieldId = 1;
constexpr int kShowBitmap = 211;
constexpr int kShowBitmapPressed = 213;
constexpr int kCopyBitmap = 209;
constexpr int kCopyBitmapPressed = 210;
constexpr int kWebBitmap = 214;
constexpr int kWebBitmapPressed = 215;
constexpr QChar kMask = u'*';

// The credit card fields in the order they are laid out.
const std::vector<EntryDisplayField>& CardDisplayFields()
{
    static const std::vector<EntryDisplayField> fields = EntryDisplayFieldsOf(EntryKind::CreditCard);
    return fields;
}

QString LabelOf(std::string_view tag)
{
    const std::string_view label = EntryFieldLabel(tag);
    return QString::fromLatin1(label.data(), static_cast<qsizetype>(label.size()));
}

QFont LabelFont()
{
    return FaceFont(QString::fromLatin1(kTimesNewRoman), 12, false, true);
}

// Widths of field values are measured in the label font, as the field rectangles were
// always sized.
int SingleLineWidth(const QString& text)
{
    return QFontMetrics(LabelFont()).horizontalAdvance(text);
}

QSize MultiLineSize(const QString& text)
{
    return QFontMetrics(LabelFont())
        .boundingRect(QRect(0, 0, 1 << 20, 1 << 20), Qt::AlignLeft | Qt::AlignTop, text)
        .size();
}

// What a multi-line box needs around its text: its frame and its document's margins, top and
// bottom.
int NotesFrameAllowance(const QPlainTextEdit& box)
{
    return 2 * box.frameWidth() + 2 * qCeil(box.document()->documentMargin());
}

// Only the exact flag makes a credit card entry; "true" in any other case is a logon entry.
bool IsCreditCardEntry(std::string_view record)
{
    return EntryKindOf(record) == EntryKind::CreditCard;
}

// The copy icon, named for what it copies ("Copy password"); the status bar says the same
// thing once it has copied ("Password copied...").
void GiveCopyIcon(CMyIconEdit* field, const QString& what)
{
    field->SetIcon(kCopyBitmapPressed, kCopyBitmap, 18, 16, CMyIconEdit::ActionCopyText);
    field->SetTip(QStringLiteral("Copy text to clipboard"));
    field->SetCopiedWhat(what);
    if (QWidget* icon = field->GetIcon())
        icon->setAccessibleName(QStringLiteral("Copy ") + what.toLower());
}

// What a labelled field holds, from its label: "Card number:" gives "Card number".
QString WhatOf(const QString& label)
{
    QString what = label;
    if (what.endsWith(QLatin1Char(':')))
        what.chop(1);
    return what;
}

// The text a label shows, in the look of the text the pane used to paint: the Text colour on
// the pane's Base background, in the given font and alignment.
QLabel* PaneLabel(QWidget* parent, const QFont& font, Qt::Alignment alignment, bool wordWrap)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setAlignment(alignment);
    label->setWordWrap(wordWrap);
    label->setForegroundRole(QPalette::Text);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->hide();
    return label;
}

// The pane is read as a named panel holding the entry's labels and fields, not as a scroll
// area's nameless filler.
QAccessibleInterface* DetailPaneAccessible(const QString& className, QObject* object)
{
    if (className == QLatin1String("CKarvolaView") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Pane);
    return nullptr;
}

}  // namespace

CKarvolaView::CKarvolaView(CKarvolaDoc* document, QWidget* parent) : QAbstractScrollArea(parent), m_pDocument(document)
{
    // Installed before the first pane exists, so no pane is ever read the other way.
    static const bool paneFactoryInstalled = [] {
        QAccessible::installFactory(DetailPaneAccessible);
        return true;
    }();
    (void)paneFactoryInstalled;

    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    setFrameShape(QFrame::StyledPanel);
    if (m_pDocument)
        connect(m_pDocument, &CKarvolaDoc::UpdateAllViews, this, [this] { OnUpdate(); });
    // The print commands of this pane print its own layout.
    new CViewPrinting(this, m_handlers);

    // Text the user must read is in labels that assistive technology reads too; they stand
    // where the text was always drawn, in the same fonts.
    const QString face = QString::fromLatin1(kTimesNewRoman);
    m_pWelcomeTitle = PaneLabel(viewport(), FaceFont(face, 20, true, true), Qt::AlignLeft | Qt::AlignTop, true);
    m_pWelcomeTitle->setText(QStringLiteral("Karvola"));
    Place(m_pWelcomeTitle, Edges(100, 20, 500, 60));
    m_pWelcomeText = PaneLabel(viewport(), FaceFont(face, 12), Qt::AlignLeft | Qt::AlignTop, true);
    m_pWelcomeText->setText(WelcomeText());
    Place(m_pWelcomeText, Edges(100, 60, 500, 200));
    m_pHeading = PaneLabel(viewport(), FaceFont(face, 12), Qt::AlignLeft | Qt::AlignTop, true);
    Place(m_pHeading, Edges(100, 20, 500, 200));
    // A panel the keyboard passes through to its fields, not a stop of its own.
    setFocusPolicy(Qt::NoFocus);
    UpdateTexts();
}

CKarvolaView::~CKarvolaView() = default;

CKarvolaDoc* CKarvolaView::GetDocument() const
{
    return m_pDocument;
}

QString CKarvolaView::WelcomeText()
{
    return QStringLiteral(
        "Select 'Create New Database' from the 'File' menu to create a new database or select "
        "'Open Database' from the 'File' menu to load an existing database.");
}

void CKarvolaView::OnInitialUpdate()
{
    SetScrollSizes(QSize(100, 100));
    if (!m_bInitialised) {
        m_bInitialised = true;
        CreateFields();
    }
    OnUpdate();
}

QString CKarvolaView::CreditCardLabel(int index)
{
    return QString::fromLatin1(CardDisplayFields()[static_cast<std::size_t>(index)].label);
}

std::string_view CKarvolaView::CreditCardTag(int index)
{
    return CardDisplayFields()[static_cast<std::size_t>(index)].tag;
}

void CKarvolaView::CreateFields()
{
    const int w = viewport()->width();
    QWidget* parent = viewport();
    const QString face = QString::fromLatin1(kTimesNewRoman);

    auto singleLine = [&](const QRect& rect) {
        auto* field = new CMyEdit(parent);
        field->SetDlgCtrlID(kFieldId);
        field->setFocusPolicy(Qt::StrongFocus);
        field->hide();
        Place(field, rect);
        return field;
    };
    auto iconField = [&](unsigned style, const QRect& rect) {
        auto* field = new CMyIconEdit(parent);
        field->Create(style, rect, parent);
        field->GetEdit()->setFocusPolicy(Qt::StrongFocus);
        field->hide();
        Place(field, rect);
        return field;
    };
    auto showButton = [&](const QString& text, const QRect& rect, int id) {
        auto* button = new CMyButton(parent);
        button->Create(text, rect, parent, id);
        button->SetNormalBitmap(kShowBitmap);
        button->SetPressedBitmap(kShowBitmapPressed);
        button->SetTip(QStringLiteral("Show or hide password"));
        button->hide();
        Place(button, rect);
        return button;
    };

    m_pDescription = singleLine(Edges(150, 20, w - 10, 40));
    m_pDescription->SetFontFace(face, 12, true);
    m_pUserId = iconField(CMyEdit::StylePlain, Edges(150, 50, w - 10, 70));
    m_pPassword = iconField(CMyEdit::StylePassword, Edges(150, 80, w - 170, 100));
    m_pShowPassword = showButton(QStringLiteral("Show password"), Edges(w - 30, 80, w - 10, 100), kShowPasswordId);
    m_pPreviousPassword = iconField(CMyEdit::StylePassword, Edges(150, 110, w - 170, 130));
    m_pShowPreviousPassword =
        showButton(QStringLiteral("Show previous password"), Edges(w - 30, 110, w - 10, 130), kShowPreviousPasswordId);
    m_pExpiry = singleLine(Edges(150, 140, w - 10, 160));
    m_webSiteHome = Edges(150, 170, w - 10, 190);
    m_pWebSite = iconField(CMyEdit::StylePlain, m_webSiteHome);

    m_pNotes = new CMyMultiLineEdit(parent);
    m_pNotes->SetDlgCtrlID(kFieldId);
    m_pNotes->setFocusPolicy(Qt::StrongFocus);
    m_pNotes->setTabChangesFocus(true);
    // A plain line in the text colour: the style's sunken frame is drawn in shades that a
    // fractional scale factor (150 %) blurs into the background.
    m_pNotes->setFrameStyle(QFrame::Box | QFrame::Plain);
    m_pNotes->hide();
    Place(m_pNotes, Edges(150, 200, w - 10, 300));

    for (CMyIconEdit*& field : m_creditCard)
        field = iconField(CMyEdit::StylePlain, QRect());
    // The card's number and verification number are masked as passwords are, each with its
    // own show button.
    for (int i = 0; i < kCreditCardFieldCount; ++i) {
        const std::string_view tag = CreditCardTag(i);
        if (tag == Tag::CardNumber)
            m_pCardNumber = m_creditCard[i];
        else if (tag == Tag::CCVNumber)
            m_pVerificationNumber = m_creditCard[i];
    }
    m_pShowCardNumber = showButton(QStringLiteral("Show card number"), QRect(), kShowCardNumberId);
    m_pShowCardNumber->SetTip(QStringLiteral("Show or hide card number"));
    m_pShowVerificationNumber =
        showButton(QStringLiteral("Show verification number"), QRect(), kShowVerificationNumberId);
    m_pShowVerificationNumber->SetTip(QStringLiteral("Show or hide verification number"));

    // The labels beside the fields, each the buddy label of its field: a screen reader reads
    // "Password:" with the password box.
    const auto fieldLabel = [&](QWidget* control, QLineEdit* edit, const QString& text) {
        QLabel* label = PaneLabel(parent, LabelFont(), Qt::AlignRight | Qt::AlignVCenter, false);
        label->setText(text);
        label->setBuddy(edit ? static_cast<QWidget*>(edit) : control);
        // A field inside an icon field is no sibling of its label: it carries the name itself.
        if (edit)
            edit->setAccessibleName(text);
        m_fieldLabels.push_back(FieldLabel{control, label});
    };
    fieldLabel(m_pDescription, nullptr, LabelOf(Tag::Description));
    fieldLabel(m_pUserId, m_pUserId->GetEdit(), LabelOf(Tag::UserID));
    fieldLabel(m_pPassword, m_pPassword->GetEdit(), LabelOf(Tag::Password));
    fieldLabel(m_pPreviousPassword, m_pPreviousPassword->GetEdit(), LabelOf(Tag::PasswordOld));
    fieldLabel(m_pExpiry, nullptr, LabelOf(Tag::Expires));
    fieldLabel(m_pWebSite, m_pWebSite->GetEdit(), LabelOf(Tag::URL));
    fieldLabel(m_pNotes, nullptr, LabelOf(Tag::Notes));
    for (int i = 0; i < kCreditCardFieldCount; ++i)
        fieldLabel(m_creditCard[i], m_creditCard[i]->GetEdit(), CreditCardLabel(i));
    m_pShowPassword->setAccessibleName(QStringLiteral("Show password"));

    connect(m_pShowPassword, &QAbstractButton::clicked, this, [this] { OnShowPassword(m_pPassword); });
    connect(m_pShowPreviousPassword, &QAbstractButton::clicked, this, [this] { OnShowPassword(m_pPreviousPassword); });
    connect(m_pShowCardNumber, &QAbstractButton::clicked, this, [this] { OnShowPassword(m_pCardNumber); });
    connect(m_pShowVerificationNumber, &QAbstractButton::clicked, this,
            [this] { OnShowPassword(m_pVerificationNumber); });
}

void CKarvolaView::UpdateTexts()
{
    const bool noRecord = !m_pDocument || m_pDocument->m_strRecord.empty();
    const bool category = !noRecord && m_pDocument->m_bIsCategory;
    m_pWelcomeTitle->setVisible(noRecord);
    m_pWelcomeText->setVisible(noRecord);
    if (category)
        m_pHeading->setText(
            QStringLiteral("%1 - Category").arg(FromVault(GetTagValue(m_pDocument->m_strRecord, Tag::Header))));
    m_pHeading->setVisible(category);

    // Each field's label stands beside its field while the field shows, right-aligned in the
    // column from 10 to 140, between the top and bottom of the field's row.
    const bool entry = ShowsEntry();
    for (const FieldLabel& field : m_fieldLabels) {
        const QRect row = DocumentRect(field.control);
        const bool shown = entry && field.control->isVisibleTo(viewport());
        if (shown)
            Place(field.label, QRect(QPoint(10, row.top()), QPoint(139, row.bottom())));
        field.label->setVisible(shown);
    }
}

void CKarvolaView::Place(QWidget* control, const QRect& rect)
{
    auto placed = std::find_if(m_placed.begin(), m_placed.end(),
                               [control](const PlacedControl& p) { return p.control == control; });
    if (placed == m_placed.end())
        placed = m_placed.insert(m_placed.end(), PlacedControl{control, rect});
    placed->rect = rect;
    control->setGeometry(rect.translated(-GetScrollPosition()));
}

void CKarvolaView::PlaceAll()
{
    const QPoint scroll = GetScrollPosition();
    for (const PlacedControl& placed : m_placed)
        placed.control->setGeometry(placed.rect.translated(-scroll));
}

QRect CKarvolaView::DocumentRect(const QWidget* control) const
{
    for (const PlacedControl& placed : m_placed) {
        if (placed.control == control)
            return placed.rect;
    }
    return QRect();
}

void CKarvolaView::ShowFields(bool show, bool creditCard)
{
    if (!m_pPassword)
        return;
    const bool logon = show && !creditCard;
    m_pDescription->setVisible(show);
    for (QWidget* field :
         {static_cast<QWidget*>(m_pUserId), static_cast<QWidget*>(m_pPassword),
          static_cast<QWidget*>(m_pPreviousPassword), static_cast<QWidget*>(m_pExpiry),
          static_cast<QWidget*>(m_pWebSite), static_cast<QWidget*>(m_pNotes), static_cast<QWidget*>(m_pShowPassword)})
        field->setVisible(logon);
    const bool hasPrevious = m_pDocument && !FindTagValue(m_pDocument->m_strRecord, Tag::PasswordOld).empty();
    m_pShowPreviousPassword->setVisible(logon && hasPrevious);
    for (CMyIconEdit* field : m_creditCard)
        field->setVisible(show && creditCard);
    if (!show || !creditCard) {
        m_pShowCardNumber->hide();
        m_pShowVerificationNumber->hide();
    }
}

void CKarvolaView::ClearFields()
{
    if (!m_pPassword)
        return;
    m_pDescription->setText(QString());
    for (CMyIconEdit* field : {m_pUserId, m_pPassword, m_pPreviousPassword, m_pWebSite})
        field->SetText(QString());
    // A shown password is masked again, whatever comes next.
    m_pPassword->SetPasswordChar(kMask);
    m_pPreviousPassword->SetPasswordChar(kMask);
    m_pExpiry->setText(QString());
    m_pNotes->setPlainText(QString());
    for (CMyIconEdit* field : m_creditCard)
        field->SetText(QString());
    m_pCardNumber->SetPasswordChar(kMask);
    m_pVerificationNumber->SetPasswordChar(kMask);
}

void CKarvolaView::OnShowPassword(CMyIconEdit* field)
{
    const bool masked = !field->GetEdit()->GetPasswordChar().isNull();
    field->SetPasswordChar(masked ? QChar() : kMask);
    field->repaint();
}

void CKarvolaView::SetRecord(std::string text, bool isCategory)
{
    if (m_pDocument)
        m_pDocument->SetRecord(std::move(text), isCategory);
}

bool CKarvolaView::ShowsEntry() const
{
    return m_pDocument && !m_pDocument->m_strRecord.empty() && !m_pDocument->m_bIsCategory;
}

bool CKarvolaView::GetEntryText(std::string& text) const
{
    if (!ShowsEntry())
        return false;
    text = m_pDocument->m_strRecord;
    return true;
}

bool CKarvolaView::GetUserID(std::string& text) const
{
    if (!ShowsEntry())
        return false;
    text = GetTagValue(m_pDocument->m_strRecord, Tag::UserID);
    return true;
}

bool CKarvolaView::GetPassword(std::string& text) const
{
    if (!ShowsEntry())
        return false;
    text = GetTagValue(m_pDocument->m_strRecord, Tag::Password);
    return true;
}

bool CKarvolaView::GetWebSite(std::string& url, bool& lockDown) const
{
    if (!ShowsEntry())
        return false;
    url = GetTagValue(m_pDocument->m_strRecord, Tag::URL);
    lockDown = FindTagValue(m_pDocument->m_strRecord, Tag::LockDownBrowser) == kFlagTrue;
    return true;
}

void CKarvolaView::SetScrollSizes(const QSize& size)
{
    m_totalSize = size;
    UpdateScrollBars();
    viewport()->update();
}

QPoint CKarvolaView::GetScrollPosition() const
{
    return QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

void CKarvolaView::OnUpdate()
{
    if (m_pPassword) {
        // Whatever was shown or typed before goes; the record's values are filled in afresh.
        ClearFields();
        if (!ShowsEntry()) {
            ShowFields(false, false);
        } else {
            const std::string& record = m_pDocument->m_strRecord;
            const bool creditCard = IsCreditCardEntry(record);
            FillCommonTexts(record, creditCard);
            if (creditCard)
                UpdateCreditCard(record);
            else
                UpdateLogon(record);
        }
    }
    if (m_pWelcomeTitle)
        UpdateTexts();
    viewport()->update();
}

// The texts that do not change the layout: description, and for a logon entry the expiry
// and notes.
void CKarvolaView::FillCommonTexts(const std::string& record, bool creditCard)
{
    m_pDescription->setText(FromVault(FindTagValue(record, Tag::Description)));
    if (creditCard)
        return;
    bool expired = false;
    const std::string text = ExpiryDisplayText(FindTagValue(record, Tag::Expires), expired);
    // An expired password's date is drawn in bold.
    m_pExpiry->SetFontFace(QString::fromLatin1(kTimesNewRoman), 12, expired);
    m_pExpiry->setText(FromVault(text));
}

void CKarvolaView::UpdateLogon(const std::string& record)
{
    m_pUserId->SetText(FromVault(FindTagValue(record, Tag::UserID)));
    GiveCopyIcon(m_pUserId, QStringLiteral("User name"));

    const QString password = FromVault(FindTagValue(record, Tag::Password));
    const int p = SingleLineWidth(password);
    Place(m_pPassword, Edges(150, 80, p + 188, 100));
    m_pPassword->SetPasswordChar(kMask);
    m_pPassword->SetText(password);
    GiveCopyIcon(m_pPassword, QStringLiteral("Password"));
    Place(m_pShowPassword, Edges(p + 193, 80, p + 213, 100));

    const QString previous = FromVault(FindTagValue(record, Tag::PasswordOld));
    int q = 0;
    if (previous.isEmpty()) {
        const QString none = FromVault(kNoPreviousPasswordText);
        m_pPreviousPassword->SetPasswordChar(QChar());
        m_pPreviousPassword->SetText(none);
        m_pPreviousPassword->RemoveIcon();
        q = SingleLineWidth(none);
    } else {
        m_pPreviousPassword->SetPasswordChar(kMask);
        m_pPreviousPassword->SetText(previous);
        GiveCopyIcon(m_pPreviousPassword, QStringLiteral("Previous password"));
        q = SingleLineWidth(previous) + 28;
    }
    Place(m_pPreviousPassword, Edges(150, 110, q + 160, 130));
    Place(m_pShowPreviousPassword, Edges(q + 165, 110, q + 185, 130));

    const QString url = FromVault(FindTagValue(record, Tag::URL));
    if (!url.isEmpty()) {
        const int u = SingleLineWidth(url);
        Place(m_pWebSite, Edges(150, 170, u + 300, 190));
        m_pWebSite->SetText(url);
        m_pWebSite->SetIcon(kWebBitmapPressed, kWebBitmap, 16, 16, CMyIconEdit::ActionLoadWebSite);
        m_pWebSite->SetTip(QStringLiteral("Load web site"));
        if (QWidget* icon = m_pWebSite->GetIcon())
            icon->setAccessibleName(QStringLiteral("Open web site"));
    } else {
        // Not left where the last address put it: the scroll width depends on it.
        Place(m_pWebSite, m_webSiteHome);
        m_pWebSite->RemoveIcon();
        m_pWebSite->SetText(QString());
    }

    const QString notes = FromVault(FindTagValue(record, Tag::Notes));
    m_pNotes->setPlainText(notes);
    PlaceNotes(notes);
    ShowFields(true, false);
}

void CKarvolaView::PlaceNotes(const QString& notes)
{
    const QSize notesSize = MultiLineSize(notes);
    // The box holds its text inside its frame and margins, and never less than one line: on a
    // view too low to reach down, the text alone would leave no room for them.
    const int textHeight = std::max(notesSize.height(), QFontMetrics(m_pNotes->font()).lineSpacing());
    const int boxHeight = textHeight + NotesFrameAllowance(*m_pNotes);
    Place(m_pNotes, Edges(150, 200, notesSize.width() + 300, std::max(boxHeight + 200, viewport()->height())));

    const QRect notesRect = DocumentRect(m_pNotes);
    const int width =
        std::max({DocumentRect(m_pShowPassword).right() + 1, notesRect.right() + 1, DocumentRect(m_pWebSite).width()});
    SetScrollSizes(QSize(width, notesRect.bottom() + 1));
}

void CKarvolaView::UpdateCreditCard(const std::string& record)
{
    ShowFields(true, true);
    m_pShowCardNumber->hide();
    m_pShowVerificationNumber->hide();
    const int right = std::max(viewport()->width() - 10, 800);
    int top = 50;
    int widest = 10;
    for (int i = 0; i < kCreditCardFieldCount; ++i) {
        CMyIconEdit* field = m_creditCard[i];
        const std::string_view value = FindTagValue(record, CardDisplayFields()[static_cast<std::size_t>(i)].tag);
        if (value.empty()) {
            field->hide();
            field->SetText(QString());
            continue;
        }
        Place(field, Edges(150, top, right, top + 20));
        field->SetText(FromVault(value));
        field->show();
        GiveCopyIcon(field, WhatOf(CreditCardLabel(i)));
        int used = field->GetUsedWidth();
        if (CMyButton* show = ShowButtonOf(field)) {
            Place(show, Edges(150 + used + 5, top, 150 + used + 25, top + 20));
            show->show();
            used += 25;
        }
        widest = std::max(widest, used);
        top += 30;
    }
    SetScrollSizes(QSize(widest + 150, top + 20));
}

void CKarvolaView::OnDraw(QPainter& painter)
{
    if (!m_pDocument || m_pDocument->m_strRecord.empty()) {
        DrawWelcome(painter);
    }
    // A category's heading and an entry's labels are labels of their own (UpdateTexts).
}

std::vector<CKarvolaView::Label> CKarvolaView::EntryLabels() const
{
    std::vector<Label> labels;
    if (!m_pPassword || !ShowsEntry())
        return labels;
    const std::string& record = m_pDocument->m_strRecord;
    labels.push_back({LabelOf(Tag::Description), DocumentRect(m_pDescription)});

    if (!IsCreditCardEntry(record)) {
        labels.push_back({LabelOf(Tag::UserID), DocumentRect(m_pUserId)});
        labels.push_back({LabelOf(Tag::Password), DocumentRect(m_pPassword)});
        labels.push_back({LabelOf(Tag::PasswordOld), DocumentRect(m_pPreviousPassword)});
        labels.push_back({LabelOf(Tag::Expires), DocumentRect(m_pExpiry)});
        labels.push_back({LabelOf(Tag::URL), DocumentRect(m_pWebSite)});
        labels.push_back({LabelOf(Tag::Notes), DocumentRect(m_pNotes)});
        return labels;
    }

    // Empty fields get neither label nor row.
    int top = 50;
    for (int i = 0; i < kCreditCardFieldCount; ++i) {
        if (FindTagValue(record, CardDisplayFields()[static_cast<std::size_t>(i)].tag).empty())
            continue;
        labels.push_back({CreditCardLabel(i), Edges(10, top, 140, top + 20)});
        top += 30;
    }
    return labels;
}

QLabel* CKarvolaView::LabelOfField(const QWidget* control) const
{
    for (const FieldLabel& field : m_fieldLabels) {
        if (field.control == control)
            return field.label;
    }
    return nullptr;
}

CMyButton* CKarvolaView::ShowButtonOf(const CMyIconEdit* field) const
{
    if (field == m_pCardNumber)
        return m_pShowCardNumber;
    if (field == m_pVerificationNumber)
        return m_pShowVerificationNumber;
    return nullptr;
}

QMenu* CKarvolaView::ShowContextMenu(const QPoint& globalPos)
{
    CommandRouter* router = m_pRouter;
    if (!router && window() != this)
        router = window()->findChild<CommandRouter*>(QString(), Qt::FindDirectChildrenOnly);
    QMenu* menu = CLeftView::CreateItemContextMenu(router, window());
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPos);
    return menu;
}

void CKarvolaView::mousePressEvent(QMouseEvent* event)
{
    QAbstractScrollArea::mousePressEvent(event);
    if (event->button() == Qt::RightButton)
        ShowContextMenu(event->globalPosition().toPoint());
}

void CKarvolaView::contextMenuEvent(QContextMenuEvent* event)
{
    // The menu comes with the button press; the frame's own menu is not wanted here.
    event->accept();
}

void CKarvolaView::DrawWelcome(QPainter& painter)
{
    // The picture only: the title and the text beside it are labels (UpdateTexts).
    const QPixmap product = LoadBitmap(IDB_PRODUCT);
    if (!product.isNull())
        painter.drawPixmap(20, 10, product);
}

void CKarvolaView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    painter.translate(-GetScrollPosition());
    OnDraw(painter);
}

void CKarvolaView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    if (m_bInitialised) {
        PlaceFullWidthFields(viewport()->width());
        // The notes field reaches down to the bottom of the view: it follows a smaller view
        // too, or a scroll bar would stay for content that fits. Only the layout changes; a
        // shown password stays shown.
        if (ShowsEntry() && !IsCreditCardEntry(m_pDocument->m_strRecord)) {
            PlaceNotes(FromVault(FindTagValue(m_pDocument->m_strRecord, Tag::Notes)));
            UpdateTexts();
            return;
        }
        UpdateTexts();
    }
    UpdateScrollBars();
}

void CKarvolaView::PlaceFullWidthFields(int w)
{
    // The fields that reach to the right edge (W - 10) take the width the view really has:
    // the view is created before the frame lays it out, when its width is not yet known.
    Place(m_pDescription, Edges(150, 20, w - 10, 40));
    Place(m_pUserId, Edges(150, 50, w - 10, 70));
    Place(m_pExpiry, Edges(150, 140, w - 10, 160));
    const bool webSiteAtHome = DocumentRect(m_pWebSite) == m_webSiteHome;
    m_webSiteHome = Edges(150, 170, w - 10, 190);
    if (webSiteAtHome)
        Place(m_pWebSite, m_webSiteHome);
}

void CKarvolaView::scrollContentsBy(int, int)
{
    PlaceAll();
    viewport()->update();
}

void CKarvolaView::UpdateScrollBars()
{
    const QSize page = viewport()->size();
    horizontalScrollBar()->setPageStep(page.width());
    verticalScrollBar()->setPageStep(page.height());
    horizontalScrollBar()->setRange(0, qMax(0, m_totalSize.width() - page.width()));
    verticalScrollBar()->setRange(0, qMax(0, m_totalSize.height() - page.height()));
}
