#include "services/pdf/fichier_pdf.h"
#include "plateforme/dossiers.h"
#include "plateforme/horloge.h"
#include <QRegularExpression>
#include <QSaveFile>
#include <stdexcept>

namespace zolt {
namespace {
// A prefix comes from screen texts (a customer's name, an invoice number): keep it to one file
// name in the folder, whatever it holds.
QString nettoyer(const QString& prefixe)
{
    QString p = prefixe;
    p.replace(QRegularExpression(QStringLiteral("[/\\\\:*?\"<>|\\x00-\\x1f]")), QStringLiteral("_"));
    p = p.trimmed();
    while (p.startsWith(QLatin1Char('.'))) p.remove(0, 1);
    return p.isEmpty() ? QStringLiteral("document") : p;
}
}

QString FichierPdf::cheminPour(const QString& prefixe)
{
    return Dossiers::norvanta() + QLatin1Char('/') + nettoyer(prefixe) + QLatin1Char('_') +
           Horloge::maintenant().toString(QStringLiteral("yyMMdd_HHmmss")) + QStringLiteral(".pdf");
}

QString FichierPdf::enregistrer(const QString& prefixe, const QByteArray& pdf)
{
    Dossiers::assurer(Dossiers::norvanta());
    const QString chemin = cheminPour(prefixe);
    QSaveFile f(chemin);
    if (!f.open(QIODevice::WriteOnly) || f.write(pdf) != pdf.size() || !f.commit())
        throw std::runtime_error(QStringLiteral("Impossible d'enregistrer le PDF : %1").arg(f.errorString()).toStdString());
    return chemin;
}
}
