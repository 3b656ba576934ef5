#pragma once
#include "taxes/gestion_taxes.h"

class QLineEdit;

namespace zolt {

// The merchant's tax services, the headings of the tax items: an administrator adds, renames and
// deletes them and copies the list to and from the server; everyone else searches it.
class ServicesTaxesScreen : public GestionTaxes {
    Q_OBJECT
public:
    explicit ServicesTaxesScreen(QWidget* parent = nullptr);

    void _showServiceModal(const std::optional<QVariantMap>& ligne = std::nullopt);
    QCoro::Task<> _save();
    static taxes::Famille famille();

protected:
    QString texteLigne(const QVariantMap& ligne) const override;
    QString iconeLigne(const QVariantMap&) const override { return QStringLiteral("receipt"); }
    bool correspond(const QVariantMap& ligne, const QString& recherche) const override;
    void ouvrirFeuille(const std::optional<QVariantMap>& ligne) override { _showServiceModal(ligne); }

private:
    std::optional<QString> _cleEditee;
    QPointer<QLineEdit> _champNom;
};

// Capitalises the first letter of each word as the user types.
void majusculesAuxMots(QLineEdit* champ);
}
