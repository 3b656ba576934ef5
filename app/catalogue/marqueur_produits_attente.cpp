/*
 * Writes at most one marker row per key, branch, merchant and day when calls follow one another,
 * and tells the caller whether this call wrote it. The branch and merchant come from the
 * preferences, the day from the application clock, and a single shared instance serves the
 * process.
 */
#include "catalogue/marqueur_produits_attente.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/database_service.h"
#include "services/preferences_service.h"
#include "services/service_locator.h"
#include <stdexcept>

namespace zolt {

QCoro::Task<bool> ServiceProduitEnAttente::fonctionVerification(QString cle)
{
    try {
        auto& p = PreferencesService::instance().init();
        // Read before the wait below, so the marker belongs to the branch that was current when
        // the call began, even if it changes meanwhile.
        const QString succursale = p.texte(QStringLiteral("idsuc"));
        const QString marchand = p.texte(QStringLiteral("idm"));
        // Thrown only to reach the catch below: a missing identifier is logged and answered false
        // like any other failure.
        if (succursale.isEmpty() || marchand.isEmpty())
            throw std::runtime_error("identifiant de succursale (idsuc) ou de marchand (idm) absent des préférences");
        co_await _base.database();
        const QString jour = Horloge::maintenant().date().toString(QStringLiteral("yyyy-MM-dd"));
        // Looked up first, then inserted: two overlapping calls may both write a marker, which
        // nothing relies on.
        const QVariantList args{cle, jour, marchand, succursale};
        // The arguments follow the order of the question marks: key, day, merchant, branch.
        const auto existants = _base.rawQuery(
            QStringLiteral("SELECT id FROM produits_attente WHERE barcode = ? AND date_operation = ? AND idm = ? AND id_suc=? LIMIT 1"), args);
        if (!existants.isEmpty()) co_return false;
        QVariantMap ligne;
        ligne.insert(QStringLiteral("barcode"), cle);
        ligne.insert(QStringLiteral("id_suc"), succursale);
        ligne.insert(QStringLiteral("idm"), marchand);
        ligne.insert(QStringLiteral("date_operation"), jour);
        _base.insert(QStringLiteral("produits_attente"), ligne, Conflit::Remplacer);
        co_return true;
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur fonctionVerification: ") + QString::fromUtf8(e.what()));
    }
    co_return false;
}

ServiceProduitEnAttente& serviceProduitEnAttente()
{
    static ServiceProduitEnAttente instance(ServiceLocator().databaseService());
    return instance;
}
}
