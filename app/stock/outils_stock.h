#pragma once
#include "services/envoi_par_lots.h"
#include "services/sqlite_db.h"
#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <chrono>
#include <optional>
#include <qcoro/qcorotask.h>

class QDialog;
class QIcon;
class QWidget;

namespace zolt {

// The icon that stands for a short text ("%", "▾", "+", ...) in line-edit actions and buttons;
// any other text is taken as an icon name.
QIcon iconeTexte(const QString& texte);
// The icons that stand for a calendar and a camera.
QIcon iconeCalendrier();
QIcon iconeCamera();

// Form fields from alternating names and values, and query arguments from values, built without
// braced lists (which g++ 12 mishandles inside coroutines).
inline void ajouterChamps(QList<QPair<QString, QString>>&) {}
template <typename V, typename... R>
void ajouterChamps(QList<QPair<QString, QString>>& c, const char* nom, const V& valeur, const R&... reste)
{
    c.append(qMakePair(QString::fromUtf8(nom), QString(valeur)));
    ajouterChamps(c, reste...);
}
template <typename... R>
QList<QPair<QString, QString>> champs(const R&... nomsEtValeurs)
{
    QList<QPair<QString, QString>> c;
    ajouterChamps(c, nomsEtValeurs...);
    return c;
}
template <typename... T>
QVariantList valeurs(const T&... v)
{
    QVariantList l;
    (l << ... << QVariant(v));
    return l;
}

// Shared by the stock and product screens: date picking, result dialogs, the reading of the
// stock script's answers and the upload of stock movements.

// Asks for a day between `premier` and `dernier`, starting on `initial`; nothing when cancelled.
QCoro::Task<std::optional<QDate>> choisirDate(QWidget* ecran, QDate initial, QDate premier, QDate dernier,
                                              QString titre = {});
// Opens the dialog, waits for its answer (-1 when it went away) and then deletes it. The
// dialog must not delete itself on close: its end is reported once, from here.
QCoro::Task<int> executerPuisDetruire(QDialog* dialogue);
// A small dialog with a title, a message and "OK"; returns at once (the dialog stays until closed).
void afficherResultat(QWidget* ecran, const QString& titre, const QString& message);
// A question with a plain "no" button and an emphasised "yes" button; true only for "yes".
QCoro::Task<bool> confirmer(QWidget* ecran, QString titre, QString texte, QString non, QString oui,
                            QString nomObjet = {});

// An answer of the stock script as a map: nested objects and lists converted the same way, and
// every text that reads as a real number turned into that number.
QVariantMap convertirReponse(const QJsonObject& o);

// A number from a field: blanks removed, a decimal comma accepted.
std::optional<double> lireNombre(const QString& texte);
// A number written without decimals when it is whole, else in its shortest form.
QString ecrireNombre(double x);

// Posts stock movements, as stored, to the movements upload script in batches of 500; true when
// every batch was taken. Errors (network, refusal) give false with the reason in `erreur`.
QCoro::Task<bool> envoyerMouvements(Lignes lignes, QString idm, std::chrono::milliseconds delai,
                                    QString* erreur = nullptr);
// The upload by hand of the waiting movements `envoi` names, through the one road of such uploads
// (envoyerEnAttente): posted by envoyerMouvements, marked sent, then the server's figure of each
// product they name, as the answers give it, laid as the background upload lays it.
QCoro::Task<ResultatEnAttente> envoyerMouvementsEtFigures(EnvoiEnAttente envoi, QString idm);
// Uploads the movements of the signed-in branch still waiting ("no") and marks them sent; true
// when they were all taken. Nothing to send gives false with "Aucune donnée".
QCoro::Task<bool> envoyerMouvementsEnAttente(QString* erreur = nullptr);
// The indeterminate progress bar shown while a screen loads or works.
QWidget* indicateurChargement(QWidget* parent);
}
