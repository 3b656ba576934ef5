#pragma once
#include "historique/requetes_rapports.h"
#include <QDate>
#include <QDialog>
#include <QList>
#include <QMap>
#include <QPair>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QIODevice;
class QLineEdit;
class QPushButton;

namespace zolt {

class DatabaseService;

// The choices of the selection dialog, as texts.
struct SelectionRapportVentes {
    QString debut, fin;     // "yyyy-MM-dd"
    QString synthese;       // "oui", "non" or empty (a detail report)
    QString caissier;       // "tous" or a user's e-mail
    QString idSuc, nomSuc;  // empty id: every branch
};

struct SalesReportTotals {
    double quantite = 0, totalAchat = 0, totalVente = 0, profit = 0, remise = 0, tva = 0, montant = 0;
};

// Rows grouped by currency, groups in the order their currency first occurs.
using GroupesDevise = QList<QPair<QString, Lignes>>;

// What a row of the sold or deleted lines is worth, by layout.
struct ValeursLigne {
    double quantite = 0, achatUnitaire = 0, venteUnitaire = 0, totalAchat = 0, remise = 0, profit = 0, tva = 0, totalVente = 0,
           montant = 0;
    std::optional<double> gros;   // the wholesale quantity of a line sold by the "gros" unit
};

// Lines read from where they are kept, one currency's group at a time, each time the document
// walks them: `ligne` takes each line of that currency in order.
using LectureLignesDevise = std::function<void(const QString& devise, const std::function<void(const QVariantMap&)>& ligne)>;

// The data of one sales report run.
struct SalesReportData {
    QString debut, fin, caissier;
    bool synthese = false;
    QString motifSuccursale, libelleSuccursale;
    QString agent, entreprise, adresse, telephone, idm, role;
    bool admin = false;
    QString secteur;
    bool frais = false;     // fee layout (schools, health)
    QString personne;
    bool colonneGros = false;
    double taux = 0;
    QString deviseDefaut;
    QString genereLe;
    GroupesDevise vendues, paiements, supprimees;
    QMap<QString, SalesReportTotals> totauxVendus, totauxSupprimes;
    QMap<QString, double> totauxPaiements;
    bool equivalentsUsd = false;
    // When set, the sold lines are read from it and `vendues` holds each group's currency only,
    // in their order, so that a period's lines are never held whole.
    LectureLignesDevise lectureVendues;
};

// The sales and receipts report of a period: selection dialog, named queries (device or server),
// assembly per currency and the landscape PDF with its actions.
class SalesReportService {
public:
    SalesReportService() = delete;

    static QCoro::Task<> generateSalesReport(QWidget* context);
    // Builds the data, the document and offers it; completes when its action dialog closes.
    // Returns false, with the reason shown, when a query failed.
    static QCoro::Task<bool> _openSalesReport(QWidget* context, SelectionRapportVentes selection);

    // Assembly from the preferences, through the device or the server as `internet_only` says.
    static QCoro::Task<SalesReportData> assembler(SelectionRapportVentes selection);
    static QCoro::Task<SalesReportData> assembler(SelectionRapportVentes selection, SourceRapports& source);
    // The same assembly with the sold lines read a row at a time from the device's tables (their
    // groups and totals in a first read, the lines again each time the document walks them).
    static QCoro::Task<SalesReportData> assemblerEnFlux(SelectionRapportVentes selection, SourceRapports& source, DatabaseService& db);
    // One named query through the source of the current run's online flag; throws on failure.
    static QCoro::Task<Lignes> _q(QString nom, QStringList parametres);
    static bool enLigne() { return _enLigne; }

    static GroupesDevise grouperParDevise(const Lignes& lignes, const QString& deviseDefaut);
    static ValeursLigne valeursLigne(const QVariantMap& ligne, bool frais, bool synthese);
    static QString usdEq(double montant, double taux);

    // The landscape document of a run.
    static QByteArray document(const SalesReportData& d);
    // The same document written to `sortie` as its pages come.
    static void ecrireDocument(QIODevice& sortie, const SalesReportData& d);

private:
    static QCoro::Task<SalesReportData> assemblerAvec(SelectionRapportVentes selection, SourceRapports& source, DatabaseService* lecture);
    static inline bool _enLigne = false;
};

// The dialog "Rapport des Ventes - Recettes": branch (administrators), dates, summary and
// cashier, then "Générer". It stays open for another run.
class DialogueRapportVentes : public QDialog {
    Q_OBJECT
public:
    explicit DialogueRapportVentes(QWidget* parent);
    const SelectionRapportVentes& selection() const { return _sel; }
    bool generation() const { return _generation; }
    // The choosers' results, as the user's choices set them.
    void choisirSuccursale(const QString& id, const QString& nom);
    void choisirDebut(const QDate& d);
    void choisirFin(const QDate& d);
    void choisirSynthese(bool oui);
    void choisirCaissier(const QString& email);

    QCoro::Task<> choisirDate(bool debut);
    QCoro::Task<> demanderSynthese();
    QCoro::Task<> choisirCaissierDansListe();
    QCoro::Task<> choisirSuccursaleDansListe();
    QCoro::Task<> generer();

    // The merchant's users: from the server online, else the local table `login`.
    static QCoro::Task<QList<QVariantMap>> chargerCaissiers(QString idm, bool enLigne);

private:
    void rafraichir();
    DatabaseService& _db;
    QString _role, _idm;
    bool _enLigne = false;
    std::optional<QDate> _debut, _fin;
    SelectionRapportVentes _sel;
    bool _generation = false;
    QLineEdit* _succursale = nullptr;
    QLineEdit* _champDebut;
    QLineEdit* _champFin;
    QLineEdit* _champSynthese;
    QLineEdit* _champCaissier;
    QPushButton* _annuler;
    QPushButton* _generer;
};
}
