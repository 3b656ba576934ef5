#pragma once
#include "components/ecran_module.h"
#include "services/sqlite_db.h"
#include <QVariantMap>
#include <optional>
#include <qcoro/qcorotask.h>

class QListWidget;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace zolt {

// A customer's pallet order; its expenses carry its key.
struct CommandePalette {
    std::optional<qint64> id;
    QString description, client, iu, idm, idSuc, user;
    QString status = QStringLiteral("active");
    static CommandePalette fromMap(const QVariantMap& ligne);
    QVariantMap toMap() const;
};

// The pallet orders of the timber-sawing option (local only) and the expenses attached to each,
// written to the expenses ledger under "Frais Generaux".
class GererCommandesPage : public EcranModule {
    Q_OBJECT
public:
    GererCommandesPage(const QString& email, const QString& idm, const QString& idsuc, QWidget* parent = nullptr);
    QString email() const { return _email; }
    QString idm() const { return _idm; }
    QString idsuc() const { return _idsuc; }
    const QList<CommandePalette>& commandes() const { return _commandes; }

    static void checkTable();
    QCoro::Task<> _loadCommandes();
    static double _getTotalDepensesForCommande(const QString& iu);
    static Lignes _getDepensesForCommande(const QString& iu);
    // The new order's fields; false (with the message) when one is empty.
    bool _addCommande(const QString& description, const QString& client);
    // An expense of the order; false (with the message) without motif or with an amount not above 0.
    bool _ajouterDepense(const QString& iuCommande, const QString& motif, const QString& montant, const QString& beneficiaire);
    QCoro::Task<> _showAddCommandeDialog();
    QCoro::Task<> _showAddDepenseDialog(QString iu);
    QCoro::Task<> _showDepensesList(QString iu);
    QCoro::Task<> _deleteCommande(qint64 id);

    // "150.0": a real with a decimal point and at least one decimal.
    static QString reel(double v);

private:
    void _afficher();
    CommandePalette* choisie();
    void resizeEvent(QResizeEvent* e) override;
    QString _email, _idm, _idsuc;
    QString _description, _client;   // the new-order dialog's texts, kept between openings
    QList<CommandePalette> _commandes;
    QStackedWidget* _pile = nullptr;
    QListWidget* _liste = nullptr;
    QPushButton* _boutonDepense = nullptr;
    QPushButton* _afficherDepenses = nullptr;
    QPushButton* _supprimer = nullptr;
    QToolButton* _ajouter = nullptr;
};
}
