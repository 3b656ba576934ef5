#pragma once
#include "historique/rapport_ventes_personne.h"
#include <QPair>

class QComboBox;

namespace zolt {

// The paid lines of the branch that carry a waiter, over a period: for every waiter, their count
// and amount per currency; for one waiter, their lines. Totals per currency and an A4 export.
class RapportVentesServeur : public RapportVentesPersonne {
    Q_OBJECT
public:
    explicit RapportVentesServeur(FeuilleBas* feuille);
    static QCoro::Task<> show(QWidget* context);

    static inline const QString tous = QStringLiteral("Tous les serveurs");

    // A line's amount: its quantity sold (`qte_vente` when present and not 0, else `qte`) times
    // its price, less its discount once.
    static double montantLigne(const QVariantMap& ligne);
    // The report's rows from sale lines, as the local query and the server compute them.
    static Lignes synthese(const Lignes& ventes);
    static Lignes detail(const Lignes& ventes, const QString& serveur);

    QStringList serveurs() const { return _serveurs; }
    QString serveur() const { return _serveur; }
    // Per waiter, per currency: the number of lines and their amount.
    const QMap<QString, QMap<QString, QPair<double, double>>>& syntheseCourante() const { return _synthese; }

    QCoro::Task<> _loadServeurs();
    void choisirServeur(const QString& serveur);
    QCoro::Task<> _generate() override;
    QCoro::Task<Lignes> _runQuery(bool tousLesServeurs, QString debut, QString finExclue);
    QByteArray _buildPdf() const;
    QCoro::Task<> _exportPdf() override;

private:
    bool enResume() const override { return _serveur == tous; }
    void remplirResume(QListWidget* liste) override;
    bool aExporter() const override { return !_records.isEmpty() || !_synthese.isEmpty(); }
    QString deviseLigne(const QVariantMap& r) const override { return deviseDe(r); }

    QString _serveur = tous;
    QStringList _serveurs;
    QMap<QString, QMap<QString, QPair<double, double>>> _synthese;

    QComboBox* _choix;
};
}
