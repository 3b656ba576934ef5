/*
 * Draws the floating update card and keeps it placed over its window. The card holds no update
 * state of its own: on each bandeauChange it reads the service's content and either moves the
 * progress values in place (avancer) or builds new content for the phase (reconstruire). Its
 * buttons call back into AppUpdateService, whose next change comes back through the same signal.
 * Placement is worked out again after a rebuild, a drag, a window resize or a change of layout.
 */
#include "maj/maj_bandeau.h"
#include "components/icone.h"
#include "components/bouton_outil.h"
#include "maj/app_update_service.h"
#include "maj/update_dialogues.h"
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolt {

// A ring given a fraction shows that share; one without it spins. The choice is fixed here, since
// setFraction does nothing on a spinning ring.
AnneauProgression::AnneauProgression(std::optional<double> fraction, QWidget* parent) : QWidget(parent), _fraction(fraction)
{
    setObjectName(QStringLiteral("anneauProgression"));
    setFixedSize(18, 18);
    if (!_fraction) {
        auto* t = new QTimer(this);
        connect(t, &QTimer::timeout, this, [this] {
            // 30 degrees every 80 ms is 12 steps a turn, a little under one second.
            _angle = (_angle + 30) % 360;
            update();
        });
        t->start(80);
    }
}

void AnneauProgression::setFraction(double fraction)
{
    if (!_fraction) return;
    _fraction = fraction;
    update();
}

void AnneauProgression::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The inset leaves room for the 2-pixel pen and its round ends, which would otherwise be
    // clipped at the widget's edge.
    const QRectF r = QRectF(rect()).adjusted(2, 2, -2, -2);
    p.setPen(QPen(palette().color(QPalette::Mid), 2));
    p.drawEllipse(r);
    p.setPen(QPen(palette().color(QPalette::Highlight), 2, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arcs in sixteenths of a degree, counter-clockwise from three o'clock. The arc
    // starts at the top and the minus sign turns it clockwise: a fraction of 0.25 gives -1440, a
    // quarter turn. The spinning form is a fixed arc of 100 degrees.
    if (_fraction)
        p.drawArc(r, 90 * 16, -int(*_fraction * 360 * 16));
    else
        p.drawArc(r, -_angle * 16, 100 * 16);
}

namespace {
// What a banner shows apart from the progress values, so that a step of a download changes
// only those values.
QString formeDe(const MajBandeau& b)
{
    // The message counts only as empty or not: new text fits the existing label, but a label
    // appearing or going away needs a rebuild. Gaining or losing the progress value also does,
    // because the ring and the bar are built differently for it.
    return QStringLiteral("%1|%2|%3|%4|%5")
        .arg(int(b.phase))
        .arg(b.version ? b.version->version : QString())
        .arg(b.obligatoire)
        .arg(b.progression.has_value())
        .arg(b.message.isEmpty());
}

// Made without a parent; the layout it is added to gives it one. A size of 0 keeps the default
// font size.
QLabel* texte(const QString& t, const QString& nom, int taillePoints = 0, bool gras = false, const char* couleur = nullptr)
{
    auto* l = new QLabel(t);
    l->setObjectName(nom);
    l->setWordWrap(true);
    QFont f = l->font();
    if (taillePoints > 0) f.setPointSize(taillePoints);
    f.setBold(gras);
    l->setFont(f);
    if (couleur) l->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1String(couleur)));
    return l;
}

QLabel* symbole(const QString& nomIcone, const char* couleur = nullptr)
{
    auto* l = etiquetteIcone(nomIcone, 22, couleur ? QColor(QLatin1String(couleur)) : QColor());
    l->setObjectName(QStringLiteral("bandeauSymbole"));
    return l;
}

QPushButton* bouton(const QString& nom, const QString& libelle, const QString& nomIcone = {})
{
    auto* b = new QPushButton(libelle);
    b->setObjectName(nom);
    b->setAccessibleName(libelle);
    if (!nomIcone.isEmpty()) poserIcone(b, nomIcone);
    return b;
}

// Works in thousandths, so 0.375 becomes 375; avancer uses the same scale when it moves the bar.
QProgressBar* barre(std::optional<double> fraction)
{
    auto* b = new QProgressBar;
    b->setObjectName(QStringLiteral("bandeauProgression"));
    b->setAccessibleName(QStringLiteral("Progression"));
    b->setTextVisible(false);
    b->setFixedHeight(5);
    if (fraction) {
        b->setRange(0, 1000);
        b->setValue(int(*fraction * 1000));
    } else {
        b->setRange(0, 0);   // runs without end
    }
    return b;
}
}

