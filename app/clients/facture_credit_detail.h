#pragma once
#include <QList>
#include <QVariantMap>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class QLabel;
class QStackedWidget;
class QVBoxLayout;

namespace zolt {

// One credit invoice of a customer: what it still owes and its article lines. An administrator
// may take an article out, which puts its quantity back into stock and lowers the debt.
class CreditFactureDetailScreen : public QWidget {
    Q_OBJECT
public:
    CreditFactureDetailScreen(QString facture, QString client, bool peutRetirer, QWidget* parent = nullptr);

    bool chargement() const { return _chargement; }
    QList<QVariantMap> lignes() const { return _lignes; }
    std::optional<QVariantMap> solde() const { return _solde; }

    QCoro::Task<> _load();
    QCoro::Task<> _retirer(QVariantMap ligne);

    // A quantity on a card: whole without decimals, else two ("3", "1.50").
    static QString quantiteCarte(double q);

signals:
    void charge();

private:
    void afficher();

    QString _facture, _client;
    bool _peutRetirer;
    QList<QVariantMap> _lignes;
    std::optional<QVariantMap> _solde;
    bool _chargement = true;
    QStackedWidget* _pages = nullptr;
    QLabel* _erreur = nullptr;
    QWidget* _contenu = nullptr;
    QVBoxLayout* _colonne = nullptr;
};
}
