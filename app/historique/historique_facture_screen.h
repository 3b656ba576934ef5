#pragma once
#include <QAbstractTableModel>
#include <QDate>
#include <QMap>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QButtonGroup;

namespace zolt {

class DatabaseService;

// One invoice of the list: its lines summed per currency.
struct ResumeFacture {
    QString facture, client, date;
    QMap<QString, double> totaux;
    double maxid = 0;
};

class ModeleFactures : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    void remplacer(QList<ResumeFacture> f);
    const ResumeFacture& facture(int i) const { return _f[i]; }
    int rowCount(const QModelIndex& = {}) const override { return int(_f.size()); }
    int columnCount(const QModelIndex& = {}) const override { return 5; }
    QVariant data(const QModelIndex& i, int role) const override;
    QVariant headerData(int s, Qt::Orientation o, int role) const override;
    static QString texteTotaux(const ResumeFacture& f);

private:
    QList<ResumeFacture> _f;
};

// The invoices of a period, one row each with its totals per currency: search, quick periods,
// a period picker, the branch for administrators, the reprint and, with the right, moving an
// invoice to another date.
class HistoriqueFactureScreen : public QWidget {
    Q_OBJECT
public:
    explicit HistoriqueFactureScreen(QWidget* parent = nullptr);
    bool chargement() const { return _chargement; }
    const QList<ResumeFacture>& affichees() const { return _affichees; }
    QString textePeriode() const;
    bool droitDate() const { return _droitDate; }

    void appliquerRaccourci(const QString& cle);
    QCoro::Task<> charger(QDate debut, QDate fin);
    QCoro::Task<> recharger();
    void choisir(int ligne);
    void imprimer(int ligne);
    // Asks the date (unless given), the guard and the confirmation, then moves the invoice.
    QCoro::Task<> modifierDate(int ligne, std::optional<QDate> nouvelle = std::nullopt);

    // The statement of the invoices of a period on this device: one row per invoice and stored
    // currency (facture, client, date_operation, devise, total, maxid). Its arguments: the
    // default currency, the merchant, the branch when `uneBranche`, then the period's four
    // bounds (periode_ventes::arguments).
    static QString requeteLocale(bool uneBranche);

private:
    QCoro::Task<QList<ResumeFacture>> lire(QDate debut, QDate fin);
    void filtrer();
    void rafraichir();
    int ligneChoisie() const;
    void message(const QString& t, const QColor& fond);

    DatabaseService& _db;
    QString _role, _idm, _enLigne, _branche, _nomBranche, _raccourci = QStringLiteral("today");
    bool _droitDate = false;
    bool _chargement = false;
    std::optional<QDate> _debut, _fin;
    QList<ResumeFacture> _toutes, _affichees;
    quint64 _generation = 0;

    ModeleFactures* _modele;
    QLineEdit* _recherche;
    QLabel* _periode;
    QLabel* _sousTitre;
    QLabel* _vide;
    QTableView* _vue;
    QButtonGroup* _raccourcis;
    QPushButton* _imprimer;
    QPushButton* _date;
};
}
