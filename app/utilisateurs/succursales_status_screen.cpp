/*
 * Turns the time of a branch's last sale into a colour and a French label, and lists both in a
 * dialog that polls the server. ouvrir shows the dialog, starts the timer and runs the first
 * _fetch. Each _fetch records its outcome in _lignes, _erreur, _chargement and _derniereMaj, and
 * redessiner derives the page shown, the rows, the stale band and the footer from those four
 * fields. A failed fetch leaves _lignes alone, so old rows stay visible beside the error. The
 * three band builders create the widgets that redessiner writes to, so they have to run before its
 * first call.
 */
#include "utilisateurs/succursales_status_screen.h"
#include "components/icone.h"
#include <algorithm>
#include "components/bouton_outil.h"
#include "plateforme/horloge.h"
#include "services/api_http.h"
#include "services/preferences_service.h"
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QSequentialAnimationGroup>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace zolt {

namespace {
using namespace std::chrono_literals;

// The time of the last activity, or nothing when there is none; `illisible` when a text is
// there but does not parse.
std::optional<QDateTime> lireInstant(const std::optional<QString>& lastSys, bool& illisible)
{
    // Reset on entry, so a caller can tell a missing time (false) from a text that did not parse
    // (true); both return nothing.
    illisible = false;
    if (!lastSys) return std::nullopt;
    QString t = lastSys->trimmed();
    if (t.isEmpty() || t == QLatin1String("null")) return std::nullopt;
    // Only the first blank becomes a T: "2024-05-01 10:20:30" turns into "2024-05-01T10:20:30",
    // which the ISO parser reads. A text that already has the T passes unchanged.
    const qsizetype blanc = t.indexOf(QLatin1Char(' '));
    if (blanc >= 0) t[blanc] = QLatin1Char('T');
    QDateTime d = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!d.isValid()) {
        // When the date-time parse fails, the text is tried as a date alone and counts from the
        // start of that day.
        const QDate jour = QDate::fromString(t, Qt::ISODate);
        if (jour.isValid()) d = jour.startOfDay();
    }
    if (!d.isValid()) {
        illisible = true;
        return std::nullopt;
    }
    return d;
}
}

CouleurStatut computeColor(const std::optional<QString>& lastSys, const QDateTime& maintenant)
{
    bool illisible = false;
    const auto t = lireInstant(lastSys, illisible);
    // A missing time and an unreadable one are both grey; only computeLabel tells them apart.
    if (!t) return CouleurStatut::Gris;
    // msecsTo compares instants, so a text carrying a UTC offset is measured correctly against a
    // local now. A time later than now gives a negative count, which passes the first test and
    // comes out green.
    const qint64 secondes = t->msecsTo(maintenant) / 1000;
    if (secondes / 3600 < 24) return CouleurStatut::Vert;
    // Whole days decide, with the fraction dropped. At 71 h 59 min, 259140 / 86400 is 2 and the
    // branch is orange; at 72 h, 259200 / 86400 is 3 and it turns red.
    if (secondes / 86400 >= 3) return CouleurStatut::Rouge;
    return CouleurStatut::Orange;
}

CouleurStatut computeColor(const std::optional<QString>& lastSys) { return computeColor(lastSys, Horloge::maintenant()); }

QString computeLabel(const std::optional<QString>& lastSys, const QDateTime& maintenant)
{
    bool illisible = false;
    const auto t = lireInstant(lastSys, illisible);
    // An unreadable text is shown as the server sent it, so the user sees the value itself. The
    // dereference holds because illisible is set only when lastSys has a value.
    if (!t) return illisible ? *lastSys : QStringLiteral("Aucune vente enregistrée");
    const qint64 secondes = t->msecsTo(maintenant) / 1000;
    // The tests run from the shortest span to the longest, and each relies on the earlier ones
    // having failed. Every division drops the remainder: 119 s reads "il y a 1 min" and 47 h reads
    // "il y a 1 j".
    if (secondes < 60) return QStringLiteral("À l'instant");
    if (secondes / 60 < 60) return QStringLiteral("il y a %1 min").arg(secondes / 60);
    if (secondes / 3600 < 24) return QStringLiteral("il y a %1 h").arg(secondes / 3600);
    const qint64 jours = secondes / 86400;
    if (jours < 30) return QStringLiteral("il y a %1 j").arg(jours);
    // From 365 days the date replaces the count, and this test has to come before the months.
    // Below it, months are days / 30 rounded to the nearest: 44 days give 1, 45 give 2 and 364
    // give 12.
    if (jours >= 365) return QStringLiteral("depuis le ") + t->toString(QStringLiteral("dd/MM/yyyy"));
    return QStringLiteral("il y a %1 mois").arg(std::lround(double(jours) / 30.0));
}

