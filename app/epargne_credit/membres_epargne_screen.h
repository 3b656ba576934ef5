#pragma once
#include "components/ecran_module.h"
#include "services/sqlite_db.h"

class QLineEdit;
class QListWidget;

namespace zolt {

// The members register at its least: the merchant's active members, searchable by name or
// telephone; a member's card opens the member's operations page.
class MembresEpargneScreen : public EcranModule {
    Q_OBJECT
public:
    explicit MembresEpargneScreen(QWidget* parent = nullptr);
    void charger();
    // The seven values the operations page is opened with, in its order.
    QVariantMap argumentsOperations(const QVariantMap& membre) const;
    const Lignes& membres() const { return _membres; }

private:
    void afficher();
    void _buildMemberCard(const QVariantMap& membre);
    Lignes _membres, _succursales;
    QString _secteur;
    QLineEdit* _recherche;
    QListWidget* _liste;
};
}
