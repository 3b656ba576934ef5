#pragma once
#include "services/api_http.h"
#include "services/sqlite_db.h"
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>
#include <stdexcept>
#include <qcoro/qcorotask.h>

namespace zolt {

// A failure of the card-savings data work; the screens show "Erreur : Exception: " and the message.
class ErreurEpargneCarte : public std::runtime_error {
public:
    explicit ErreurEpargneCarte(const QString& message) : std::runtime_error(message.toStdString()), _message(message) {}
    QString message() const { return _message; }

private:
    QString _message;
};

// The text a screen shows for a failure of the card-savings work.
QString texteErreurEpargneCarte(const std::exception& e);

// What a deposit, a withdrawal or a sale wrote: the key its receipt carries, and the fee's key.
struct OperationEcrite {
    QString iu;
    QString iuFrais;   // empty when the deposit booked no fee
};

// The card-savings data: members, cards of 31 boxes, their deposits, fee, withdrawal and
// balances, on the local database or through the sector's server script, under the user's
// viewing rights. Each call re-reads the preferences and the rights first.
class EpargneCarteService {
public:
    static EpargneCarteService& instance();

    static constexpr const char* script = "/zolt/mob/api_epargne_carte_mobile.php";
    static constexpr int boitesParCarte = 31;

    void refresh();
    bool online() const { return _online; }
    QString idm() const { return _idm; }
    QString idSuc() const { return _idSuc; }
    QString utilisateur() const { return _user; }
    QString nomUtilisateur() const { return _nomUser; }

    QCoro::Task<QVariantMap> getStats();
    QCoro::Task<Lignes> getMembres(QString recherche);
    QCoro::Task<QString> addMembre(QVariantMap champs);
    QCoro::Task<> updateMembre(QString iu, QVariantMap champs);
    QCoro::Task<> deleteMembre(QString iu);
    QCoro::Task<Lignes> getCartes(QString iuMembre);
    QCoro::Task<QString> addCarte(QVariantMap carte, QString deviseCarte, QString membre, double prix);
    QCoro::Task<Lignes> getOperationsCarte(QString iuCarte);
    QCoro::Task<QVariantMap> getSolde(QString iuCarte);
    QCoro::Task<bool> hasDepot(QString iuCarte);
    // A deposit of n boxes; the card's first (no live deposit and no live fee) also books the fee.
    QCoro::Task<OperationEcrite> addDepot(QString date, QString devise, QString iuCarte, QString iuMembre, QString membre, double mise, int cases);
    // The withdrawal of the balance; closes the card in the same transaction.
    QCoro::Task<OperationEcrite> addRetrait(QString date, QString devise, QString iuCarte, QString iuMembre, QString membre, double mise, double montant);
    // Deletes an operation; deleting a withdrawal reopens its card.
    QCoro::Task<> deleteOperation(QString iu);
    QCoro::Task<Lignes> getOperationsPeriode(QString debut, QString fin, QString operation = {}, QString user = {});
    QCoro::Task<Lignes> getCartesArchivees(QString debut, QString fin, QString recherche);
    QCoro::Task<QStringList> getUsers();
    QCoro::Task<Lignes> getDepensesPeriode(QString debut, QString fin);
    // The server's members, and its cards and operations of the period, each written as sent over
    // the row of its key unless that row waits to go up here; the number of rows received.
    QCoro::Task<int> importerDepuisServeur(QString debut, QString fin);
    // The members, and the cards and operations of the period, that wait to go up, marked sent once
    // the server took them; the number the server reports (0, and no request, when none waits).
    QCoro::Task<int> exportVersServeur(QString debut, QString fin);

    // A new row key: the time in microseconds, always above the previous one of this process.
    static QString genIu();
    static QString nowSys();
    // A value as the server form carries it: null empty, a real with its decimal point.
    static QString texteChamp(const QVariant& v);

    // The local upsert of received rows by (iu, idm) in one transaction; returns the rows written.
    static int ecrireRecus(const QString& table, const QList<QVariantMap>& lignes);

private:
    QCoro::Task<QJsonValue> _post(QString action, ChampsFormulaire champs);
    QCoro::Task<Lignes> _postList(QString action, ChampsFormulaire champs);
    QCoro::Task<QVariantMap> _postObjet(QString action, ChampsFormulaire champs);
    QVariantMap ligneOperation(const QString& date, const QString& devise, const QString& iuCarte, const QString& iuMembre,
                               const QString& membre, double mise, const QString& sys) const;

    bool _online = false;
    QString _idm = QStringLiteral("0");
    QString _idSuc = QStringLiteral("inconnu");
    QString _user;
    QString _nomUser;
};
}
