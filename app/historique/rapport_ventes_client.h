#pragma once
#include "historique/rapport_ventes_personne.h"

class QLineEdit;
class QStringListModel;

namespace zolt {

// One client's paid lines of a period in the signed-in branch, their totals per currency and
// the house-style A4 export.
class RapportVentesClient : public RapportVentesPersonne {
    Q_OBJECT
public:
    explicit RapportVentesClient(FeuilleBas* feuille);
    static QCoro::Task<> show(QWidget* context);

    QStringList clients() const { return _clients; }

    QCoro::Task<> _loadClients();
    QCoro::Task<> _generate() override;
    QCoro::Task<Lignes> _runQuery(QStringList parametres);
    // The document of the last generation: its client and period, whatever the fields show now.
    QByteArray _buildPdf() const;
    QCoro::Task<> _exportPdf() override;

private:
    QString _role;
    QStringList _clients;
    // What the records answer.
    QString _clientGenere;
    QDate _debutGenere, _finGenere;

    QLineEdit* _client;
    QStringListModel* _suggestions;
};
}
