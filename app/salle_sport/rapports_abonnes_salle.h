#pragma once
#include "salle_sport/abonnes_salle_service.h"
#include <QByteArray>
#include <QDate>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

class QDialog;
class QWidget;

namespace zolt::salle {

// The company block the gym's documents print, read from the preferences.
struct EnteteSalle {
    QString entreprise, adresse, telephone, succursale;
    static EnteteSalle lire();
    // "adresse  •  telephone", the blank ones left out.
    QString contact() const;
};

// What a member's QR holds: the member's token, or its key when the token is empty.
QString valeurQr(const QVariantMap& abonne);
// A QR code drawn black on white, side pixels wide, for the screen.
QImage imageQr(const QString& valeur, int cote);
// A dialog with a title line, the QR, a grey text under it and "Fermer"; the caller adds its
// own buttons to the returned row's layout (named "boutonsQr").
QDialog* dialogueQr(QWidget* parent, const QString& nomObjet, const QString& titre, const QString& valeur, int cote, const QString& texte);

// A person's QR sheet: one A4 page with the title band, the name, the QR and how to use it.
QByteArray feuilleQr(const EnteteSalle& e, const QString& titre, const QString& nom, const QString& valeur, const QString& consigne);
// The member's QR sheet.
QByteArray feuilleQrAbonne(const EnteteSalle& e, const QString& nom, const QString& valeur);
// The gym's one-page A4 poster: a title band, the contact line, the QR of the check-in page
// and how to use it.
QByteArray afficheQr(const EnteteSalle& e, const QString& titre, const QString& appel, const QString& valeur, const QString& consigne);

// One list: its title, headers and rows of texts numbered from 1; the information block's pairs
// and the columns' relative widths when they are not those of the member lists.
struct RapportSalle {
    QString titre;
    QStringList entetes;
    QList<QStringList> lignes;
    QList<QPair<QString, QString>> infos;
    QList<double> poids;
};
// The report of a kind ("actifs", "expires", "bientot") over the members and their due dates.
RapportSalle rapportAbonnes(const QString& genre, const QList<AbonneSalle>& abonnes, const EcheancesResume& echeances, const QDate& aujourdhui);
// The report as A4 pages: title band, information block, table, page footer.
QByteArray documentRapport(const EnteteSalle& e, const RapportSalle& r, const QDate& aujourdhui);
// "Accès", "Coaching", "Journalier".
QString libelleCategorie(const QString& categorie);
}
