#pragma once
#include "impression/imprimantes_reseau.h"
#include "impression/usage_impression.h"
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

namespace zolt {

// What became of a test page: handed over (nothing set), stopped by the user in the system
// print dialog (nothing was sent), or the dialog's error.
struct EnvoiPageTest {
    bool annule = false;
    QString erreur;
};

// The test of a printer: which page size, sending the test page, and the user's verdict.
class TestDocument {
public:
    // The sizes offered: those proposed among A4, A5, A3 (in that order), all three when none
    // of them is proposed.
    static QList<FormatPage> formatsOfferts(const QStringList& proposes);
    static QCoro::Task<std::optional<FormatPage>> choisirFormat(QWidget* contexte, QStringList proposes = {});
    // Sends the page straight to the printer, or through the system dialog. Never throws.
    static QCoro::Task<EnvoiPageTest> reseau(ImprimanteReseau imprimante, FormatPage taille);
    // Asks how a page that left came out; an error or a cancelled dialog is only reported.
    static QCoro::Task<> conclure(QWidget* contexte, EnvoiPageTest envoi, FormatPage taille, QString libelle);
};
}
