/*
 * Shows the progress held by AutoSyncService as a small movable bar near the foot of its host
 * widget. Each importProgressChange signal leads to surProgression, which runs or stops the
 * one-second clock and shows or hides the bar; redessiner then rebuilds text and colours from the
 * same progress record. The clock's ticks call redessiner too, so the elapsed time moves on
 * between two signals. Placement at start, by drag or after a host resize goes through placer,
 * which keeps the bar inside the host.
 */
#include "synchronisation/bandeau_import.h"
#include "components/icone.h"
#include "services/auto_sync_service.h"
#include "synchronisation/roue_attente.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

namespace zolt {

// Below one day the smaller units are padded to two digits: 65 gives "1min 05s", 3725 gives "1h
// 02min 05s". From 30 days on the units are approximate, a month being 30 days and a year 12 such
// months: 100 days read "3 mois 10j", 400 days "1 an 1 mois".
QString BandeauImport::formatChrono(qint64 s)
{
    const auto deux = [](qint64 n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    if (s < 60) return QString::number(s) + QStringLiteral("s");
    if (s < 3600) return QString::number(s / 60) + QStringLiteral("min ") + deux(s % 60) + QStringLiteral("s");
    if (s < 86400) return QString::number(s / 3600) + QStringLiteral("h ") + deux(s % 3600 / 60) + QStringLiteral("min ") + deux(s % 60) + QStringLiteral("s");
    const qint64 jours = s / 86400;
    if (jours < 30) return QStringLiteral("%1j %2h %3min").arg(jours).arg(s % 86400 / 3600).arg(s % 3600 / 60);
    const qint64 mois = jours / 30;
    if (mois < 12) return QStringLiteral("%1 mois %2j").arg(mois).arg(jours % 30);
    const qint64 ans = mois / 12;
    return QStringLiteral("%1 an%2 %3 mois").arg(ans).arg(ans > 1 ? QStringLiteral("s") : QString()).arg(mois % 12);
}

BandeauImport::BandeauImport(QWidget* hote) : QFrame(hote)
{
    setObjectName(QStringLiteral("bandeauImport"));
    setFixedSize(230, 30);
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(10, 0, 6, 0);
    l->setSpacing(6);
    _roue = new RoueAttente(14, Qt::white, this);
    l->addWidget(_roue);
    _coche = etiquetteIcone(QStringLiteral("check_circle"), 16, Qt::white, this);
    _coche->setObjectName(QStringLiteral("cocheBandeauImport"));
    l->addWidget(_coche);
    _texte = new QLabel(this);
    _texte->setObjectName(QStringLiteral("texteBandeauImport"));
    _texte->setStyleSheet(QStringLiteral("color:white;font-size:11px;font-weight:600;"));
    l->addWidget(_texte, 1);
    auto* poignee = etiquetteIcone(QStringLiteral("drag_indicator"), 16, Qt::white, this);
    poignee->setToolTip(QStringLiteral("Déplacer"));
    l->addWidget(poignee);
    _horloge.setInterval(1000);
    connect(&_horloge, &QTimer::timeout, this, [this] {
        if (_debut.isValid()) _ecoule = _debut.elapsed() / 1000;
        redessiner();
    });
    connect(&AutoSyncService::instance(), &AutoSyncService::importProgressChange, this, &BandeauImport::surProgression);
    hote->installEventFilter(this);
    // Placed before the first surProgression, which shows the bar at once if an import is already
    // under way.
    placer(QPoint((hote->width() - width()) / 2, hote->height() - height() - 14));
    surProgression();
}

QString BandeauImport::texte() const { return _texte->text(); }

void BandeauImport::surProgression()
{
    const auto& p = AutoSyncService::instance().importProgress();
    if (!p) {
        _horloge.stop();
        // An invalid start is what tells the next import to count from zero.
        _debut.invalidate();
        _ecoule = 0;
        hide();
        return;
    }
    if (p->termine) {
        // With the clock stopped, _ecoule stays at its last tick and the final text keeps the
        // import's duration.
        _horloge.stop();
    } else {
        // Started once per import: later progress signals find it valid and leave the count
        // running.
        if (!_debut.isValid()) _debut.start();
        if (!_horloge.isActive()) _horloge.start();
    }
    redessiner();
    show();
    raise();
}

void BandeauImport::redessiner()
{
    const auto& p = AutoSyncService::instance().importProgress();
    if (!p) return;
    const QString chrono = formatChrono(_ecoule);
    QString t;
    if (!p->termine) {
        t = QStringLiteral("Import %1/%2 · %3").arg(p->etape).arg(p->etapes).arg(chrono);
        if (!p->libelle.isEmpty()) t += QStringLiteral(" · ") + p->libelle;
        setStyleSheet(QStringLiteral("QFrame#bandeauImport{background:#0d47a1;border-radius:15px;}"));
    } else {
        const bool succes = p->libelle == QString::fromUtf8(libelleImport::initialComplet) || p->libelle == QString::fromUtf8(libelleImport::manuelComplet);
        t = (succes ? QStringLiteral("Données à jour") : p->libelle) + QStringLiteral(" · ") + chrono;
        setStyleSheet(succes ? QStringLiteral("QFrame#bandeauImport{background:#2e7d32;border-radius:15px;}")
                             : QStringLiteral("QFrame#bandeauImport{background:#ef6c00;border-radius:15px;}"));
    }
    _roue->setVisible(!p->termine);
    _coche->setVisible(p->termine);
    setToolTip(t);
    setAccessibleName(t);
    // The label gets a shortened text, while the tooltip and accessible name above carry it whole.
    _texte->setText(_texte->fontMetrics().elidedText(t, Qt::ElideRight, _texte->width() > 0 ? _texte->width() : 160));
}

void BandeauImport::placer(QPoint p)
{
    QWidget* h = parentWidget();
    // The inner max keeps the upper bound from falling below 4 in a very small host, since
    // std::clamp needs ordered bounds. In a host 1000 wide, the 230 wide bar has x between 4 and
    // 766.
    const int x = std::clamp(p.x(), 4, std::max(4, h->width() - width() - 4));
    const int y = std::clamp(p.y(), 4, std::max(4, h->height() - height() - 4));
    move(x, y);
}

void BandeauImport::mousePressEvent(QMouseEvent* e)
{
    _prise = e->position().toPoint();
    _deplace = true;
}

void BandeauImport::mouseMoveEvent(QMouseEvent* e)
{
    // The grabbed point stays under the pointer: a bar at (100, 50) held at (20, 10), with the
    // pointer now at (25, 10) in it, goes to (105, 50).
    if (_deplace) placer(mapToParent(e->position().toPoint()) - _prise);
}

bool BandeauImport::eventFilter(QObject* o, QEvent* e)
{
    if (o == parentWidget() && e->type() == QEvent::Resize) placer(pos());
    return QFrame::eventFilter(o, e);
}
}
