#include "app/KarvolaDoc.h"

#include "core/SecureWipe.h"

#include <utility>

CKarvolaDoc::CKarvolaDoc(QObject* parent) : QObject(parent)
{
}

CKarvolaDoc::~CKarvolaDoc()
{
    SecureWipe(m_strRecord);
}

void CKarvolaDoc::SetRecord(std::string text, bool isCategory)
{
    // The record shown before may hold a password: it leaves memory with the display.
    SecureWipe(m_strRecord);
    m_strRecord = std::move(text);
    m_bIsCategory = isCategory;
    emit UpdateAllViews();
}
