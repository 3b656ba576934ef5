#pragma once
#include "services/sqlite_db.h"
#include <QAbstractListModel>
#include <QDate>
#include <QStyledItemDelegate>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;

namespace zolt {

// The loyalty movements shown as cards.
class ModeleMouvementsFidelite : public QAbstractListModel {
    Q_OBJECT
public:
    enum Roles { LigneRole = Qt::UserRole + 1 };
    using QAbstractListModel::QAbstractListModel;
    void definir(const Lignes& lignes);
    const Lignes& lignes() const { return _lignes; }
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // What a card reads: name, status chip, type chip, telephone, date, invoice, points, badge, user.
    struct Carte {
        QString nom, statut, type, telephone, date, facture, points, badge, utilisateur;
        bool paye = false, entree = false;
    };
    static Carte carte(const QVariantMap& ligne);

private:
    Lignes _lignes;
};

class DelegueCarteFidelite : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& i) const override;
    QSize sizeHint(const QStyleOptionViewItem& o, const QModelIndex& i) const override;
};

// The signed-in branch's loyalty movements of the current month, or of a chosen period, with a
// search over the loaded ones and the deletion of one movement. Works on the device only.
class FideliteClientScreen : public QWidget {
    Q_OBJECT
public:
    explicit FideliteClientScreen(QWidget* parent = nullptr);

    bool chargement() const { return _chargement; }
    const Lignes& charges() const { return _charges; }
    const Lignes& affiches() const { return _modele->lignes(); }
    QListView* liste() const { return _liste; }

    QCoro::Task<> _loadClients();
    QCoro::Task<> _loadClientsByDateRange(QDate debut, QDate fin);
    QCoro::Task<> _showDateRangePicker();
    void _filterClients();
    QCoro::Task<> _confirmDelete(qint64 id, QString client);
    void _deleteClient(qint64 id);

    static QString _formatDate(const QVariant& valeur);

private:
    QCoro::Task<> charger(QDate debut, QDate fin);
    void rafraichir();
    void supprimerSelection();

    QString _idm, _idSuc;
    bool _chargement = true;
    quint64 _generation = 0;
    Lignes _charges;
    ModeleMouvementsFidelite* _modele;
    QLineEdit* _recherche;
    QStackedWidget* _pages;
    QListView* _liste;
    QPushButton* _supprimer;
};

// Opens the loyalty points screen over the given one (the customers screen's menu).
void ouvrirFideliteClientScreen(QWidget* depuis);
}
