#pragma once
#include "components/ecran_module.h"
#include "services/sqlite_db.h"
#include <qcoro/qcorotask.h>

class QLabel;
class QListWidget;
class QProgressBar;
class QStackedWidget;
class QToolButton;

namespace zolt {

// "Comptes de Trésorerie": the merchant's live treasury accounts, with their count; accounts
// are added and (but the six system accounts) deleted; the menu uploads and downloads them
// and opens the treasury report. Always the local table.
class GestionCompteScreen : public EcranModule {
    Q_OBJECT
public:
    explicit GestionCompteScreen(QWidget* parent = nullptr);

    bool chargement() const { return _chargement > 0; }
    bool ouvert() const { return _ouvert; }
    int nombre() const { return _nombre; }
    const Lignes& comptes() const { return _comptes; }

    QCoro::Task<> _loadComptes();
    QCoro::Task<> _addCompte(QString nom);
    QCoro::Task<> _deleteCompte(QVariant id);
    QCoro::Task<> envoiComptes();
    QCoro::Task<> synchroniserComptesTresorerie();
    QCoro::Task<> ajouterParDialogue();

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    QCoro::Task<> initti();
    void _getAccountCount();
    void _afficher();
    QCoro::Task<> _demanderSuppression(QVariantMap ligne);

    QString _idm;
    int _chargement = 1;
    bool _ouvert = false;
    int _nombre = 0;
    Lignes _comptes;
    QLabel* _compteur = nullptr;
    QStackedWidget* _pile = nullptr;
    QListWidget* _liste = nullptr;
    QToolButton* _ajouter = nullptr;
};
}
