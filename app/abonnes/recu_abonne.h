#pragma once
#include <QDateTime>
#include <QImage>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariantMap>

namespace zolt::abonnes {

// What a subscriber receipt prints, exactly as its opener gives it.
struct RecuAbonne {
    QVariantMap abonne;          // nom, iu, categorie, telephone
    QList<QVariantMap> lignes;   // date_operation, heure_operation, montant, devise, nom_user (iu not printed)
    QString numeroOperation;
    QString titre;
    QString modePaiement;        // printed only when not empty
    QString note;                // printed only when not empty, line breaks kept
};

// The company header of the receipt, from the preferences (missing ones take their default).
struct EnteteRecuAbonne {
    QString entreprise = QStringLiteral("Entreprise");
    QString succursale;
    QString adresse;
    QString telephone;
    QString mentionPersonnalisee;   // A4 only
    QString mention;                // under the roll's code
    QString zolt;                   // "oui": the roll ends with the application's credit
    QString operateur;              // the signed-in user's name
    static EnteteRecuAbonne depuisPreferences();
};

// A row value as text (empty when missing or null) and as an amount (0 when missing, null or
// unreadable; a text is read with a point).
QString texteDe(const QVariantMap& m, const QString& cle);
double montantDe(const QVariantMap& m, const QString& cle);
// A line's currency: "FC" when missing or empty, else as given (case kept).
QString deviseDe(const QVariantMap& ligne);
// Totals per currency, in the order the currencies first appear in the lines.
QList<QPair<QString, double>> totauxParDevise(const QList<QVariantMap>& lignes);
// "#,##0.00" in French.
QString fmt(double v);

// The A4 receipt (15-point margins, flowing over pages) dated `jour`.
QByteArray recuA4(const RecuAbonne& r, const EnteteRecuAbonne& e, const QImage& logo, const QDate& jour);
// The roll receipt on 80 mm pages that continue one another, dated `instant`.
QByteArray recuRouleau(const RecuAbonne& r, const EnteteRecuAbonne& e, const QImage& logo, const QDateTime& instant);
}
