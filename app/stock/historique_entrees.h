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

// The history's shown movements, one card text per row.
class ModeleHistorique : public QAbstractListModel {
    Q_OBJECT
public:
    explicit ModeleHistorique(QObject* parent = nullptr) : QAbstractListModel(parent) {}
    int rowCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : int(_lignes.size()); }
    QVariant data(const QModelIndex& i, int role) const override;
    void remplacer(const QList<QVariantMap>& lignes, bool toutesSuccursales);
    QVariantMap ligne(int r) const { return _lignes.value(r); }
private:
    QList<QVariantMap> _lignes;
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
    static QString _rowDevise(const QVariantMap& row);
    void _applyQuick(const QString& cle);
    QCoro::Task<> _selectDateRange();
    QCoro::Task<> _chooseSuccursale();
    QCoro::Task<> _showDetailsModal(QVariantMap row);
    QCoro::Task<std::optional<QVariantMap>> _getDetails(QString id);
    QCoro::Task<> _supprimerEnregistrement(QVariantMap row);
    QCoro::Task<> envoiEntrees();
    QCoro::Task<> envoiProduits(QString barcode);
    QCoro::Task<std::optional<QJsonObject>> _apiCall(QString action, QList<QPair<QString, QString>> champs);
    void modifierTableSoins();

    // Tests.
    const QList<QVariantMap>& lignesChargees() const { return _charges; }
    const QList<QVariantMap>& lignesAffichees() const { return _affichees; }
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
    static QList<QVariantMap> periodeLocale(const QString& idm, const QString& idSuc, const QDate& debut, const QDate& fin);

private:
    void redessiner();
    void retourListe();
    QVariantMap ligneChoisie() const;

    QList<QVariantMap> _charges;
    QList<QVariantMap> _affichees;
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
