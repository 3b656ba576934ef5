#pragma once
#include "services/sqlite_db.h"
#include <QDate>
#include <QPair>
#include <QString>
#include <QVariant>
#include <optional>
#include <qcoro/qcorotask.h>

class QWidget;

namespace zolt {

// The loyalty-points movements (table gestion_fidelite) as the customer screens read them:
// one customer's history, the deletion of a movement, the value of points in money, and the
// period reports. Movements are written by the checkouts; nothing here marks a row for upload.
namespace fidelite {

// A value's text, empty when absent or null.
QString s(const QVariant& v);
// A value as a real: numbers unchanged, a text with its commas read as points, anything
// unreadable (or absent) 0.
double d(const QVariant& v);

// Where the movements are read: the merchant, the signed-in branch and the data mode, from the
// signed-in user's record.
struct Contexte {
    QString idm, idSuc;
    bool enLigne = false;
    static Contexte lire();
};

// The loyalty settings that value points in money (texts as stored, with their defaults).
struct Reglages {
    QString devise = QStringLiteral("FC");
    QString nePasConsiderer = QStringLiteral("non");   // "oui": points are earned on the invoice total
    QString montantPoints = QStringLiteral("1");
    QString pointsFidelite = QStringLiteral("1");
    QString montantPointsUtilisation = QStringLiteral("1");
    QString pointsFideliteUtilisation = QStringLiteral("1");
    static Reglages lire();
};

// The money that a number of points is worth, in the settings' currency, without conversion.
double equivalent(double points, const Reglages& r);

// Makes sure that the table exists (older databases); logs what it found or did, never throws.
QCoro::Task<> assurerTable();

// One customer's movements of one type ("Entree" or "Sortie"), newest first; missing bounds
// cover every day. Deleted movements (status "1") are left out. Online, any failure gives an
// empty list.
QCoro::Task<Lignes> chargerMouvements(Contexte c, QString client, QString type, std::optional<QDate> debut,
                                      std::optional<QDate> fin);

// Marks one movement deleted (status "1"): locally, or through the server, whose answer must
// say "success". Throws with the error's text.
QCoro::Task<> supprimerMouvement(Contexte c, qint64 id);

// One line of the global report: a customer's earned and spent points of the period.
struct LigneRapport {
    QString client;
    double cumul = 0, utilise = 0;
};
// The source rows of the global report, one per customer name with its earned (pts_cumul) and
// spent (pts_utilise) points of the period. Throws with the error's text (a refused answer
// with "Exception: " and the server's message).
QCoro::Task<Lignes> chargerRapport(Contexte c, QDate debut, QDate fin);
// The report's lines: names trimmed, blank names left out, names met twice added up at the
// place of the first.
QList<LigneRapport> agreger(const Lignes& source);

// The file-name prefix of a customer's loyalty PDF: characters that a file name cannot hold
// become underscores.
QString prefixeFichier(const QString& client);

// A day picked in a calendar between the bounds, opening on the given day; nothing when cancelled.
QCoro::Task<std::optional<QDate>> choisirJour(QWidget* parent, QString titre, QDate initiale, QDate premier, QDate dernier);

// The period picker of the loyalty screens: two days between the bounds, or nothing when
// cancelled. The end is never before the start.
QCoro::Task<std::optional<QPair<QDate, QDate>>> choisirPeriode(QWidget* parent, QDate premier, QDate dernier);
}
}
