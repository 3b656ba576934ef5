#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

namespace zolt {

// A fee receipt of the parents' space: the lines of one invoice number, as the school recorded them.
struct RecuParent {
    QString facture;
    QString date;    // the first line's date_operation
    QString sys;     // the first line's sys (date and time, preferred for display)
    QString mode;
    QString operation;   // the school year
    bool payeParParent = false;
    QList<QJsonObject> lignes;

    // sys when it is not blank, else date.
    QString texteDate() const;
};

using TotauxDevises = QList<QPair<QString, double>>;

// What the printed receipt shows, gathered by the screen.
struct DocumentRecuParent {
    QJsonObject ecole;       // entreprise, adresse, telephone
    QJsonObject apprenant;   // matricule, nom_complet, classe, section, optiona
    QString matriculeEnfant, nomEnfant, classeEnfant;   // the child record's, when the answer lacks them
    QString tuteur;
    RecuParent recu;
    QList<QJsonObject> situation;
    QDateTime genereLe;
};

namespace recus_parent {
// The lines grouped by their invoice number's text, receipts in the order their numbers first
// appear and lines in the order received. Every item must be an object.
QList<RecuParent> regrouper(const QJsonArray& lignes);
// Sums of `champ` per currency (`devise`), currencies in the order first met.
TotauxDevises totaux(const QList<QJsonObject>& lignes, const char* champ);
// "1500.00 USD + 20.00 FC".
QString texteTotaux(const TotauxDevises& t);
// Removes pictographs, arrows, dingbats, variation selectors and joiners, folds runs of white
// space to one space and trims the ends.
QString sansEmoji(const QString& texte);
// The PDF's file name stem for an invoice number from the server: only letters, digits, '-' and
// '_' are kept (anything else becomes '_'), so that no number can name another folder.
QString racineFichier(const QString& facture);
// The receipt's A4 pages.
QByteArray construirePdf(const DocumentRecuParent& d);
}
}
