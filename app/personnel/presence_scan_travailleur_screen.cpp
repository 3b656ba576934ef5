/*
 * Records a worker's arrival or departure from a scanned card, either on the server or in the
 * local database. The chosen type, the busy flag and the last result are kept in members, and one
 * refresh method redraws the widgets from them, once a second and after each change. A click opens
 * the scanner, and the code read goes to the recording coroutine, which takes one of the two paths
 * and turns its outcome or its exception into a message. Both coroutines can outlive the screen,
 * so they check a guarded pointer before touching members again after waiting.
 */
#include "personnel/presence_scan_travailleur_screen.h"
#include "components/etat_ecran.h"
#include "components/icone.h"
#include "historique/scanner_screen.h"
#include "plateforme/horloge.h"
#include "services/database_service.h"
#include "services/echec_base.h"
#include "services/preferences_service.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace zolt {

using namespace personnel;

namespace {
// The delay note of an online answer: a whole number without its sign for an early event, any
// other value as received.
QString noteEcart(const QVariantMap& r)
{
    const QString statut = r.value(QStringLiteral("statut")).toString();
    const QVariant e = r.value(QStringLiteral("ecart"));
    QString ecart = e.toString();
    // Only true numbers are candidates for losing their sign; a text value such as "-7" is shown
    // as it came.
    const bool nombre = e.typeId() == QMetaType::Double || e.typeId() == QMetaType::Int || e.typeId() == QMetaType::LongLong;
    // With "avance" and -7.0 the note reads "en avance de 7 min"; -7.5 is not whole and keeps both
    // its sign and its decimals.
    if ((statut == QLatin1String("avance") || statut == QLatin1String("anticipe")) && nombre && e.toDouble() == std::floor(e.toDouble()))
        ecart = QString::number(std::abs(e.toLongLong()));
    if (statut == QLatin1String("retard")) return QStringLiteral(" — en retard de ") + ecart + QStringLiteral(" min");
    if (statut == QLatin1String("avance")) return QStringLiteral(" — en avance de ") + ecart + QStringLiteral(" min");
    if (statut == QLatin1String("anticipe")) return QStringLiteral(" — départ anticipé de ") + ecart + QStringLiteral(" min");
    // Any other status adds nothing, so the caller's sentence goes straight to its full stop.
    return {};
}
}

PresenceScanTravailleurScreen::PresenceScanTravailleurScreen(QWidget* parent)
    : EcranModule(QStringLiteral("PresenceScanTravailleurScreen"), QStringLiteral("Scanner un travailleur"), parent)
{
    setStyleSheet(QStringLiteral("#PresenceScanTravailleurScreen{background:#F5F5F5;}"));
    _idm = prefs().texte(QStringLiteral("idm"));
    _idSuc = prefs().texte(QStringLiteral("idsuc"));
    // Only the exact value "oui" selects the server; an unset preference means local recording. It
    // is read once, so a later change does not affect a screen already open.
    _enLigne = prefs().texte(QStringLiteral("internet_only")) == QLatin1String("oui");
    auto* contenu = new QWidget(this);
    contenu->setMaximumWidth(460);
    auto* l = new QVBoxLayout(contenu);
    _horloge = new QLabel(contenu);
    _horloge->setObjectName(QStringLiteral("horloge"));
    QFont f(QStringLiteral("monospace"));
    f.setStyleHint(QFont::Monospace);
    f.setPixelSize(40);
    f.setBold(true);
    _horloge->setFont(f);
    _horloge->setStyleSheet(QStringLiteral("color:#002060;"));
    _horloge->setAlignment(Qt::AlignHCenter);
    l->addWidget(_horloge);
    _date = new QLabel(contenu);
    _date->setObjectName(QStringLiteral("date"));
    _date->setStyleSheet(QStringLiteral("color:#616161;"));
    _date->setAlignment(Qt::AlignHCenter);
    l->addWidget(_date);
    l->addWidget(new QLabel(QStringLiteral("Choisissez le type de pointage :"), contenu));
    auto* types = new QHBoxLayout;
    _arrivee = new QPushButton(QStringLiteral("Arrivée"), contenu);
    _arrivee->setObjectName(QStringLiteral("Arrivée"));
    _retour = new QPushButton(QStringLiteral("Retour"), contenu);
    _retour->setObjectName(QStringLiteral("Retour"));
    connect(_arrivee, &QPushButton::clicked, this, [this] { choisirType(QStringLiteral("arrivee")); });
    // The button says "Retour" but the value stored and sent is "depart", the counterpart of
    // "arrivee".
    connect(_retour, &QPushButton::clicked, this, [this] { choisirType(QStringLiteral("depart")); });
    types->addWidget(_arrivee);
    types->addWidget(_retour);
    l->addLayout(types);
    _scanner = new QPushButton(contenu);
    _scanner->setObjectName(QStringLiteral("scanner"));
    _scanner->setMinimumHeight(120);
    _scanner->setIconSize(QSize(40, 40));
    // The returned task is dropped: the coroutine runs on by itself, which is why it guards
    // against the screen's destruction.
    connect(_scanner, &QPushButton::clicked, this, [this] { _scan(); });
    l->addWidget(_scanner);
    _resultat = new QLabel(contenu);
    _resultat->setObjectName(QStringLiteral("resultat"));
    _resultat->setWordWrap(true);
    l->addWidget(_resultat);
    _mode = new QLabel(_enLigne ? QStringLiteral("Mode en ligne : enregistrement sur le serveur.") : QStringLiteral("Mode hors-ligne : enregistrement local (SQLite)."),
                       contenu);
    _mode->setObjectName(QStringLiteral("mode"));
    _mode->setStyleSheet(QStringLiteral("color:#757575;font-size:11px;"));
    l->addWidget(_mode);
    l->addStretch();
    auto* centre = new QHBoxLayout;
    centre->addWidget(contenu);
    corps()->addLayout(centre, 1);
    _minuteur = new QTimer(this);
    connect(_minuteur, &QTimer::timeout, this, &PresenceScanTravailleurScreen::rafraichir);
    _minuteur->start(1000);
    rafraichir();
}

