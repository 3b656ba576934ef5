#pragma once
#include "services/sqlite_db.h"
#include <QDate>
#include <QMap>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace zolt {

class DocumentPdf;
class FeuilleBas;

// What sets one per-person sales report apart from another: its names and texts.
struct FormeRapportVentes {
    QString nom;            // the report's object name
    QString icone, titre;   // the sheet's head and the document's title
    QString nomGenerer;     // the "Générer" button
    QString nomAttente;     // the busy bar, unnamed when empty
    QString styleCompte;    // the count's look, the default when empty
    QString nomListe, libelleListe;
    QString suffixePied;    // the foot is "piedRapport<suffixe>", its totals "totaux<suffixe>"
};

// The sheet of a sales report over one person's paid lines (a customer's, a waiter's) in a
// period of the signed-in branch: the period from the first of the month, the person's field the
// report adds, "Générer", the lines and their totals per currency, and the A4 export. Each
// report brings its person's field, its query and its document's columns.
class RapportVentesPersonne : public QWidget {
    Q_OBJECT
public:
    bool chargement() const { return _chargement; }
    bool genere() const { return _genere; }
    const Lignes& records() const { return _records; }
    const QMap<QString, double>& totaux() const { return _totaux; }
    QDate debut() const { return _startDate; }
    QDate fin() const { return _endDate; }

    // A picked day; the other end follows so that the period never runs backwards.
    void _pickDate(bool debut, QDate d);
    QCoro::Task<> choisirDateDansCalendrier(bool debut);
    virtual QCoro::Task<> _generate() = 0;
    virtual QCoro::Task<> _exportPdf() = 0;

    static double _d(const QVariant& v);

protected:
    // Lays out the head and the two days; the report then adds its person's field to colonne()
    // and calls poserResultats().
    RapportVentesPersonne(FeuilleBas* feuille, FormeRapportVentes forme);
    QVBoxLayout* colonne() const { return _colonne; }
    void poserResultats();
    // Opens the sheet, starts `charger` (the persons' names) and waits for the sheet to close.
    static QCoro::Task<> montrer(FeuilleBas* feuille, std::function<void()> charger);

    // Shows the period, the state of the generation, the lines (or the report's summary) and the
    // totals.
    void rafraichir();
    // Whether the report shows its own summary instead of the lines, and that summary.
    virtual bool enResume() const { return false; }
    virtual void remplirResume(QListWidget*) {}
    // Whether the foot (totals, export) has something to show.
    virtual bool aExporter() const { return !_records.isEmpty(); }
    // A line's currency in the list (the document's always): its own, the default one when it has none.
    virtual QString deviseLigne(const QVariantMap& r) const;
    // A row's currency, the default one when it is blank.
    QString deviseDe(const QVariantMap& r) const;

    // Runs the query from a generation's start to its end: the sheet shows itself busy meanwhile,
    // and a failure is said in red and keeps what was shown. The rows, nothing on failure or when
    // the sheet is gone.
    QCoro::Task<std::optional<Lignes>> lire(std::function<QCoro::Task<Lignes>()> requete);
    // The generation's end: these totals, the lines and the result shown.
    void terminer(const Lignes& lignes, const QMap<QString, double>& totaux);

    // The document's head: the title band, the branch's details, the person under `libelle` and
    // the period; the number of lines when `ventes` is given.
    DocumentPdf documentPdf(const QString& libelle, const QString& personne, QDate debut, QDate fin, std::optional<int> ventes) const;
    // The table of the lines: #, product, quantity, price, discount, total, currency, day.
    void tableauLignes(DocumentPdf& doc) const;

    // The names of rows under `cle`, trimmed, each once in code-unit order; blanks and `exclu` left out.
    static QStringList nomsDistincts(const Lignes& lignes, const QString& cle, const QString& exclu = {});
    static QString texte(const QVariant& v);
    static QString montant(double v);
    static QDate jour(const QVariant& v);

    FeuilleBas* _feuille;
    QString _idm, _idSuc, _devise = QStringLiteral("FC");
    bool _enLigne = false;
    QDate _startDate, _endDate;
    Lignes _records;
    QMap<QString, double> _totaux;
    bool _chargement = false, _genere = false;

private:
    FormeRapportVentes _forme;
    QVBoxLayout* _colonne;
    QPushButton* _du;
    QPushButton* _au;
    QPushButton* _generer = nullptr;
    QProgressBar* _attente = nullptr;
    QLabel* _compte = nullptr;
    QListWidget* _liste = nullptr;
    QWidget* _pied = nullptr;
    QLabel* _lignesTotaux = nullptr;
};
}
