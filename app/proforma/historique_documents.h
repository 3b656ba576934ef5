#pragma once
#include "proforma/proforma_service.h"
#include <QAbstractListModel>
#include <QWidget>
#include <qcoro/qcorotask.h>
#include <vector>

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;

namespace zolt {

// The entries of a history, as cards: number, customer or supplier, date and total.
class ModeleDocuments : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { RoleNumero = Qt::UserRole + 1, RoleTiers, RoleDate, RoleTotal };
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(_affichees.size()); }
    QVariant data(const QModelIndex& i, int role) const override;
    void definir(QList<proforma::EntreeHistorique> toutes);
    // The shown entries: those whose number, name or date holds the text, letter case aside.
    void filtrer(const QString& texte);
    const QList<proforma::EntreeHistorique>& affichees() const { return _affichees; }
    const QList<proforma::EntreeHistorique>& toutes() const { return _toutes; }
    // The date as a card writes it: yyyy-MM-dd when it reads as a date, else as stored.
    static QString dateAffichee(const QString& brute);

private:
    QList<proforma::EntreeHistorique> _toutes;
    QList<proforma::EntreeHistorique> _affichees;
    QStringList _cles;
    QString _texte;                   // the last search, lowered
    std::vector<qsizetype> _indices;  // the shown entries' places in all entries
};

// A searchable list of past documents; a row's actions (delete, print) in its context menu and
// in the buttons under the list, which act on the selected row.
class HistoriqueDocuments : public QWidget {
    Q_OBJECT
public:
    QCoro::Task<> _loadBons();
    void _filterBons();
    void _redirectToPrintScreen(const proforma::EntreeHistorique& e);
    ModeleDocuments* modele() const { return _modele; }
    QListView* vue() const { return _vue; }

    virtual QCoro::Task<> _deleteBon(QString numero) = 0;

protected:
    HistoriqueDocuments(const QString& nom, const QString& titre, const QString& indice, const QString& vide, const QString& erreurChargement,
                        QWidget* parent);
    virtual QCoro::Task<QList<proforma::EntreeHistorique>> charger() = 0;
    virtual QWidget* ecranReimpression(const proforma::EntreeHistorique& e) = 0;
    void messageRouge(const QString& texte);
    void redessiner();

private:
    const proforma::EntreeHistorique* selection() const;

    QString _erreurChargement;
    ModeleDocuments* _modele;
    QLineEdit* _recherche;
    QStackedWidget* _pages;
    QListView* _vue;
    QPushButton* _supprimer;
    QPushButton* _imprimer;
};
}
