#include "app/KeyDerivation.h"

#include "core/SecureWipe.h"
#include "ui/ControlIds.h"
#include "ui/MessageBox.h"
#include "ui/WaitCursor.h"

#include <QEventLoop>
#include <QProgressDialog>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace {

// What the worker thread and the waiting window share. The window gives it up when the user
// cancels; whichever lets go last frees it.
struct DerivationJob {
    std::mutex mutex;
    std::condition_variable done;
    std::unique_ptr<VaultKey> key;
    bool finished = false;
    bool abandoned = false;
    QObject* waiting = nullptr;  // told when the key is there; only while not abandoned
    QEventLoop* loop = nullptr;
};

QString SecondsText(KdfFigures figures)
{
    return QString::number(std::max(1L, std::lround(std::ceil(EstimatedDerivationSeconds(figures)))));
}

}  // namespace

std::unique_ptr<VaultKey> DeriveVaultKeyInWindow(QWidget* parent, const QString& vaultName, std::string_view password,
                                                 const VaultSalt& salt, KdfFigures figures, bool& declined,
                                                 int showProgressAfterMs)
{
    declined = false;
    if (KdfFiguresAboveConfigured(figures)) {
        const QString question =
            QStringLiteral(
                "The database file %1 asks for a key derived with %2 iterations over %3 MiB of memory, more than "
                "this computer's settings use. Deriving it may take about %4 seconds or more and that much "
                "memory.\n\nDerive the key and open the database?")
                .arg(vaultName)
                .arg(figures.iterations)
                .arg(figures.memoryKiB / 1024)
                .arg(SecondsText(figures));
        const CArrowWhileAsking arrow;
        if (ShowMessage(parent, question, MessageButtons::YesNo) != IDYES) {
            declined = true;
            return nullptr;
        }
    }

    auto job = std::make_shared<DerivationJob>();
    QEventLoop loop;
    QObject waiting;
    job->waiting = &waiting;
    job->loop = &loop;
    std::thread([job, secret = std::string(password), salt, figures]() mutable {
        std::unique_ptr<VaultKey> key = VaultKey::Derive(secret, salt, figures);
        SecureWipe(secret);
        const std::lock_guard<std::mutex> lock(job->mutex);
        job->finished = true;
        if (job->abandoned)
            return;  // nobody waits: the key is wiped as it goes
        job->key = std::move(key);
        job->done.notify_all();
        QEventLoop* const waitingLoop = job->loop;
        QMetaObject::invokeMethod(
            job->waiting, [waitingLoop] { waitingLoop->quit(); }, Qt::QueuedConnection);
    }).detach();

    // The first second passes as any short command does, under the wait cursor: nothing else
    // runs meanwhile, so no command starts in the middle of the one that needs the key.
    const auto finished = [&job] {
        const std::lock_guard<std::mutex> lock(job->mutex);
        return job->finished;
    };
    {
        std::unique_lock<std::mutex> lock(job->mutex);
        job->done.wait_for(lock, std::chrono::milliseconds(std::max(showProgressAfterMs, 0)),
                           [&job] { return job->finished; });
    }
    if (!finished()) {
        // Taking long: a modal busy indicator the user can cancel.
        QProgressDialog progress(QStringLiteral("Deriving the key of the database file %1; this may take about %2 "
                                                "seconds...")
                                     .arg(vaultName, SecondsText(figures)),
                                 QStringLiteral("Cancel"), 0, 0, parent);
        progress.setObjectName(QStringLiteral("KeyDerivationProgress"));
        progress.setWindowTitle(ApplicationTitle());
        progress.setWindowModality(Qt::ApplicationModal);
        progress.setAutoClose(false);
        progress.setAutoReset(false);
        progress.setMinimumDuration(0);
        QObject::connect(&progress, &QProgressDialog::canceled, &loop, &QEventLoop::quit);
        const CArrowWhileAsking arrow;
        progress.show();
        if (!finished())
            loop.exec();
    }

    const std::lock_guard<std::mutex> lock(job->mutex);
    if (!job->finished) {
        job->abandoned = true;  // the thread wipes the key when it ends
        job->waiting = nullptr;
        job->loop = nullptr;
        declined = true;
        return nullptr;
    }
    return std::move(job->key);  // nothing: the derivation ran out of memory
}
