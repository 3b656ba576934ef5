#pragma once
#include "hopital/registre_hopital.h"
#include "services/sqlite_db.h"
#include <QDateTime>
#include <qcoro/qcorotask.h>

namespace zolt {

namespace hopital {
// Records a payment of a discharged stay in one transaction: its receipt row, which moves the
// stay's paid total (and the patient's copy, when it is his latest stay). Returns the receipt number, or empty with
// `erreur` set; an amount not above 0 writes nothing.
QString payerLitige(const QVariantMap& litige, double montant, QString* erreur);
// What the branch's live balances still owe: only balances above 0 count.
double totalDu();
// The exit voucher of a balance, read from the database; throws when its patient or its
// balance row is missing.
QByteArray bonDeSortie(const QString& idPatient, const QString& sejour, const QString& iuLitige, const QDateTime& maintenant);
}

// The stays discharged with money still owed: their total, a payment with its receipt, the
// record's detail and its deletion by an administrator.
class LitigeHopitalScreen : public hopital::RegistreHopital {
    Q_OBJECT
public:
    explicit LitigeHopitalScreen(QWidget* parent = nullptr);
    const Lignes& litiges() const { return _litiges; }
    double total() const { return _total; }

protected:
    void recharger() override;

private:
    void charger();
    QCoro::Task<> payer(QVariantMap l);
    QCoro::Task<> supprimer(QVariantMap l);
    QCoro::Task<> detail(QVariantMap l);
    QCoro::Task<> imprimerBon(QVariantMap l);
    Lignes _litiges;
    double _total = 0;
    class QLabel* _titre;
    class QLabel* _aucun;
};
}
