#pragma once
#include "services/api_http.h"
#include <QJsonValue>
#include <QList>
#include <QVariantMap>
#include <functional>
#include <optional>

class QWidget;

namespace zolt {
class DatabaseService;
}

namespace zolt::salon {

// The key of a hairdresser or a service: the time in milliseconds; two asked within one
// millisecond take the next one, so one run never hands out the same key twice.
QString cleSalon();

// Posts a register's rows (all columns, as JSON) to its upload script, once, within 30 s. A
// transport failure throws its French text; any HTTP answer comes back.
QCoro::Task<ReponseApi> exporterSalon(QString chemin, QString champ, QList<QVariantMap> lignes, QString idm, QString idSuc);
// Asks a register's download script, within 20 s. A time-out throws "Délai d'attente de la
// requête dépassé", another transport failure its French text.
QCoro::Task<ReponseApi> importerSalon(QString chemin, ChampsFormulaire champs);

// The objects of a JSON list, as maps.
QList<QVariantMap> elementsDe(const QJsonValue& liste);

// Merges one element of a server register into the local table: the server's row number is
// dropped; the local rows are found by the element's key, else by its name in its merchant and
// branch; found rows take `valeurs` (all of them, or the oldest only) and keep their own key;
// otherwise the element is inserted (table columns only) with its key, or a new one when it has
// none.
void fusionnerElement(DatabaseService& db, const QString& table, const QString& colonneNom, const QVariantMap& element,
                      const QVariantMap& valeurs, bool toutesLesLignes);

// The texts of a register's exchange with the server.
struct TextesEchange {
    QString aucun;        // export: no row to send
    QString succes;
    QString sansMessage;  // a refusal that carries no message
    QString prefixe;      // before a failure's text
    QString echec;        // what was not done when the database fails, before why
    QString erreurHttp;   // an HTTP status other than 200 (%1: the status)
};
struct ResultatEchange {
    QString message;
    bool reussi = false;
};

// Sends every row of the branch's register (deleted ones too) to its upload script.
QCoro::Task<ResultatEchange> exporterRegistre(DatabaseService& db, QString table, QString chemin, QString champ, TextesEchange t);
// Fetches the server's register and merges each element of its list `champ` with `fusion`.
QCoro::Task<ResultatEchange> importerRegistre(DatabaseService& db, QString chemin, ChampsFormulaire champs, QString champ,
                                           std::function<void(const QVariantMap&)> fusion, TextesEchange t);

// A register's write: `ecriture` returns a refusal (shown in orange, nothing written) or writes;
// then the list is reloaded and `succes` shown in green. A database failure shows `echec` (what
// was not saved) and why, in red. Messages show only while the screen is shown.
QCoro::Task<> ecrireRegistre(QWidget* ecran, DatabaseService& db, std::function<std::optional<QString>()> ecriture,
                             std::function<QCoro::Task<>()> recharger, QString succes, QString echec);

// The dialog titled "Confirmation" (or as given) with the text, "Annuler" and a red "Supprimer" that runs the action.
void confirmerSuppressionSalon(QWidget* ecran, const QString& texte, std::function<void()> supprimer,
                               const QString& titre = QStringLiteral("Confirmation"));
}