QString computeLabel(const std::optional<QString>& lastSys) { return computeLabel(lastSys, Horloge::maintenant()); }

QColor couleurDe(CouleurStatut c)
{
    switch (c) {
    case CouleurStatut::Vert: return QColor(0x2e, 0x7d, 0x32);
    case CouleurStatut::Orange: return QColor(0xef, 0x6c, 0x00);
    case CouleurStatut::Rouge: return QColor(0xc6, 0x28, 0x28);
    // Grey leaves the switch and shares the final return, which also covers a value outside the
    // enumeration. With no default label, a compiler can warn when a new colour is not handled
    // here.
    case CouleurStatut::Gris: break;
    }
    return QColor(0x9e, 0x9e, 0x9e);
}

// _buildRow stores this name in the row's "couleur" property, which lets the state be read without
// comparing pixels.
QString nomCouleur(CouleurStatut c)
{
    switch (c) {
    case CouleurStatut::Vert: return QStringLiteral("vert");
    case CouleurStatut::Orange: return QStringLiteral("orange");
    case CouleurStatut::Rouge: return QStringLiteral("rouge");
    case CouleurStatut::Gris: break;
    }
    return QStringLiteral("gris");
}

// ---- pulsing dot ---------------------------------------------------------------------------

PulseDot::PulseDot(QWidget* parent) : QWidget(parent)
{
    setFixedSize(8, 8);
    setAccessibleName(QStringLiteral("Mise à jour automatique"));
    auto* groupe = new QSequentialAnimationGroup(this);
    // One second up from 0.3 to 1.0, then one second down. The second half ends where the first
    // begins, so the endless loop shows no jump.
    for (const auto& [de, a] : {std::pair{0.3, 1.0}, std::pair{1.0, 0.3}}) {
        // The animation finds the property by its name, so this text has to match the Q_PROPERTY
        // declaration. Each step then goes through setOpacite.
        auto* anim = new QPropertyAnimation(this, "opacite", groupe);
        anim->setStartValue(de);
        anim->setEndValue(a);
        anim->setDuration(1000);
        anim->setEasingCurve(QEasingCurve::InOutSine);
        groupe->addAnimation(anim);
    }
    groupe->setLoopCount(-1);
    groupe->start();
}

void PulseDot::setOpacite(qreal o)
{
    _opacite = o;
    // Only schedules a repaint; paintEvent applies the new opacity when the event loop reaches it.
    update();
}

void PulseDot::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(_opacite);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x43, 0xa0, 0x47));
    p.drawEllipse(rect());
}

// ---- the dialog ----------------------------------------------------------------------------

SuccursalesStatusModal* SuccursalesStatusModal::ouvrir(QWidget* ecran)
{
    auto* m = new SuccursalesStatusModal(ecran->window());
    // The qualified name is needed because the static ouvrir of this class hides the one of the
    // base.
    m->FeuilleBas::ouvrir();
    m->_minuterie.start();
    // The task is not awaited: the coroutine runs at once up to its first suspension, then goes on
    // by itself while the caller gets its pointer back.
    m->_fetch(true);
    return m;
}

SuccursalesStatusModal::SuccursalesStatusModal(QWidget* fenetre)
    : FeuilleBas(fenetre, 0.0, QStringLiteral("SuccursalesStatusModal")), _panneau(panneau())
{
    setAccessibleName(QStringLiteral("Statut des Succursales"));
    _panneau->setStyleSheet(QStringLiteral("QFrame#panneauFeuille{background:palette(window);border-radius:16px;}"));
    auto* l = new QVBoxLayout(_panneau);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    l->addWidget(_buildHeader());
    // The body alone has a stretch factor, so it takes the height left by the header and the
    // footer.
    l->addWidget(_buildBody(), 1);
    l->addWidget(_buildFooter());
    _minuterie.setInterval(periodeMs);
    // The periodic refresh is silent: it passes false, so neither the loader nor a cleared error
    // flickers every period.
    connect(&_minuterie, &QTimer::timeout, this, [this] { _fetch(false); });
    // Stops the polling on closing. A request already under way is not cancelled here; _fetch
    // drops its answer after the wait.
    connect(this, &FeuilleBas::fermee, this, [this] { _minuterie.stop(); });
    // _chargement starts true and there are no rows yet, so this first drawing shows the loading
    // page.
    redessiner();
}

