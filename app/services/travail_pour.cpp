#include "services/travail_pour.h"
#include "services/preferences_service.h"
#include <QMutex>
#include <QMutexLocker>
#include <memory>

namespace zolt {

namespace {
// The current sign-in's number; moved under `ecritures`, read anywhere.
std::atomic<quint64> generationCourante{1};
// Held by a work's preference write from its check to its end, and by the end of a sign-in.
QMutex& ecritures()
{
    static QMutex m;
    return m;
}
// The tests' hook, swapped whole so that a checking worker never reads it half-set.
std::shared_ptr<const std::function<void(TravailPour::Point)>>& crochetVerifications()
{
    static std::shared_ptr<const std::function<void(TravailPour::Point)>> c;
    return c;
}
QMutex& verrouCrochet()
{
    static QMutex m;
    return m;
}
void signalerVerification(TravailPour::Point point)
{
    std::shared_ptr<const std::function<void(TravailPour::Point)>> c;
    {
        const QMutexLocker l(&verrouCrochet());
        c = crochetVerifications();
    }
    if (c && *c) (*c)(point);
}
}

TravailPour TravailPour::courant(const PreferencesStore& p)
{
    // The number read first: a sign-in that ends while the ids are read leaves the work already
    // ended rather than one of the next sign-in's under the ids of the last.
    const quint64 g = generationCourante.load(std::memory_order_acquire);
    return TravailPour(p.texte(QStringLiteral("idm")), p.texte(QStringLiteral("idsuc")), g);
}

TravailPour TravailPour::courant() { return courant(PreferencesService::instance().init()); }

bool TravailPour::toujours() const { return generationCourante.load(std::memory_order_acquire) == _generation; }

void TravailPour::verifier(Point point) const
{
    signalerVerification(point);
    if (!toujours()) throw TravailCoupe{};
}

bool TravailPour::siToujours(const std::function<bool()>& ecrire) const
{
    signalerVerification(Point::Preference);
    const QMutexLocker l(&ecritures());
    if (!toujours()) return false;
    return ecrire();
}

void TravailPour::changerDeCompte()
{
    const QMutexLocker l(&ecritures());
    generationCourante.fetch_add(1, std::memory_order_acq_rel);
}

quint64 TravailPour::generation() { return generationCourante.load(std::memory_order_acquire); }

void TravailPour::observerVerifications(std::function<void(Point)> crochet)
{
    auto c = crochet ? std::make_shared<const std::function<void(Point)>>(std::move(crochet)) : nullptr;
    const QMutexLocker l(&verrouCrochet());
    crochetVerifications() = std::move(c);
}
}
