#pragma once

#include <string>
#include <vector>

#include "core/VaultTextEncoding.h"

// Sorts record texts in place by the value of one field tag and, within each run of
// equal values, by a second tag; values compare ignoring the case of ASCII letters (UTF-8
// records: Unicode case folding, then the user's collation) and a record without the field
// reads as empty. Records with equal keys come out in any order.
//
// Set the tags and the list, then call SortEntries:
//   CEntrySorter sorter;
//   sorter.m_strPrimaryKey = "Header";
//   sorter.m_strSecondaryKey = "Description";
//   sorter.m_pList = &records;
//   sorter.SortEntries();
class CEntrySorter {
public:
    std::string m_strPrimaryKey;                               // first sort tag
    std::string m_strSecondaryKey;                             // second sort tag; empty for none
    std::vector<std::string>* m_pList = nullptr;               // the caller's list, sorted in place
    VaultTextEncoding m_encoding = VaultTextEncoding::Cp1252;  // the encoding of the records

    void SortEntries();
};