QWidget* SuccursalesStatusModal::_buildHeader()
{
    auto* h = new QWidget(_panneau);
    h->setObjectName(QStringLiteral("entete"));
    h->setAttribute(Qt::WA_StyledBackground);
    h->setStyleSheet(QStringLiteral("#entete{background:#0d1b3e;border-top-left-radius:16px;border-top-right-radius:16px;}"
                                    "#entete QLabel,#entete QToolButton{color:white;}"));
    auto* l = new QHBoxLayout(h);
    l->addWidget(etiquetteIcone(QStringLiteral("store"), 20, QColor(Qt::white), h));
    auto* titre = new QLabel(QStringLiteral("Statut des Succursales"), h);
    titre->setObjectName(QStringLiteral("titreStatut"));
    titre->setStyleSheet(QStringLiteral("font-weight:bold;font-size:16px;"));
    l->addWidget(titre, 1);
    auto* rafraichir = boutonOutil(h, QStringLiteral("rafraichir"), QStringLiteral("Actualiser"), QStringLiteral("refresh"));
    // A manual refresh passes true: it clears the present error and shows progress, on the full
    // page when there are no rows, else in the footer.
    connect(rafraichir, &QToolButton::clicked, this, [this] { _fetch(true); });
    l->addWidget(rafraichir);
    l->addWidget(new PulseDot(h));
    l->addWidget(new QLabel(QStringLiteral("15s"), h));
    auto* fermerBtn = boutonOutil(h, QStringLiteral("fermer"), QStringLiteral("Fermer"), QStringLiteral("close"));
    connect(fermerBtn, &QToolButton::clicked, this, [this] { fermer(); });
    l->addWidget(fermerBtn);
    return h;
}

