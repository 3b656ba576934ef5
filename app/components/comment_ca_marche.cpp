/*
 * Shows a help sheet over a screen: a title, fixed sections filled from a FicheAide, and a button
 * that closes it. afficherCommentCaMarche builds the content from top to bottom in a scroll area,
 * under a handle that resizes the sheet, then opens it and suspends until it is closed. The texte
 * helper makes the sheet's wrapped labels, and bleuZolt gives the accent colour for the current
 * theme.
 */
#include "components/comment_ca_marche.h"
#include "components/icone.h"
#include "components/feuille_bas.h"
#include "components/theme_provider.h"
#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zolt {

// A light blue on the dark theme and a dark one otherwise, so that it contrasts with the
// background. The widget passed is not used.
QColor bleuZolt(const QWidget*) { return ThemeProvider::instance().estSombre() ? QColor(0x8A, 0xB4, 0xF8) : QColor(0x00, 0x20, 0x60); }

QAction* itemCommentCaMarche(QWidget* ecran)
{
    auto* a = new QAction(icone(QStringLiteral("lightbulb")), QStringLiteral("Comment ça marche"), ecran);
    a->setObjectName(QStringLiteral("comment_ca_marche"));
    // The same identifier serves as object name and as data, so the action can be found among the
    // screen's children or recognised when a menu returns it.
    a->setData(QStringLiteral("comment_ca_marche"));
    a->setToolTip(QStringLiteral("Comment ça marche"));
    return a;
}

namespace {
// The drag handle: moves the sheet's height between 40 % and 95 % of the window.
class Poignee : public QFrame {
public:
    Poignee(FeuilleBas* feuille, QWidget* parent) : QFrame(parent), _feuille(feuille)
    {
        setObjectName(QStringLiteral("poignee"));
        setFixedSize(42, 4);
        setStyleSheet(QStringLiteral("background:#C8C8C8;border-radius:2px;"));
        setCursor(Qt::SizeVerCursor);
    }

protected:
    // The sheet's height is the share of the window below the pointer. In a window 800 high, y =
    // 200 gives 1 - 200/800 = 0.75; y = 700 gives 0.125, raised to 0.40; y = 10 gives 0.9875,
    // lowered to 0.95. Mouse tracking is not turned on, so moves arrive only while a button is
    // held.
    void mouseMoveEvent(QMouseEvent* e) override
    {
        QWidget* f = _feuille->parentWidget();
        // Also keeps the division below from dividing by zero.
        if (!f || f->height() <= 0) return;
        // Measured in the window's coordinates, because the handle itself moves as the sheet is
        // resized.
        const double y = mapTo(f, e->position().toPoint()).y();
        _feuille->setFraction(qBound(0.40, 1.0 - y / f->height(), 0.95));
    }

private:
    FeuilleBas* _feuille;
};

QLabel* texte(const QString& t, QWidget* parent, const QString& style = {})
{
    auto* l = new QLabel(t, parent);
    l->setWordWrap(true);
    // Plain text, so that characters such as < or & in a sheet's text show as written and are
    // never read as markup.
    l->setTextFormat(Qt::PlainText);
    if (!style.isEmpty()) l->setStyleSheet(style);
    return l;
}
}

