/*
 * Builds the introduction from a constant table: one stacked page per entry, with a bar of buttons
 * and dots below. The stack's current index is the only record of where the user is. Buttons and
 * arrow keys change it through allerA, which clamps it and then calls actualiser to bring the bar
 * into line. Skipping and finishing share one exit, which records the introduction as done and
 * opens the sign-in page.
 */
#include "demarrage/onboarding_screen.h"
#include "components/icone.h"
#include "components/logo.h"
#include "comptes/login_page.h"
#include "components/navigateur.h"
#include "services/preferences_service.h"
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace zolt {

namespace {
struct Page {
    const char* titre;
    const char* texte;
    QColor couleur;
    const char* icone;   // its Material name
};

// The array's size is nombrePages: an extra entry would not compile, but a missing one would leave
// null texts and a default colour, so the constant and the table change together.
const Page pages[OnboardingScreen::nombrePages] = {
    {"Toutes vos activités dans une seule application",
     "Centralisez la gestion de vos commerces, pharmacies, écoles, hôpitaux, restaurants, hôtels, pressings, salons de beauté et bien plus, depuis un seul compte ZOLT. Et chaque activité avec les options adaptées.",
     QColor(0x15, 0x65, 0xc0), "apps"},
    {"Fonctionne avec ou sans connexion Internet",
     "Travaillez normalement même sans Internet. Vos données se synchronisent automatiquement dès que la connexion se retablie. Gagnez en rapidité et maximisez vos entrées.",
     QColor(0x00, 0x89, 0x7b), "sync"},
    {"Contrôle total de votre activité, même à distance",
     "Suivez vos ventes, vos stocks, vos rapports et vos finances en temps réel, où que vous soyez, avec votre téléphone ou ordinateur.",
     QColor(0x6a, 0x1b, 0x9a), "insights"},
    {"Sécurité avancée et gestion des utilisateurs",
     "Attribuez des rôles à chaque agent, protégez vos données et gardez une traçabilité complète de toutes les opérations.",
     QColor(0xef, 0x6c, 0x00), "admin_panel_settings"},
};

// The page's picture: a full-width band in the page's colour with its icon.
class Illustration : public QWidget {
public:
    Illustration(QColor c, const QString& nom, QWidget* p) : QWidget(p), _c(c), _icone(icone(nom, Qt::white))
    {
        // Keeps the icon's name readable from outside, since the QIcon built from it is all that
        // the class stores.
        setProperty("icone", nom);
        setMinimumHeight(180);
    }
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient g(rect().topLeft(), rect().bottomRight());
        g.setColorAt(0, _c);
        g.setColorAt(1, _c.lighter(150));
        p.fillRect(rect(), g);
        // A third of the height, but at least 24 pixels: a band 180 high gets an icon of 60, drawn
        // from 30 pixels left of and above the centre, while a band 60 high gets 24 instead of 20.
        const int cote = std::max(24, height() / 3);
        _icone.paint(&p, QRect(rect().center() - QPoint(cote / 2, cote / 2), QSize(cote, cote)));
    }
private:
    QColor _c;
    QIcon _icone;
};
}

