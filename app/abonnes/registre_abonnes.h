#pragma once
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

namespace zolt {

class DatabaseService;

// The subscribers register without its widgets: the branch's subscribers and their pending
// totals, the zones and the zone filter, and the writes of the subscriber form, locally or
// through the online script. Subscriber codes are kept and sent only as hashes.
class RegistreAbonnes {
public:
    RegistreAbonnes();

    void lirePreferences();
    QString idm, idSuc, enLigne = QStringLiteral("non"), nomUser, emailUser, deviseUser = QStringLiteral("FC"), role;
    bool parZone = false;
    QString zoneChoisie;
    QString recherche;

    QList<QVariantMap> tous;
    QList<QVariantMap> affiches;
    QList<QVariantMap> zones;
    // subscriber key → (currency, amount) in the order the currencies arrived
    QHash<QString, QList<QPair<QString, double>>> totaux;

    bool enLigneActif() const { return enLigne == QLatin1String("oui"); }
    // Throws with the French text of the failure.
    QCoro::Task<> _fetchData();
    // Silent: keeps what was filled before a failure.
    QCoro::Task<> _loadPendingTotals();
    QCoro::Task<> _chargerZones();
    void _applyFilter();
    QString _pendingTotalText(const QString& iu) const;
    QString _zoneNom(const QString& iu) const;

    // The form's values: nom, categorie, telephone, adresse, email, nombre_prestation,
    // cout_unit_prestation, devise, password (clear, empty to keep the held code), zone.
    QCoro::Task<QString> _addAbonne(QVariantMap valeurs);   // the new key
    QCoro::Task<> _updateAbonne(QVariantMap abonne, QVariantMap valeurs);
    QCoro::Task<> _deleteAbonne(QVariantMap abonne);

    static QString _s(const QVariant& v);
    static double _d(const QVariant& v);
    static const QStringList& categories();
    static const QStringList& devises();

private:
    QVariantMap avecCodeProtege(QVariantMap valeurs) const;
    DatabaseService& _db;
};
}
