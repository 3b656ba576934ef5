#pragma once
#include "components/ecran_module.h"

namespace zolt {

// Expense screens, reduced to their titled page.
class DepensesScreen : public EcranModule {
public:
    explicit DepensesScreen(QWidget* parent = nullptr) : EcranModule(QStringLiteral("DepensesScreen"), QStringLiteral("Dépenses"), parent) {}
};

class RetraitScreen : public EcranModule {
public:
    explicit RetraitScreen(QWidget* parent = nullptr) : EcranModule(QStringLiteral("RetraitScreen"), QStringLiteral("Retraits"), parent) {}
};

// Pallet orders of the timber-sawing option, for the account, merchant and branch given.
class GererCommandesPage : public EcranModule {
public:
    GererCommandesPage(const QString& email, const QString& idm, const QString& idsuc, QWidget* parent = nullptr)
        : EcranModule(QStringLiteral("GererCommandesPage"), QStringLiteral("Gérer commandes"), parent), _email(email), _idm(idm), _idsuc(idsuc)
    {
    }
    QString email() const { return _email; }
    QString idm() const { return _idm; }
    QString idsuc() const { return _idsuc; }

private:
    QString _email;
    QString _idm;
    QString _idsuc;
};
}
