#pragma once
#include "components/feuille_bas.h"
#include <QDate>
#include <QList>
#include <QVariantMap>
#include <optional>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace zolt {

// The sheet of the ledger's hand-entered movements: a search, a date range and the list, each
// entry with its type's icon and colour; an administrator deletes the selected entry (button
// under the list or the entry's menu). The balances screen loads and deletes; the sheet only
// shows and asks.
class FeuilleHistoriqueCaisse : public FeuilleBas {
    Q_OBJECT
public:
    FeuilleHistoriqueCaisse(QWidget* ecran, bool admin);

    QString recherche() const;
    std::optional<QDate> debut() const { return _debut; }
    std::optional<QDate> fin() const { return _fin; }
    // Sets both dates (as the range picker does) or clears them; the list then reloads.
    void choisirDates(std::optional<QDate> debut, std::optional<QDate> fin);

    void montrerChargement();
    void montrerErreur(const QString& texte);
    void montrerLignes(const QList<QVariantMap>& lignes);
    const QList<QVariantMap>& lignes() const { return _lignes; }
    // The entry's texts as shown: title, label, cashier and date line, amount.
    static QStringList textesEntree(const QVariantMap& ligne);

signals:
    void filtresChanges();
    void plageDemandee();
    void suppressionDemandee(QVariantMap ligne);

private:
    void majBoutonDates();
    void supprimerChoisie();

    bool _admin;
    std::optional<QDate> _debut, _fin;
    QList<QVariantMap> _lignes;
    QLineEdit* _recherche = nullptr;
    QPushButton* _dates = nullptr;
    QToolButton* _effacer = nullptr;
    QStackedWidget* _pages = nullptr;
    QLabel* _message = nullptr;
    QListWidget* _liste = nullptr;
    QPushButton* _supprimer = nullptr;
};
}
