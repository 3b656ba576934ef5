/*
 * Builds the common parts of the report sheets: a header, a pair of date buttons and a footer with
 * totals and an export button. Each builder adds its widgets to the layout it is given and reports
 * clicks through a callback or by closing the sheet. The builders keep no state of their own: the
 * date row and the footer return pointers, which the caller uses later to update the texts.
 */
#include "historique/elements_rapport.h"
#include "components/feuille_bas.h"
#include "components/icone.h"
#include "ecrans_secteur/dialogues_secteur.h"
#include "services/preferences_service.h"
#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace zolt::elements_rapport {

void entete(FeuilleBas* feuille, QBoxLayout* l, const QString& icone, const QString& titre)
{
    auto* poignee = new QFrame(feuille->panneau());
    poignee->setFixedSize(42, 4);
    poignee->setStyleSheet(QStringLiteral("background:#D0D0D0;border-radius:2px;"));
    l->addWidget(poignee, 0, Qt::AlignHCenter);
    auto* ligne = new QHBoxLayout;
    ligne->addWidget(etiquetteIcone(icone, 24, QColor(0x00, 0x20, 0x60), feuille->panneau()));
    auto* t = new QLabel(titre, feuille->panneau());
    t->setObjectName(QStringLiteral("titreFeuille"));
    t->setStyleSheet(QStringLiteral("font-size:17px;font-weight:bold;"));
    // The stretch of 1 gives the title all the spare width, which pushes the close button to the
    // right edge.
    ligne->addWidget(t, 1);
    auto* fermer = new QToolButton(feuille->panneau());
    fermer->setObjectName(QStringLiteral("fermerFeuille"));
    fermer->setAccessibleName(QStringLiteral("Fermer"));
    fermer->setToolTip(QStringLiteral("Fermer"));
    poserIcone(fermer, QStringLiteral("close"));
    fermer->setAutoRaise(true);
    QObject::connect(fermer, &QToolButton::clicked, feuille, &FeuilleBas::fermer);
    ligne->addWidget(fermer);
    l->addLayout(ligne);
}

QPushButton* boutonDate(QWidget* parent, const QString& nom, const QString& etiquette)
{
    auto* b = new QPushButton(parent);
    b->setObjectName(nom);
    b->setAccessibleName(etiquette);
    poserIcone(b, QStringLiteral("calendar_today"));
    b->setStyleSheet(QStringLiteral("QPushButton{border:1px solid #B0BEC5;border-radius:8px;padding:8px;text-align:left;font-weight:bold;}"));
    return b;
}

// Changes only the text, so the calendar icon and the accessible name set by boutonDate() stay.
void montrerDate(QPushButton* b, const QDate& d) { b->setText(d.toString(QStringLiteral("dd/MM/yyyy"))); }

std::pair<QPushButton*, QPushButton*> ligneDates(QWidget* parent, QBoxLayout* l, const std::pair<QString, QString>& etiquettes,
                                                 const std::pair<QString, QString>& noms, const std::function<void(bool)>& surClic)
{
    auto* dates = new QHBoxLayout;
    QPushButton* boutons[2] = {};
    // The first pass, with true, builds the left column and fills slot 0; the second, with false,
    // builds the right one and fills slot 1. The returned pair therefore follows the order of the
    // labels and names.
    for (bool d : {true, false}) {
        auto* col = new QVBoxLayout;
        auto* lab = new QLabel(d ? etiquettes.first : etiquettes.second, parent);
        lab->setStyleSheet(QStringLiteral("color:#607D8B;font-size:11px;"));
        auto* b = boutonDate(parent, d ? noms.first : noms.second, lab->text());
        lab->setBuddy(b);
        col->addWidget(lab);
        col->addWidget(b);
        dates->addLayout(col);
        boutons[d ? 0 : 1] = b;
        // The callback and the flag are captured by value, because the click comes long after this
        // function and its loop variable are gone.
        QObject::connect(b, &QPushButton::clicked, parent, [surClic, d] { surClic(d); });
    }
    l->addLayout(dates);
    return {boutons[0], boutons[1]};
}

std::pair<QWidget*, QLabel*> piedExport(QWidget* parent, QBoxLayout* l, const QString& nom, const std::function<void()>& exporter)
{
    auto* pied = new QWidget(parent);
    pied->setObjectName(QStringLiteral("piedRapport") + nom);
    // The rule selects the footer by its object name, so the grey background and top border do not
    // spread to the label and button inside it. The name here must stay identical to the one set
    // just above.
    pied->setStyleSheet(QStringLiteral("QWidget#piedRapport%1{background:#EAF0F2;border-top:1px solid #B0BEC5;}").arg(nom));
    auto* lpied = new QVBoxLayout(pied);
    auto* totaux = new QLabel(pied);
    totaux->setObjectName(QStringLiteral("totaux") + nom);
    totaux->setTextFormat(Qt::RichText);
    lpied->addWidget(totaux);
    auto* exp = new QPushButton(QStringLiteral("Exporter PDF"), pied);
    exp->setObjectName(QStringLiteral("exporterRapport") + nom);
    poserIcone(exp, QStringLiteral("picture_as_pdf"), Qt::white);
    exp->setStyleSheet(QStringLiteral("QPushButton{background:#C62828;color:white;padding:8px;border-radius:6px;}"));
    // Using the parent as context cuts the connection if the parent is destroyed before the
    // button.
    QObject::connect(exp, &QPushButton::clicked, parent, [exporter] { exporter(); });
    lpied->addWidget(exp);
    l->addWidget(pied);
    return {pied, totaux};
}

QCoro::Task<std::optional<QDate>> choisirDate(QWidget* parent, QDate initiale, QDate derniere)
{
    const auto choisie = co_await choisirDateCalendrier(parent, initiale, QDate(2020, 1, 1), derniere, QStringLiteral("choixDate"));
    co_return choisie;
}

// The fallback serves only when the lookup yields nothing. A value that is found is returned
// unchanged, with no test for being empty.
QString pref(const QString& cle, const QString& repli)
{
    const auto v = PreferencesService::instance().getString(cle);
    return v ? *v : repli;
}
}
