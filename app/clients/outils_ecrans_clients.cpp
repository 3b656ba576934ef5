/*
 * Builds the recurring pieces of sheets and card lists, and turns server answers into a normal
 * return or an exception. The widget helpers put what they create into the layout or stack they
 * are given, so Qt's parent tree owns it, and the caller connects or fills what it gets back.
 * pageCartes and retirerCartes share one rule, a closing stretch as the column's last item. The
 * answer checks raise two kinds of error, which texteErreur words differently.
 */
#include "clients/outils_ecrans_clients.h"
#include "components/icone.h"
#include "components/feuille_bas.h"
#include "impression/ui_impression.h"
#include "produits/barre_references.h"
#include "services/api_http.h"
#include "stock/outils_stock.h"
#include <QAction>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLayoutItem>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace zolt {

QVBoxLayout* colonneFeuille(FeuilleBas* feuille, QWidget* contenu, const QMargins& marges)
{
    // A widget takes one layout, so the panel must not have one yet. Its margins are zeroed and
    // the requested ones go to the inner column.
    auto* lp = new QVBoxLayout(feuille->panneau());
    lp->setContentsMargins(0, 0, 0, 0);
    lp->addWidget(contenu);
    auto* l = new QVBoxLayout(contenu);
    l->setContentsMargins(marges);
    return l;
}

void poigneeFeuille(QVBoxLayout* l, QWidget* parent)
{
    auto* poignee = new QFrame(parent);
    poignee->setFixedSize(42, 4);
    poignee->setStyleSheet(QStringLiteral("background:#D0D0D0;border-radius:2px;"));
    l->addWidget(poignee, 0, Qt::AlignHCenter);
}

// The field is the parent, so the filter lives as long as the field and callers may drop the
// pointer.
ToucheChamp::ToucheChamp(QLineEdit* champ, std::function<void()> action) : QObject(champ), _action(std::move(action))
{
    champ->installEventFilter(this);
}

bool ToucheChamp::eventFilter(QObject*, QEvent* e)
{
    if (e->type() == QEvent::MouseButtonRelease) _action();
    // Returning false lets the release go on to the field, which keeps its normal mouse behaviour.
    return false;
}

QLineEdit* champFeuille(QVBoxLayout* l, QWidget* parent, const QString& libelle, const QString& nomObjet, bool lectureSeule,
                        const QIcon& icone, std::function<void()> toucher)
{
    auto* lib = new QLabel(libelle, parent);
    auto* e = new QLineEdit(parent);
    e->setObjectName(nomObjet);
    e->setAccessibleName(libelle);
    e->setReadOnly(lectureSeule);
    lib->setBuddy(e);
    l->addWidget(lib);
    l->addWidget(e);
    // Without an action the field stays ordinary, with neither filter nor icon.
    if (toucher) {
        new ToucheChamp(e, toucher);
        QAction* a = actionChamp(e, icone, BordChamp::Fin, libelle);
        a->setObjectName(nomObjet + QStringLiteral("Action"));
        QObject::connect(a, &QAction::triggered, e, [toucher] { toucher(); });
    }
    return e;
}

QLineEdit* champFeuille(QVBoxLayout* l, QWidget* parent, const QString& libelle, const QString& nomObjet, bool lectureSeule)
{
    return champFeuille(l, parent, libelle, nomObjet, lectureSeule, QIcon());
}

QPushButton* boutonPlein(QVBoxLayout* l, QWidget* parent, const QString& texte, const QString& nomObjet)
{
    auto* b = bouton(texte, parent, nomObjet);
    b->setMinimumHeight(40);
    b->setStyleSheet(QStringLiteral("QPushButton{background:#002060;color:white;font-weight:bold;}"
                                    "QPushButton:disabled{background:#9e9e9e;}"));
    l->addWidget(b);
    return b;
}

void entreesEchange(QMenu* menu, QObject* ecran, const QString& importer, std::function<void()> recevoir, const QString& exporter,
                    std::function<void()> envoyer)
{
    QAction* i = menu->addAction(importer);
    i->setObjectName(QStringLiteral("Importer"));
    // The screen is the context object: once it is destroyed, the entry no longer calls into it.
    QObject::connect(i, &QAction::triggered, ecran, [recevoir] { recevoir(); });
    QAction* e = menu->addAction(exporter);
    e->setObjectName(QStringLiteral("Exporter"));
    QObject::connect(e, &QAction::triggered, ecran, [envoyer] { envoyer(); });
}

QPushButton* piedAjouter(QVBoxLayout* racine, QWidget* ecran, const QString& libelle)
{
    auto* pied = new QHBoxLayout;
    pied->addStretch();
    auto* ajouter = boutonAjouter(ecran, libelle);
    pied->addWidget(ajouter);
    racine->addLayout(pied);
    return ajouter;
}

void pageChargement(QStackedWidget* corps)
{
    auto* chargement = new QWidget(corps);
    (new QVBoxLayout(chargement))->addWidget(indicateurChargement(chargement), 0, Qt::AlignCenter);
    corps->addWidget(chargement);
}

QScrollArea* pageCartes(QWidget* parent, const QString& nomObjet, QVBoxLayout** cartes)
{
    auto* defilement = new QScrollArea(parent);
    defilement->setObjectName(nomObjet);
    defilement->setWidgetResizable(true);
    defilement->setFrameShape(QFrame::NoFrame);
    // The column starts with the stretch alone, so cards have to be inserted before it, not
    // appended.
    auto* contenu = new QWidget(defilement);
    *cartes = new QVBoxLayout(contenu);
    (*cartes)->addStretch();
    defilement->setWidget(contenu);
    return defilement;
}

void retirerCartes(QVBoxLayout* cartes, int enTete)
{
    // With one header item, three cards and the stretch the count is 5: index 1 is taken until the
    // count is 2, leaving header and stretch.
    while (cartes->count() > enTete + 1) {
        QLayoutItem* i = cartes->takeAt(enTete);
        if (QWidget* w = i->widget()) {
            // deleteLater waits for the event loop, so the card is hidden at once.
            w->hide();
            w->deleteLater();
        }
        // takeAt hands over the layout item; deleting it does not delete the widget.
        delete i;
    }
}

QString texteErreur(const std::exception& e)
{
    const QString t = QString::fromUtf8(e.what());
    // The cast looks at the thrown type, so an ErreurSignalee "Erreur serveur" reads "Exception:
    // Erreur serveur".
    return dynamic_cast<const ErreurSignalee*>(&e) ? QStringLiteral("Exception: ") + t : t;
}

namespace {
[[noreturn]] void refuserIllisible(const ReponseApi& r)
{
    throw std::runtime_error((r.erreurJson.isEmpty() ? QStringLiteral("Réponse illisible") : r.erreurJson).toStdString());
}
}

void verifierEnvoi(const ReponseApi& r)
{
    // The order matters: the status counts once the exchange succeeded, and the body once the
    // status is 200.
    if (!r.ok) throw std::runtime_error(r.erreur.toStdString());
    if (r.statutHttp != 200) throw ErreurSignalee("Erreur serveur");
    if (!r.jsonValide) refuserIllisible(r);
}

bool verifierReception(const ReponseApi& r)
{
    // Tested before the general failure so that a time-out gets its own wording.
    if (r.delaiDepasse) throw ErreurSignalee("Délai d'attente dépassé");
    if (!r.ok) throw std::runtime_error(r.erreur.toStdString());
    if (r.statutHttp != 200) return false;
    if (!r.jsonValide) refuserIllisible(r);
    return true;
}
}
