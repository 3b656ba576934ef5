#pragma once
#include "components/ecran_module.h"
#include "services/sqlite_db.h"

class QLineEdit;
class QListWidget;

namespace zolt {

// The branch's waiters (hairdressers in a salon), always on the local table `serveurs`: a
// searchable list, an add, a rename and a soft delete. The tables screen and the waiters'
// report offer these names.
class ServeursScreen : public EcranModule {
    Q_OBJECT
public:
    explicit ServeursScreen(QWidget* parent = nullptr);

    const Lignes& serveursAffiches() const { return _affiches; }
    QListWidget* liste() const { return _liste; }

    void _loadServeurs();
    void _filterServeurs();
    void _addServeur(const QString& nom);
    void _updateServeur(const QVariant& id, const QString& nom);
    void _deleteServeur(const QVariant& id);
    void _showAddServeurDialog();
    void _showEditServeurDialog(const QVariantMap& serveur);
    void _showDeleteConfirmationDialog(const QVariantMap& serveur);

private:
    QVariantMap courant() const;
    void remplir();

    QString _secteur;
    Lignes _charges, _affiches;
    QLineEdit* _recherche = nullptr;
    QListWidget* _liste = nullptr;
};
}
