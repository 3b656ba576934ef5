#pragma once
#include "ecole/parent_recus.h"
#include <QList>
#include <QVariantMap>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QLabel;
class QStackedWidget;
class QVBoxLayout;

namespace zolt {

// The fee receipts a school recorded for one child, each of which can be printed again as an A4 PDF.
class ParentRecusScreen : public QWidget {
    Q_OBJECT
public:
    ParentRecusScreen(const QString& telephone, const QString& idm, const QVariantMap& enfant, QWidget* parent = nullptr);
    bool loading() const { return _loading; }
    bool impressionEnCours() const { return _attente != nullptr; }
    QString message() const { return _message; }
    const QList<RecuParent>& recus() const { return _recus; }
    // The last PDF built, kept for the file options (empty before any).
    QByteArray dernierPdf() const { return _dernierPdf; }

    QCoro::Task<> _load();
    QCoro::Task<> _reimprimer(RecuParent recu);

private:
    void redessiner();
    QWidget* _recuCard(const RecuParent& r);
    QString _nom() const;
    QString _classe() const;
    void fermerAttente();

    QString _telephone, _idm;
    QVariantMap _enfant;
    bool _loading = true;
    QString _message;
    QList<RecuParent> _recus;
    QJsonObject _ecole, _apprenant;
    QString _tuteur;
    QList<QJsonObject> _situation;
    QByteArray _dernierPdf;
    QStackedWidget* _pages;
    QLabel* _texteMessage;
    QVBoxLayout* _cartes;
    QWidget* _attente = nullptr;
};
}
