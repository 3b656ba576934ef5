#pragma once
#include "services/pdf/rapport_a4.h"
#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QDialog;
class QDialogButtonBox;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace zolt {

// The A4 page shared by the customer reports and the loyalty documents: title bar, info block,
// table, totals box and the page footer, then the export dialog.
namespace rapport_clients {

using Paires = rapport_a4::Paires;

// What the signed-in user's record gives every report: company, branch, address, telephone,
// agent, and the time of generation.
struct Entete {
    QString entreprise, succursale, adresse, telephone, agent, date;
    static Entete lire();
    // "Adresse", "Tél", "Agent", "Date", in that order.
    Paires standard() const;
};

struct Contenu {
    QString entreprise, succursale, titre;
    Paires infos;
    QStringList entetes;
    QList<QStringList> lignes;
    QHash<int, Qt::Alignment> alignements;   // by column, from 0; the others left
    double taille = 9;
    Paires totaux;
};

// A report's company, branch and title from the user's record, with the standard info block.
Contenu contenu(const Entete& e, const QString& titre);

// The finished document, in one flow over as many pages as it needs.
QByteArray document(const Contenu& c);

// The text made printable with the standard font: usual symbols replaced by their plain
// forms, every other character beyond Latin-1 removed.
QString pdfSafe(const QString& texte);

// An amount with two decimals and a point, without grouping ("1234.50").
QString deuxDecimales(double v);

// Writes the document to the temporary folder and offers to share, show or save it; the path of
// the saved copy when one was saved.
QCoro::Task<QString> exporter(QWidget* ecran, QByteArray pdf, QString prefixe);

// The cancel and accept buttons of a report's dialog, named for tests, wired to close it; the
// caller places the box.
QDialogButtonBox* boutonsDialogue(QDialog* d, const QString& annuler, const QString& nomAnnuler, const QString& accepter,
                                  const QString& nomAccepter);

// The buttons of a period report sheet, added to its column: the start and end date buttons side
// by side (a tap calls `choisirDate` with true for the start), then "Générer le rapport".
struct BoutonsPeriode {
    QPushButton* debut = nullptr;
    QPushButton* fin = nullptr;
    QPushButton* generer = nullptr;
};
BoutonsPeriode boutonsPeriode(QWidget* feuille, QVBoxLayout* l, std::function<void(bool debut)> choisirDate);
// The date buttons show their day, or "Date début" and "Date fin" while none is chosen.
void afficherPeriode(QPushButton* debut, QPushButton* fin, std::optional<QDate> jourDebut, std::optional<QDate> jourFin);
// The calendar of a date button, open at its day (today when none is chosen).
QCoro::Task<std::optional<QDate>> choisirJourPeriode(QWidget* feuille, bool debut, std::optional<QDate> actuel);
}
}
