#pragma once
#include "hopital/registre_hopital.h"
#include "services/sqlite_db.h"
#include <qcoro/qcorotask.h>

namespace zolt {

// The hospital's patient register: the branch's live patients with a search, their add, edit
// and deletion, and from each patient's menu the admission to a bed.
class PatientsScreen : public hopital::RegistreHopital {
    Q_OBJECT
public:
    explicit PatientsScreen(QWidget* parent = nullptr);
    const Lignes& patients() const { return _patients; }

    // The admission of a patient to a free bed (its dialog).
    QCoro::Task<> hospitaliser(QVariantMap patient);
    // The values of a column of the branch's live consultations that contain the text, each
    // once, at most 20; nothing for a column outside the searchable ones.
    static QStringList searchInDatabase(const QString& colonne, const QString& texte);
    // The branch's live patients whose name or first name begins with the text (case ignored),
    // by name, at most limiteRecherche; the first of them by name for an empty text.
    static Lignes rechercher(const QString& idm, const QString& idsuc, const QString& texte);
    static constexpr int limiteRecherche = 100;

protected:
    void recharger() override;

private:
    void afficher();
    hopital::CarteHopital* carte(const QVariantMap& p);
    QCoro::Task<> ajouter();
    QCoro::Task<> modifier(QVariantMap p);
    QCoro::Task<> supprimer(QVariantMap p);
    QCoro::Task<> payer(QVariantMap patient);
    QCoro::Task<> nouvelleConsultation(QVariantMap patient);
    Lignes _patients;
};
}
