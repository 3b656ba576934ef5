#pragma once
#include "salle_sport/abonnes_salle_service.h"
#include <QByteArray>
#include <QDate>
#include <QString>
#include <chrono>
#include <optional>
#include <qcoro/qcorotask.h>

namespace zolt::salle {

// French weekday name, Monday = "Lundi".
QString jourSemaine(const QDate& jour);
// How a check-in was made, as the list shows it.
QString libelleSource(const QString& source);

// A check-in table: the person's key and name columns and the server actions that add and
// read rows.
struct TablePointage {
    QString table, colonneCle, colonneNom, action, lecture;
};
TablePointage pointageAbonnes();
TablePointage pointageCoachs();
// The branch's live check-ins from one day to another (both included), latest first.
QCoro::Task<QVariantList> chargerPointages(ContexteSalle c, TablePointage t, QDate debut, QDate fin,
                                           std::chrono::milliseconds delai = std::chrono::seconds(15));
// The day's live member check-ins of the branch, latest first.
QCoro::Task<QVariantList> chargerPresences(ContexteSalle c, QDate jour);
// Records a person's check-in of today (at most one per person and day in the merchant); false
// for a second one. Online, any answer but a JSON "success" is "Échec pointage".
QCoro::Task<bool> pointer(ContexteSalle c, TablePointage t, QVariantMap personne, QString source);
// Records a member's check-in of today; false when the member had already checked in that day
// (in any branch of the merchant). Errors are thrown with their French text.
QCoro::Task<bool> ajouterPresence(ContexteSalle c, QVariantMap abonne, QString source);

// The check-in pages' addresses are signed so that a forged or replayed address is refused: the
// query keeps its fields in order and ends with "&s=", the HMAC-SHA256 (base64url, no padding)
// of the query before it under the branch's check-in key.
namespace pointage {
// Where the key is kept in the credential store; sign-out removes it.
inline constexpr const char* cleSecret = "cle_pointage";
// The text that is signed: the pairs "key=value" (values percent-encoded) joined by "&".
QString requete(const QList<QPair<QString, QString>>& champs);
QString signature(const QString& requete, const QByteArray& cle);
// The full address of a check-in page for the pairs given, signed.
QString adresseSignee(const QString& chemin, const QList<QPair<QString, QString>>& champs, const QByteArray& cle);
// The branch's key: from the credential store, else asked of the server (`get_cle_pointage`)
// and kept; nothing when neither has it.
QCoro::Task<std::optional<QByteArray>> cle(ContexteSalle c);
}
// The coaches' check-in page address of the branch, signed; the same every day.
QString adresseCoachs(const ContexteSalle& c, const QByteArray& cle);
// The gym's check-in page address of a model ("C" carries the current second).
QString adresseSalle(const ContexteSalle& c, const QString& modele, const QByteArray& cle);
}
