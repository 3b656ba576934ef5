#pragma once
#include "salle_sport/presences_salle.h"
#include "salle_sport/ui_salle.h"
#include <QDate>
#include <QWidget>
#include <functional>
#include <qcoro/qcorotask.h>

class QLabel;
class QPushButton;

namespace zolt {
class FeuilleBas;
class ListeAdaptative;

// What differs between the members' and the coaches' check-ins: the table, the texts and where
// the people that can be checked in come from.
struct ConfigPresences {
    salle::TablePointage table;
    QString nomParDefaut;    // the list's name when a row has none ("Abonné", "Coach")
    QString videJour;        // no check-in on the day shown
    QString titreFeuille;    // the manual check-in sheet's title
    QString videFeuille;     // no person left in the sheet
    QString sourceScan;      // the source of a scanned person's QR
    QString aucunQr;         // a scanned code that matches no one
    // The line under a person's name in the manual sheet.
    std::function<QString(const QVariantMap&)> sousTitre;
};

// A day's check-ins and the ways to add one: the day bar (picker, count, refresh), the list (a
// table from 820 pixels wide, cards below), the manual sheet and the scan. Messages go to the
// screen that holds it.
class PanneauPresences : public QWidget {
    Q_OBJECT
public:
    PanneauPresences(ConfigPresences config, salle::ContexteSalle c, std::function<QVariantList()> personnes, QWidget* ecran);

    QCoro::Task<> charger();
    // Checks the person in for today, whatever the day shown; reloads when today is shown.
    QCoro::Task<> pointer(QVariantMap personne, QString source);
    QCoro::Task<> scanner();
    QCoro::Task<> choisirJour();
    FeuilleBas* pointageManuel();
    // People whose name or telephone holds the trimmed, lower-cased query.
    static QVariantList filtrer(const QVariantList& personnes, const QString& requete);

    const QVariantList& presences() const { return _presences; }
    QDate jour() const { return _jour; }
    void setJour(const QDate& j) { _jour = j; }
    bool chargement() const { return _chargement; }
    bool occupe() const { return _enCours > 0; }
    ListeAdaptative* liste() const { return _cadre.liste; }

private:
    void afficher();
    void dire(const QString& m, const QColor& couleur);

    ConfigPresences _config;
    salle::ContexteSalle _c;
    std::function<QVariantList()> _personnes;
    QWidget* _ecran;
    QDate _jour;
    QVariantList _presences;
    bool _chargement = false;
    int _enCours = 0;
    QLabel* _compte;
    QPushButton* _boutonJour;
    salle::CadreListe _cadre;
};
}
