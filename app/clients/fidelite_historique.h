#pragma once
#include "clients/fidelite_donnees.h"
#include <QDate>
#include <QPointer>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class QButtonGroup;
class QLabel;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QTabWidget;

namespace zolt {

class FeuilleBas;

// One customer's loyalty history over the customers screen: the points earned and spent in a
// period chosen by chips, their totals, the balance and its money value; an administrator
// deletes a movement, and each list is exported as a PDF.
class HistoriqueFideliteSheet : public QWidget {
    Q_OBJECT
public:
    // client: the customer's row (its `client` and `tel`).
    HistoriqueFideliteSheet(FeuilleBas* feuille, QWidget* ecran, const QVariantMap& client);
    // Opens the sheet over the screen (the customer card's "Historique Fidélité").
    static HistoriqueFideliteSheet* ouvrir(QWidget* ecran, const QVariantMap& client);

    bool chargement() const { return _chargement; }
    QString filtre() const { return _filtre; }
    std::optional<QDate> debut() const { return _debut; }
    std::optional<QDate> fin() const { return _fin; }
    const Lignes& cumuls() const { return _cumuls; }
    const Lignes& utilisations() const { return _utilisations; }
    double solde() const;

    QCoro::Task<> _applyFilter(QString cle);
    QCoro::Task<> _exportPdf(QString type);
    QCoro::Task<> supprimer(QString type, int rang);

private:
    void rafraichir();
    QWidget* page(const QString& type);
    QListWidget* listeDe(const QString& type) const;

    FeuilleBas* _feuille;
    QPointer<QWidget> _ecran;
    QString _client, _telephone, _role;
    fidelite::Reglages _reglages;
    fidelite::Contexte _contexte;
    Lignes _cumuls, _utilisations;
    bool _chargement = false;
    QString _filtre = QStringLiteral("mois");
    std::optional<QDate> _debut, _fin;
    quint64 _generation = 0;

    QLabel* _cumule;
    QLabel* _utilise;
    QLabel* _solde;
    QLabel* _equiv;
    QButtonGroup* _puces;
    QStackedWidget* _corps;
    QTabWidget* _onglets;
};
}
