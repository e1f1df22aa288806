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