QWidget* SuccursalesStatusModal::_buildBody()
{
    // redessiner picks pages by number, so the order of the addWidget calls is fixed: 0 loading, 1
    // error, 2 no branch, 3 rows. A page inserted between them would shift those numbers.
    _corps = new QStackedWidget(_panneau);
    _corps->setObjectName(QStringLiteral("corpsStatut"));

    auto* chargement = new QWidget(_corps);
    auto* lc = new QVBoxLayout(chargement);
    auto* barre = new QProgressBar(chargement);
    // An empty range makes the bar a busy indicator with no percentage.
    barre->setRange(0, 0);
    barre->setTextVisible(false);
    barre->setAccessibleName(QStringLiteral("Chargement"));
    lc->addStretch();
    lc->addWidget(barre);
    auto* texteChargement = new QLabel(QStringLiteral("Chargement des succursales…"), chargement);
    texteChargement->setObjectName(QStringLiteral("texteChargement"));
    texteChargement->setAlignment(Qt::AlignCenter);
    lc->addWidget(texteChargement);
    lc->addStretch();
    _corps->addWidget(chargement);

    auto* erreur = new QWidget(_corps);
    auto* le = new QVBoxLayout(erreur);
    le->addStretch();
    le->addWidget(etiquetteIcone(QStringLiteral("cloud_off"), 40, QColor(Qt::gray), erreur), 0, Qt::AlignHCenter);
    _texteErreur = new QLabel(erreur);
    _texteErreur->setObjectName(QStringLiteral("texteErreur"));
    _texteErreur->setAlignment(Qt::AlignCenter);
    _texteErreur->setWordWrap(true);
    _texteErreur->setStyleSheet(QStringLiteral("color:#c62828;"));
    le->addWidget(_texteErreur);
    auto* reessayer = new QPushButton(QStringLiteral("Réessayer"), erreur);
    reessayer->setObjectName(QStringLiteral("reessayer"));
    reessayer->setAccessibleName(QStringLiteral("Réessayer"));
    connect(reessayer, &QPushButton::clicked, this, [this] { _fetch(true); });
    le->addWidget(reessayer, 0, Qt::AlignCenter);
    le->addStretch();
    _corps->addWidget(erreur);

    _corps->addWidget(pageVide(QStringLiteral("storefront"), QStringLiteral("Aucune succursale trouvée"), QStringLiteral("aucuneSuccursale"), _corps));

    auto* defilement = new QScrollArea(_corps);
    defilement->setWidgetResizable(true);
    defilement->setFrameShape(QFrame::NoFrame);
    // Created without a parent because setWidget below hands it to the scroll area, which then
    // owns it.
    _contenuLignes = new QWidget;
    _contenuLignes->setObjectName(QStringLiteral("lignesStatut"));
    _contenuLignes->setAccessibleName(QStringLiteral("Succursales"));
    auto* lignes = new QVBoxLayout(_contenuLignes);
    auto* entete = new QHBoxLayout;
    auto* colNom = new QLabel(QStringLiteral("SUCCURSALE"), _contenuLignes);
    auto* colActivite = new QLabel(QStringLiteral("DERNIÈRE ACTIVITÉ"), _contenuLignes);
    colActivite->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    for (auto* c : {colNom, colActivite}) c->setStyleSheet(QStringLiteral("color:grey;font-size:10px;font-weight:bold;"));
    // The 3 to 2 stretch is repeated in _buildRow, so that the columns line up with their
    // headings. Change both together.
    entete->addWidget(colNom, 3);
    entete->addWidget(colActivite, 2);
    lignes->addLayout(entete);
    // The rows have a layout of their own, so redessiner can empty it without touching the
    // headings above or the stale band below.
    _lignesLayout = new QVBoxLayout;
    lignes->addLayout(_lignesLayout);
    // The stale-data band: its warning icon, then the text, on one amber band.
    auto* bandeau = new QFrame(_contenuLignes);
    bandeau->setObjectName(QStringLiteral("bandeauPerime"));
    bandeau->setStyleSheet(QStringLiteral("#bandeauPerime{background:#fff8e1;border-radius:8px;}"));
    auto* lp = new QHBoxLayout(bandeau);
    lp->setContentsMargins(8, 4, 8, 4);
    lp->addWidget(etiquetteIcone(QStringLiteral("warning"), 18, QColor(0x8d, 0x6e, 0x00), bandeau), 0, Qt::AlignTop);
    _perime = new QLabel(bandeau);
    _perime->setObjectName(QStringLiteral("donneesPerimees"));
    _perime->setWordWrap(true);
    _perime->setStyleSheet(QStringLiteral("color:#8d6e00;padding:4px;"));
    lp->addWidget(_perime, 1);
    lignes->addWidget(bandeau);
    lignes->addStretch();
    defilement->setWidget(_contenuLignes);
    _corps->addWidget(defilement);
    return _corps;
}

QWidget* SuccursalesStatusModal::_buildFooter()
{
    auto* f = new QWidget(_panneau);
    auto* l = new QHBoxLayout(f);
    l->addWidget(new PulseDot(f));
    _pied = new QLabel(f);
    _pied->setObjectName(QStringLiteral("piedStatut"));
    _pied->setStyleSheet(QStringLiteral("color:grey;font-size:11px;"));
    l->addWidget(_pied, 1);
    auto* barre = new QProgressBar(f);
    barre->setRange(0, 0);
    barre->setTextVisible(false);
    barre->setFixedWidth(40);
    barre->setAccessibleName(QStringLiteral("Actualisation"));
    // Shown by redessiner only while a refresh runs over existing rows; without rows, the loading
    // page plays that part.
    _attentePied = barre;
    _attentePied->setObjectName(QStringLiteral("attentePied"));
    l->addWidget(_attentePied);
    return f;
}

