#pragma once
#include "services/api_http.h"
#include "services/sqlite_db.h"
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <chrono>
#include <stdexcept>
#include <qcoro/qcorotask.h>

namespace zolt::personnel {

// A refused or failed staff operation, with the French text the screens show after their prefix.
class ErreurPersonnel : public std::runtime_error {
public:
    explicit ErreurPersonnel(const QString& message) : std::runtime_error(message.toStdString()), _message(message) {}
    QString message() const { return _message; }

private:
    QString _message;
};

// What the staff screens read from the preferences when they open.
struct ContextePersonnel {
    bool enLigne = false;
    QString idm;             // "default_idm" when unset
    QString idSuc;           // the branch written into new rows: "default_id_suc" when unset
    QString filtreSuc;       // the branch listed: empty means every branch
    QString nomSuccursale;
    QString role;
    bool estAdmin() const { return role.toLower() == QLatin1String("admin"); }
    static ContextePersonnel lire();
};

extern const char* const scriptPersonnel;
extern const char* const scriptPresence;

// One action of the staff script: HTTP 200, a JSON object whose status is "success"; otherwise
// the server's message, "Erreur API" or "HTTP " and the code. Refused at once in local mode.
QCoro::Task<QVariantMap> appelPersonnel(bool enLigne, QString action, ChampsFormulaire champs,
                                        std::chrono::milliseconds delai = std::chrono::seconds(15));
// One action of the attendance script: any JSON object, whatever the HTTP status; a reading
// action may be sent twice, a write never.
QCoro::Task<QVariantMap> appelPresence(QString action, ChampsFormulaire champs, std::chrono::milliseconds delai, bool lecture);
// Throws the answer's message (after the prefix), or the fallback when it has none, unless its
// status is "success".
void exigerSucces(const QVariantMap& reponse, const QString& repli, const QString& prefixe = {});
// The list entry `data` of an answer (an absent or other value gives an empty list).
QVariantList donnees(const QVariantMap& reponse);

// The rows of a query on the merchant (`select` ends with its condition), narrowed to the
// branch when one is given, then `suite` with its own values.
Lignes requeteSuccursale(const QString& select, const QString& idm, const QString& idSuc, const QString& suite, const QVariantList& valeursSuite = {});
// Creates the workers' table when the database lacks it (it is normally made at every open).
void assurerTableTravailleurs();
// The live workers of the merchant, of the listed branch when one is chosen. Online rows keep
// the server's `id` and `photo_url`; their amounts are read as numbers.
QCoro::Task<QVariantList> chargerTravailleurs(ContextePersonnel c);
// The workers whose lower-cased name or matricule holds the lower-cased query.
QVariantList filtrerTravailleurs(const QVariantList& travailleurs, const QString& requete);

// Adds (id 0) or updates one worker. The row holds the form's values; a picked photo is copied
// into the photo folder first (local mode). Local checks look only at the merchant's rows: the
// matricule at all of them, the name at live workers. An edited worker keeps its own branch.
QCoro::Task<> enregistrerTravailleur(ContextePersonnel c, QVariantMap ligne, qint64 id, QString photoChoisie);
QCoro::Task<> desactiverTravailleur(ContextePersonnel c, qint64 id);
// Posts every local worker of the merchant to the server: the message to show.
QCoro::Task<QString> envoyerTravailleurs();
// Merges the merchant's workers held by the server into the local table, row by row (a row of
// the same matricule, merchant and branch is updated, any other is added); the message to show,
// empty when the server answered another HTTP status. A failure stops the merge where it is.
QCoro::Task<QString> recevoirTravailleurs();
// The folder where workers' photos are kept, and a picked photo copied into it.
QString dossierPhotos();
QString persisterPhoto(const QString& source);

// One photo sent to the server: the name it stored it under (empty when it did not), or the
// message to show ("Photo : …", "Photo non envoyée : …"). Never throws.
struct EnvoiPhoto {
    QString nom, message;
};
QCoro::Task<EnvoiPhoto> envoyerPhoto(QString idm, QString matricule, QString chemin);
// A stored photo value that names a file of the device (a server's file name has no slash).
bool cheminLocal(const QString& photo);
// Where a worker's photo downloaded from the server is kept: "srv_" + the matricule with every
// character but letters, digits, "_" and "-" made "_", ".jpg".
QString cheminPhotoServeur(const QString& iu);
// Sends the photo files of the merchant's live workers; the message to show.
QCoro::Task<QString> exporterPhotos(QString idm);
// Fetches the photos the server holds and points the workers' rows at them; the message to show.
QCoro::Task<QString> importerPhotos(QString idm, QString idSuc);

// The day's check-in token of the branch when the server gives one, else empty.
QCoro::Task<QString> jetonPresence(QString idm, QString idSuc, QDate jour);
}
