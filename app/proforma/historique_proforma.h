/*
 * Declares the pro-forma kind of history, online or local.
 */
#pragma once
#include "proforma/historique_documents.h"

namespace zolt {

// The validated pro-formas of the branch: search, reprint, delete.
class HistoriqueProformaScreen : public HistoriqueDocuments {
    Q_OBJECT
public:
    explicit HistoriqueProformaScreen(QWidget* parent = nullptr);
    QCoro::Task<> _deleteBon(QString numero) override;

protected:
    QCoro::Task<QList<proforma::EntreeHistorique>> charger() override;
    QWidget* ecranReimpression(const proforma::EntreeHistorique& e) override;

private:
    // Taken at construction; only its enLigne is consulted later, idm and idsuc being read afresh.
    proforma::Portee _p;
};
}