void PresenceScanTravailleurScreen::choisirType(const QString& type)
{
    _type = type;
    rafraichir();
}

// Draws the widgets purely from the members, so any method that changes one of them calls this
// afterwards. It must not run before the constructor has created all the widgets.
void PresenceScanTravailleurScreen::rafraichir()
{
    const QDateTime maintenant = Horloge::maintenant();
    _horloge->setText(maintenant.toString(QStringLiteral("HH:mm:ss")));
    _date->setText(QLocale(QLocale::French, QLocale::France).toString(maintenant.date(), QStringLiteral("dddd d MMMM yyyy")));
    const auto style = [](QPushButton* b, bool choisi) {
        b->setStyleSheet(choisi ? QStringLiteral("background:#002060;color:white;padding:10px;border-radius:8px;")
                                : QStringLiteral("background:white;color:#002060;border:2px solid #002060;padding:10px;border-radius:8px;"));
    };
    // Any type other than "arrivee" is drawn as a departure, so exactly one of the two buttons
    // looks selected.
    const bool arrivee = _type == QLatin1String("arrivee");
    style(_arrivee, arrivee);
    style(_retour, !arrivee);
    poserIcone(_arrivee, QStringLiteral("login"), arrivee ? Qt::white : QColor(0x00, 0x20, 0x60));
    poserIcone(_retour, QStringLiteral("logout"), arrivee ? QColor(0x00, 0x20, 0x60) : Qt::white);
    _scanner->setEnabled(!_busy);
    _scanner->setText(_busy ? QStringLiteral("Enregistrement…")
                            : QStringLiteral("Scanner la carte (") + (arrivee ? QStringLiteral("Arrivée") : QStringLiteral("Retour")) + QLatin1Char(')'));
    _scanner->setStyleSheet(QStringLiteral("background:#002060;color:white;font-size:16px;border-radius:10px;"));
    poserIcone(_scanner, _busy ? QStringLiteral("hourglass_top") : QStringLiteral("qr_code_scanner"), Qt::white);
    // The box stays hidden until a first result exists; after that the last message remains until
    // the next one replaces it.
    _resultat->setVisible(!_message.isEmpty());
    const QString couleur = _success ? QStringLiteral("67,160,71") : QStringLiteral("229,57,53");
    _resultat->setText((_success ? QStringLiteral("✔ ") : QStringLiteral("⚠ ")) + _message);
    // One argument fills both places: on success the background becomes rgba(67,160,71,0.10) and
    // the border rgba(67,160,71,0.40).
    _resultat->setStyleSheet(QStringLiteral("background:rgba(%1,0.10);border:1px solid rgba(%1,0.40);border-radius:8px;padding:10px;").arg(couleur));
}

QCoro::Task<> PresenceScanTravailleurScreen::_scan()
{
    // Two flags are needed because the busy one is raised only once a code is being recorded; the
    // other covers the time the scanner is open, when a second click would open another.
    if (_busy || _scanOuvert) co_return;
    QPointer<PresenceScanTravailleurScreen> moi(this);
    _scanOuvert = true;
    const std::optional<QString> code = co_await ScannerScreen::scanner(this);
    // The screen may have been destroyed while the scanner was open; reading a member then would
    // touch freed memory.
    if (!moi) co_return;
    // A closed scanner (no value) and a blank code are both dropped silently, leaving the previous
    // result on display.
    if (code && !code->trimmed().isEmpty()) {
        co_await enregistrerCode(code->trimmed());
        if (!moi) co_return;
    }
    _scanOuvert = false;
}

