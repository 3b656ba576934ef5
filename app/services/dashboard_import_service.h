#pragma once
#include <QDate>
#include <QString>
#include <functional>
#include <qcoro/qcorotask.h>

namespace zolt {

// The stepwise import of a merchant's data from the server for a period. An interrupted run
// resumes at the first step that did not succeed; rows are merged by their key with the flag
// "ok", and a local row still waiting for upload is kept.
class DashboardImportService {
public:
    using Progression = std::function<void(int etape, int etapes, const QString& libelle)>;

    QCoro::Task<bool> importAllSilencieux(QDate debut, QDate fin, Progression progression, QString secteur);

    static QString cleReprise(const QString& idm, const QDate& debut, const QDate& fin);
};
}
