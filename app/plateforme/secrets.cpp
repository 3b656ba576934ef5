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
    if (indisponible) co_return memoire.contains(cleMemoire(cle)) ? std::optional<QString>(memoire.value(cleMemoire(cle))) : std::nullopt;
    std::unique_ptr<QKeychain::ReadPasswordJob, Suppresseur> job(new QKeychain::ReadPasswordJob(service()));
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(cle);
    co_await executer(job.get());
    if (job->error() == QKeychain::NoError) co_return job->textData();
    if (erreurDeCoffre(job->error())) passerEnMemoire(job->errorString());
    co_return memoire.contains(cleMemoire(cle)) ? std::optional<QString>(memoire.value(cleMemoire(cle))) : std::nullopt;
}

QCoro::Task<bool> Secrets::ecrire(QString cle, QString valeur)
{
    if (!indisponible) {
        std::unique_ptr<QKeychain::WritePasswordJob, Suppresseur> job(new QKeychain::WritePasswordJob(service()));
        job->setAutoDelete(false);
        job->setInsecureFallback(false);
        job->setKey(cle);
        job->setTextData(valeur);
        co_await executer(job.get());
        if (job->error() == QKeychain::NoError) {
            memoire.remove(cleMemoire(cle));
            co_return true;
        }
        passerEnMemoire(job->errorString());
    }
    memoire.insert(cleMemoire(cle), valeur);
    co_return true;
}

QCoro::Task<bool> Secrets::effacer(QString cle)
{
    memoire.remove(cleMemoire(cle));
    if (indisponible) co_return true;
    std::unique_ptr<QKeychain::DeletePasswordJob, Suppresseur> job(new QKeychain::DeletePasswordJob(service()));
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(cle);
    co_await executer(job.get());
    if (job->error() == QKeychain::NoError || job->error() == QKeychain::EntryNotFound) co_return true;
    if (erreurDeCoffre(job->error())) {
        passerEnMemoire(job->errorString());
        co_return true;
    }
    journal(QStringLiteral("⚠️ [Secrets] suppression impossible de ") + cle + QStringLiteral(" : ") + job->errorString());
    co_return false;
}
}
