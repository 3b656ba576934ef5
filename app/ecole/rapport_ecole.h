#pragma once
#include "services/pdf/mise_en_page_pdf.h"
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

class QDialog;
class QLabel;
class QWidget;

namespace zolt {

// The pieces every learner report is made of: a waiting dialog while it is built, A4 pages with
// the house title band, information box, tables, totals band and page footer, then the choice
// to share, show or save it.

using PairesRapport = QList<QPair<QString, QString>>;

// A field of a school row as text; a column never given holds "no", which reads as nothing.
QString texteEcole(const QVariantMap& ligne, const char* colonne);

// The bold title at the top of a school dialog or sheet, wrapped when long.
QLabel* titreDialogueEcole(const QString& texte, QWidget* parent);

// School amounts: a point and two decimals, no grouping ("1500.00", "-50.00").
QString montantEcole(double v);
// The print time of a report: "yyyy-MM-dd H:m:s" (no leading zeros on the time).
QString heureRapportEcole();

// The company and the agent as the preferences give them (empty text when absent).
struct EnteteRapportEcole {
    QString agent, entreprise, adresse, telephone, succursale;
    static EnteteRapportEcole lire();
};

// A4 (portrait or landscape), 20 pt margins, "ZOLT par Norvanta  -  Page n/N" at the foot of
// every page.
DocumentPdf documentRapportEcole(bool paysage = false);
// Company ("ZOLT" when empty), branch when set and different, the title in capitals.
void _pdfTitleBar(ColonnePdf& c, const QString& entreprise, const QString& succursale, const QString& titre);
// "Label: value" entries in order; blank values are left out.
void _pdfInfoBlock(ColonnePdf& c, const PairesRapport& entrees);
// Text rows under a navy header; cells left-aligned unless `alignements` says otherwise, widths
// by `poids` when given.
void _pdfTable(ColonnePdf& c, const QList<QStringList>& lignes, const QStringList& entetes, double taille,
               const QHash<int, Qt::Alignment>& alignements = {}, const QList<double>& poids = {});
// One column per pair: the label small and grey above the value in bold.
void _pdfTotals(ColonnePdf& c, const PairesRapport& paires);
// The 8 pt gap, "Totaux par devise" and the 4 pt gap before a totals table.
void titreTotauxParDevise(ColonnePdf& c);

// Sums per currency, the currencies in the order they first come.
struct TotauxParDevise {
    QStringList devises;
    QHash<QString, QList<double>> sommes;
    void ajouter(const QString& devise, const QList<double>& valeurs);
};

// "Génération du document en cours...": modal, without button; the report closes it.
QPointer<QDialog> _showPdfLoader(QWidget* ecran);
void fermerChargeur(const QPointer<QDialog>& chargeur);
// Writes the report to the temporary folder as <prefixe>_<ms>.pdf and offers "Partager",
// "Afficher" or "Sauvegarder" (a copy in Norvanta as <prefixe>_<yyMMdd_HHmmss>.pdf).
QCoro::Task<> _showPdfOptions(QWidget* ecran, QByteArray pdf, QString prefixe);
}
