#pragma once
#include "components/ecran_module.h"
#include "depenses/formulaire_depense.h"
#include "depenses/liste_depenses.h"
#include <QDate>
#include <QMap>
#include <QPointer>
#include <QVariantMap>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class QLineEdit;
class QProgressBar;
class QPushButton;
class QStandardItemModel;
class QToolButton;

namespace zolt {


// The withdrawal vouchers of a transfer office: each withdrawal is an expense whose category is
// its network, recorded on this device whatever the data mode, its exit voucher printed at once
// on the receipts printer. Lists the branch's live expenses of every period.
class RetraitScreen : public EcranModule {
    Q_OBJECT
public:
    explicit RetraitScreen(QWidget* parent = nullptr);
    ~RetraitScreen() override;

    const QList<QVariantMap>& lignes() const { return _lignes; }
    bool chargement() const { return _chargement; }
    bool envoiEnCours() const { return _envois > 0; }
    FormulaireDepense* formulaire() const { return _formulaire; }
    QString reseau() const { return _reseau; }

    QCoro::Task<> fetchDepenses();
    void showAddDepenseBottomSheet();
    QCoro::Task<> changeDepenseStatus(QVariant id);
    void updateMissingDeviseInDepenses();
    QCoro::Task<> envoiDepenses();
    QCoro::Task<> _printBonDeSortie(QVariantMap ligne);
    QCoro::Task<std::optional<QMap<QString, QDate>>> _selectDateRange();
    QCoro::Task<> _openSalesReport(QDate debut, QDate fin);

private:
    QCoro::Task<> _enregistrer();
    QCoro::Task<> _supprimerChoisie(bool balayage);
    QCoro::Task<> _rapport();
    void _afficher();
    void resizeEvent(QResizeEvent* e) override;

    QList<QVariantMap> _lignes;
    bool _chargement = true;
    QString _recherche;
    int _envois = 0;
    bool _enregistrement = false;
    QString _reseau;
    QString _idsuc, _idm, _nom, _caissier;

    ListeDepenses _liste;
    QPointer<FormulaireDepense> _formulaire;
};
}