// The code is taken by value so that it lives in the coroutine's frame; a reference could dangle
// after the first wait. The busy check and the trimming are repeated here, so the method does not
// rely on its caller for them.
QCoro::Task<> PresenceScanTravailleurScreen::enregistrerCode(QString code)
{
    if (_busy) co_return;
    QPointer<PresenceScanTravailleurScreen> moi(this);
    code = code.trimmed();
    _busy = true;
    rafraichir();
    QString message;
    bool succes = false;
    // Copies taken before any wait: the type buttons stay usable during the recording, and the
    // screen itself may vanish. The time is fixed here too, so a slow answer does not shift the
    // check-in.
    const QString type = _type, idm = _idm, idSuc = _idSuc;
    const QDateTime maintenant = Horloge::maintenant();
    try {
        if (_enLigne) {
            // The last argument marks this as a write, so it is never sent twice; a repeat could
            // record the same check-in again.
            const QVariantMap r = co_await appelPresence(QStringLiteral("scan_checkin_presence"),
                                                         champsDe("idm", idm, "id_suc", idSuc, "matricule", code, "type", type, "heure",
                                                                  maintenant.toString(QStringLiteral("HH:mm")), "date_presence",
                                                                  maintenant.toString(QStringLiteral("yyyy-MM-dd"))),
                                                         std::chrono::seconds(20), false);
            // An answer comes back whatever the HTTP status, so this field alone decides. A
            // success gives, for instance, "Arrivée de X à 08:12 — en retard de 12 min.", with the
            // name and time returned by the server.
            if (r.value(QStringLiteral("status")).toString() == QLatin1String("success")) {
                succes = true;
                message = (type == QLatin1String("arrivee") ? QStringLiteral("Arrivée") : QStringLiteral("Départ")) + QStringLiteral(" de ") +
                          r.value(QStringLiteral("nom")).toString() + QStringLiteral(" à ") + r.value(QStringLiteral("heure")).toString() + noteEcart(r) +
                          QLatin1Char('.');
            } else {
                message = r.value(QStringLiteral("message")).toString();
                if (message.isEmpty()) message = QStringLiteral("Pointage impossible.");
            }
        } else {
            // Waited for before the connection is used below; from here on this path works with
            // locals only, not with the screen's members.
            co_await DatabaseService::instance().init();
            // A live worker of any branch of the merchant, looked for branch by branch through
            // the index of the workers' keys (merchant, branch, key): the merchant's workers are
            // never walked.
            Lignes l;
            SqliteDb& db = bdd().db();
            for (const QVariant& suc : valeursParIndex(db, QStringLiteral("travailleurs"), QStringLiteral("idm"), idm, QStringLiteral("id_suc"))) {
                l = db.query(QStringLiteral("SELECT iu, nom, telephone FROM travailleurs WHERE idm=? AND id_suc=? AND iu=? AND status='0' LIMIT 1"), {idm, suc, code});
                // The first branch holding a live worker with this matricule wins, and the
                // remaining ones are not queried.
                if (!l.isEmpty()) break;
            }
            // In SQL a comparison with "=" never matches NULL, so workers without a branch need
            // this separate query.
            if (l.isEmpty())
                l = db.query(QStringLiteral("SELECT iu, nom, telephone FROM travailleurs WHERE idm=? AND id_suc IS NULL AND iu=? AND status='0' LIMIT 1"), {idm, code});
            if (l.isEmpty()) {
                message = QStringLiteral("Matricule introuvable dans la base locale.");
            } else {
                // The post carries the branch of this screen, even when the worker was found under
                // another one.
                const PosteDePointage poste{idm, idSuc, true};
                message = co_await enregistrerOffline(poste, l.first(), type, maintenant.date(), maintenant.toString(QStringLiteral("HH:mm")));
                succes = true;
            }
        }
    } catch (const SqliteErreur& e) {
        // Database failures are caught ahead of the general handler to get their own wording,
        // which says that the check-in was not saved.
        message = messageEchecBase(e, QStringLiteral("Le pointage n'a pas été enregistré."));
        succes = false;
    } catch (const std::exception& e) {
        // The text is decoded as UTF-8 because the staff errors are built with toStdString, which
        // encodes that way; accents would be garbled otherwise.
        message = QStringLiteral("Erreur : ") + QString::fromUtf8(e.what());
        succes = false;
    }
    // The result was gathered in locals, so when the screen is gone it can simply be dropped;
    // members are written only past this point.
    if (!moi) co_return;
    _message = message;
    _success = succes;
    // Lowered before the redraw, which would otherwise leave the scan button disabled until the
    // next tick.
    _busy = false;
    rafraichir();
}
}
