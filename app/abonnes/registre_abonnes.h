#pragma once
#include "services/nombres.h"
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

namespace zolt {

class DatabaseService;

// One line of the register: what the list shows, filters and searches on. The whole record (the
// form, the payer, the cards) is read when it is needed, through `RegistreAbonnes::fiche`.
struct AbonneRegistre {
    qint64 id = 0;
    QString iu, nom, categorie, telephone, devise, zone, status;
    double nombrePrestation = 0, coutUnitPrestation = 0;
    // Online: the record as the server sent it. Locally empty: the table holds it.
    QVariantMap enLigne;
};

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

    QList<AbonneRegistre> tous;
    QList<AbonneRegistre> affiches;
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
    // The whole record of a line of the register (empty when the row is gone), of several lines
    // in their order, and the line of a key (nullptr when none).
    QVariantMap fiche(const AbonneRegistre& a) const;
    QList<QVariantMap> fiches(const QList<AbonneRegistre>& lignes) const;
    const AbonneRegistre* parCle(const QString& iu) const;
    // A record as the server sends it, as a line of the register.
    static AbonneRegistre ligneDe(const QVariantMap& r);
    QString _zoneNom(const QString& iu) const;

    // The form's values: nom, categorie, telephone, adresse, email, nombre_prestation,
    // cout_unit_prestation, devise, password (clear, empty to keep the held code), zone.
    QCoro::Task<QString> _addAbonne(QVariantMap valeurs);   // the new key
    QCoro::Task<> _updateAbonne(QVariantMap abonne, QVariantMap valeurs);
    QCoro::Task<> _deleteAbonne(QVariantMap abonne);

    // Prestations. `_addPrestation` throws with the French text of a failure.
    QCoro::Task<QString> _addPrestation(QVariantMap abonne, QString date, QString devise, QString observation, double montant);
    // Newest first locally; empty on any failure.
    QCoro::Task<QList<QVariantMap>> _fetchPrestations(QString iuClient, bool pendingOnly = true);
    QCoro::Task<> _cancelPrestation(QVariantMap prestation);
    // The currency a prestation of this subscriber takes.
    QString devisePrestation(const QVariantMap& abonne) const;
    // Whether the typed code is the subscriber's. A code still held in clear matches and is then
    // replaced by its hash in the local table.
    bool verifierCode(const QVariantMap& abonne, const QString& saisi);
    bool estAdmin() const { return role.toLower() == QLatin1String("admin"); }

    // Payments. The amounts per currency are paid over the pending prestations oldest first;
    // the receipt lines come back. Throws with the French text of a failure.
    QCoro::Task<QList<QVariantMap>> _payAbonne(QVariantMap abonne, QList<QVariantMap> prestations, QList<QPair<QString, double>> montants,
                                               QString modePaiement);
    // The branch's payments between the two days (yyyy-MM-dd), of one subscriber when given;
    // newest first locally; empty on any failure.
    QCoro::Task<QList<QVariantMap>> _loadPaiements(QString debut, QString fin, QString iuClient);
    // Cancels a payment, giving its prestations back what it took. Throws with the French text.
    QCoro::Task<> _deletePaiement(QVariantMap paiement);
    // An amount typed to pay in the currency: the one reader of typed amounts, an empty field 0.
    static nombres::Saisie _parseAmount(const QString& texte, const QString& devise = QString());
    // An amount as a field starts: whole without separators, else two decimals with a point.
    static QString _plain(double montant);

    static QString _s(const QVariant& v);
    // A number from a row or an answer: unreadable or not finite is 0.
    static double _d(const QVariant& v);
    static const QStringList& categories();
    static const QStringList& devises();

private:
    QVariantMap avecCodeProtege(QVariantMap valeurs) const;
    DatabaseService& _db;
};
}