QWidget* SuccursalesStatusModal::_buildRow(const SucStatus& s, int index)
{
    auto* r = new QWidget(_contenuLignes);
    r->setObjectName(QStringLiteral("ligne_%1").arg(index));
    r->setProperty("couleur", nomCouleur(s.couleur));
    auto* l = new QHBoxLayout(r);
    auto* point = etiquetteIcone(QStringLiteral("circle"), 10, couleurDe(s.couleur), r);
    point->setObjectName(QStringLiteral("point"));
    l->addWidget(point);
    auto* textes = new QVBoxLayout;
    auto* nom = new QLabel(r);
    nom->setObjectName(QStringLiteral("nom"));
    nom->setStyleSheet(QStringLiteral("font-weight:bold;"));
    // The name is cut to 260 pixels for display, while the accessible name on the next line keeps
    // it whole.
    nom->setText(nom->fontMetrics().elidedText(s.nom, Qt::ElideRight, 260));
    nom->setAccessibleName(s.nom);
    textes->addWidget(nom);
    if (!s.secteur.isEmpty()) {
        auto* secteur = new QLabel(s.secteur, r);
        secteur->setObjectName(QStringLiteral("secteur"));
        secteur->setStyleSheet(QStringLiteral("color:grey;font-size:10px;"));
        textes->addWidget(secteur);
    }
    l->addLayout(textes, 3);
    auto* libelle = new QLabel(s.libelle, r);
    libelle->setObjectName(QStringLiteral("libelle"));
    libelle->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QColor c = couleurDe(s.couleur);
    if (s.couleur != CouleurStatut::Gris) c.setAlphaF(0.85);
    // The ARGB form is needed to carry the alpha into the style sheet: green at 0.85 becomes
    // #d92e7d32. Grey keeps full opacity.
    libelle->setStyleSheet(QStringLiteral("color:%1;").arg(c.name(QColor::HexArgb)));
    // The tooltip gives the server's own text, so the exact time stays available behind the
    // rounded label.
    libelle->setToolTip(s.lastSys ? *s.lastSys : QStringLiteral("Aucune vente"));
    l->addWidget(libelle, 2);
    return r;
}

