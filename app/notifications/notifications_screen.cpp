/*
 * Shows the stored inbox and the e-mail warning, then refreshes them from the service. Data goes
 * one way: _readLocal() copies PushService's inbox and the warning preferences into members, and
 * afficher() rebuilds the list and chooses the visible parts from them. Row n of the list stands
 * for _items[n], which the selection handler and consulter() rely on, so a change to _items must
 * be followed by afficher().
 */
#include "notifications/notifications_screen.h"
#include "components/bandeau_ecran.h"
#include "components/icone.h"
#include "components/liste_responsive.h"
#include "components/navigateur.h"
#include "components/vue_web.h"
#include "comptes/email_verification_service.h"
#include "services/preferences_service.h"
#include "services/push_service.h"
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTimeZone>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace zolt {

namespace {
// The e-mail card: a frame that answers a click or a key.
class CarteEmail : public QFrame {
public:
    // May be empty; the card then ignores clicks and leaves the keys to QFrame.
    std::function<void()> surClic;
    using QFrame::QFrame;

protected:
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        QFrame::mouseReleaseEvent(e);
        // Counts as a click only when the release falls inside the card, so dragging off it
        // cancels.
        if (rect().contains(e->position().toPoint()) && surClic) surClic();
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        // Other keys go to the base class, which leaves them unaccepted so that parent widgets can
        // still handle them.
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Space) && surClic) surClic();
        else QFrame::keyPressEvent(e);
    }
};
}

