#pragma once
#include <QByteArray>
#include <QString>

namespace zolt {

// Where the program keeps the PDFs it writes: the folder "Norvanta" of its data folder.
class FichierPdf {
public:
    // The path prefix_yyMMdd_HHmmss.pdf in that folder, at the program's clock.
    static QString cheminPour(const QString& prefixe);
    // Writes the bytes there (atomically) and returns the path; throws std::runtime_error with a
    // French message when the file cannot be written. The prefix may not name another folder.
    static QString enregistrer(const QString& prefixe, const QByteArray& pdf);
};
}
