#pragma once
#include <QAbstractTableModel>
#include <QDate>
#include <QJsonArray>
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTableView;
class QTimer;
class QButtonGroup;

namespace zolt {

class DatabaseService;

// One sale line as the history lists it: the fields it shows, searches and acts on, nothing
// more, so that a year of lines stays small. The details dialog reads the whole line again.
struct LigneVente {
    qint64 id = 0;
    QString produit, client, date, heure, facture, devise, barcode;
    double qte = 0, pv = 0, remise = 0, tva = 0;
    // Online: the line's object in the server's answer; -1 on this device.
    int source = -1;
};
}
// Texts and numbers only: a growing list of a year's lines moves its block instead of copying
// every line into a second one, which doubled the memory of the load.
Q_DECLARE_TYPEINFO(zolt::LigneVente, Q_RELOCATABLE_TYPE);
namespace zolt {

// The sale lines shown by the history, one row each.
class ModeleVentes : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    void remplacer(const QList<LigneVente>& lignes);
    const LigneVente& ligne(int i) const { return _lignes[i]; }
    int rowCount(const QModelIndex& = {}) const override { return int(_lignes.size()); }
    int columnCount(const QModelIndex& = {}) const override;
    QVariant data(const QModelIndex& i, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    // price × quantity − discount + VAT
    static double total(const LigneVente& l);

private:
    QList<LigneVente> _lignes;
};

// The recorded sale lines of a period, newest first: search, quick periods, a period dialog,
// a currency filter and, for administrators, the branch; each line's details, reprint and
// deletion.
class HistoriqueVentes : public QWidget {
    Q_OBJECT
public:
    explicit HistoriqueVentes(QWidget* parent = nullptr);
    ~HistoriqueVentes() override;

    bool chargement() const { return _chargement; }
    bool occupe() const { return _occupe > 0; }
    QDate debut() const { return _debut; }
    QDate fin() const { return _fin; }
    const QList<LigneVente>& toutes() const { return _toutes; }
    const QList<LigneVente>& affichees() const { return _affichees; }
    QStringList devises() const { return _devises; }

    // The quick periods: "today", "week", "month", "year".
    void appliquerRaccourci(const QString& cle);
    void afficherMoisEnCours();
    void definirPeriode(QDate debut, QDate fin);
    void choisirDevise(const QString& devise);
    void filtrerMaintenant();
    QCoro::Task<> chargerPeriode(QDate debut, QDate fin);

    void afficherDetails(int ligne);
    void imprimer(int ligne);
    // The confirmation, then the deletion.
    QCoro::Task<> supprimer(int ligne);

private:
    QCoro::Task<> initialiser();
    void lirePreferences();
    struct Chargement {
        QList<LigneVente> lignes;
        QJsonArray source;
    };
    QCoro::Task<Chargement> lire(QDate debut, QDate fin);
    // Every column of the line, as the details dialog and the online deletion take it.
    QVariantMap ligneComplete(const LigneVente& l);
    void appliquerFiltres();
    void rafraichir();
    void menuContextuel(const QPoint& p);
    int ligneChoisie() const;
    QCoro::Task<> choisirSuccursale();
    void dialoguePeriode();
    void retour();
    void message(const QString& t);

    DatabaseService& _db;
    QString _role, _brancheUtilisateur, _idm, _nom, _droit, _enLigne = QStringLiteral("non");
    QString _brancheFiltre, _nomBranche, _raccourci = QStringLiteral("month"), _devise;
    QDate _debut, _fin;
    QList<LigneVente> _toutes, _affichees;
    // The last online answer's lines, which the compact lines point into.
    QJsonArray _sourceEnLigne;
    QStringList _devises;
    bool _chargement = true;
    int _occupe = 0;
    quint64 _generation = 0;

    ModeleVentes* _modele;
    QLabel* _sousTitre;
    QLineEdit* _recherche;
    QTimer* _minuterie;
    QComboBox* _choixDevise;
    QButtonGroup* _raccourcis;
    QStackedWidget* _pile;
    QTableView* _vue;
    QLabel* _vide;
    QWidget* _voile;
    QPushButton* _details;
    QPushButton* _imprimer;
    QPushButton* _supprimer;
};
}
