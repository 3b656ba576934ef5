#pragma once
#include "hopital/registre_hopital.h"
#include "services/sqlite_db.h"
#include <qcoro/qcorotask.h>

class QLineEdit;

namespace zolt {

// The doctors and the hospital staff share one register; what differs is held here.
struct ModeleRegistrePersonnes {
    const char* nomEcran;
    const char* table;
    const char* colonneRole;       // specialisation or fonction
    const char* indication;        // search hint
    const char* titreAjout;
    const char* libelleNomAjout;
    const char* libelleRole;
    bool roleChoisi;               // a picker of specialties instead of a typed text
    const char* texteSuppression;
    const char* menuImporter;
    const char* menuExporter;
    const char* menuMessage;
    const char* categorie;
    const EnvoiTable* envoi;
};

class RegistrePersonnes : public hopital::RegistreHopital {
    Q_OBJECT
public:
    RegistrePersonnes(const ModeleRegistrePersonnes& modele, QWidget* parent = nullptr);
    const Lignes& lignes() const { return _lignes; }
    static const QStringList& specialites();
    // The specialty the next add dialog shows (the last one chosen in either dialog).
    QString specialiteRetenue() const { return _specialite; }

protected:
    void recharger() override;

private:
    QCoro::Task<> ajouter();
    QCoro::Task<> modifier(QVariantMap l);
    QCoro::Task<> supprimer(QVariantMap l);
    QCoro::Task<> choisirGenre(QWidget* dialogue, QLineEdit* champ);
    QCoro::Task<> choisirSpecialite(QWidget* dialogue, QLineEdit* champ);
    const ModeleRegistrePersonnes& _m;
    Lignes _lignes;
    QString _specialite;
};

class MedecinsScreen : public RegistrePersonnes {
    Q_OBJECT
public:
    explicit MedecinsScreen(QWidget* parent = nullptr);
};

class PersonnelMedecinsScreen : public RegistrePersonnes {
    Q_OBJECT
public:
    explicit PersonnelMedecinsScreen(QWidget* parent = nullptr);
};
}
