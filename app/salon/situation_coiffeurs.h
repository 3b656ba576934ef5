#pragma once
#include "salon/revenus_salon.h"
#include <QDate>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QStackedWidget;
class QVBoxLayout;

namespace zolt {

class DatabaseService;
class FeuilleBas;

// Each hairdresser's commissions over a period (earned, paid, remaining per currency), their
// payment as an expense, and the review and deletion of past payments.
class SituationCoiffeursScreen : public QWidget {
    Q_OBJECT
public:
    explicit SituationCoiffeursScreen(QWidget* parent = nullptr);

    bool charge() const { return _charge; }
    const QList<QVariantMap>& coiffeurs() const { return _coiffeurs; }
    const QHash<qint64, salon::SituationCoiffeur>& situation() const { return _situation; }
    void setPeriode(const QDate& debut, const QDate& fin);

    QCoro::Task<> _loadData();
    QCoro::Task<> _selectDateRange();
    void _payerCoiffeur(const QVariantMap& coiffeur);
    // The payment and its expense, in one transaction; the key, or nullopt after "Erreur: ".
    std::optional<QString> _enregistrerPaiement(const QVariantMap& coiffeur, const QString& devise, double montant);
    FeuilleBas* _showHistoriquePaiements(const QVariantMap& coiffeur);
    bool _supprimerPaiement(const QString& cle);

private:
    void montrer();
    DatabaseService& _db;
    QDate _debut;
    QDate _fin;
    QList<QVariantMap> _coiffeurs;
    QHash<qint64, salon::SituationCoiffeur> _situation;
    bool _charge = false;
    QStackedWidget* _pages = nullptr;
    QVBoxLayout* _contenu = nullptr;
};
}
