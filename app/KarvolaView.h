#pragma once

#include "ui/Commands.h"

#include <QAbstractScrollArea>
#include <QPointer>
#include <QSize>

#include <string>

class CKarvolaDoc;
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

    // Once the frame is built: scroll sizes and the first update.
    void OnInitialUpdate();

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
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    bool ShowsEntry() const;
    void DrawWelcome(QPainter& painter);
    void DrawCategory(QPainter& painter);
    void UpdateScrollBars();

    QPointer<CKarvolaDoc> m_pDocument;
    CommandHandlers m_handlers;
    QSize m_totalSize{100, 100};
    bool m_bInitialised = false;
};
