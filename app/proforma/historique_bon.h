#pragma once
#include "proforma/historique_documents.h"

namespace zolt {

// The validated purchase orders of the branch: search, reprint, delete.
class HistoriqueBonScreen : public HistoriqueDocuments {
    Q_OBJECT
public:
    explicit HistoriqueBonScreen(QWidget* parent = nullptr);
    QCoro::Task<> _deleteBon(QString numero) override;
    // The branch's validated orders, one entry per number, supplier and date.
    static QList<proforma::EntreeHistorique> entrees(const QString& idm, const QString& idsuc);

protected:
    QCoro::Task<QList<proforma::EntreeHistorique>> charger() override;
    QWidget* ecranReimpression(const proforma::EntreeHistorique& e) override;
};
}
