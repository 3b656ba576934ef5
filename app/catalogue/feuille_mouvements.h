#pragma once
#include "components/feuille_bas.h"
#include "services/sqlite_db.h"
#include <QPointer>

class QLabel;
class QLineEdit;
class QStackedWidget;
class QTableWidget;

namespace zolt {

class ProduitsScreen;

// The movement sheet of one product ("Relevé Stock — name"): a period, its lines with their
// running balance, the totals, and the PDF statement of what it shows.
class FeuilleMouvements : public FeuilleBas {
    Q_OBJECT
public:
    FeuilleMouvements(ProduitsScreen* ecran, const QVariantMap& produit);
    const Lignes& lignes() const { return _lignes; }
    bool charge() const { return _charge; }
    bool enCours() const { return _enCours; }
    QCoro::Task<> chargerMouvements();
    QCoro::Task<> exporterPdf();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void rafraichir();
    QCoro::Task<> choisirDateChamp(QLineEdit* champ);

    QPointer<ProduitsScreen> _ecran;
    QString _barcode, _produit;
    Lignes _lignes;
    bool _enCours = false;
    bool _charge = false;
    QLineEdit* _debut;
    QLineEdit* _fin;
    QStackedWidget* _corps;
    QTableWidget* _table;
    QLabel* _nbMouvements;
    QLabel* _soldeFinal;
};
}
