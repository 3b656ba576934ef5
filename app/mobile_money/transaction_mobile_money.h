#pragma once
#include "components/ecran_module.h"
#include "components/feuille_bas.h"
#include <QColor>
#include <QDate>
#include <QMap>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>
#include <memory>
#include <qcoro/qcorotask.h>

class QFrame;
class QLabel;
class QProgressBar;
class QStackedWidget;

namespace zolt {

class ListeAdaptative;

// The mobile-money payments the server holds for the merchant (paid or failed), for a period,
// with their totals per currency; always read from the server. Narrowed by period, status,
// currency and branch; cards in a narrow window, a table from 820 pixels; a PDF report of what
// is shown.
class TransactionMobileMoneyScreen : public EcranModule {
    Q_OBJECT
public:
    explicit TransactionMobileMoneyScreen(QWidget* parent = nullptr);

    // The filters being edited in the filter sheet, applied to the screen on "Appliquer" only.
    struct Filtres {
        QDate debut, fin;
        QString statut, devise;
    };

    bool chargement() const { return _chargement; }
    const QList<QVariantMap>& transactions() const { return _transactions; }
    const QMap<QString, double>& totaux() const { return _totaux; }
    const QStringList& devises() const { return _devises; }
    Filtres filtres() const { return {_startDate, _endDate, _statut, _devise}; }
    QString filtreSuccursale() const { return _succursale; }
    QString libelleSuccursale() const { return _libelleSuccursale; }
    FeuilleBas* feuilleFiltre() const { return _feuilleFiltre; }
    ListeAdaptative* liste() const { return _liste; }

    QCoro::Task<> _load();
    QCoro::Task<> _loadDevises();
    QCoro::Task<> _chooseSuccursale();
    void _openFilterSheet();
    void _resetToCurrentMonth();
    QCoro::Task<> _openReport();
    QByteArray _generatePdf() const;

    // A preset of the filter sheet ("jour", "semaine", "mois", "annee") from the day given.
    static QPair<QDate, QDate> preset(const QString& cle, QDate aujourdhui);
    static QString _statutLabel(const QVariant& code);
    static QColor _statutColor(const QVariant& code);
    static QString _s(const QVariant& v, const QString& repli = {});
    static double _d(const QVariant& v);
    // "#,##0.##" in French: at most two decimals, none for a whole amount.
    static QString _fmt(double montant);
    // An ISO date and time (a blank or "T" between them) as "dd/MM/yyyy HH:mm:ss"; the text
    // itself when unreadable.
    static QString _dt(const QVariant& v);
    // The network of a transaction: `reseau`, or the payment mode when it is missing or empty.
    static QString reseauDe(const QVariantMap& t);

private:
    QCoro::Task<> _init();
    void redessiner();
    QWidget* carte(const QVariantMap& t, QWidget* parent) const;
    QList<QWidget*> cellules(const QVariantMap& t, QWidget* parent) const;
    QWidget* _statutBadge(const QVariant& code, QWidget* parent) const;
    QCoro::Task<> choisirJourFiltre(QPointer<FeuilleBas> feuille, std::shared_ptr<Filtres> copie, bool debut);
    void appliquer(const Filtres& f);

    QDate _startDate, _endDate;
    QList<QVariantMap> _transactions;
    QMap<QString, double> _totaux;
    QStringList _devises;
    QString _idm;
    QString _succursale;
    QString _libelleSuccursale = QStringLiteral("Toutes les succursales");
    QMap<QString, QString> _nomsSuccursales;
    QString _statut = QStringLiteral("0");
    QString _devise;
    bool _chargement = false;
    int _generation = 0;

    QLabel* _titreSuccursale = nullptr;
    QLabel* _compte = nullptr;
    QLabel* _resume = nullptr;
    QWidget* _pilules = nullptr;
    QProgressBar* _progression = nullptr;
    QStackedWidget* _pages = nullptr;
    ListeAdaptative* _liste = nullptr;
    QPointer<FeuilleBas> _feuilleFiltre;
};
}
