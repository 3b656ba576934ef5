/*
 * Supplies the widgets shared by the printer screens and PDF viewers, and the coroutines that let
 * a screen wait for a dialog or for another screen to close. Widgets are handed to Qt parents,
 * which own them, so the pointers returned are only borrowed. Each wait goes through a small relay
 * object that outlives the thing awaited and turns its end into one signal. Message bars are found
 * again by object name among the direct children of their screen, which is how a new one replaces
 * the old.
 */
#include "impression/ui_impression.h"
#include "components/icone.h"
#include "components/logo.h"
#include "components/navigateur.h"
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <qcoro/qcorosignal.h>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolt {

namespace {
// A one-line title that ends in "…" when the bar is too narrow for it; text() stays whole.
class TitreElide : public QLabel {
public:
    using QLabel::QLabel;
    // QLabel would ask for the whole text's width here and stop the bar from shrinking; 40 pixels
    // lets the layout squeeze the title until paintEvent shortens it.
    QSize minimumSizeHint() const override { return {40, QLabel::minimumSizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter peintre(this);
        peintre.setPen(palette().color(QPalette::WindowText));
        const QRect zone = contentsRect();
        peintre.drawText(zone, int(alignment()) | Qt::TextSingleLine,
                         fontMetrics().elidedText(text(), Qt::ElideRight, zone.width()));
    }
};
}

BarreEcran::BarreEcran(const QString& titre, QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("barreEcran"));
    // A child widget does not paint its Window colour by itself, so without this the brand colour
    // set below would not show.
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, couleurs::marque);
    p.setColor(QPalette::WindowText, Qt::white);
    p.setColor(QPalette::ButtonText, Qt::white);
    setPalette(p);
    _ligne = new QHBoxLayout(this);
    _ligne->setContentsMargins(12, 8, 12, 8);
    _titre = new TitreElide(titre, this);
    _titre->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    _titre->setObjectName(QStringLiteral("titreEcran"));
    QFont f = _titre->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.25);
    _titre->setFont(f);
    _titre->setPalette(p);
    _ligne->addWidget(_titre, 1);
    // Taken between the title and the logo, so it is the logo's position: 1 at first. Each action
    // is inserted there and moves it on by one, which keeps the actions in call order with the
    // logo last.
    _index = _ligne->count();
    _ligne->addWidget(new Logo(28, this));
}

void BarreEcran::ajouterAction(QWidget* w)
{
    _ligne->insertWidget(_index++, w);
}

void BarreEcran::ajouterRetour(QWidget* ecran)
{
    auto* retour = boutonIcone(QStringLiteral("arrow_back"), QStringLiteral("Retour"), this, QStringLiteral("boutonRetour"));
    // Drawn straight on the bar (no light button face under the white arrow).
    retour->setAutoRaise(true);
    _ligne->insertWidget(0, retour);
    ++_index;   // the actions stay between the title and the logo
    // The screen is the connection's context, so the link ends with it. The navigator is looked up
    // at the click, which lets the bar be built before the screen is pushed.
    connect(retour, &QToolButton::clicked, ecran, [ecran] {
        if (auto* n = navigateurDe(ecran)) n->pop();
    });
}

