#pragma once
#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

class QAction;
class QWidget;

namespace zolt {

struct PointAide {
    QString titre;
    QString texte;
};

// A screen's help record, shown by the "Comment ça marche" sheet. The texts belong to the screen.
struct FicheAide {
    QString sousTitre;
    QString objectif;
    QString exemple;
    QStringList etapes;
    QList<PointAide> points;
    QString destination;
};

// The brand blue for the current theme.
QColor bleuZolt(const QWidget* ecran);
// The menu entry "Comment ça marche" (its data is "comment_ca_marche").
QAction* itemCommentCaMarche(QWidget* ecran);
// Shows the screen's help record in a bottom sheet; completes when it closes.
QCoro::Task<> afficherCommentCaMarche(QWidget* ecran, FicheAide fiche);
}
