#include "app/TerminationSignal.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The pipe the handler writes to: [0] is read in the event loop, [1] written by the handler.
int g_pipe[2] = {-1, -1};
struct sigaction g_previous {};

extern "C" void OnTerminationSignal(int)
{
    const int savedErrno = errno;
    const char byte = 1;
    // A full pipe already holds a request; the byte is not needed then.
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
    errno = savedErrno;
}

void ClosePipe()
{
    for (int& end : g_pipe) {
        if (end >= 0)
            ::close(end);
        end = -1;
    }
}

}  // namespace

CTerminationSignal::CTerminationSignal(QObject* parent) : QObject(parent)
{
    if (g_pipe[0] >= 0)
        return;  // another watcher owns the signal
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        g_pipe[0] = g_pipe[1] = -1;
        return;
    }
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    if (::sigaction(SIGTERM, &action, &g_previous) != 0) {
        ClosePipe();
        return;
    }
    m_pNotifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_pNotifier, &QSocketNotifier::activated, this, &CTerminationSignal::OnReadable);
}

CTerminationSignal::~CTerminationSignal()
{
    if (!m_pNotifier)
        return;
    ::sigaction(SIGTERM, &g_previous, nullptr);
    delete m_pNotifier;
    m_pNotifier = nullptr;
    ClosePipe();
}

void CTerminationSignal::OnReadable()
{
    char bytes[16];
    while (::read(g_pipe[0], bytes, sizeof bytes) > 0) {
    }
    emit terminationRequested();
}