BandeauMessage::BandeauMessage(QWidget* ecran, const QString& texte, const QColor& fond, bool boutonFermer)
    : QFrame(ecran), _fond(fond)
{
    setObjectName(QStringLiteral("bandeauMessage"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, fond);
    p.setColor(QPalette::WindowText, Qt::white);
    p.setColor(QPalette::ButtonText, Qt::white);
    setPalette(p);
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(14, 10, 8, 10);
    _texte = new QLabel(texte, this);
    _texte->setObjectName(QStringLiteral("texteBandeau"));
    _texte->setWordWrap(true);
    _texte->setPalette(p);
    l->addWidget(_texte, 1);
    if (boutonFermer) {
        auto* fermer = new QToolButton(this);
        fermer->setObjectName(QStringLiteral("fermerBandeau"));
        poserIcone(fermer, QStringLiteral("close"));
        fermer->setToolTip(QStringLiteral("Fermer"));
        fermer->setAccessibleName(QStringLiteral("Fermer"));
        fermer->setAutoRaise(true);
        connect(fermer, &QToolButton::clicked, this, &QObject::deleteLater);
        l->addWidget(fermer);
    }
    // The bar is not in the screen's layout, so it has to watch the screen's resizes to stay at
    // the bottom.
    ecran->installEventFilter(this);
    setAccessibleName(texte);
}

BandeauMessage* BandeauMessage::afficher(QWidget* ecran, const QString& texte, const QColor& fond, int dureeMs, bool boutonFermer)
{
    if (!ecran) return nullptr;
    if (auto* ancien = courant(ecran)) {
        ancien->hide();
        // Deletion waits for the event loop. Until then the old bar is still a child, and clearing
        // its name keeps courant() from returning it instead of the new one.
        ancien->setObjectName(QString());
        ancien->deleteLater();
    }
    auto* b = new BandeauMessage(ecran, texte, fond, boutonFermer);
    b->placer();
    b->show();
    b->raise();
    // The bar is the timer's context, so closing it earlier cancels the call. Callers must not
    // keep the returned pointer beyond the bar's life, which ends after dureeMs at the latest.
    QTimer::singleShot(dureeMs, b, &QObject::deleteLater);
    return b;
}

BandeauMessage* BandeauMessage::courant(const QWidget* ecran)
{
    return ecran ? ecran->findChild<BandeauMessage*>(QStringLiteral("bandeauMessage"), Qt::FindDirectChildrenOnly) : nullptr;
}

QString BandeauMessage::texte() const { return _texte->text(); }

bool BandeauMessage::eventFilter(QObject* o, QEvent* e)
{
    // Only the screen's own resize matters. The event is then passed to the base class and not
    // swallowed, so the screen still handles it.
    if (o == parent() && e->type() == QEvent::Resize) placer();
    return QFrame::eventFilter(o, e);
}

void BandeauMessage::placer()
{
    auto* ecran = parentWidget();
    if (!ecran) return;
    // Leaves 12 pixels on each side up to a width of 640: a screen 400 wide gives 376 at x = 12,
    // one 1000 wide gives 640 at x = 180.
    const int largeur = std::min(ecran->width() - 24, 640);
    // The wrapped text makes the height depend on the width. heightForWidth gives -1 when the
    // layout has no such dependence, and the size hint then serves.
    const int hauteur = heightForWidth(largeur) > 0 ? heightForWidth(largeur) : sizeHint().height();
    setGeometry((ecran->width() - largeur) / 2, ecran->height() - hauteur - 16, largeur, hauteur);
}

QPushButton* bouton(const QString& libelle, QWidget* parent, const QString& nomObjet)
{
    auto* b = new QPushButton(libelle, parent);
    b->setObjectName(nomObjet);
    b->setAccessibleName(libelle);
    return b;
}

QToolButton* boutonIcone(const QString& nomIcone, const QString& bulle, QWidget* parent, const QString& nomObjet)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(nomObjet);
    // On a coloured bar the icon takes the bar's text colour; elsewhere it follows the theme.
    const QColor texte = parent ? parent->palette().color(QPalette::WindowText) : QColor();
    // A parent counts as coloured when its text colour differs from the application's, as with the
    // white set by BarreEcran; the parent's palette must therefore be set before the button is
    // made. Without a parent the colour is invalid and the icon follows the theme.
    const bool propre = texte.isValid() && texte != QApplication::palette().color(QPalette::WindowText);
    poserIcone(b, nomIcone, propre ? texte : QColor());
    b->setToolTip(bulle);
    b->setAccessibleName(bulle);
    return b;
}

namespace {
// Relays the end of a dialog, whether it was answered or destroyed.
class FinDialogue : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
signals:
    // The class is declared in a .cpp, so the .moc include at the end of the file is needed to
    // supply this signal's code.
    void fini(int resultat);
};
}

QCoro::Task<int> executerDialogue(QDialog* dialogue)
{
    // Not a child of the dialog, because it must still be there to report the dialog's
    // destruction.
    auto* relais = new FinDialogue;
    QPointer<FinDialogue> garde = relais;
    // Only the first of the two ends answers: a dialog deleted right after its answer would
    // otherwise resume the wait a second time, after it has finished.
    const auto repondre = [relais, dialogue](int r) {
        QObject::disconnect(dialogue, nullptr, relais, nullptr);
        emit relais->fini(r);
    };
    QObject::connect(dialogue, &QDialog::finished, relais, repondre);
    // Sent from the QObject destructor, when the QDialog part is already gone, so only QObject
    // calls may be made on the pointer here. The -1 stays apart from QDialog's own 0 (rejected)
    // and 1 (accepted).
    QObject::connect(dialogue, &QObject::destroyed, relais, [repondre] { repondre(-1); });
    dialogue->setWindowModality(Qt::WindowModal);
    // Returns at once, unlike exec(), so no nested event loop runs while the coroutine waits.
    dialogue->open();
    const int r = co_await qCoro(relais, &FinDialogue::fini);
    // The coroutine may be resuming from inside the relay's own signal, so the relay is deleted
    // later and not on the spot. The dialog itself is left for the caller to delete.
    if (garde) garde->deleteLater();
    co_return r;
}

QWidget* ecranDe(QWidget* w)
{
    // Climbs to the first widget that is a page of a stack, a window or has no parent. A button
    // inside a form on a navigator page thus gives that page; with nested stacks the innermost
    // page wins. The return after the loop is reached only for a null w, and gives null.
    for (QWidget* x = w; x; x = x->parentWidget()) {
        QWidget* parent = x->parentWidget();
        if (!parent || x->isWindow() || qobject_cast<QStackedWidget*>(parent)) return x;
    }
    return w;
}