NotificationsScreen::NotificationsScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("NotificationsScreen"));
    // A screen reader names the screen by the title it shows, never by its class.
    setAccessibleName(QStringLiteral("Notifications"));
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    const BandeauEcran barre = bandeauEcran(this, QStringLiteral("Notifications"), [this] {
        if (auto* nav = navigateurDe(this)) nav->pop();
    });
    _boutonVider = boutonBarre(barre.barre, QStringLiteral("Tout effacer"), QStringLiteral("cleaning_services"));
    connect(_boutonVider, &QToolButton::clicked, this, &NotificationsScreen::_vider);
    barre.avantLogo->addWidget(_boutonVider);
    l->addWidget(barre.barre);

    auto* colonne = new QWidget;
    auto* lc = new QVBoxLayout(colonne);
    auto* carte = new CarteEmail(colonne);
    carte->setObjectName(QStringLiteral("carteEmail"));
    carte->setAccessibleName(QStringLiteral("Confirmez votre adresse email"));
    carte->setFocusPolicy(Qt::StrongFocus);
    carte->setCursor(Qt::PointingHandCursor);
    carte->setStyleSheet(QStringLiteral("#carteEmail{background:#E3F2FD;border:1px solid #1976D2;border-radius:10px;}"));
    auto* lce = new QHBoxLayout(carte);
    auto* ic = new QLabel(carte);
    poserIcone(ic, QStringLiteral("mark_email_unread"), 28, QColor(0x19, 0x76, 0xD2));
    lce->addWidget(ic);
    auto* textes = new QVBoxLayout;
    auto* te = new QLabel(QStringLiteral("Confirmez votre adresse email"), carte);
    te->setStyleSheet(QStringLiteral("font-weight:bold;"));
    textes->addWidget(te);
    _texteEmail = new QLabel(carte);
    _texteEmail->setObjectName(QStringLiteral("texteEmail"));
    _texteEmail->setWordWrap(true);
    // Limits the text to two lines: with a line spacing of 16 the maximum is 34 pixels.
    _texteEmail->setMaximumHeight(_texteEmail->fontMetrics().lineSpacing() * 2 + 2);
    textes->addWidget(_texteEmail);
    lce->addLayout(textes, 1);
    auto* chevron = new QLabel(carte);
    poserIcone(chevron, QStringLiteral("chevron_right"), 24, QColor(0x19, 0x76, 0xD2));
    lce->addWidget(chevron);
    QPointer<NotificationsScreen> moi(this);
    carte->surClic = [moi] {
        if (!moi) return;
        // The guard is passed as a parameter, not captured: parameters are copied into the
        // coroutine's frame, while captures would die with this temporary lambda at the first
        // suspension.
        [](QPointer<NotificationsScreen> ecran) -> QCoro::Task<> {
            co_await EmailVerificationService::showVerifyDialog(ecran, prefs().texte(QStringLiteral("email")));
            // The preferences are read again after the dialog, so the card follows any change it
            // made to the warning.
            if (ecran) ecran->_readLocal();
        }(moi);
    };
    _carteEmail = carte;
    lc->addWidget(carte);
    _liste = new QListWidget(colonne);
    _liste->setObjectName(QStringLiteral("listeNotifications"));
    _liste->setAccessibleName(QStringLiteral("Notifications"));
    _liste->setWordWrap(true);
    _liste->setSpacing(4);
    _liste->setIconSize(QSize(32, 32));
    lc->addWidget(_liste, 1);
    _consulter = new QPushButton(icone(QStringLiteral("open_in_new")), QStringLiteral("Consulter"), colonne);
    _consulter->setObjectName(QStringLiteral("Consulter"));
    _consulter->setEnabled(false);
    connect(_consulter, &QPushButton::clicked, this, &NotificationsScreen::consulter);
    connect(_liste, &QListWidget::itemActivated, this, &NotificationsScreen::consulter);
    // The row is -1 when nothing is selected, as after the list is cleared; the button is then
    // disabled, as it is for an item with no web link.
    connect(_liste, &QListWidget::currentRowChanged, this, [this](int r) {
        _consulter->setEnabled(r >= 0 && !_lien(_items.value(r)).isEmpty());
    });
    lc->addWidget(_consulter, 0, Qt::AlignRight);
    l->addWidget(new ListeResponsive(colonne, this), 1);
    _attente = new QLabel(QStringLiteral("Chargement..."), this);
    _attente->setAlignment(Qt::AlignCenter);
    l->addWidget(_attente);
    _vide = new QWidget(this);
    auto* lv = new QVBoxLayout(_vide);
    lv->addStretch();
    auto* iv = new QLabel(_vide);
    poserIcone(iv, QStringLiteral("notifications_off"), 72, QColor(0x9E, 0x9E, 0x9E));
    iv->setAlignment(Qt::AlignCenter);
    lv->addWidget(iv);
    auto* tv = new QLabel(QStringLiteral("Aucune notification."), _vide);
    tv->setAlignment(Qt::AlignCenter);
    lv->addWidget(tv);
    lv->addStretch();
    l->addWidget(_vide, 1);
    afficher();
    // Runs synchronously up to its first suspension, so the stored items are already displayed
    // when the constructor returns, without waiting for the network.
    _load();
}

void NotificationsScreen::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_F5) _load();
    else QWidget::keyPressEvent(e);
}