OnboardingScreen::OnboardingScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("OnboardingScreen"));
    // Lets the screen itself take the keyboard focus by click or Tab, which keyPressEvent needs to
    // receive the arrow keys.
    setFocusPolicy(Qt::StrongFocus);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    _pages = new QStackedWidget(this);
    _pages->setObjectName(QStringLiteral("pagesIntroduction"));
    for (int i = 0; i < nombrePages; ++i) {
        auto* w = new QWidget(_pages);
        auto* lw = new QVBoxLayout(w);
        lw->setContentsMargins(0, 0, 0, 0);
        // Stretch 3 against 1 for the text below: the picture takes about three quarters of the
        // spare height, and the title keeps its own. The icon names are plain ASCII, whereas the
        // titles and texts hold accents and need fromUtf8.
        lw->addWidget(new Illustration(pages[i].couleur, QString::fromLatin1(pages[i].icone), w), 3);
        auto* titre = new QLabel(QString::fromUtf8(pages[i].titre), w);
        // Numbered from 1, so index 0 gives titrePage1.
        titre->setObjectName(QStringLiteral("titrePage%1").arg(i + 1));
        titre->setWordWrap(true);
        titre->setAlignment(Qt::AlignCenter);
        QFont f = titre->font();
        f.setBold(true);
        f.setPointSizeF(f.pointSizeF() * 1.5);
        titre->setFont(f);
        auto* texte = new QLabel(QString::fromUtf8(pages[i].texte), w);
        texte->setWordWrap(true);
        texte->setAlignment(Qt::AlignCenter);
        texte->setContentsMargins(32, 0, 32, 0);
        lw->addWidget(titre);
        lw->addWidget(texte, 1);
        _pages->addWidget(w);
    }
    l->addWidget(_pages, 1);

    auto* barre = new QHBoxLayout;
    barre->setContentsMargins(16, 8, 16, 16);
    _passer = new QPushButton(QStringLiteral("Passer"), this);
    _passer->setObjectName(QStringLiteral("boutonPasser"));
    _passer->setAccessibleName(QStringLiteral("Passer"));
    _passer->setFlat(true);
    barre->addWidget(_passer);
    barre->addStretch();
    _points = new QHBoxLayout;
    for (int i = 0; i < nombrePages; ++i) {
        auto* point = new QLabel(this);
        point->setFixedHeight(8);
        _points->addWidget(point);
    }
    barre->addLayout(_points);
    barre->addStretch();
    _suivant = new QPushButton(this);
    poserIcone(_suivant, QStringLiteral("arrow_forward"));
    _suivant->setObjectName(QStringLiteral("boutonSuivant"));
    _suivant->setAccessibleName(QStringLiteral("Page suivante"));
    barre->addWidget(_suivant);
    _commencer = new QPushButton(QStringLiteral("Commencer"), this);
    _commencer->setObjectName(QStringLiteral("boutonCommencer"));
    _commencer->setAccessibleName(QStringLiteral("Commencer"));
    barre->addWidget(_commencer);
    l->addLayout(barre);

    connect(_passer, &QPushButton::clicked, this, &OnboardingScreen::_goToHome);
    connect(_commencer, &QPushButton::clicked, this, &OnboardingScreen::_goToHome);
    // Needs no bound of its own, because allerA clamps the page it is given.
    connect(_suivant, &QPushButton::clicked, this, [this] { allerA(pageCourante() + 1); });
    // Comes last because it uses the stack, both buttons and the dots; it gives the bar its first
    // state, for page 0.
    actualiser();
}

int OnboardingScreen::pageCourante() const { return _pages->currentIndex(); }

void OnboardingScreen::allerA(int page)
{
    // With four pages the index stays within 0 to 3: the right arrow on the last page asks for 4
    // and gets 3, the left arrow on the first asks for -1 and gets 0.
    _pages->setCurrentIndex(std::clamp(page, 0, nombrePages - 1));
    actualiser();
}

void OnboardingScreen::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Right) allerA(pageCourante() + 1);
    else if (e->key() == Qt::Key_Left) allerA(pageCourante() - 1);
    else QWidget::keyPressEvent(e);
}

void OnboardingScreen::actualiser()
{
    // The next and start buttons exclude each other: next shows on pages 0 to 2, start on page 3
    // only.
    const bool derniere = pageCourante() == nombrePages - 1;
    _suivant->setVisible(!derniere);
    _commencer->setVisible(derniere);
    for (int i = 0; i < _points->count(); ++i) {
        // The cast is unchecked and holds because the constructor puts nothing but QLabels in this
        // row; a spacer or another widget added there would break it.
        auto* point = static_cast<QLabel*>(_points->itemAt(i)->widget());
        const bool actif = i == pageCourante();
        // The current page's dot is a bar 24 wide, the others are 8 by 8, which the radius of 4
        // turns into discs.
        point->setFixedWidth(actif ? 24 : 8);
        point->setStyleSheet(actif ? QStringLiteral("background:#1565c0;border-radius:4px;")
                                   : QStringLiteral("background:#bdbdbd;border-radius:4px;"));
    }
}

void OnboardingScreen::_goToHome()
{
    // Recorded before leaving, whether the user skipped or read to the end, so that SplashScreen
    // goes to HomeScreen on the next start.
    PreferencesService::instance().setOnboardingDone();
    if (auto* n = navigateurDe(this)) n->replace(creerPageConnexion(fenetrePortrait(this)));
}
}
