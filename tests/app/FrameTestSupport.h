#pragma once

// The main frame as the window tests start it.

#include "app/AppMessages.h"
#include "app/MainFrame.h"

#include <QCoreApplication>

#include <memory>

namespace apptest {

// A main frame set up as the program sets it up at start, without the startup steps it posts:
// the tests drive the vault commands themselves.
inline std::unique_ptr<CMainFrame> NewStartedFrame()
{
    auto frame = std::make_unique<CMainFrame>();
    frame->InitialUpdateFrame();
    QCoreApplication::removePostedEvents(frame.get(), AppEventType(WM_STARTUP_STEP));
    return frame;
}

}  // namespace apptest
