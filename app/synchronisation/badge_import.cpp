#include "synchronisation/badge_import.h"
#include "components/barre_message.h"
#include "components/feuille_bas.h"
#include "components/icone.h"
#include "components/navigateur.h"
#include "plateforme/journal.h"
#include "services/auto_sync_service.h"
#include "services/preferences_service.h"
#include "synchronisation/bandeau_import.h"
#include <QDialog>
#include <QDialogButtonBox>
#include <QApplication>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QTextDocument>
#include <QFontMetrics>
#include <QSet>
#include <QVBoxLayout>
#include <limits>
#include <typeinfo>

namespace zolt {

namespace {
constexpr int tailleBadge = 40;
// Its first place: this far from the right edge and above the bottom of the window.
constexpr int droiteBadge = 12;
constexpr int basBadge = 96;
// Wherever it is put, it stays this far inside the window.
constexpr int bordBadge = 4;
constexpr int pasBadge = 8;
// It keeps this far from what a screen shows, and lies this far inside a box it is laid on.
constexpr int ecartBadge = 2;
constexpr int retraitBoite = 6;

// The part of a widget that its ancestors let show, in the host's coordinates.
QRect partVisible(const QWidget* w, const QWidget* hote)
{
    QRect r(w->mapTo(hote, QPoint(0, 0)), w->size());
    for (const QWidget* p = w->parentWidget(); p && p != hote; p = p->parentWidget())
        r &= QRect(p->mapTo(hote, QPoint(0, 0)), p->size());
    return r & hote->rect();
}

// Where a label's text is drawn, in the coordinates of `hote`: a wrapped or rich text takes the
// whole label, a plain line only its width at the label's alignment.
QRect texteVisible(const QLabel* l, const QWidget* hote)
{
    QRect r = l->contentsRect();
    if (!l->wordWrap() && l->textFormat() != Qt::RichText && !Qt::mightBeRichText(l->text())) {
        const QFontMetrics fm(l->font());
        const QSize t(std::min(r.width(), fm.horizontalAdvance(l->text()) + 2), std::min(r.height(), fm.height() * int(l->text().count(QLatin1Char('\n')) + 1)));
        r = QStyle::alignedRect(l->layoutDirection(), l->alignment(), t, r);
    }
    const QRect visible = partVisible(l, hote);
    return QRect(l->mapTo(hote, r.topLeft()), r.size()) & visible;
}

QPoint dansFenetre(QPoint p, const QWidget* hote)
{
    return {std::clamp(p.x(), bordBadge, std::max(bordBadge, hote->width() - tailleBadge - bordBadge)),
            std::clamp(p.y(), bordBadge, std::max(bordBadge, hote->height() - tailleBadge - bordBadge))};
}

// The round badge: a cloud-download mark with a small orange dot at its upper right, pulsing
// gently; a press that moves drags it, a press that stays is a click.
class PastilleImport : public QPushButton {
public:
    PastilleImport(QWidget* hote, std::function<void(QPoint)> posee) : QPushButton(hote), _posee(std::move(posee))
    {
        setFixedSize(tailleBadge, tailleBadge);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        auto* effet = new QGraphicsOpacityEffect(this);
        setGraphicsEffect(effet);
        auto* pulsation = new QPropertyAnimation(effet, "opacity", this);
        pulsation->setDuration(2 * 1400);
        pulsation->setKeyValueAt(0, 1.0);
        pulsation->setKeyValueAt(0.5, 0.72);
        pulsation->setKeyValueAt(1, 1.0);
        pulsation->setEasingCurve(QEasingCurve::InOutSine);
        pulsation->setLoopCount(-1);
        pulsation->start();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(isDown() ? QColor(0x0d, 0x47, 0xa1) : QColor(0x15, 0x65, 0xc0));
        p.drawEllipse(rect().adjusted(1, 1, -1, -1));
        const int cote = 22;
        p.drawPixmap((width() - cote) / 2, (height() - cote) / 2, pixmapIcone(QStringLiteral("cloud_download"), cote, Qt::white));
        p.setBrush(QColor(0xff, 0x98, 0x00));
        p.setPen(QPen(Qt::white, 1.5));
        p.drawEllipse(QRectF(width() - 13, 2, 10, 10));
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        _depart = e->globalPosition().toPoint();
        _origine = pos();
        _glisse = false;
        QPushButton::mousePressEvent(e);
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        if (!(e->buttons() & Qt::LeftButton)) return QPushButton::mouseMoveEvent(e);
        const QPoint ecart = e->globalPosition().toPoint() - _depart;
        if (!_glisse && ecart.manhattanLength() < QApplication::startDragDistance()) return;
        // A drag is no click.
        _glisse = true;
        setDown(false);
        const QPoint p = dansFenetre(_origine + ecart, parentWidget());
        move(p);
        _posee(p);
    }

private:
    std::function<void(QPoint)> _posee;
    QPoint _depart;
    QPoint _origine;
    bool _glisse = false;
};
}

BadgeImport::BadgeImport(QWidget* hote) : QObject(hote), _hote(hote)
{
    // Screens come and go under the badge and lay their controls out after their first frame.
    _placement.setInterval(400);
    connect(&_placement, &QTimer::timeout, this, &BadgeImport::placer);
    hote->installEventFilter(this);
    auto& sync = AutoSyncService::instance();
    sync.setRacinePrete([] { return Navigateur::racine() != nullptr; });
    connect(&sync, &AutoSyncService::badgeImportChange, this, &BadgeImport::definir);
    connect(&sync, &AutoSyncService::feuilleImportDemandee, this, [this] {
        if (_hote) ouvrirFeuille(_hote);
    });
    connect(&sync, &AutoSyncService::basculeHorsLigneProposee, this, [this] {
        if (_hote) proposerBasculeHorsLigne(_hote);
    });
    connect(&sync, &AutoSyncService::importProgressChange, this, [this] {
        if (_hote && !_bandeau && AutoSyncService::instance().importProgress()) {
            _bandeau = new BandeauImport(_hote);
            _bandeau->show();
            _bandeau->raise();
        }
    });
    definir(sync.badgeImportVisible());
}

void BadgeImport::definir(bool visible)
{
    if (visible && _hote && !_badge) {
        auto* b = new PastilleImport(_hote, [this](QPoint p) { _posee = p; });
        b->setObjectName(QStringLiteral("badgeImportInitial"));
        b->setToolTip(QStringLiteral("Importation initiale à faire"));
        b->setAccessibleName(QStringLiteral("Importation initiale à faire"));
        connect(b, &QPushButton::clicked, this, [] { AutoSyncService::instance().ouvrirFeuilleImportInitial(); });
        _badge = b;
        placer();
        b->show();
        _placement.start();
    } else if (!visible && _badge) {
        _placement.stop();
        _badge->deleteLater();
        _badge = nullptr;
    }
}

bool BadgeImport::eventFilter(QObject* o, QEvent* e)
{
    if (o == _hote && _badge && (e->type() == QEvent::Resize || e->type() == QEvent::Show)) placer();
    return QObject::eventFilter(o, e);
}

void BadgeImport::placer()
{
    if (!_badge || !_hote) return;
    _badge->raise();
    if (_posee) {
        const QPoint p = dansFenetre(*_posee, _hote);
        if (_badge->pos() != p) _badge->move(p);
        return;
    }
    if (_badge->isDown()) return;
    // Until the user puts it somewhere, the badge floats over the screens but never over what
    // they show: a control, a label's words or picture, a widget that draws something of its own
    // (a chart, a logo, a progress bar); and never across the edge of a box (a card, a bar, a
    // framed panel), though it may lie wholly inside one where that box shows nothing. It takes
    // its corner when that is free, otherwise the first free place up the right edge, then up the
    // left, then anywhere from the bottom up, a place out of every box before one inside a box; a
    // screen with no free place at all gets the place that covers the least.
    const Obstacles o = obstacles();
    if (o.pleins == _obstacles.pleins && o.boites == _obstacles.boites && _hote->size() == _tailleMesuree && _badge->pos() == _placeChoisie) return;
    _obstacles = o;
    _tailleMesuree = _hote->size();
    const QSize taille(tailleBadge, tailleBadge);
    // How much a place covers: the things shown under it and the box edges it crosses.
    auto recouverts = [&](const QPoint& p) {
        const QRect r(p, taille);
        const QRect abords = r.adjusted(-ecartBadge, -ecartBadge, ecartBadge, ecartBadge);
        int n = 0;
        for (const QRect& plein : o.pleins) n += plein.intersects(abords);
        for (const QRect& b : o.boites)
            if (b.intersects(r)) n += !b.adjusted(retraitBoite, retraitBoite, -retraitBoite, -retraitBoite).contains(r);
        return n;
    };
    auto dansUneBoite = [&](const QPoint& p) {
        const QRect r(p, taille);
        return std::any_of(o.boites.begin(), o.boites.end(), [&](const QRect& b) { return b.intersects(r); });
    };
    const int bas = _hote->height() - bordBadge - tailleBadge;
    const int droite = _hote->width() - bordBadge - tailleBadge;
    const QPoint coin = dansFenetre({_hote->width() - droiteBadge - tailleBadge, _hote->height() - basBadge - tailleBadge}, _hote);
    QList<QPoint> places{coin};
    for (const int x : {coin.x(), bordBadge + droiteBadge})
        for (int y = bas; y >= bordBadge; y -= pasBadge) places << QPoint(x, y);
    for (int y = bas; y >= bordBadge; y -= pasBadge)
        for (int x = droite; x >= bordBadge; x -= pasBadge) places << QPoint(x, y);
    // A bar hardly higher than the badge holds it only on its middle line.
    for (const QRect& b : o.boites) {
        const QRect dedans = b.adjusted(retraitBoite, retraitBoite, -retraitBoite, -retraitBoite);
        if (dedans.height() < tailleBadge || dedans.width() < tailleBadge) continue;
        for (int x = dedans.right() + 1 - tailleBadge; x >= dedans.left(); x -= pasBadge) places << QPoint(x, dedans.center().y() - tailleBadge / 2);
    }
    QPoint meilleure = coin;
    std::optional<QPoint> dansBoite;
    int moins = std::numeric_limits<int>::max();
    for (const QPoint& p : std::as_const(places)) {
        const int n = recouverts(p);
        if (n == 0 && !dansUneBoite(p)) {
            meilleure = p;
            dansBoite.reset();
            moins = 0;
            break;
        }
        if (n == 0 && !dansBoite) dansBoite = p;
        if (n < moins) {
            moins = n;
            meilleure = p;
        }
    }
    if (dansBoite) meilleure = *dansBoite;
    _placeChoisie = meilleure;
    if (_badge->pos() != meilleure) _badge->move(meilleure);
}

BadgeImport::Obstacles BadgeImport::obstacles() const
{
    Obstacles o;
    const QList<QWidget*> tous = _hote->findChildren<QWidget*>();
    QList<const QWidget*> montres;
    QSet<const QWidget*> parents;   // the shown widgets that hold a shown widget
    QSet<const QWidget*> focalisables;
    for (const QWidget* w : tous) {
        if (w == _badge || _badge->isAncestorOf(w) || !w->isVisible() || w->isWindow()) continue;
        montres << w;
        parents.insert(w->parentWidget());
        if (w->focusPolicy() != Qt::NoFocus && !qobject_cast<const QScrollArea*>(w)) focalisables.insert(w);
    }
    // A control takes the focus and holds no other such widget (a screen or a sheet that takes
    // the focus is no control; a scroll area only scrolls what it holds).
    QSet<const QWidget*> conteneurs;
    for (const QWidget* w : std::as_const(focalisables))
        for (const QWidget* p = w->parentWidget(); p && p != _hote; p = p->parentWidget())
            if (focalisables.contains(p)) conteneurs.insert(p);
    for (const QWidget* w : std::as_const(montres)) {
        const QString style = w->styleSheet();
        const bool peint = style.contains(QLatin1String("background")) || style.contains(QLatin1String("border"));
        const auto* cadre = qobject_cast<const QFrame*>(w);
        const bool encadre = cadre && cadre->frameShape() != QFrame::NoFrame && cadre->frameWidth() > 0;
        QRect r;
        if (focalisables.contains(w) && !conteneurs.contains(w)) {
            r = partVisible(w, _hote);
        } else if (const auto* l = qobject_cast<const QLabel*>(w); l && !l->text().trimmed().isEmpty()) {
            r = (peint || encadre) ? partVisible(l, _hote) : texteVisible(l, _hote);
        } else if (parents.contains(w)) {
            // A box holds other widgets: what it draws is its edge and background.
            if (peint || encadre) {
                if (const QRect b = partVisible(w, _hote); !b.isEmpty()) o.boites << b;
            }
            continue;
        } else {
            // A widget with nothing inside it: a bare widget, an unframed frame, an empty stack of
            // pages or a label with neither words nor picture draws nothing (told by its C++
            // type: a widget class that paints may declare no meta-object of its own).
            const auto* l = qobject_cast<const QLabel*>(w);
            const bool nu = (typeid(*w) == typeid(QWidget) || typeid(*w) == typeid(QFrame) ||
                             w->inherits("QStackedWidget") || (l && l->pixmap().isNull())) &&
                            !peint && !encadre && !w->autoFillBackground();
            if (nu) continue;
            r = partVisible(w, _hote);
        }
        if (!r.isEmpty()) o.pleins << r;
    }
    return o;
}

void BadgeImport::ouvrirFeuille(QWidget* hote)
{
    QString nom;
    try {
        auto& p = prefs();
        nom = p.texte(QStringLiteral("nomsuccursale"));
        if (nom.isEmpty()) nom = p.texte(QStringLiteral("idsuc"));
    } catch (...) {
    }
    auto* f = new FeuilleBas(hote, 0.62, QStringLiteral("feuilleImportInitial"));
    auto* racine = new QVBoxLayout(f->panneau());
    auto* poignee = new QLabel(QStringLiteral("━━━"), f->panneau());
    poignee->setAlignment(Qt::AlignCenter);
    poignee->setStyleSheet(QStringLiteral("color:#bdbdbd;"));
    racine->addWidget(poignee);
    auto* defil = new QScrollArea(f->panneau());
    defil->setWidgetResizable(true);
    defil->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    defil->setFrameShape(QFrame::NoFrame);
    auto* contenu = new QWidget(defil);
    auto* l = new QVBoxLayout(contenu);
    auto* tete = new QHBoxLayout;
    tete->addWidget(etiquetteIcone(QStringLiteral("cloud_download"), 28, QColor(0x15, 0x65, 0xc0), contenu));
    auto* titre = new QLabel(QStringLiteral("Importation initiale"), contenu);
    titre->setObjectName(QStringLiteral("titreFeuilleImport"));
    titre->setStyleSheet(QStringLiteral("font-size:18px;font-weight:bold;"));
    tete->addWidget(titre, 1);
    l->addLayout(tete);
    auto* intro = new QLabel(nom.isEmpty() ? QStringLiteral("Cet appareil ne contient encore aucune donnée pour cette succursale.")
                                           : QStringLiteral("Cet appareil ne contient encore aucune donnée pour la succursale « ") + nom + QStringLiteral(" »."),
                             contenu);
    intro->setObjectName(QStringLiteral("introFeuilleImport"));
    intro->setWordWrap(true);
    l->addWidget(intro);
    const QList<QPair<QString, QString>> points = {
        {QStringLiteral("file_download"), QStringLiteral("L'import initial télécharge depuis le serveur tout l'historique de cette succursale : produits, stock, ventes, "
                                              "clients, mouvements et réglages.")},
        {QStringLiteral("security"), QStringLiteral("Aucun doublon : chaque ligne est reconnue par son identifiant unique. Ce qui existe déjà est simplement mis à jour.")},
        {QStringLiteral("hourglass_empty"), QStringLiteral("Il tourne en arrière-plan : vous pouvez continuer à travailler. Un bandeau déplaçable indique la progression.")},
        {QStringLiteral("wifi"), QStringLiteral("Une connexion internet est nécessaire. Selon la quantité de données, cela peut prendre plusieurs minutes.")}};
    for (const auto& [i, t] : points) {
        auto* ligne = new QHBoxLayout;
        auto* m = etiquetteIcone(i, 22, QColor(0x15, 0x65, 0xc0), contenu);
        ligne->addWidget(m, 0, Qt::AlignTop);
        auto* texte = new QLabel(t, contenu);
        texte->setWordWrap(true);
        ligne->addWidget(texte, 1);
        l->addLayout(ligne);
    }
    l->addStretch();
    defil->setWidget(contenu);
    racine->addWidget(defil, 1);
    auto* boutons = new QHBoxLayout;
    auto* plusTard = new QPushButton(QStringLiteral("Plus tard"), f->panneau());
    plusTard->setObjectName(QStringLiteral("plusTard"));
    auto* lancer = new QPushButton(QStringLiteral("Lancer l'importation"), f->panneau());
    poserIcone(lancer, QStringLiteral("cloud_download"), Qt::white);
    lancer->setObjectName(QStringLiteral("lancerImportation"));
    lancer->setStyleSheet(QStringLiteral("background:#1565c0;color:white;padding:8px;border-radius:8px;"));
    boutons->addWidget(plusTard, 1);
    boutons->addWidget(lancer, 2);
    racine->addLayout(boutons);
    QObject::connect(plusTard, &QPushButton::clicked, f, &FeuilleBas::fermer);
    QObject::connect(lancer, &QPushButton::clicked, f, [f] {
        f->fermer();
        [](void) -> QCoro::Task<> {
            try {
                co_await AutoSyncService::instance().lancerImportInitial();
            } catch (const std::exception& e) {
                AutoSyncService::logAuto(QStringLiteral("import initial: ") + QString::fromUtf8(e.what()));
            }
        }();
    });
    f->ouvrir();
}

void BadgeImport::proposerBasculeHorsLigne(QWidget* hote)
{
    auto* d = new QDialog(hote);
    d->setObjectName(QStringLiteral("propositionHorsLigne"));
    d->setWindowTitle(QStringLiteral("Connexion internet interrompue"));
    d->setAttribute(Qt::WA_DeleteOnClose);
    auto* l = new QVBoxLayout(d);
    auto* titre = new QLabel(QStringLiteral("Connexion internet interrompue"), d);
    titre->setStyleSheet(QStringLiteral("font-weight:bold;font-size:15px;"));
    l->addWidget(titre);
    auto* defil = new QScrollArea(d);
    defil->setWidgetResizable(true);
    defil->setFrameShape(QFrame::NoFrame);
    auto* texte = new QLabel(QStringLiteral("Le serveur est injoignable pour le moment.\n\nBonne nouvelle : vos données sont déjà copiées sur cet appareil "
                                            "(miroir automatique). Vous pouvez basculer en mode HORS LIGNE et continuer à travailler normalement — tout "
                                            "sera renvoyé en ligne automatiquement dès le retour de la connexion."),
                             defil);
    texte->setObjectName(QStringLiteral("textePropositionHorsLigne"));
    texte->setWordWrap(true);
    texte->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    defil->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    defil->setWidget(texte);
    l->addWidget(defil, 1);
    auto* b = new QDialogButtonBox(d);
    auto* rester = b->addButton(QStringLiteral("Rester en ligne"), QDialogButtonBox::RejectRole);
    rester->setObjectName(QStringLiteral("resterEnLigne"));
    auto* basculer = b->addButton(QStringLiteral("Basculer hors ligne"), QDialogButtonBox::AcceptRole);
    basculer->setObjectName(QStringLiteral("basculerHorsLigne"));
    basculer->setDefault(true);
    QObject::connect(rester, &QPushButton::clicked, d, &QDialog::reject);
    QObject::connect(basculer, &QPushButton::clicked, d, [d, hote] {
        try {
            prefs().setString(QStringLiteral("internet_only"), QStringLiteral("non"));
        } catch (const std::exception& e) {
            journal(QStringLiteral("⚠️ [AutoSync] bascule hors ligne : ") + QString::fromUtf8(e.what()));
        }
        d->accept();
        BarreMessage::afficher(hote,
                               QStringLiteral("Mode hors ligne activé : vous travaillez sur la copie locale. Réactivez « Dépendre à 100% d'internet » "
                                              "dans le profil quand la connexion sera rétablie."),
                               BarreMessage::neutre(), 6000);
    });
    l->addWidget(b);
    d->resize(460, 300);
    d->open();
}
}
