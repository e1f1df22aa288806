// SIGTERM reaches the event loop as a Qt signal, and the previous disposition comes back
// when the watcher goes.

#include "app/TerminationSignal.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <csignal>

namespace {

TEST(TerminationSignal, SigtermIsDeliveredInTheEventLoopAndTheOldHandlerComesBack)
{
    // SIG_IGN is put in place first, so that once the watcher is gone, reading the disposition
    // back shows whether the old one was restored.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction before {};
    ASSERT_EQ(::sigaction(SIGTERM, &ignore, &before), 0);
    {
        CTerminationSignal watcher;
        ASSERT_TRUE(watcher.IsWatching());
        CTerminationSignal second;
        EXPECT_FALSE(second.IsWatching()) << "one watcher owns the signal";

        QSignalSpy requested(&watcher, &CTerminationSignal::terminationRequested);
        // Both raises happen before the event loop runs, and the spy must still see only one
        // emission.
        ASSERT_EQ(::raise(SIGTERM), 0);
        ASSERT_EQ(::raise(SIGTERM), 0);
        const QDeadlineTimer deadline(5000);
        // Runs events in 20 ms slices until an emission arrives or 5000 ms pass.
        while (requested.isEmpty() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_EQ(requested.size(), 1) << "both signals arrive as one request";
    }
    struct sigaction after {};
    // Puts the saved disposition back and reads the current one, which should be SIG_IGN again.
    ASSERT_EQ(::sigaction(SIGTERM, &before, &after), 0);
    EXPECT_EQ(after.sa_handler, SIG_IGN);
}

}  // namespace
