#pragma once
#include "taxes/gestion_taxes.h"

class QLabel;
class QLineEdit;

namespace zolt {

// The merchant's register of taxpayers, each with a code given at creation and never changed:
// an administrator adds, edits and deletes them and copies the register to and from the
// server; everyone else searches it by name, code or telephone.
class ContribuablesTaxesScreen : public GestionTaxes {
    Q_OBJECT
public:
    explicit ContribuablesTaxesScreen(QWidget* parent = nullptr);

    void _showModal(const std::optional<QVariantMap>& ligne = std::nullopt);
    QCoro::Task<> _save();
    // The code proposed for a new taxpayer: the local time as "yyMMddHHmmss".
    static QString _defaultCode();
    static taxes::Famille famille();

protected:
    QString texteLigne(const QVariantMap& ligne) const override;
    QString iconeLigne(const QVariantMap&) const override { return QStringLiteral("person"); }
    bool correspond(const QVariantMap& ligne, const QString& recherche) const override;
    // The name, the code, the category and the telephone.
    int lignesTexte() const override { return 4; }
    std::optional<CleRecherche> cleRecherche(const QVariantMap& ligne) const override;
    void ouvrirFeuille(const std::optional<QVariantMap>& ligne) override { _showModal(ligne); }

private:
    QLineEdit* _field(const QString& nom, const QString& libelle, const QString& icone, bool telephone = false);

    std::optional<QString> _cleEditee;
    QString _codeEdite;
    QPointer<QLineEdit> _nom, _code, _categorie, _telephone, _adresse;
};
}