// Tries three formats in turn. A text without a zone is read as local time and keeps its hour; one
// with a zone is converted: "2025-03-07T13:05:00Z" shows 14:05 at UTC+1.
QString NotificationsScreen::_quand(const QString& date)
{
    QDateTime d = QDateTime::fromString(date.trimmed(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!d.isValid()) d = QDateTime::fromString(date.trimmed(), Qt::ISODateWithMs);
    if (!d.isValid()) d = QDateTime::fromString(date.trimmed(), Qt::ISODate);
    if (!d.isValid()) return {};
    return d.toLocalTime().toString(QStringLiteral("dd/MM/yyyy 'à' HH:mm"));
}

// The data's link is looked at only when the item's own is blank. An own link with a refused
// scheme therefore gives an empty result, even if the data holds a web link.
QString NotificationsScreen::_lien(const QVariantMap& item)
{
    QString l = item.value(QStringLiteral("lien")).toString().trimmed();
    if (l.isEmpty() && item.value(QStringLiteral("data")).typeId() == QMetaType::QVariantMap)
        l = item.value(QStringLiteral("data")).toMap().value(QStringLiteral("lien")).toString().trimmed();
    // Only web pages open from the inbox.
    const QString schema = QUrl(l).scheme().toLower();
    // A text without a scheme, such as "exemple.com/page", is refused as well.
    return schema == QLatin1String("https") || schema == QLatin1String("http") ? l : QString();
}

QString NotificationsScreen::iconeRoute(const QString& route)
{
    if (route == QLatin1String("communiques")) return QStringLiteral("campaign");
    if (route == QLatin1String("presence")) return QStringLiteral("fact_check");
    if (route == QLatin1String("paiement")) return QStringLiteral("payments");
    return QStringLiteral("notifications");
}

// isVisibleTo() tells whether the card would show along with the screen, so the answer also holds
// before the screen itself is shown.
bool NotificationsScreen::carteEmailVisible() const { return _carteEmail->isVisibleTo(this); }

void NotificationsScreen::afficher()
{
    _liste->clear();
    for (const QVariantMap& it : std::as_const(_items)) {
        const QString titre = it.value(QStringLiteral("titre")).toString();
        // Each row is one text of one to four lines: the title or its fallback, then message, date
        // and link mark, each left out when empty.
        QStringList lignes{titre.isEmpty() ? QStringLiteral("ZOLT") : titre};
        if (const QString m = it.value(QStringLiteral("message")).toString(); !m.isEmpty()) lignes << m;
        if (const QString q = _quand(it.value(QStringLiteral("date")).toString()); !q.isEmpty()) lignes << q;
        if (!_lien(it).isEmpty()) lignes << QStringLiteral("Consulter");
        auto* item = new QListWidgetItem(icone(iconeRoute(it.value(QStringLiteral("route")).toString()), QColor(0x0D, 0x47, 0xA1)), lignes.join(QLatin1Char('\n')), _liste);
        item->setData(Qt::UserRole, it.value(QStringLiteral("route")));
    }
    // The warning alone counts as content: with no items but an active warning, the card shows and
    // "Aucune notification." does not.
    const bool contenu = _avertissement || !_items.isEmpty();
    _attente->setVisible(_chargement);
    // Two levels up is the widget that holds the column, so card, list and button disappear
    // together. Another widget inserted between the list and its column would change which one is
    // hidden here.
    _liste->parentWidget()->parentWidget()->setVisible(!_chargement && contenu);
    _carteEmail->setVisible(_avertissement);
    _liste->setVisible(!_items.isEmpty());
    _consulter->setVisible(!_items.isEmpty());
    _vide->setVisible(!_chargement && !contenu);
    _boutonVider->setVisible(!_items.isEmpty());
    _texteEmail->setText(_messageAvertissement.isEmpty() ? QStringLiteral("Sécurisez votre compte et récupérez votre mot de passe en cas d'oubli.")
                                                         : _messageAvertissement);
}

void NotificationsScreen::_readLocal()
{
    _items = PushService::inbox();
    auto& p = prefs();
    // A preference that was never stored counts as no warning.
    _avertissement = p.getBool(QStringLiteral("email_warn_active")).value_or(false);
    _messageAvertissement = p.texte(QStringLiteral("email_warn_message"));
    _chargement = false;
    afficher();
}

// Marks as read twice, because the poll may bring in new unread items after the first pass. The
// guard covers a screen closed during the poll.
QCoro::Task<> NotificationsScreen::_load()
{
    QPointer<NotificationsScreen> moi(this);
    PushService::markAllRead();
    _readLocal();
    co_await PushService::syncInbox(true);
    if (!moi) co_return;
    PushService::markAllRead();
    _readLocal();
}

// Empties the stored inbox and the copy together. The warning members are untouched, so an active
// e-mail card stays.
void NotificationsScreen::_vider()
{
    PushService::viderInbox();
    _items.clear();
    afficher();
}

void NotificationsScreen::consulter()
{
    const int r = _liste->currentRow();
    // With no current row, r is -1 and value() returns an empty map, hence an empty link. Both the
    // button and the activation of a row can therefore call this without a check of their own.
    const QString lien = _lien(_items.value(r));
    if (lien.isEmpty()) return;
    // Through the web module, loaded on first use: the application library holds no web engine.
    ouvrirVueWeb(this, lien);
}
}
