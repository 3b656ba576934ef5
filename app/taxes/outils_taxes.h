#pragma once
#include "services/api_http.h"
#include <QJsonObject>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QFrame;
class QProgressBar;
class QWidget;

namespace zolt {

// What the tax screens share: the server script and its call frames, the tax records' keys, the
// reader of numbers from rows, the messages, the deletion question, and the
// copy of a table to and from the server.
namespace taxes {

extern const QString script;   // "/zolt/mob/api_taxes_mobile.php"

// The signed-in user as the tax screens read him once when they open.
struct Session {
    bool enLigne = false;   // internet_only is "oui"
    QString idm, idSuc, role, email, nom, nomSuccursale;
    bool admin() const { return role == QStringLiteral("Admin"); }
    static Session lire();
};

// A stored value as text: null is the empty text.
QString texte(const QVariant& v);
// A number from a row or an answer: numbers stay, a text is read with a decimal point, anything
// unreadable or not finite is 0. Typed amounts go through nombres::lireSaisieMontant instead.
double nombre(const QVariant& v);
// The shortest decimal text that reads back as the same number, with a point and one decimal at
// least ("100.0", "12.5").
QString decimal(double v);
// "#,##0.00" in French ("1 500,00").
QString montant(double v);
// The currency of a row, "FC" when it has none.
QString devise(const QVariant& v);

// A tax record's key: the local time as the 14 digits "yyyyMMddHHmmss". A key this device
// already holds in the table, or gave out in this run, moves to the next free second, so two
// records of one second never share a key.
QString nouvelleCle(const QString& table);

// How a caller treats the script's answer.
struct Cadre {
    int secondes = 15;
    QString repli = QStringLiteral("Erreur");   // when a refusal carries no message
    bool examinerHttp = true;                    // another status than 200 is a failure
    bool refusEstEchec = true;                   // a status other than "success" is a failure
};
// One form post to the tax script. Failures are thrown as std::runtime_error: "Exception: "
// and the server's message (or the fallback word, or "HTTP " and the code), or the transport's
// own description.
QCoro::Task<QJsonObject> poster(ChampsFormulaire champs, Cadre cadre);
// A read of the home, its charts, its sheet and its report: the decoded answer when the status
// is 200, nothing otherwise; a transport failure or an answer that is not a JSON object throws.
QCoro::Task<std::optional<QJsonObject>> lire(ChampsFormulaire champs, int secondes);

QString messageDe(const std::exception& e);
// One of two texts; coroutines choose through it, never with "?:" between temporaries (which g++ 12
// may destroy twice).
QString selon(bool condition, const QString& oui, const QString& non);

// An endless progress bar, thin, named and read by screen readers as "Chargement".
QProgressBar* barreAttente(QWidget* parent, const QString& nom = QStringLiteral("chargementTaxes"));
// The grey drag handle at the top of a sheet.
QFrame* poignee(QWidget* parent);

// A transient message: green, or red for a refusal or a failure.
void toast(QWidget* ecran, const QString& texte, bool erreur = false);

// "Supprimer" asked in a dialog of that title with "Annuler" and a red "Supprimer"; true for
// "Supprimer". The dialog is named "confirmerSuppressionTaxe".
QCoro::Task<bool> confirmerSuppression(QWidget* parent, QString question);

// The copy of one table of the merchant to the server and back.
struct Famille {
    QString table;
    QString actionLot, champLot;     // export
    QString actionListe;             // import
    bool listeAvecSuccursaleVide = false;
    QString texteExport, texteImport;
    // The row written for a row received (the merchant's own idm is given).
    std::function<QVariantMap(const QVariantMap& recue, const QString& idm)> ligne;
};
// Posts the merchant's rows of the table waiting to go up, deletions included, and marks them sent;
// returns their number (0, and no request, when none waits).
QCoro::Task<int> exporter(Famille f, QString idm);
// Writes the server's rows in one transaction, each as sent over the row of the same key unless
// that row waits to go up here; rows without a key are skipped. Returns the number of rows taken.
QCoro::Task<int> importer(Famille f, QString idm);
}
}
