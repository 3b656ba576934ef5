#include "synchronisation/badge_import.h"
#include "components/barre_message.h"
#include "components/feuille_bas.h"
#include "components/navigateur.h"
#include "plateforme/journal.h"
#include "services/auto_sync_service.h"
#include "services/preferences_service.h"
#include "synchronisation/bandeau_import.h"
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QStyle>
#include <QVBoxLayout>

namespace zolt {

namespace {
constexpr int tailleBadge = 48;
constexpr int margeBadge = 24;
constexpr int pasBadge = 8;

// The part of a widget that its ancestors let show, in the host's coordinates.
QRect partVisible(const QWidget* w, const QWidget* hote)
{
    QRect r(w->mapTo(hote, QPoint(0, 0)), w->size());
    for (const QWidget* p = w->parentWidget(); p && p != hote; p = p->parentWidget())
        r &= QRect(p->mapTo(hote, QPoint(0, 0)), p->size());
    return r & hote->rect();
}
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
        auto* b = new QPushButton(QStringLiteral("⇩"), _hote);
        b->setObjectName(QStringLiteral("badgeImportInitial"));
        b->setToolTip(QStringLiteral("Importation initiale à faire"));
        b->setAccessibleName(QStringLiteral("Importation initiale à faire"));
        b->setFixedSize(tailleBadge, tailleBadge);
        b->setStyleSheet(QStringLiteral("QPushButton{border-radius:24px;background:#1565c0;color:white;font-size:20px;}"));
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
    // The badge floats over the screens but never over one of their controls: the bottom-right
    // corner when it is free, otherwise the first free place up the right edge, then up the left.
    // The controls are the widgets that take the focus and hold no other such widget (a screen
    // or a sheet that takes the focus is no control; a scroll area only scrolls what it holds).
    QSet<const QWidget*> focalisables;
    for (QWidget* w : _hote->findChildren<QWidget*>())
        if (w != _badge && w->isVisible() && !w->isWindow() && w->focusPolicy() != Qt::NoFocus && !qobject_cast<QScrollArea*>(w))
            focalisables.insert(w);
    QSet<const QWidget*> conteneurs;
    for (const QWidget* w : std::as_const(focalisables))
        for (const QWidget* p = w->parentWidget(); p && p != _hote; p = p->parentWidget())
            if (focalisables.contains(p)) conteneurs.insert(p);
    QList<QRect> occupes;
    for (const QWidget* w : std::as_const(focalisables)) {
        if (conteneurs.contains(w)) continue;
        const QRect r = partVisible(w, _hote);
        if (!r.isEmpty()) occupes << r;
    }
    auto libre = [&](const QRect& r) {
        for (const QRect& o : occupes)
            if (o.intersects(r)) return false;
        return true;
    };
    const int bas = _hote->height() - margeBadge - tailleBadge;
    for (const int x : {_hote->width() - margeBadge - tailleBadge, margeBadge}) {
        for (int y = bas; y >= margeBadge; y -= pasBadge) {
            const QRect r(x, y, tailleBadge, tailleBadge);
            if (libre(r)) {
                if (_badge->pos() != r.topLeft()) _badge->move(r.topLeft());
                _badge->raise();
                return;
            }
        }
    }
    // A screen full of controls: the corner.
    _badge->move(_hote->width() - margeBadge - tailleBadge, bas);
    _badge->raise();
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
    auto* icone = new QLabel(contenu);
    icone->setPixmap(contenu->style()->standardIcon(QStyle::SP_ArrowDown).pixmap(28, 28));
    tete->addWidget(icone);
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
    const QList<QPair<QStyle::StandardPixmap, QString>> points = {
        {QStyle::SP_ArrowDown, QStringLiteral("L'import initial télécharge depuis le serveur tout l'historique de cette succursale : produits, stock, ventes, "
                                              "clients, mouvements et réglages.")},
        {QStyle::SP_MessageBoxInformation, QStringLiteral("Aucun doublon : chaque ligne est reconnue par son identifiant unique. Ce qui existe déjà est simplement mis à jour.")},
        {QStyle::SP_BrowserReload, QStringLiteral("Il tourne en arrière-plan : vous pouvez continuer à travailler. Un bandeau déplaçable indique la progression.")},
        {QStyle::SP_DriveNetIcon, QStringLiteral("Une connexion internet est nécessaire. Selon la quantité de données, cela peut prendre plusieurs minutes.")}};
    for (const auto& [i, t] : points) {
        auto* ligne = new QHBoxLayout;
        auto* m = new QLabel(contenu);
        m->setPixmap(contenu->style()->standardIcon(i).pixmap(22, 22));
        m->setAlignment(Qt::AlignTop);
        ligne->addWidget(m);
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
    auto* lancer = new QPushButton(f->style()->standardIcon(QStyle::SP_ArrowDown), QStringLiteral("Lancer l'importation"), f->panneau());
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