void SuccursalesStatusModal::redessiner()
{
    // takeAt hands over the layout item, which is deleted below. Deleting the item does not delete
    // its widget, hence the separate steps for that.
    while (QLayoutItem* it = _lignesLayout->takeAt(0)) {
        if (QWidget* w = it->widget()) {
            // Out of the tree at once: only the cards shown can be found.
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete it;
    }
    for (int i = 0; i < _lignes.size(); ++i) {
        // A separator precedes every row but the first: three rows give two lines and five layout
        // items.
        if (i > 0) {
            auto* trait = new QFrame(_contenuLignes);
            trait->setFrameShape(QFrame::HLine);
            trait->setStyleSheet(QStringLiteral("color:#eeeeee;"));
            _lignesLayout->addWidget(trait);
        }
        _lignesLayout->addWidget(_buildRow(_lignes[i], i));
    }
    // Loading wins over an error, and an error over the empty page, but only without rows. As soon
    // as there are rows, page 3 stays up whatever the last refresh did.
    if (_chargement && _lignes.isEmpty())
        _corps->setCurrentIndex(0);
    else if (_erreur && _lignes.isEmpty()) {
        _texteErreur->setText(*_erreur);
        _corps->setCurrentIndex(1);
    } else if (_lignes.isEmpty())
        _corps->setCurrentIndex(2);
    else
        _corps->setCurrentIndex(3);
    // The parent is the amber band, so its icon appears and disappears with the text. It needs
    // both an error and rows to show.
    _perime->parentWidget()->setVisible(_erreur.has_value() && !_lignes.isEmpty());
    _perime->setText(QStringLiteral("Données périmées — ") + _erreur.value_or(QString()));
    _pied->setText(_derniereMaj ? QStringLiteral("Mise à jour auto · dernière à ") + _derniereMaj->toString(QStringLiteral("HH:mm:ss"))
                                : QStringLiteral("Mise à jour automatique toutes les 15 secondes"));
    _attentePied->setVisible(_chargement && !_lignes.isEmpty());
    // The number of rows or the page may have changed the height the card needs, so it is placed
    // again.
    placer();
}

QCoro::Task<> SuccursalesStatusModal::_fetch(bool showLoader)
{
    if (estFermee()) co_return;
    // The dialog can be destroyed while the request is pending. This guard lives in the coroutine
    // frame and becomes null then, which `this` cannot show.
    QPointer<SuccursalesStatusModal> moi(this);
    if (showLoader) {
        // The rows are kept during the reload; only the error is cleared before the redraw.
        _chargement = true;
        _erreur.reset();
        redessiner();
    }
    QString idm;
    // Any failure to read the preference leaves idm empty and ends in the same message as a
    // missing one.
    try {
        idm = prefs().texte(QStringLiteral("idm"));
    } catch (...) {
    }
    if (idm.isEmpty()) {
        _chargement = false;
        _erreur = QStringLiteral("idm introuvable dans les préférences.");
        redessiner();
        co_return;
    }
    const ChampsFormulaire champs1 = {{"idm", idm}};
    const ReponseApi r = co_await ApiHttp::instance().post(QString::fromLatin1(script), champs1, 12s);
    // The guard is tested first because estFermee reads the object. Nothing of the dialog may be
    // touched between the wait and this line.
    if (!moi || estFermee()) co_return;
    _chargement = false;
    // The checks go from the transport to the content: request, HTTP status, presence of a brace,
    // JSON syntax, then the status field. The first to fail sets _erreur, and none of them changes
    // _lignes.
    if (!r.ok) {
        _erreur = r.erreur;
    } else if (r.statutHttp != 200) {
        _erreur = QStringLiteral("Erreur HTTP ") + QString::number(r.statutHttp);
    } else {
        const QString corps = QString::fromUtf8(r.corps).trimmed();
        QJsonObject o;
        QString erreurJson;
        // A body without any brace cannot hold a JSON object, so its first 120 characters are
        // shown instead of a parser message.
        if (!corps.contains(QLatin1Char('{'))) {
            _erreur = QStringLiteral("Réponse serveur inattendue:\n") + corps.left(120);
        } else if (!ApiHttp::lireJson(r.corps, o, &erreurJson)) {
            _erreur = QStringLiteral("Réponse JSON invalide : ") + erreurJson;
        } else if (o.value(QStringLiteral("status")).toString() != QLatin1String("success")) {
            const QJsonValue m = o.value(QStringLiteral("message"));
            // Going through a variant also gives text for a number: a message of 5 reads "5",
            // where toString on the JSON value would give an empty string.
            _erreur = m.isUndefined() || m.isNull() ? QStringLiteral("Erreur serveur inconnue") : m.toVariant().toString();
        } else {
            QList<SucStatus> lignes;
            // One instant serves the whole list, so the label and the colour of a row cannot fall
            // on different sides of a limit.
            const QDateTime maintenant = Horloge::maintenant();
            // A missing or non-array "data" reads as an empty array, which leads to the page for
            // no branch.
            for (const auto& v : o.value(QStringLiteral("data")).toArray()) {
                const QJsonObject e = v.toObject();
                SucStatus s;
                const QJsonValue nom = e.value(QStringLiteral("nom"));
                s.nom = nom.isUndefined() || nom.isNull() ? QStringLiteral("—") : nom.toVariant().toString();
                const QJsonValue sec = e.value(QStringLiteral("secteur"));
                s.secteur = sec.isUndefined() || sec.isNull() ? QString() : sec.toVariant().toString();
                const QJsonValue ls = e.value(QStringLiteral("last_sys"));
                // A null or absent time leaves lastSys empty, which gives the grey colour and
                // "Aucune vente enregistrée".
                if (!ls.isUndefined() && !ls.isNull()) s.lastSys = ls.toVariant().toString();
                s.libelle = computeLabel(s.lastSys, maintenant);
                s.couleur = computeColor(s.lastSys, maintenant);
                lignes.append(s);
            }
            _lignes = lignes;
            _erreur.reset();
            _derniereMaj = Horloge::maintenant();
        }
    }
    // Reached after success and failure alike, so actualise means that a request has ended, not
    // that it worked.
    redessiner();
    emit actualise();
}

void SuccursalesStatusModal::placerPanneau(const QSize& fenetre)
{
    // As tall as its three bands need (the body at most 58 % of the window), centred in the
    // window less 16 on the sides and 40 above and below.
    _corps->setMaximumHeight(int(fenetre.height() * 0.58));
    // Drops the cached size hint, so the one read below reflects the new height limit and the
    // present rows.
    _panneau->layout()->invalidate();
    const QRect zone = QRect(QPoint(0, 0), fenetre).adjusted(16, 40, -16, -40);
    // For a window of 800 by 1000 the zone is 768 by 920 at (16, 40). A hint of 700 puts the card
    // at y = 40 + (920 - 700) / 2 = 150; a hint above 920 is cut to 920.
    const int hauteur = std::min(zone.height(), _panneau->sizeHint().height());
    _panneau->setGeometry(zone.x(), zone.y() + (zone.height() - hauteur) / 2, zone.width(), hauteur);
}
}
