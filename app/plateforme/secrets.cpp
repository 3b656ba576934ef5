/*
 * Reads, writes and deletes passwords through QtKeychain jobs, with a fallback table in memory. A
 * failure that counts as an unreachable store sets `indisponible`, and calls then bypass the store
 * until reinitialiser(). While the flag is clear, an operation prepares a job, awaits its end in
 * executer(), then reads its error and result while it still owns the job.
 */
#include "plateforme/secrets.h"
#include "plateforme/dossiers.h"
#include "plateforme/journal.h"
#include <QHash>
#include <QPointer>
#include <memory>
#include <qcoro/qcorosignal.h>
#include <qt6keychain/keychain.h>

namespace zolt {
namespace {
QHash<QString, QString> memoire;   // used only while no credential store answers; keyed by service and key
bool indisponible = false;
bool annonce = false;

void passerEnMemoire(const QString& raison)
{
    indisponible = true;
    if (annonce) return;
    annonce = true;
    journal(QStringLiteral("⚠️ [Secrets] coffre du système injoignable (") + raison +
            QStringLiteral(") : les mots de passe restent en mémoire pour cette session seulement."));
}

bool erreurDeCoffre(QKeychain::Error e)
{
    return e == QKeychain::NoBackendAvailable || e == QKeychain::NotImplemented || e == QKeychain::OtherError ||
           e == QKeychain::AccessDenied || e == QKeychain::AccessDeniedByUser;
}

struct Suppresseur {
    // deleteLater() and not delete: the coroutine may resume from inside the job's own finished
    // signal, where destroying the job at once would pull it from under its caller.
    void operator()(QKeychain::Job* j) const { j->deleteLater(); }
};

template <typename J>
QCoro::Task<> executer(J* job)
{
    // A job may end inside start() when no backend exists: watch the signal before starting.
    bool fini = false;
    const auto lien = QObject::connect(job, &QKeychain::Job::finished, job, [&fini] { fini = true; });
    QPointer<J> garde(job);
    job->start();
    if (!fini && garde) co_await qCoro(job, &QKeychain::Job::finished);
    QObject::disconnect(lien);
}
}

QString Secrets::service() { return QStringLiteral("zolt:") + Dossiers::configuration(); }

namespace {
QString cleMemoire(const QString& cle) { return Secrets::service() + QLatin1Char('\n') + cle; }

std::optional<QString> lireMemoire(const QString& cle)
{
    const auto it = memoire.constFind(cleMemoire(cle));
    return it != memoire.constEnd() ? std::optional<QString>(*it) : std::nullopt;
}

// A job of the store on the key, kept until the caller has read its result.
template <typename J>
std::unique_ptr<J, Suppresseur> preparer(const QString& cle)
{
    std::unique_ptr<J, Suppresseur> job(new J(Secrets::service()));
    // Auto-delete is off because error() and textData() are read after the job has finished; the
    // unique_ptr frees it instead. With the insecure fallback off, QtKeychain does not put the
    // value in a plain settings file.
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(cle);
    return job;
}
}
bool Secrets::enMemoireSeulement() { return indisponible; }

void Secrets::reinitialiser()
{
    memoire.clear();
    indisponible = false;
    annonce = false;
}

QCoro::Task<std::optional<QString>> Secrets::lire(QString cle)
{
    if (indisponible) co_return lireMemoire(cle);
    const auto job = preparer<QKeychain::ReadPasswordJob>(cle);
    co_await executer(job.get());
    if (job->error() == QKeychain::NoError) co_return job->textData();
    if (erreurDeCoffre(job->error())) passerEnMemoire(job->errorString());
    // A missing entry also ends here: it is no store failure, so the memory table is asked, and
    // gives nothing if it does not hold the key.
    co_return lireMemoire(cle);
}

QCoro::Task<bool> Secrets::ecrire(QString cle, QString valeur)
{
    if (!indisponible) {
        const auto job = preparer<QKeychain::WritePasswordJob>(cle);
        job->setTextData(valeur);
        co_await executer(job.get());
        if (job->error() == QKeychain::NoError) {
            memoire.remove(cleMemoire(cle));
            co_return true;
        }
        // Unlike a read, any write error switches the run to memory; the value is then kept below
        // and the result is still true.
        passerEnMemoire(job->errorString());
    }
    memoire.insert(cleMemoire(cle), valeur);
    co_return true;
}

QCoro::Task<bool> Secrets::effacer(QString cle)
{
    memoire.remove(cleMemoire(cle));
    if (indisponible) co_return true;
    const auto job = preparer<QKeychain::DeletePasswordJob>(cle);
    co_await executer(job.get());
    // A key that was not there counts as removed.
    if (job->error() == QKeychain::NoError || job->error() == QKeychain::EntryNotFound) co_return true;
    if (erreurDeCoffre(job->error())) {
        passerEnMemoire(job->errorString());
        co_return true;
    }
    journal(QStringLiteral("⚠️ [Secrets] suppression impossible de ") + cle + QStringLiteral(" : ") + job->errorString());
    co_return false;
}
}
