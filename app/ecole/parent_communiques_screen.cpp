/*
 * Fetches the announcements a school sent to a parent and shows them as cards. The constructor
 * builds a stack of four pages and starts _load, which asks the server and stores either a list or
 * an error text. redessiner then works out the visible page and rebuilds the cards from those
 * members, so a change to them appears at the next redraw.
 */
#include "ecole/parent_communiques_screen.h"
#include "components/bandeau_ecran.h"
#include "components/icone.h"
#include "components/navigateur.h"
#include "ecole/parent_api.h"
#include "ecole/parent_outils.h"
#include <QFrame>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace zolt {

ParentCommuniquesScreen::ParentCommuniquesScreen(const QString& telephone, const QString& idm, const QString& ecole, QWidget* parent)
    : QWidget(parent), _telephone(telephone), _idm(idm), _ecole(ecole)
{
    setObjectName(QStringLiteral("ParentCommuniquesScreen"));
    _pages = parent_ui::pagesAvecAttente(this, parent_ui::bandeauRetour(this, QStringLiteral("Communiqués")), QStringLiteral("chargementCommuniques"));
    _texteErreur = parent_ui::texteGris(QString(), _pages);
    _texteErreur->setObjectName(QStringLiteral("erreurCommuniques"));
    // redessiner picks pages by number: waiting 0, this error text 1, cards 2, empty notice 3.
    // Adding them in another order would show the wrong page.
    _pages->addWidget(_texteErreur);

    QWidget* col = nullptr;
    _pages->addWidget(parent_ui::zoneCentree(_pages, 760, &col));
    _cartes = new QVBoxLayout(col);
    _cartes->setSpacing(10);

    auto* vide = new QWidget(_pages);
    vide->setObjectName(QStringLiteral("aucunCommunique"));
    auto* lv = new QVBoxLayout(vide);
    lv->addStretch();
    auto* hautParleur = new QLabel(vide);
    poserIcone(hautParleur, QStringLiteral("campaign"), 72, QColor(Qt::lightGray));
    lv->addWidget(hautParleur, 0, Qt::AlignHCenter);
    lv->addWidget(parent_ui::texteGris(QStringLiteral("Aucun communiqué pour le moment."), vide));
    lv->addStretch();
    _pages->addWidget(vide);

    // The desktop's pull-to-refresh.
    auto* f5 = new QShortcut(QKeySequence::Refresh, this);
    connect(f5, &QShortcut::activated, this, [this] {
        // The shortcut acts while cards are on show; it does nothing during a load, on the error
        // page or on the empty notice.
        if (!_loading && _erreur.isEmpty() && !_communiques.isEmpty()) _load();
    });
    redessiner();
    _load();
}

QWidget* ParentCommuniquesScreen::_card(const QVariantMap& c)
{
    // Created without a parent: adding the card to _cartes in redessiner gives it its owner.
    auto* f = new QFrame;
    f->setObjectName(QStringLiteral("carteCommunique"));
    f->setStyleSheet(QStringLiteral("QFrame#carteCommunique{background:white;border:1px solid #E0E0E0;border-radius:12px;}"));
    auto* l = new QVBoxLayout(f);
    auto* tete = new QHBoxLayout;
    auto* signe = new QLabel(f);
    poserIcone(signe, QStringLiteral("campaign"), 22, QColor(0x6A, 0x1B, 0x9A));
    tete->addWidget(signe);
    QString titre = ParentApi::texte(c, "titre").trimmed();
    // A title that is empty after trimming gives way to the school's name, so the card keeps a
    // heading.
    if (titre.isEmpty()) titre = _ecole;
    auto* t = new QLabel(titre, f);
    t->setObjectName(QStringLiteral("titreCommunique"));
    t->setWordWrap(true);
    t->setStyleSheet(QStringLiteral("font-weight:bold;font-size:14px;"));
    tete->addWidget(t, 1);
    l->addLayout(tete);
    auto* m = new QLabel(f);
    m->setObjectName(QStringLiteral("messageCommunique"));
    m->setWordWrap(true);
    m->setTextFormat(Qt::RichText);
    // Escape first, then turn newlines into break tags: the other way round, the tags would be
    // escaped too and appear as text. Escaping also keeps a message such as "note < 10" from being
    // read as markup.
    m->setText(QStringLiteral("<div style='line-height:140%'>") + ParentApi::texte(c, "message").toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"))
               + QStringLiteral("</div>"));
    m->setAccessibleName(ParentApi::texte(c, "message"));
    m->setStyleSheet(QStringLiteral("font-size:14px;"));
    l->addWidget(m);
    const QString date = ParentApi::texte(c, "date_creation");
    if (!date.isEmpty()) {
        auto* d = new QLabel(date, f);
        d->setObjectName(QStringLiteral("dateCommunique"));
        d->setStyleSheet(QStringLiteral("color:grey;font-size:11px;"));
        l->addWidget(d);
    }
    return f;
}

void ParentCommuniquesScreen::redessiner()
{
    // Loading wins over an error, and an error over the list, so cards kept from an earlier load
    // stay hidden after a failed one.
    _pages->setCurrentIndex(_loading ? 0 : !_erreur.isEmpty() ? 1 : _communiques.isEmpty() ? 3 : 2);
    _texteErreur->setText(_erreur);
    parent_ui::vider(_cartes);
    for (const QVariantMap& c : _communiques) _cartes->addWidget(_card(c));
    _cartes->addStretch();
}

QCoro::Task<> ParentCommuniquesScreen::_load()
{
    // The screen can be destroyed while a request is pending, so moi is tested after both waits,
    // before a member is touched.
    QPointer<ParentCommuniquesScreen> moi(this);
    _loading = true;
    _erreur.clear();
    redessiner();
    const ChampsFormulaire champs = co_await ParentApi::champsEspace(QStringLiteral("get_communiques"), _telephone, _idm);
    if (!moi) co_return;
    const ReponseParent r = co_await ParentApi::appeler(champs, 20);
    if (!moi) co_return;
    // A success counts when data is a list of objects. A refusal takes its text from the reply;
    // anything else, a success with other data included, shows the connection message.
    if (r.succes() && ParentApi::listeDObjets(r.donnees.value(QStringLiteral("data")))) _communiques = ParentApi::lignes(r.donnees.value(QStringLiteral("data")));
    else if (r.refus()) _erreur = r.texteEchec(texte_parent::erreur, {});
    else _erreur = texte_parent::connexion;
    _loading = false;
    redessiner();
}
}