// The sheet's text is taken by value: the coroutine keeps its own copy while suspended, whatever
// becomes of the caller's.
QCoro::Task<> afficherCommentCaMarche(QWidget* ecran, FicheAide fiche)
{
    if (!ecran) co_return;
    // The colours are read once, here; a theme change while the sheet is open does not recolour
    // these labels.
    const QColor bleu = bleuZolt(ecran);
    const bool sombre = ThemeProvider::instance().estSombre();
    auto* feuille = new FeuilleBas(ecran, 0.75, QStringLiteral("FeuilleCommentCaMarche"));
    auto* lp = new QVBoxLayout(feuille->panneau());
    lp->setContentsMargins(0, 8, 0, 0);
    lp->addWidget(new Poignee(feuille, feuille->panneau()), 0, Qt::AlignHCenter);
    auto* defil = new QScrollArea(feuille->panneau());
    // The content follows the width of the scroll area, so the labels wrap to it.
    defil->setWidgetResizable(true);
    defil->setFrameShape(QFrame::NoFrame);
    auto* contenu = new QWidget(defil);
    auto* l = new QVBoxLayout(contenu);
    l->setContentsMargins(20, 4, 20, 28);

    auto* ligneTitre = new QHBoxLayout;
    auto* ampoule = etiquetteIcone(QStringLiteral("lightbulb"), 24, bleu, contenu);
    ampoule->setObjectName(QStringLiteral("ampoule"));
    auto* titre = texte(QStringLiteral("Comment ça marche"), contenu, QStringLiteral("font-weight:bold;font-size:18px;color:%1;").arg(bleu.name()));
    titre->setObjectName(QStringLiteral("titreFiche"));
    ligneTitre->addWidget(ampoule);
    ligneTitre->addWidget(titre, 1);
    l->addLayout(ligneTitre);
    auto* sousTitre = texte(fiche.sousTitre, contenu, QStringLiteral("font-size:12.5px;color:grey;margin-left:30px;margin-bottom:14px;"));
    sousTitre->setObjectName(QStringLiteral("sousTitre"));
    l->addWidget(sousTitre);

    // Appends a heading to the layout at the point reached, so the order of the calls is the order
    // on screen.
    const auto section = [&](const QString& nom) {
        auto* s = texte(nom.toUpper(), contenu,
                        QStringLiteral("font-size:11.5px;font-weight:bold;letter-spacing:0.6px;color:%1;margin-top:14px;margin-bottom:4px;")
                            .arg(bleu.name()));
        s->setObjectName(QStringLiteral("section"));
        l->addWidget(s);
    };
    const QString corps = QStringLiteral("font-size:13.5px;");

    section(QStringLiteral("À quoi ça sert"));
    l->addWidget(texte(fiche.objectif, contenu, corps));
    section(QStringLiteral("Cas pratique"));
    // The example stands on a tint of the accent colour, with an opacity of 26 out of 255, about
    // 10 %. On the light theme this gives rgba(0,32,96,26).
    auto* exemple = texte(fiche.exemple, contenu,
                          QStringLiteral("font-size:13.5px;padding:12px;border-radius:10px;background:rgba(%1,%2,%3,26);")
                              .arg(bleu.red()).arg(bleu.green()).arg(bleu.blue()));
    exemple->setObjectName(QStringLiteral("exemple"));
    l->addWidget(exemple);
    section(QStringLiteral("Comment faire"));
    for (int i = 0; i < fiche.etapes.size(); ++i) {
        auto* ligne = new QHBoxLayout;
        // Steps are numbered from 1. With no steps the heading above still shows, with nothing
        // under it.
        auto* disque = new QLabel(QString::number(i + 1), contenu);
        disque->setObjectName(QStringLiteral("numeroEtape"));
        disque->setFixedSize(22, 22);
        disque->setAlignment(Qt::AlignCenter);
        // A radius of 11 on a 22-pixel square makes a disc. Its digit is dark on the dark theme,
        // where the accent is light, and white otherwise.
        disque->setStyleSheet(QStringLiteral("background:%1;color:%2;border-radius:11px;font-size:11px;font-weight:bold;")
                                  .arg(bleu.name(), sombre ? QStringLiteral("#0B1B33") : QStringLiteral("white")));
        ligne->addWidget(disque, 0, Qt::AlignTop);
        ligne->addWidget(texte(fiche.etapes.at(i), contenu, corps), 1);
        l->addLayout(ligne);
        l->addSpacing(7);
    }
    // This section and the next are left out, heading included, when they have nothing to show;
    // the earlier ones are always there.
    if (!fiche.points.isEmpty()) {
        section(QStringLiteral("À savoir"));
        for (const auto& pt : fiche.points) {
            l->addWidget(texte(pt.titre, contenu, QStringLiteral("font-size:13px;font-weight:bold;")));
            l->addWidget(texte(pt.texte, contenu, QStringLiteral("font-size:13px;")));
            l->addSpacing(9);
        }
    }
    // A destination made only of spaces counts as empty.
    if (!fiche.destination.trimmed().isEmpty()) {
        section(QStringLiteral("Où ça vous mène"));
        l->addWidget(texte(fiche.destination, contenu, corps));
    }
    auto* compris = new QPushButton(QStringLiteral("J'ai compris"), contenu);
    poserIcone(compris, QStringLiteral("check"), bleu);
    compris->setObjectName(QStringLiteral("jaiCompris"));
    compris->setAccessibleName(QStringLiteral("J'ai compris"));
    compris->setFlat(true);
    l->addWidget(compris, 0, Qt::AlignHCenter);
    // Takes the spare height when the sheet is taller than its content, which stays packed at the
    // top.
    l->addStretch();
    defil->setWidget(contenu);
    lp->addWidget(defil, 1);
    QObject::connect(compris, &QPushButton::clicked, feuille, &FeuilleBas::fermer);
    feuille->ouvrir();
    // The task ends only after this wait, so a caller that awaits it resumes once the sheet has
    // closed.
    co_await FeuilleBas::attendreFermeture(feuille);
}
}
