#pragma once
#include "impression/imprimantes_reseau.h"
#include "impression/usage_impression.h"
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

namespace zolt {

// The test of a printer: which page size, sending the test page, and the user's verdict.
class TestDocument {
public:
    // The sizes offered: those proposed among A4, A5, A3 (in that order), all three when none
    // of them is proposed.
    static QList<FormatPage> formatsOfferts(const QStringList& proposes);
    static QCoro::Task<std::optional<FormatPage>> choisirFormat(QWidget* contexte, QStringList proposes = {});
    // Empty when the page was handed over (to the printer, or through the system dialog);
    // otherwise the dialog's error. Never throws.
    static QCoro::Task<QString> reseau(ImprimanteReseau imprimante, FormatPage taille);
    static QCoro::Task<> conclure(QWidget* contexte, QString erreur, FormatPage taille, QString libelle);
};
}
