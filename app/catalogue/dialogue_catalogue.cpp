/*
 * Builds the shared frame of the catalogue dialogs: a title, a scrolling column and a layout left
 * open for buttons.
 */
#include "catalogue/dialogue_catalogue.h"
#include <QDialog>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zolt {

QVBoxLayout* dialogueDefilant(QDialog* d, const QString& nom, const QString& titre, QVBoxLayout** contenu)
{
    d->setObjectName(nom);
    d->setWindowTitle(titre);
    d->setAccessibleName(titre);
    auto* l = new QVBoxLayout(d);
    // The title must stay the first item, since afficherBilan looks it up there; escaping keeps
    // markup characters literal.
    l->addWidget(new QLabel(QStringLiteral("<b>") + titre.toHtmlEscaped() + QStringLiteral("</b>"), d));
    auto* defil = new QScrollArea(d);
    defil->setWidgetResizable(true);
    defil->setFrameShape(QFrame::NoFrame);
    defil->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* dedans = new QWidget(defil);
    *contenu = new QVBoxLayout(dedans);
    defil->setWidget(dedans);
    l->addWidget(defil, 1);
    return l;
}
}
