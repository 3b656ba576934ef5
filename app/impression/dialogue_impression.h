#pragma once
#include "services/pdf/format_pdf.h"
#include <QByteArray>
#include <QString>
#include <functional>
#include <qcoro/qcorotask.h>

namespace zolt {

// Lays a PDF out for a page format. The function object must outlive the task it returns (the
// printing layer keeps it until the task has ended), so a lambda may capture what it needs.
using ConstructeurPdf = std::function<QCoro::Task<QByteArray>(FormatPdf format)>;

// A builder that returns the same bytes whatever format it is given.
ConstructeurPdf constructeurFixe(QByteArray pdf);

// The system print dialog, reached through Qt PrintSupport: the user picks a printer and its
// settings, the PDF is laid out for the page the dialog settled on and its pages are printed.
// Offscreen tests and other platforms put their own function in its place.
class DialogueImpression {
public:
    // True when printed, false when the user cancelled; errors are thrown. `nom` names the job
    // and the document (a file name); `titre` is the dialog's title in words, as a screen reader
    // announces the dialog (empty: "Imprimer").
    using Fonction = std::function<QCoro::Task<bool>(QString nom, FormatPdf format, ConstructeurPdf constructeur, QString titre)>;

    static QCoro::Task<bool> ouvrir(QString nom, FormatPdf format, ConstructeurPdf constructeur, QString titre = {});
    // An empty function puts the system dialog back.
    static void remplacer(Fonction f);
    static QCoro::Task<bool> systeme(QString nom, FormatPdf format, ConstructeurPdf constructeur, QString titre = {});
    // The dialog's title for those words.
    static QString titreDialogue(const QString& titre);
};
}
