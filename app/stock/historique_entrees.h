#pragma once
#include <QAbstractListModel>
#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace zolt {

// One movement of the history with only the columns its list, search, currency filter and
// deletion use: a month holds tens of thousands of movements, and a map of every column per
// row cost far more than reading them. The record window reads the whole row afresh.
struct MouvementHistorique {
    // Kept as the row holds them: their text on the card and their binding depend on the type.
    QVariant id, barcode, qte, pa, pv;
    QString produit, operation, dateOperation, devise, pdevise, succursale, fournisseur, numeroFacture;
    QString idm, idSuc, num, idProduit;
    // The whole record, when it came from the server (no local row to read it from).
    QVariantMap complet;

    static MouvementHistorique depuis(const QVariantMap& ligne);
    // A column by its name in the table ("date_operation", "id_suc"...); an invalid value for one not kept.
    QVariant value(const QString& colonne) const;
    // The kept columns by their names in the table.
    QVariantMap versMap() const;
};
}
// Every member moves as plain bytes: a month's list grows by moving its memory, not each row.
Q_DECLARE_TYPEINFO(zolt::MouvementHistorique, Q_RELOCATABLE_TYPE);

namespace zolt {

// The history's shown movements, one card text per row.
class ModeleHistorique : public QAbstractListModel {
    Q_OBJECT
public:
    explicit ModeleHistorique(QObject* parent = nullptr) : QAbstractListModel(parent) {}
    int rowCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : int(_lignes.size()); }
    QVariant data(const QModelIndex& i, int role) const override;
    void remplacer(const QList<MouvementHistorique>& lignes, bool toutesSuccursales);
    std::optional<MouvementHistorique> ligne(int r) const
    {
        if (r < 0 || r >= _lignes.size()) return std::nullopt;
        return _lignes[r];
    }
private:
    QList<MouvementHistorique> _lignes;
    bool _toutes = false;
};

// The stock movements history: the live movements of a period, narrowed by quick periods, a
// currency and a search, with each movement's record and, for an administrator, its deletion
// (both halves of a transfer, with the stock recomputed in both branches).
class HistoriqueEntrees : public QWidget {
    Q_OBJECT
public:
    explicit HistoriqueEntrees(QWidget* parent = nullptr);

    QCoro::Task<> _loadEntreesForSelectedPeriod();
    void _filterEntrees();
    static QString _rowDevise(const MouvementHistorique& row);
    void _applyQuick(const QString& cle);
    QCoro::Task<> _selectDateRange();
    QCoro::Task<> _chooseSuccursale();
    QCoro::Task<> _showDetailsModal(MouvementHistorique row);
    QCoro::Task<std::optional<QVariantMap>> _getDetails(QString id);
    QCoro::Task<> _supprimerEnregistrement(MouvementHistorique row);
    // The local deletion that the button runs once confirmed: the movement (and the other half of
    // a transfer) in one transaction, with the stock recomputed in each branch concerned.
    static void supprimerLocalement(const MouvementHistorique& row, const QString& nomUser, const QString& quand);
    QCoro::Task<> envoiEntrees();
    QCoro::Task<> envoiProduits(QString barcode);
    QCoro::Task<std::optional<QJsonObject>> _apiCall(QString action, QList<QPair<QString, QString>> champs);
    void modifierTableSoins();

    // Tests.
    const QList<MouvementHistorique>& lignesChargees() const { return _charges; }
    const QList<MouvementHistorique>& lignesAffichees() const { return _affichees; }
    QStringList devises() const { return _devises; }
    QDate debut() const { return _debut; }
    QDate fin() const { return _fin; }
    QString cleRapide() const { return _cleRapide; }
    bool chargement() const { return _chargement; }
    bool occupe() const { return _occupe; }
    QString erreur() const { return _erreur; }
    // The number rule of the totals and of the deletion request.
    static double nombre(const QVariant& v);
    // The live movements of the period on this device (every branch when `idSuc` is empty).
    static QList<MouvementHistorique> periodeLocale(const QString& idm, const QString& idSuc, const QDate& debut, const QDate& fin);
    // The statement that reads it, with its arguments (idm, the text bounds, the days, then the
    // branch when `uneSuccursale`).
    static QString requetePeriode(bool uneSuccursale);

private:
    void redessiner();
    void retourListe();
    std::optional<MouvementHistorique> ligneChoisie() const;

    QList<MouvementHistorique> _charges;
    QList<MouvementHistorique> _affichees;
    QStringList _devises;
    QString _devise;
    QDate _debut, _fin;
    QString _cleRapide = QStringLiteral("month");
    bool _chargement = false;
    bool _occupe = false;
    QString _erreur;
    QString _internetOnly = QStringLiteral("non");
    QString _idm, _role, _idSuc, _nomSuccursale;

    ModeleHistorique* _modele;
    QLabel* _sousTitre;
    QLineEdit* _recherche;
    QComboBox* _choixDevise;
    QList<QPushButton*> _puces;
    QStackedWidget* _corps;
    QListView* _liste;
    QLabel* _texteErreur;
    QWidget* _voile;
};
}
