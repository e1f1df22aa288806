#pragma once

// Shows the busy cursor over the whole application for the lifetime of the object, for work
// that keeps the user waiting (opening and saving a vault, printing). Nests.
class CWaitCursor {
public:
    CWaitCursor();
    ~CWaitCursor();
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;

    // Shows the busy cursor again after something (a message box) replaced it.
    void Restore();
};

// Shows the normal arrow for the lifetime of the object when a wait cursor is up, so that a
// message box, dialog or chooser asked in the middle of long work does not look busy.
class CArrowWhileAsking {
public:
    CArrowWhileAsking();
    ~CArrowWhileAsking();
    CArrowWhileAsking(const CArrowWhileAsking&) = delete;
    CArrowWhileAsking& operator=(const CArrowWhileAsking&) = delete;

private:
    bool m_bActive;
};
