#pragma once

#include <QObject>

#include <string>

// The document holds only the record on display in the detail pane; no vault data lives
// here. It is never saved or loaded on its own.
class CKarvolaDoc : public QObject {
    Q_OBJECT

public:
    explicit CKarvolaDoc(QObject* parent = nullptr);
    ~CKarvolaDoc() override;

    // Stores the record and tells every view to update.
    void SetRecord(std::string text, bool isCategory);

    std::string m_strRecord;     // an entry's tag text, a category record, or empty
    bool m_bIsCategory = false;  // a category, or any root item of the tree

signals:
    // The framework's update notification: every view redraws what the document holds.
    void UpdateAllViews();
};