QCoro::Task<> attendreDestruction(QObject* objet)
{
    if (!objet) co_return;
    auto* relais = new FinDialogue;
    QPointer<FinDialogue> garde = relais;
    // The object must still be alive at the call. When the wait ends its derived parts are already
    // destroyed, so the caller must not touch it afterwards.
    QObject::connect(objet, &QObject::destroyed, relais, [relais] { emit relais->fini(0); });
    co_await qCoro(relais, &FinDialogue::fini);
    if (garde) garde->deleteLater();
}

QLabel* etiquette(const QString& texte, QWidget* parent, const QString& nomObjet, bool indice)
{
    auto* l = new QLabel(texte, parent);
    l->setWordWrap(true);
    if (!nomObjet.isEmpty()) l->setObjectName(nomObjet);
    if (indice) {
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, couleurs::indice);
        l->setPalette(p);
    }
    return l;
}

BarreBasPdf barreBasPdf(QWidget* parent)
{
    BarreBasPdf b;
    b.barre = new QWidget(parent);
    b.barre->setObjectName(QStringLiteral("barreBas"));
    auto* lb = new QVBoxLayout(b.barre);
    lb->setContentsMargins(0, 0, 0, 0);
    lb->setSpacing(0);
    b.progres = new QProgressBar(b.barre);
    b.progres->setObjectName(QStringLiteral("progresPages"));
    b.progres->setAccessibleName(QStringLiteral("Progression dans le document"));
    b.progres->setFixedHeight(3);
    b.progres->setTextVisible(false);
    // Counts in thousandths, so a quarter of the document is 250 whatever its number of pages.
    b.progres->setRange(0, 1000);
    lb->addWidget(b.progres);
    b.rangee = new QWidget(b.barre);
    auto* lr = new QHBoxLayout(b.rangee);
    auto navigation = [&](const QString& nomIcone, const QString& nom, const QString& objet) {
        auto* n = bouton(QString(), b.rangee, objet);
        poserIcone(n, nomIcone);
        // bouton() copied the empty label into the accessible name, so the real name has to be set
        // after it.
        n->setAccessibleName(nom);
        n->setToolTip(nom);
        return n;
    };
    b.premiere = navigation(QStringLiteral("first_page"), QStringLiteral("Première page"), QStringLiteral("boutonPremierePage"));
    b.precedente = navigation(QStringLiteral("chevron_left"), QStringLiteral("Précédente"), QStringLiteral("boutonPagePrecedente"));
    b.libellePage = new QLabel(b.rangee);
    b.libellePage->setObjectName(QStringLiteral("libellePage"));
    b.suivante = navigation(QStringLiteral("chevron_right"), QStringLiteral("Suivante"), QStringLiteral("boutonPageSuivante"));
    b.derniere = navigation(QStringLiteral("last_page"), QStringLiteral("Dernière page"), QStringLiteral("boutonDernierePage"));
    for (QWidget* w : {static_cast<QWidget*>(b.premiere), static_cast<QWidget*>(b.precedente), static_cast<QWidget*>(b.libellePage),
                       static_cast<QWidget*>(b.suivante), static_cast<QWidget*>(b.derniere)}) {
        // One stretch before each of the five widgets and one after the last give six equal gaps.
        lr->addStretch();
        lr->addWidget(w);
    }
    lr->addStretch();
    lb->addWidget(b.rangee);
    return b;
}

// Both output pointers are written without a test, so they must not be null. What they receive
// belongs to the page and dies with it; the error text starts empty for the caller to fill.
QWidget* pageErreurPdf(const QString& titre, QWidget* parent, QLabel** texteErreur, QPushButton** reessayer)
{
    auto* page = new QWidget(parent);
    page->setObjectName(QStringLiteral("vueErreur"));
    auto* le = new QVBoxLayout(page);
    le->addStretch();
    auto* icone = new QLabel(QStringLiteral("PDF"), page);
    QFont fi = icone->font();
    fi.setBold(true);
    fi.setPointSizeF(fi.pointSizeF() * 3);
    icone->setFont(fi);
    QPalette rouge = icone->palette();
    rouge.setColor(QPalette::WindowText, couleurs::rouge700);
    icone->setPalette(rouge);
    icone->setAlignment(Qt::AlignCenter);
    le->addWidget(icone);
    auto* titreErreur = etiquette(titre, page, QStringLiteral("titreErreur"));
    titreErreur->setAlignment(Qt::AlignCenter);
    le->addWidget(titreErreur);
    *texteErreur = etiquette(QString(), page, QStringLiteral("texteErreur"), true);
    (*texteErreur)->setAlignment(Qt::AlignCenter);
    le->addWidget(*texteErreur);
    *reessayer = bouton(QStringLiteral("Réessayer"), page, QStringLiteral("boutonReessayer"));
    poserIcone(*reessayer, QStringLiteral("refresh"));
    (*reessayer)->setAccessibleName(QStringLiteral("Réessayer"));
    le->addWidget(*reessayer, 0, Qt::AlignHCenter);
    le->addStretch();
    return page;
}
}

#include "ui_impression.moc"
