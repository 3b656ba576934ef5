#pragma once
#include <QString>
#include <QVariantMap>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QLabel;
class QLineEdit;
class QListWidget;

namespace zolt {

// "Données supprimées": the sales lines, expenses and stock movements of this branch that users
// deleted, for a period of operation dates (today when it opens). It only reads.
class DeleteScreen : public QWidget {
    Q_OBJECT
public:
    explicit DeleteScreen(QWidget* parent = nullptr);

    // The deleted rows of the period: the sales lines, then the expenses, then the movements.
    // Dates compare on their day part, so a stored time of day does not hide a row.
    static QList<QVariantMap> lignesSupprimees(const QString& idm, const QString& idSuc, const QString& debut, const QString& fin);
    // The lines of one row's card.
    static QStringList texteCarte(const QVariantMap& ligne);

private:
    void _fetchDeletedData(const QString& debut, const QString& fin);
    QCoro::Task<> choisir(QLineEdit* champ);

    QString _idm;
    QString _idSuc;
    QLineEdit* _debut;
    QLineEdit* _fin;
    QListWidget* _liste;
    QLabel* _vide;
};
}
