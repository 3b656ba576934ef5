#pragma once
#include "hopital/registre_hopital.h"
#include "services/sqlite_db.h"
#include <qcoro/qcorotask.h>

class QLabel;

class QPushButton;

namespace zolt {

// The branch's consultations and appointments, newest first, with today's paid total; a row
// key search, the sheet of a consultation and its deletion by an administrator.
class HistoriqueConsulationsScreen : public hopital::RegistreHopital {
    Q_OBJECT
public:
    explicit HistoriqueConsulationsScreen(QWidget* parent = nullptr);
    const Lignes& consultations() const { return _lignes; }
    double totalDuJour() const { return _total; }
    // Amounts of this screen: two decimals, a point, no grouping.
    static QString montantHistorique(const QVariant& v);
    // The branch's live consultations, newest first, a page at a time.
    static Lignes pageConsultations(const QString& idm, const QString& idsuc, int debut, int taille);
    // What the branch's live consultations of that day (yyyy-MM-dd) were paid.
    static double payeDuJour(const QString& idm, const QString& idsuc, const QString& jour);
    static constexpr int taillePage = 100;
    // The edit dialog of a consultation, then a reload when it changed a row.
    QCoro::Task<> modifier(QVariantMap c);
    // "Rapport des Consulations" and "Liste des rendez-vous": a period (and a doctor), then the
    // PDF to the printing layer.
    QCoro::Task<> rapportConsultations();
    QCoro::Task<> rapportRendezVous();

protected:
    void recharger() override;

private:
    void charger();
    void chargerPage();
    void afficher();
    QCoro::Task<> supprimer(QVariantMap c);
    QCoro::Task<> imprimer(QVariantMap c);
    Lignes _lignes;
    double _total = 0;
    QLabel* _titre;
    QPushButton* _plus = nullptr;
};
}
