#pragma once
#include "components/feuille_bas.h"
#include <QList>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

class QLabel;
class QPushButton;
class QToolButton;
class QTableWidget;
class QVBoxLayout;

namespace zolt {

// The removal confirmation of a cart line, shared by every till: "Confirmer suppression",
// Supprimer "<product>" ?, "Annuler" and a red "Supprimer". True only for "Supprimer".
QCoro::Task<bool> confirmerSuppressionLigne(QWidget* ecran, QString produit);

// The bar's cart button, with its red badge (named "badgePanier") shown while the count is
// above 0.
QToolButton* boutonPanier(QLabel*& badge);
void montrerNombrePanier(QToolButton* bouton, QLabel* badge, int nombre);

// The cart sheet: the lines of the open cart with their quantities and amounts, the grand total
// per currency, and the removal of a line. A tap on the red mark of a row (or the button under
// the table, or the Delete key) asks to remove that line; a tap on a product name hands its
// barcode back. The sheet holds its own copy of the lines.
class FeuillePanier : public FeuilleBas {
    Q_OBJECT
public:
    // `totalAvecTaxes`: the grand total is tot_pv + tva - remise (shop screen), else qte x pv.
    FeuillePanier(QWidget* ecran, QList<QVariantMap> lignes, bool totalAvecTaxes = true);
    QTableWidget* table() const { return _table; }
    const QList<QVariantMap>& lignes() const { return _lignes; }
    // Takes every line with that id out of the sheet and redraws it.
    void retirerLigne(const QVariant& id);
    // The grand total rows as shown: "FC 1 234,50", one per currency; "0.00" for an empty cart.
    QStringList textesTotaux() const;

signals:
    void suppressionDemandee(const QVariantMap& ligne);
    void codeChoisi(const QString& barcode);

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void redessiner();
    void demanderSuppression(int ligne);
    QList<QVariantMap> _lignes;
    bool _avecTaxes;
    QTableWidget* _table;
    QVBoxLayout* _totaux;
    QPushButton* _supprimer;
};
}