// The window must not be null: it becomes the parent and is watched for resizes.
BandeauMiseAJour::BandeauMiseAJour(QWidget* fenetre) : QFrame(fenetre)
{
    setObjectName(QStringLiteral("BandeauMiseAJour"));
    setAccessibleName(QStringLiteral("Mise à jour"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#BandeauMiseAJour { background: palette(base); border: 1px solid palette(mid); border-radius: 12px; }"));
    auto* ombre = new QGraphicsDropShadowEffect(this);
    ombre->setBlurRadius(16);
    ombre->setOffset(0, 3);
    ombre->setColor(QColor(0, 0, 0, 90));
    setGraphicsEffect(ombre);
    _racine = new QVBoxLayout(this);
    _racine->setContentsMargins(12, 10, 8, 8);
    fenetre->installEventFilter(this);
    connect(&AppUpdateService::instance(), &AppUpdateService::bandeauChange, this, &BandeauMiseAJour::reconstruire);
    // The content was set before this widget existed and its signal has passed, so the first
    // drawing is asked for here.
    reconstruire();
}

// Gives the card's rectangle from the window size and, if the user moved it, the dragged position.
// With both margins 0, a 1000 by 700 window gives a width of 300, a left of 350 and a top of 700 -
// 162 = 538. A window 280 wide gives a width of 264 and a left of 8. A dragged card keeps 4 pixels
// at the sides, and its top stays at least 60 pixels above the bottom edge.
QRect BandeauMiseAJour::placer(QSize fenetre, int hauteur, std::optional<QPoint> deplace, int margeHaut, int margeBas)
{
    const int W = fenetre.width();
    const int H = fenetre.height();
    const int largeur = std::min(W - 16, 300);
    const int gauche = qBound(4, deplace ? deplace->x() : (W - largeur) / 2, std::max(4, W - largeur - 4));
    const int haut = qBound(margeHaut + 4, deplace ? deplace->y() : H - margeBas - 162, H - 60);
    return {gauche, haut, largeur, hauteur};
}

void BandeauMiseAJour::replacer()
{
    QWidget* fenetre = parentWidget();
    if (!fenetre) return;
    // The same width as in placer, and the two must stay equal: the labels wrap, so the height is
    // right only for the width that the card really gets.
    const int largeur = std::min(fenetre->width() - 16, 300);
    const int hauteur = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(largeur) : sizeHint().height();
    setGeometry(placer(fenetre->size(), hauteur, _deplace));
    raise();
}

bool BandeauMiseAJour::event(QEvent* e)
{
    // A line that wraps differently changes the card's height: place it again.
    if (e->type() == QEvent::LayoutRequest) QTimer::singleShot(0, this, &BandeauMiseAJour::replacer);
    return QFrame::event(e);
}

// A child added to the window is stacked above the card, so replacer runs then too, for its
// raise(). The event is passed on, and the window still handles it.
bool BandeauMiseAJour::eventFilter(QObject* objet, QEvent* evenement)
{
    if (objet == parentWidget() && (evenement->type() == QEvent::Resize || evenement->type() == QEvent::ChildAdded))
        QTimer::singleShot(0, this, &BandeauMiseAJour::replacer);
    return QFrame::eventFilter(objet, evenement);
}

void BandeauMiseAJour::mousePressEvent(QMouseEvent* e)
{
    // Global coordinates, because the card moves under the pointer during a drag and local ones
    // would shift with it.
    _depart = e->globalPosition().toPoint();
    _origine = pos();
    e->accept();
}

void BandeauMiseAJour::mouseMoveEvent(QMouseEvent* e)
{
    if (!(e->buttons() & Qt::LeftButton)) return;
    // The position is kept as dragged, without limits; placer applies them at each placing, so
    // they follow the window's current size.
    _deplace = _origine + (e->globalPosition().toPoint() - _depart);
    replacer();
    e->accept();
}

// Updates a running download or verification in place and returns true, or returns false when the
// content has to be rebuilt. Rebuilding at each step would replace the Annuler button while it is
// being pressed and restart a spinning ring.
bool BandeauMiseAJour::avancer()
{
    const auto& bandeau = AppUpdateService::instance().bandeau();
    // A different form means that the widgets on screen do not suit the new content, for instance
    // after a change of phase or version.
    if (!bandeau || !_contenu || formeDe(*bandeau) != _forme) return false;
    if (bandeau->phase != MajPhase::telechargement && bandeau->phase != MajPhase::verification) return false;
    if (bandeau->progression) {
        if (_anneau) _anneau->setFraction(*bandeau->progression);
        if (_barre) _barre->setValue(int(*bandeau->progression * 1000));
    }
    if (_ligneProgression) _ligneProgression->setText(bandeau->message);
    return true;
}

// Redraws from the service's current content. Without content the card only hides; deleting it is
// left to the service.
void BandeauMiseAJour::reconstruire()
{
    if (avancer()) return;
    auto& service = AppUpdateService::instance();
    if (_contenu) {
        // Out of the tree at once (finders see only the new content), deleted once the click
        // that may have led here has returned.
        _contenu->hide();
        _contenu->setParent(nullptr);
        _contenu->deleteLater();
        _contenu = nullptr;
    }
    const auto& bandeau = service.bandeau();
    if (!bandeau) {
        hide();
        return;
    }
    // A copy, so that the rest of the build works on one fixed content.
    const MajBandeau b = *bandeau;
    // Remembered for avancer, which compares the next content with it.
    _forme = formeDe(b);
    const std::optional<VersionDistante> v = b.version;
    const QString version = v ? v->version : QString();

    _contenu = new QWidget(this);
    auto* colonne = new QVBoxLayout(_contenu);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(6);
    auto* entete = new QHBoxLayout;
    colonne->addLayout(entete);
    auto* boutons = new QHBoxLayout;
    boutons->addStretch(1);
    bool avecBoutons = false;
    // Handed to the service as a guarded pointer, so an installation still waiting on a dialog can
    // notice that the card is gone.
    QPointer<BandeauMiseAJour> moi(this);

    auto ajouterPlusTard = [&] {
        auto* p = bouton(QStringLiteral("boutonPlusTard"), QStringLiteral("Plus tard"));
        p->setEnabled(v.has_value());
        connect(p, &QPushButton::clicked, this, [] { AppUpdateService::instance().reporter(); });
        boutons->addWidget(p);
        avecBoutons = true;
    };

    switch (b.phase) {
    case MajPhase::proposition: {
        entete->addWidget(symbole(QStringLiteral("system_update_alt")));
        QString titre = QStringLiteral("Nouvelle version ") + version + QStringLiteral(" disponible");
        if (v && !v->tailleLisible().isEmpty()) titre += QStringLiteral(" · ") + v->tailleLisible();
        entete->addWidget(texte(titre, QStringLiteral("bandeauTitre"), 0, true), 1);
        const QString notes = v ? v->notes.trimmed() : QString();
        if (!notes.isEmpty()) {
            auto* n = texte(notes, QStringLiteral("bandeauNotes"));
            // Two lines at most, cut with an ellipsis.
            const QFontMetrics fm(n->font());
            // The width is measured as if on one line: 520 pixels, two lines of 260, a little
            // narrower than the card's inner width. The maximum height below holds the label to
            // two lines if the wrapping uses more.
            n->setText(fm.elidedText(notes, Qt::ElideRight, 2 * 260));
            n->setMaximumHeight(2 * fm.lineSpacing() + 2);
            colonne->addWidget(n);
        }
        if (b.obligatoire) colonne->addWidget(texte(QStringLiteral("Mise à jour requise."), QStringLiteral("bandeauObligatoire"), 0, false, maj::rouge));
        // A mandatory update gets no way to postpone it.
        if (!b.obligatoire) ajouterPlusTard();
        auto* maj = bouton(QStringLiteral("boutonMettreAJour"), QStringLiteral("Mettre à jour"), QStringLiteral("file_download"));
        maj->setEnabled(v.has_value());
        // The version is captured by value, since the local one is gone by the time of the click.
        connect(maj, &QPushButton::clicked, this, [v, moi] {
            if (v) AppUpdateService::instance().telechargerEtInstaller(*v, QPointer<QWidget>(moi.data()));
        });
        boutons->addWidget(maj);
        avecBoutons = true;
        break;
    }
    case MajPhase::telechargement:
    case MajPhase::verification: {
        const bool telechargement = b.phase == MajPhase::telechargement;
        _anneau = new AnneauProgression(b.progression);
        entete->addWidget(_anneau);
        entete->addWidget(texte(telechargement ? QStringLiteral("Téléchargement de la version ") + version
                                               : QStringLiteral("Vérification de la version ") + version + QStringLiteral("…"),
                                QStringLiteral("bandeauTitre"), 0, true),
                          1);
        // Only the download can be cancelled; the verification has no such button.
        if (telechargement) {
            auto* annuler = boutonOutil(nullptr, QStringLiteral("boutonAnnuler"), QStringLiteral("Annuler"), QStringLiteral("close"));
            connect(annuler, &QToolButton::clicked, this, [] { AppUpdateService::instance().annulerTelechargement(); });
            entete->addWidget(annuler);
        }
        _barre = barre(b.progression);
        colonne->addWidget(_barre);
        // An empty message creates no label. When text first appears, formeDe changes and a
        // rebuild adds the line.
        if (!b.message.isEmpty()) {
            _ligneProgression = texte(b.message, QStringLiteral("bandeauMessage"));
            colonne->addWidget(_ligneProgression);
        }
        colonne->addWidget(texte(QStringLiteral("Vous pouvez continuer à travailler."), QStringLiteral("bandeauContinuer"), 8));
        break;
    }
    case MajPhase::pret: {
        entete->addWidget(symbole(QStringLiteral("download_done"), maj::vert));
        entete->addWidget(texte(QStringLiteral("Version ") + version + QStringLiteral(" téléchargée"), QStringLiteral("bandeauTitre"), 0, true), 1);
        colonne->addWidget(texte(QStringLiteral("Le fichier est déjà sur l'appareil. L'installer ne retéléchargera rien."),
                                 QStringLiteral("bandeauMessage")));
        // This call also sets avecBoutons, on which the Installer button relies: without it the
        // row would be deleted below instead of being added.
        ajouterPlusTard();
        auto* installer = bouton(QStringLiteral("boutonInstaller"), QStringLiteral("Installer"), QStringLiteral("install_desktop"));
        installer->setEnabled(v.has_value());
        connect(installer, &QPushButton::clicked, this, [v, moi] {
            if (v) AppUpdateService::instance().installerPaquetPret(*v, QPointer<QWidget>(moi.data()));
        });
        boutons->addWidget(installer);
        break;
    }
    case MajPhase::info: {
        entete->addWidget(symbole(QStringLiteral("info")));
        entete->addWidget(texte(b.message, QStringLiteral("bandeauMessage")), 1);
        auto* fermer = boutonOutil(nullptr, QStringLiteral("boutonFermer"), QStringLiteral("Fermer"), QStringLiteral("close"));
        connect(fermer, &QToolButton::clicked, this, [] { AppUpdateService::instance().cacherBandeau(); });
        entete->addWidget(fermer);
        break;
    }
    }
    // The row has no parent until it joins the column, so an unused one, as in the download and
    // message phases, has to be deleted by hand.
    if (avecBoutons)
        colonne->addLayout(boutons);
    else
        delete boutons;
    _racine->addWidget(_contenu);
    _contenu->show();   // at once, so that the height below counts it
    show();
    replacer();
}
}
