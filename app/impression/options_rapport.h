#pragma once
#include <QByteArray>
#include <QString>
#include <functional>
#include <qcoro/qcorotask.h>

class QWidget;

namespace zolt {

// Writes a report to the temporary folder as <prefixe>_<milliseconds>.pdf, then offers
// "Rapport généré": share the file, show it in the viewer, or save a copy in the Norvanta folder
// as <prefixe>_<yyMMdd_HHmmss>.pdf and show that copy. Failures go to the console only.
// Returns the path of the saved copy, if one was saved. dossier: where the copy goes instead;
// invite: the dialog's own prompt; textePartage: the text handed with the shared file; titre: the
// dialog's own title; surEchec: told in French when the temporary file or the saved copy cannot be
// written (otherwise the console alone says so).
QCoro::Task<QString> proposerRapportPdf(QWidget* ecran, QByteArray pdf, QString prefixe, QString dossier = {}, QString invite = {},
                                        QString textePartage = {}, QString titre = {}, std::function<void(QString)> surEchec = {});
}
