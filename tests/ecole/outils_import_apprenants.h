#pragma once
// The learners import's checks: a school of the current year on a fixed day, and learner records
// as a sheet gives them.
#include "ecole/apprenants_excel_service.h"
#include "outils_ecole.h"
#include "plateforme/horloge.h"

namespace zolt::test {

class AvecImportApprenants : public AvecEcole {
protected:
    void SetUp() override
    {
        AvecEcole::SetUp();
        prefs().setString("annee", "2025-2026");
        prefs().setString("nom", "Secrétaire");
        Horloge::fixer(QDateTime(QDate(2026, 3, 15), QTime(9, 0, 0)));
    }
    void TearDown() override
    {
        Horloge::liberer();
        AvecEcole::TearDown();
    }
    // A record whose other cells are empty.
    static ApprenantsExcelService::Ligne ligne(const QString& nom, const QString& prenom, const QString& postnom = {})
    {
        ApprenantsExcelService::Ligne l;
        for (const QString& c : ApprenantsExcelService::cles()) l.insert(c, QString());
        l.insert("nom", nom);
        l.insert("prenom", prenom);
        l.insert("postnom", postnom);
        return l;
    }
};
}
