#pragma once
#include "services/api_http.h"
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>
#include <stdexcept>
#include <qcoro/qcorotask.h>

namespace zolt {

// A refusal or failure of a parking operation; its text is what the screens show after their
// own prefix ("Erreur : ").
class ErreurParking : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What an instance holds of the signed-in user's record.
struct ParkingConfig {
    QString idm;
    QString idsuc;
    QString nom;
    QString role;
    QString devise = QStringLiteral("FC");
    QString internetOnly = QStringLiteral("non");
};

// One user action that writes two things (a ticket, an exit or a subscriber, then its cash
// receipt). It remembers what is already written, so that pressing the button again after a
// failure sends only what is missing, under the keys made the first time.
struct OperationParking {
    enum class Genre { Entree, Sortie, Abonne };
    Genre genre = Genre::Entree;
    QVariantMap ligne;          // the ticket row, the exit's fields (with `id`) or the subscriber's fields
    QString idLigne;            // the subscriber edited (empty: a new one)
    QVariantMap encaissement;   // the receipt row; empty when the action cashes nothing
    bool premierFait = false;
    bool encaissementFait = false;
    QString erreur;             // the failure's text as the screen shows it; empty when all is written

    bool complete() const { return premierFait && (encaissement.isEmpty() || encaissementFait); }
};

// The parking data: tariffs, places, subscribers, tickets and cash receipts of the merchant, in
// the local tables or, when `internet_only` is "oui", through the parking server script. Every
// screen holds its own instance; the instance is a plain value, so a coroutine can keep a copy
// of it across its waits.
class ParkingService {
public:
    static QString script();
    static constexpr int delaiSecondes = 25;

    ParkingService() = default;

    // Reads the signed-in user's record from the preferences.
    void refresh();
    bool charge() const { return _charge; }
    const ParkingConfig& config() const { return _cfg; }
    bool online() const { return _cfg.internetOnly == QLatin1String("oui"); }
    bool isAdmin() const { return _cfg.role.toLower() == QLatin1String("admin"); }

    ChampsFormulaire _base(const QString& action, const std::optional<QString>& sucOverride = std::nullopt) const;
    // Posts to the script. A write is sent once, on a connection of its own (the server keeps
    // each row key once); a read may be sent again after a dropped connection.
    QCoro::Task<QJsonObject> postRaw(ChampsFormulaire form, bool ecriture = false);
    QCoro::Task<QList<QVariantMap>> _list(ChampsFormulaire form);
    static QString _sucClause(const QString& idSuc);
    // A row key: the prefix, the merchant, yyMMddHHmmss and 100–999, drawn again while the
    // table already holds it here.
    QString _genIu(const QString& prefixe, const QString& table = {}) const;
    // "PK", yyMMddHHmmss and 10–99, drawn again while one of the merchant's tickets has it here.
    QString genCodeTicket() const;
    static double _d(const QVariant& v);
    static int _i(const QVariant& v);

    // Reads; an empty branch means every branch of the merchant.
    QCoro::Task<QList<QVariantMap>> getTarifs(QString idSuc);
    QCoro::Task<QList<QVariantMap>> getAbonnes(QString idSuc);
    QCoro::Task<QList<QVariantMap>> getPlaces(QString idSuc);
    QCoro::Task<QList<QVariantMap>> getTicketsEnCours(QString idSuc);
    QCoro::Task<QList<QVariantMap>> getEncaissements(QString debut, QString fin, QString idSuc);
    QCoro::Task<QList<QVariantMap>> getDepenses(QString debut, QString fin, QString idSuc);
    QCoro::Task<QStringList> getComptes();
    // The merchant's live ticket of that code: an open one first, then the newest.
    QCoro::Task<std::optional<QVariantMap>> getTicketByCode(QString code);

    // Saves complete the row (merchant, branch, status, key, badge) and write it.
    QCoro::Task<> saveTarif(QVariantMap valeurs, QString id = {});
    QCoro::Task<> savePlace(QVariantMap valeurs, QString id = {});
    QCoro::Task<> saveAbonne(QVariantMap valeurs, QString id = {});
    QCoro::Task<> deleteTarif(QString id);
    QCoro::Task<> deletePlace(QString id);
    QCoro::Task<> deleteAbonne(QString id);
    QCoro::Task<> setPlaceStatut(QString id, QString statut, QString abonneId);

    // Home figures.
    QCoro::Task<QVariantMap> statsDashboard();
    QCoro::Task<QList<QVariantMap>> recette7Jours();
    QCoro::Task<QList<QVariantMap>> repartitionJour();

    // The fee of a stay of whole minutes under a tariff row.
    static double computeMontant(const QVariantMap& tarif, int minutes);
    // Whole minutes from entry to exit ("yyyy-MM-dd HH:mm:ss"); 0 when negative or unreadable.
    static int dureeMinutes(const QString& entree, const QString& sortie);
    // A subscriber in force today: status "actif" (absent reads so) and no end date before today.
    static bool abonneValide(const QVariantMap& abonne);
    static bool reseauMobile(const QString& mode);

    // The rows the writers below write, under fresh keys.
    QVariantMap ligneEntree(const QString& devise, const QString& mode, const QString& place, const QString& plaque,
                            const QString& tarifId, double montant, const QString& typeVehicule) const;
    QVariantMap ligneEncaissement(const QString& libelle, const QString& mode, const QString& plaque, const QString& type, double montant,
                                  const QString& codeTicket = {}, const QString& deviseEnc = {}, const QString& ticketId = {}) const;
    QVariantMap champsSortie(int minutes, const QString& mode, const QString& ticketId, double montant) const;

    QCoro::Task<QVariantMap> creerEntree(QString devise, QString mode, QString place, QString plaque, QString tarifId, double montant,
                                         QString typeVehicule);
    QCoro::Task<> cloturerSortie(int minutes, QString mode, QString ticketId, double montant);
    QCoro::Task<QVariantMap> enregistrerEncaissement(QString libelle, QString mode, QString plaque, QString type, double montant,
                                                     QString codeTicket = {}, QString deviseEnc = {}, QString ticketId = {});

    // Writes what the operation still lacks: locally both rows in one transaction; online the
    // first, then the receipt (which takes the new ticket's id). Never throws: the failure is
    // in `erreur`.
    QCoro::Task<OperationParking> executer(OperationParking op);

private:
    ParkingConfig _cfgCharge();
    static QCoro::Task<OperationParking> _executer(ParkingService moi, OperationParking op);
    QCoro::Task<> _save(QString table, QString prefixe, QString suffixe, QVariantMap valeurs, QString id);
    QCoro::Task<> _delete(QString table, QString action, QString id);
    // The merchant's live rows of a table (of one branch when given) with a condition, or the
    // script's answer to the form online.
    QCoro::Task<QList<QVariantMap>> _lire(QString table, QString colonnes, QString ordre, QString idSuc, QString condition, QVariantList argsCondition,
                                          ChampsFormulaire formulaire);
    QCoro::Task<QVariantMap> _posterEntree(QVariantMap ligne);
    QCoro::Task<> _posterSortie(QVariantMap champs);
    QCoro::Task<> _posterEncaissement(QVariantMap ligne);
    void _ecrireLocal(OperationParking& op);

    ParkingConfig _cfg;
    bool _charge = false;
};
}
