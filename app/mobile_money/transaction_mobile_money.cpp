/*
 * Shows mobile money transactions for a chosen branch, period, status and currency, as cards or as
 * a table, under a banner with totals per currency. Once built, the screen runs _init, which
 * fetches the currencies and then calls _load for the list. The branch sheet, the filter sheet and
 * the reset change the criteria held in fields, then call redessiner and _load again. redessiner
 * rebuilds the view from those fields and never fetches. The loads and the sheets that wait are
 * coroutines, so they check that the screen still exists before touching it again.
 */
#include "mobile_money/transaction_mobile_money.h"
#include "components/vider_disposition.h"
#include "ecrans_secteur/outils_guichet.h"
#include "components/barre_message.h"
#include "components/etat_ecran.h"
#include "components/feuille_bas.h"
#include "components/icone.h"
#include "components/liste_adaptative.h"
#include "components/logo.h"
#include "mobile_money/rapports_mobile_money.h"
#include "components/registre_ecrans.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/api_http.h"
#include "services/preferences_service.h"
#include "synchronisation/choix_date.h"
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <stdexcept>

namespace zolt {

namespace {
// Serves both the list requested by _load and the currencies requested by _loadDevises; the
// "action" field tells them apart.
const QString scriptTransactionsMM = QStringLiteral("/zolt/mob/api_transactions_mobile_money.php");
const QString scriptSuccursalesTransactions = QStringLiteral("/zolt/mob/api_liste_succursale.php");
// Format of the period's bounds sent to the server; on the screen the days are shown day first.
const QString jourIsoTransactions = QStringLiteral("yyyy-MM-dd");
// Label that goes with an empty branch id, which means no branch restriction.
const QString toutesSuccursales = QStringLiteral("Toutes les succursales");

// An answer of the server read as the screen needs it: the object when its status is
// "success"; otherwise a French failure (the server's message, "Erreur serveur" when none).
QJsonObject lireReponseTransactions(const ReponseApi& r)
{
    // The tests go from the transport to the content, and the order matters: the status and
    // message of an answer mean something only once it has arrived, with code 200 and valid JSON.
    // Callers catch the exception and decide whether to show it or log it.
    if (!r.ok) throw std::runtime_error((r.delaiDepasse ? QStringLiteral("Délai dépassé") : r.erreur).toStdString());
    if (r.statutHttp != 200) throw std::runtime_error((QStringLiteral("HTTP ") + QString::number(r.statutHttp)).toStdString());
    if (!r.jsonValide) throw std::runtime_error((QStringLiteral("Réponse illisible du serveur : ") + r.erreurJson).toStdString());
    if (!r.succes()) throw std::runtime_error((r.message().isEmpty() ? QStringLiteral("Erreur serveur") : r.message()).toStdString());
    return r.json;
}

QLabel* texteTransactions(const QString& texte, const QString& style, QWidget* parent, const QString& nom = {})
{
    // The object name is optional; it is set where a style rule, a findChild or another part needs
    // to single out the label.
    auto* l = new QLabel(texte, parent);
    if (!nom.isEmpty()) l->setObjectName(nom);
    l->setStyleSheet(style);
    return l;
}

// A small icon before a text, on one line.
QWidget* iconeEtTexteTransactions(const QString& icone, const QString& texte, const QString& style, QWidget* parent, const QString& nom = {})
{
    auto* w = new QWidget(parent);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(4);
    h->addWidget(etiquetteIcone(icone, 14, QColor(0x75, 0x75, 0x75), w));
    // The name goes to the text label and not to the row that is returned, so a caller that wants
    // to adjust the text must look it up with findChild, as carte does.
    h->addWidget(texteTransactions(texte, style, w, nom), 1);
    return w;
}

// A tappable date of the filter sheet: the label small and grey above the date in bold.
QPushButton* _dateField(const QString& libelle, const QDate& jour, const QString& nom, QWidget* parent)
{
    auto* b = new QPushButton(libelle + QLatin1Char('\n') + jour.toString(QStringLiteral("dd/MM/yyyy")), parent);
    b->setObjectName(nom);
    b->setAccessibleName(libelle);
    // Kept on the button because its text mixes label and date; montrerJoursFiltre needs the label
    // alone to rebuild that text.
    b->setProperty("libelle", libelle);
    poserIcone(b, QStringLiteral("calendar_today"));
    b->setStyleSheet(QStringLiteral("QPushButton{text-align:left;padding:6px 10px;border:1px solid #BDBDBD;border-radius:8px;font-weight:bold;}"));
    return b;
}

// Shows the working copy's days on the filter sheet's two date fields.
void montrerJoursFiltre(QWidget* feuille, const QDate& debut, const QDate& fin)
{
    // Finds the fields by the object names given in _openFilterSheet, so the two places must
    // agree; a name that is not found is skipped. The whole text is rewritten from the "libelle"
    // property, a line break and the new day.
    for (const auto& [nom, jour] : {qMakePair(QStringLiteral("dateDebut"), debut), qMakePair(QStringLiteral("dateFin"), fin)})
        if (auto* b = feuille->findChild<QPushButton*>(nom)) b->setText(b->property("libelle").toString() + QLatin1Char('\n') + jour.toString(QStringLiteral("dd/MM/yyyy")));
}

QComboBox* _dec(const QString& libelle, const QString& nom, QWidget* parent)
{
    // The label is only the accessible name here; the caller adds the visible one above the list.
    auto* c = new QComboBox(parent);
    c->setObjectName(nom);
    c->setAccessibleName(libelle);
    return c;
}
}

TransactionMobileMoneyScreen::TransactionMobileMoneyScreen(QWidget* parent)
    : EcranModule(QStringLiteral("TransactionMobileMoneyScreen"), QStringLiteral("Transactions Mobile Money"), parent)
{
    // Both bounds come from a single reading of the clock, so they cannot fall on either side of
    // midnight. The opening period runs from the first of the month to today.
    const QDate jour = Horloge::maintenant().date();
    _startDate = QDate(jour.year(), jour.month(), 1);
    _endDate = jour;
    _chargement = true;   // the currencies, then the list, are fetched at once

    // Back goes to the main dashboard, which routes to the sector's home.
    if (auto* retourBtn = findChild<QToolButton*>(QStringLiteral("retour"))) {
        // Removes the connections from this button to the screen before adding the new one;
        // otherwise a click would also run the earlier handler.
        disconnect(retourBtn, nullptr, this, nullptr);
        connect(retourBtn, &QToolButton::clicked, this, [this] { allerAccueil(this); });
    }
    auto* succursale = new QToolButton;
    succursale->setObjectName(QStringLiteral("boutonSuccursale"));
    succursale->setToolTip(QStringLiteral("Choisir une succursale"));
    succursale->setAccessibleName(succursale->toolTip());
    poserIcone(succursale, QStringLiteral("store"), QColor(Qt::white));
    connect(succursale, &QToolButton::clicked, this, [this] { _chooseSuccursale(); });
    ajouterAction(succursale);
    QMenu* menu = guichet::menuBarre(this, QStringLiteral("menuTransactions"));
    mobile_money::nommerAction(menu->addAction(icone(QStringLiteral("filter_list")), QStringLiteral("Filtrer"), this, [this] { _openFilterSheet(); }));
    mobile_money::nommerAction(menu->addAction(icone(QStringLiteral("refresh")), QStringLiteral("Actualiser"), this, [this] { _load(); }));
    mobile_money::nommerAction(menu->addAction(icone(QStringLiteral("picture_as_pdf")), QStringLiteral("Rapport PDF"), this, [this] { _openReport(); }));
    mobile_money::nommerAction(menu->addAction(icone(QStringLiteral("restart_alt")), QStringLiteral("Réinitialiser (mois en cours)"), this, [this] { _resetToCurrentMonth(); }));
    ajouterAction(new Logo(35));

    QVBoxLayout* c = guichet::corpsVide(this);
    // The list takes the window's whole width: the table shows from a window of 820 pixels.
    c->setContentsMargins(0, 0, 0, 0);
    c->setSpacing(0);
    auto* banniere = new QFrame(this);
    banniere->setObjectName(QStringLiteral("banniereTransactions"));
    // The gradient is limited to the frame by its object name, while the QLabel rule reaches the
    // labels inside: the count sets no colour of its own and gets its white from here.
    banniere->setStyleSheet(QStringLiteral("QFrame#banniereTransactions{background:qlineargradient(x1:0,y1:0,x2:1,y2:0,stop:0 #002060,stop:1 #0A3A8C);}"
                                           "QLabel{color:white;}"));
    auto* vb = new QVBoxLayout(banniere);
    vb->setContentsMargins(16, 8, 16, 10);
    _titreSuccursale = texteTransactions(_libelleSuccursale, QStringLiteral("color:#B0BEC5;font-size:11px;"), banniere, QStringLiteral("libelleSuccursale"));
    vb->addWidget(_titreSuccursale);
    auto* ligne1 = new QHBoxLayout;
    ligne1->addWidget(etiquetteIcone(QStringLiteral("receipt_long"), 18, QColor(Qt::white), banniere));
    _compte = texteTransactions(QString(), QStringLiteral("font-weight:bold;font-size:15px;"), banniere, QStringLiteral("nombreTransactions"));
    ligne1->addWidget(_compte);
    ligne1->addStretch(1);
    _resume = texteTransactions(QString(), QStringLiteral("color:#CFD8DC;font-size:11px;"), banniere, QStringLiteral("resumeFiltres"));
    ligne1->addWidget(_resume);
    vb->addLayout(ligne1);
    // Only the container is created here; redessiner fills its layout with one pill per currency
    // and hides it when there are no totals.
    _pilules = new QWidget(banniere);
    _pilules->setObjectName(QStringLiteral("totauxDevises"));
    auto* hp = new QHBoxLayout(_pilules);
    hp->setContentsMargins(0, 4, 0, 0);
    vb->addWidget(_pilules);
    c->addWidget(banniere);

    _progression = new QProgressBar(this);
    _progression->setObjectName(QStringLiteral("progressionTransactions"));
    _progression->setAccessibleName(QStringLiteral("Chargement"));
    // A range of 0 to 0 makes Qt show a busy indicator without a percentage, since the length of a
    // load is unknown.
    _progression->setRange(0, 0);
    _progression->setTextVisible(false);
    _progression->setFixedHeight(2);
    c->addWidget(_progression);

    _pages = new QStackedWidget(this);
    _liste = new ListeAdaptative(820, QStringLiteral("listeTransactions"), _pages);
    _liste->setAppretTable([](QWidget* table) { table->setStyleSheet(QStringLiteral("QLabel#entete{background:rgba(0,32,96,15);padding:4px;}")); });
    // The order of the pages counts: redessiner selects them by index, 0 for this list and 1 for
    // the "no transaction" page added below.
    _pages->addWidget(_liste);
    auto* vide = new QWidget(_pages);
    auto* lv = new QVBoxLayout(vide);
    lv->addStretch(1);
    lv->addWidget(etiquetteIcone(QStringLiteral("receipt_long"), 72, QColor(0xBD, 0xBD, 0xBD), vide), 0, Qt::AlignHCenter);
    auto* texteVide = texteTransactions(QStringLiteral("Aucune transaction sur cette période"), QStringLiteral("color:#9E9E9E;font-size:15px;"), vide,
                                        QStringLiteral("texteVide"));
    lv->addWidget(texteVide, 0, Qt::AlignHCenter);
    lv->addStretch(2);
    _pages->addWidget(vide);
    c->addWidget(_pages, 1);

    // As _chargement is already true, this first drawing shows the progress bar and not the
    // message that there are no transactions, which nothing has yet established.
    redessiner();
    // Deferred to the event loop, so the requests start after the constructor has returned. With
    // the screen as context, Qt drops the call if the screen is destroyed first.
    QTimer::singleShot(0, this, [this] { _init(); });
}

// ---- Conversions ----

QString TransactionMobileMoneyScreen::_s(const QVariant& v, const QString& repli)
{
    // The fallback replaces only an invalid or null value. An empty string is a value and comes
    // back empty.
    if (!v.isValid() || v.isNull()) return repli;
    return v.toString();
}

// Accepts numbers and numeric text alike, as amounts in JSON may arrive in either form. Text such
// as " 12.5 " gives 12.5; unreadable, missing or null input gives 0.
double TransactionMobileMoneyScreen::_d(const QVariant& v)
{
    if (!v.isValid() || v.isNull()) return 0;
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong) return v.toDouble();
    bool ok = false;
    const double d = v.toString().trimmed().toDouble(&ok);
    return ok && std::isfinite(d) ? d : 0;
}

// Formats with French separators, at most two decimals and no useless zeros: 1.5 gives "1,5" and
// 12 gives "12".
QString TransactionMobileMoneyScreen::_fmt(double montant)
{
    // Rounded before formatting so that halves go away from zero: 2.675 is stored slightly below
    // its value and would print as 2,67, whereas this step gives 2,68.
    const double arrondi = std::round(montant * 100) / 100;
    QString t = QLocale(QLocale::French).toString(arrondi, 'f', 2);
    const QString virgule = QLocale(QLocale::French).decimalPoint();
    // Zeros are removed only when there is a decimal separator, and the loop stops on it. So
    // "100,00" becomes "100," and then "100", never "1".
    if (t.contains(virgule)) {
        while (t.endsWith(QLatin1Char('0'))) t.chop(1);
        if (t.endsWith(virgule)) t.chop(virgule.size());
    }
    return t;
}

// Turns a server timestamp into a French date and time: "2024-03-05 14:07:09" gives "05/03/2024
// 14:07:09". Missing input gives an empty string.
QString TransactionMobileMoneyScreen::_dt(const QVariant& v)
{
    const QString t = _s(v);
    if (t.isEmpty()) return t;
    QString iso = t;
    const int blanc = iso.indexOf(QLatin1Char(' '));
    // Only the first space is replaced, to obtain the ISO form with a T between date and time that
    // the parser expects.
    if (blanc >= 0) iso[blanc] = QLatin1Char('T');
    const QDateTime quand = QDateTime::fromString(iso, Qt::ISODate);
    // Text that is not a date is shown as received, so the information is not lost.
    if (!quand.isValid()) return t;
    return quand.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

// Going through _s lets the number 0 and the text "0" both count as paid. Anything else, a missing
// code included, reads as failed; _statutColor follows the same rule and must change with it.
QString TransactionMobileMoneyScreen::_statutLabel(const QVariant& code) { return _s(code) == QStringLiteral("0") ? QStringLiteral("Payé") : QStringLiteral("Échoué"); }

QColor TransactionMobileMoneyScreen::_statutColor(const QVariant& code)
{
    return _s(code) == QStringLiteral("0") ? QColor(0x2E, 0x7D, 0x32) : QColor(0xC6, 0x28, 0x28);
}

// Uses modePaiement when reseau is missing, null or empty, so the card and the table name the
// network in the same way.
QString TransactionMobileMoneyScreen::reseauDe(const QVariantMap& t)
{
    const QString reseau = _s(t.value(QStringLiteral("reseau")));
    return reseau.isEmpty() ? _s(t.value(QStringLiteral("modePaiement"))) : reseau;
}

// Returns the first and last day of a shortcut. The last is the day passed in, so the period never
// reaches into the future and its start is never after its end.
QPair<QDate, QDate> TransactionMobileMoneyScreen::preset(const QString& cle, QDate aujourdhui)
{
    if (cle == QStringLiteral("jour")) return {aujourdhui, aujourdhui};
    // dayOfWeek counts from 1 for Monday, so the week starts on Monday: Thursday 7 March 2024 goes
    // back 4 - 1 = 3 days, to the 4th.
    if (cle == QStringLiteral("semaine")) return {aujourdhui.addDays(-(aujourdhui.dayOfWeek() - 1)), aujourdhui};
    if (cle == QStringLiteral("annee")) return {QDate(aujourdhui.year(), 1, 1), aujourdhui};
    // Serves "mois" and also any key not recognised above.
    return {QDate(aujourdhui.year(), aujourdhui.month(), 1), aujourdhui};
}

// ---- Drawing ----

QWidget* TransactionMobileMoneyScreen::_statutBadge(const QVariant& code, QWidget* parent) const
{
    const QColor c = _statutColor(code);
    auto* badge = new QFrame(parent);
    badge->setObjectName(QStringLiteral("badgeStatut"));
    // The background is the status colour with an alpha of 31 out of 255, about 12 %, which leaves
    // the icon and text in the full colour readable on it.
    badge->setStyleSheet(QStringLiteral("QFrame#badgeStatut{background:rgba(%1,%2,%3,31);border-radius:10px;}").arg(c.red()).arg(c.green()).arg(c.blue()));
    auto* h = new QHBoxLayout(badge);
    h->setContentsMargins(8, 2, 8, 2);
    h->setSpacing(4);
    h->addWidget(etiquetteIcone(_s(code) == QStringLiteral("0") ? QStringLiteral("check_circle") : QStringLiteral("cancel"), 14, c, badge));
    auto* texte = texteTransactions(_statutLabel(code), QStringLiteral("font-weight:bold;color:%1;").arg(c.name()), badge, QStringLiteral("texteStatut"));
    h->addWidget(texte);
    badge->setAccessibleName(texte->text());
    badge->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return badge;
}

// Builds the card used on a narrow window. It shows the same transaction as cellules, so a field
// added to one view usually belongs in the other as well.
QWidget* TransactionMobileMoneyScreen::carte(const QVariantMap& t, QWidget* parent) const
{
    const QVariant code = t.value(QStringLiteral("code"));
    auto* carte = new QFrame(parent);
    carte->setObjectName(QStringLiteral("carteTransaction"));
    carte->setStyleSheet(QStringLiteral("QFrame#carteTransaction{background:palette(base);border:1px solid #E0E0E0;border-radius:10px;}"));
    auto* v = new QVBoxLayout(carte);
    auto* l1 = new QHBoxLayout;
    // "Client" stands in only when entreprise is missing or null.
    l1->addWidget(texteTransactions(_s(t.value(QStringLiteral("entreprise")), QStringLiteral("Client")), QStringLiteral("font-weight:bold;font-size:14px;"), carte,
                                    QStringLiteral("clientTransaction")),
                  1);
    l1->addWidget(_statutBadge(code, carte));
    v->addLayout(l1);
    auto* l2 = new QHBoxLayout;
    l2->addWidget(iconeEtTexteTransactions(QStringLiteral("phone_android"), reseauDe(t), QString(), carte, QStringLiteral("reseauTransaction")), 1);
    l2->addWidget(texteTransactions(_fmt(_d(t.value(QStringLiteral("montant")))) + QLatin1Char(' ') + _s(t.value(QStringLiteral("devise"))),
                                    QStringLiteral("font-weight:bold;color:%1;").arg(_statutColor(code).name()), carte, QStringLiteral("montantTransaction")));
    v->addLayout(l2);
    const QString libelle = _s(t.value(QStringLiteral("libelle")));
    // The row is left out when there is no label, so the card has no lone icon.
    if (!libelle.isEmpty()) {
        auto* w = iconeEtTexteTransactions(QStringLiteral("label"), libelle, QStringLiteral("color:#757575;"), carte, QStringLiteral("libelleTransaction"));
        if (auto* l = w->findChild<QLabel*>(QStringLiteral("libelleTransaction"))) {
            l->setWordWrap(true);
            // Limits a wrapped label to two lines: with a line spacing of 15 pixels the height
            // stops at 32, and the rest of a longer text is cut.
            l->setMaximumHeight(l->fontMetrics().lineSpacing() * 2 + 2);
        }
        v->addWidget(w);
    }
    auto* l4 = new QHBoxLayout;
    l4->addWidget(iconeEtTexteTransactions(QStringLiteral("schedule"), _dt(t.value(QStringLiteral("sys"))), QStringLiteral("color:#757575;font-size:11px;"), carte,
                                           QStringLiteral("dateTransaction")));
    l4->addWidget(iconeEtTexteTransactions(QStringLiteral("call"), _s(t.value(QStringLiteral("telephone"))), QStringLiteral("color:#757575;font-size:11px;"), carte,
                                           QStringLiteral("telephoneTransaction")));
    l4->addStretch(1);
    v->addLayout(l4);
    v->addWidget(texteTransactions(QStringLiteral("N° ") + _s(t.value(QStringLiteral("transactionid"))), QStringLiteral("color:#9E9E9E;font-size:10px;"), carte,
                                   QStringLiteral("numeroTransaction")));
    return carte;
}

// Builds the nine cells of a table row, from date to transaction number. Their count and order
// must follow the nine headings given in redessiner, or values would appear under the wrong title.
QList<QWidget*> TransactionMobileMoneyScreen::cellules(const QVariantMap& t, QWidget* parent) const
{
    const QVariant code = t.value(QStringLiteral("code"));
    QList<QWidget*> r;
    r << new QLabel(_dt(t.value(QStringLiteral("sys"))), parent) << new QLabel(_s(t.value(QStringLiteral("entreprise"))), parent)
      << new QLabel(_s(t.value(QStringLiteral("libelle"))), parent) << new QLabel(_s(t.value(QStringLiteral("telephone"))), parent)
      << new QLabel(reseauDe(t), parent);
    auto* montant = texteTransactions(_fmt(_d(t.value(QStringLiteral("montant")))), QStringLiteral("font-weight:bold;color:%1;").arg(_statutColor(code).name()), parent,
                                      QStringLiteral("montantTransaction"));
    montant->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    r << montant << new QLabel(_s(t.value(QStringLiteral("devise"))), parent) << _statutBadge(code, parent)
      << texteTransactions(_s(t.value(QStringLiteral("transactionid"))), QStringLiteral("font-size:10px;"), parent);
    return r;
}

// Brings the whole view in line with the fields. It has to be called after a change to the
// criteria, the results or _chargement, as nothing else updates the labels and the list.
void TransactionMobileMoneyScreen::redessiner()
{
    _titreSuccursale->setText(_libelleSuccursale);
    _compte->setText(QString::number(_transactions.size()) + QStringLiteral(" transaction(s)"));
    // An empty status means no restriction and is tested first, because _statutLabel would call it
    // failed.
    _resume->setText((_statut.isEmpty() ? QStringLiteral("Tous statuts") : _statutLabel(_statut)) + QStringLiteral(" • ") +
                     _startDate.toString(QStringLiteral("dd/MM/yy")) + QStringLiteral("–") + _endDate.toString(QStringLiteral("dd/MM/yy")));
    // The cast relies on the constructor having given _pilules a horizontal layout.
    auto* hp = static_cast<QHBoxLayout*>(_pilules->layout());
    // Emptied before filling, since each drawing adds the pills and the final stretch again. The
    // map is walked in key order, so currencies appear alphabetically.
    viderDisposition(hp);
    for (auto it = _totaux.cbegin(); it != _totaux.cend(); ++it) {
        auto* p = texteTransactions(_fmt(it.value()) + QLatin1Char(' ') + it.key(),
                                    QStringLiteral("background:rgba(255,255,255,40);border-radius:10px;padding:2px 10px;font-weight:bold;"), _pilules,
                                    QStringLiteral("totalDevise"));
        hp->addWidget(p);
    }
    hp->addStretch(1);
    _pilules->setVisible(!_totaux.isEmpty());
    _progression->setVisible(_chargement);
    // The two builders below capture this copy, so the indexes they receive stay valid for it even
    // after a load has replaced _transactions. The copy is cheap because Qt lists share their data
    // until one is changed.
    const QList<QVariantMap> lignes = _transactions;
    _liste->remplir(
            int(lignes.size()), [this, lignes](int i, QWidget* p) { return carte(lignes.at(i), p); },
            {QStringLiteral("Date & heure"), QStringLiteral("Client"), QStringLiteral("Libellé"), QStringLiteral("Téléphone"), QStringLiteral("Réseau"),
             QStringLiteral("Montant"), QStringLiteral("Devise"), QStringLiteral("Statut"), QStringLiteral("N° Transaction")},
            [this, lignes](int i, QWidget* p) { return cellules(lignes.at(i), p); });
    // The empty page needs both conditions: during a load the list stays visible, even without
    // rows, until the answer is known.
    _pages->setCurrentIndex(!_chargement && _transactions.isEmpty() ? 1 : 0);
}

// ---- Loading ----

QCoro::Task<> TransactionMobileMoneyScreen::_init()
{
    QPointer<TransactionMobileMoneyScreen> moi(this);
    // Read before the two loads, which both send it to the server.
    _idm = prefs().texte(QStringLiteral("idm"));
    _libelleSuccursale = toutesSuccursales;
    // The currencies are awaited first, so the list is requested only after their answer or
    // failure. A failure there is handled inside and does not prevent the list from loading.
    co_await _loadDevises();
    if (!moi) co_return;
    co_await _load();
}

// Fills the choices of the filter sheet's currency list. It is secondary data: a failure is only
// written to the log, and _devises keeps its previous content.
QCoro::Task<> TransactionMobileMoneyScreen::_loadDevises()
{
    QPointer<TransactionMobileMoneyScreen> moi(this);
    const ChampsFormulaire champs = champsDe("action", QStringLiteral("get_devises"), "idm", _idm);
    try {
        const ReponseApi r = co_await ApiHttp::instance().postLecture(scriptTransactionsMM, champs, std::chrono::seconds(15));
        if (!moi) co_return;
        const QJsonObject o = lireReponseTransactions(r);
        QStringList devises;
        // Collected in a local list first; an answer without "data" gives an empty one, and the
        // filter then offers "Toutes" alone.
        for (const auto& v : o.value(QStringLiteral("data")).toArray()) devises << _s(v.toVariant());
        _devises = devises;
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur devises transactions: ") + QString::fromUtf8(e.what()));
    }
}

// Fetches the list for the current criteria. The answer is read entirely into local variables, and
// the fields are replaced only at the end, so an answer rejected halfway leaves the previous
// transactions and totals on the screen.
QCoro::Task<> TransactionMobileMoneyScreen::_load()
{
    QPointer<TransactionMobileMoneyScreen> moi(this);
    if (!ecranToujoursAffiche(this)) co_return;
    // Loads may overlap (a filter applied while one runs): only the one started last is shown.
    const int generation = ++_generation;
    _chargement = true;
    redessiner();
    // The criteria are copied into the request before the wait, so a later change affects the next
    // load and not this one.
    const ChampsFormulaire champs = champsDe("action", QStringLiteral("list"), "idm", _idm, "id_suc", _succursale, "code", _statut, "devise", _devise, "date_debut",
                                             _startDate.toString(jourIsoTransactions), "date_fin", _endDate.toString(jourIsoTransactions));
    try {
        const ReponseApi r = co_await ApiHttp::instance().postLecture(scriptTransactionsMM, champs, std::chrono::seconds(25));
        if (!moi) co_return;
        const QJsonObject o = lireReponseTransactions(r);
        const QJsonValue data = o.value(QStringLiteral("data"));
        // A missing list is an error and not an empty result; otherwise a malformed answer would
        // be shown as a period without transactions.
        if (!data.isArray()) throw std::runtime_error("Réponse invalide : liste des transactions absente");
        QList<QVariantMap> lignes;
        for (const auto& v : data.toArray()) {
            if (!v.isObject()) throw std::runtime_error("Réponse invalide : transaction illisible");
            lignes.append(v.toObject().toVariantMap());
        }
        const QJsonValue tot = o.value(QStringLiteral("totaux"));
        // Totals may be absent or null, in which case the map stays empty and the pills are
        // hidden. Any other form than an array rejects the answer.
        if (!tot.isUndefined() && !tot.isNull() && !tot.isArray()) throw std::runtime_error("Réponse invalide : totaux illisibles");
        QMap<QString, double> totaux;
        for (const auto& v : tot.toArray()) {
            if (!v.isObject()) throw std::runtime_error("Réponse invalide : total illisible");
            const QJsonObject t = v.toObject();
            // A total without a currency is filed under "USD". If a currency appears twice, insert
            // keeps the last total and does not add them.
            totaux.insert(_s(t.value(QStringLiteral("devise")).toVariant(), QStringLiteral("USD")), _d(t.value(QStringLiteral("total")).toVariant()));
        }
        // If a filter starts load 2 while load 1 is waiting, _generation becomes 2, and the answer
        // of load 1 is dropped here even if it arrives last. Rows and totals are replaced together
        // so that they describe the same request.
        if (generation == _generation) {
            _transactions = lignes;
            _totaux = totaux;
        }
    } catch (const std::exception& e) {
        if (!moi) co_return;
        // The failure of an overtaken load is not shown, since the user is already waiting for
        // another one.
        if (generation == _generation && ecranToujoursAffiche(this))
            guichet::_showSnackbar(this, QStringLiteral("Erreur de chargement : ") + QString::fromUtf8(e.what()), BarreMessage::rouge());
    }
    // Only the latest load ends the progress display; an older one finishing first must leave it
    // running. This point is reached after a failure too, so the bar does not stay on.
    if (!moi || generation != _generation) co_return;
    _chargement = false;
    redessiner();
}

// ---- Branch, filters, reset ----

QCoro::Task<> TransactionMobileMoneyScreen::_chooseSuccursale()
{
    // Asks the server for the branches, shows them in a sheet, then reloads the list for the one
    // chosen. The sheet opens even when the request fails, so going back to all branches remains
    // possible.
    QPointer<TransactionMobileMoneyScreen> moi(this);
    QList<QPair<QString, QString>> succursales;
    const ChampsFormulaire champs = champsDe("action", QStringLiteral("get"), "idm", _idm);
    try {
        const ReponseApi r = co_await ApiHttp::instance().postLecture(scriptSuccursalesTransactions, champs, std::chrono::seconds(12));
        if (!moi) co_return;
        // Covers only a readable answer whose status is not a success. Transport, HTTP and JSON
        // faults go to the other branch, where lireReponseTransactions throws and a message is
        // shown.
        if (r.ok && r.statutHttp == 200 && r.jsonValide && !r.succes()) {
            // A refusal opens the sheet with "all branches" alone, without a word.
        } else {
            const QJsonObject o = lireReponseTransactions(r);
            for (const auto& v : o.value(QStringLiteral("data")).toArray()) {
                const QVariantMap s = v.toObject().toVariantMap();
                // Two spellings of the keys are accepted; id_suc and nom_succursal win when
                // present, and id and succursal serve otherwise.
                const QVariant id = s.contains(QStringLiteral("id_suc")) ? s.value(QStringLiteral("id_suc")) : s.value(QStringLiteral("id"));
                const QVariant nom = s.contains(QStringLiteral("nom_succursal")) ? s.value(QStringLiteral("nom_succursal")) : s.value(QStringLiteral("succursal"));
                succursales.append({_s(id), _s(nom, QStringLiteral("Sans nom"))});
            }
        }
    } catch (const std::exception& e) {
        if (!moi) co_return;
        guichet::_showSnackbar(this, QStringLiteral("Erreur chargement succursales : ") + QString::fromUtf8(e.what()), BarreMessage::rouge());
    }
    // Rebuilt from this answer, so the lookup by id after the choice knows exactly the branches
    // offered in the sheet.
    _nomsSuccursales.clear();
    for (const auto& [id, nom] : succursales) _nomsSuccursales.insert(id, nom);
    if (!ecranToujoursAffiche(this)) co_return;

    // The height is a share of the window: 140 pixels plus 56 per line, one line being "all
    // branches", kept between 0.3 and 0.9. Three branches in a window of 800 give (140 + 224) /
    // 800 = 0.455; twenty would exceed 1 and stop at 0.9. qMax prevents a division by zero.
    auto* feuille = new FeuilleBas(this, qBound(0.3, (140.0 + 56.0 * (succursales.size() + 1)) / qMax(1, window()->height()), 0.9),
                                   QStringLiteral("feuilleSuccursales"));
    QListWidget* liste = feuille->listeTitree(QStringLiteral("Choisir une succursale"), QStringLiteral("listeSuccursales"));
    auto* toutes = new QListWidgetItem(toutesSuccursales, liste);
    poserIcone(toutes, QStringLiteral("public"));
    QFont gras = toutes->font();
    gras.setBold(true);
    toutes->setFont(gras);
    // The empty id is what _load sends for no branch restriction.
    toutes->setData(Qt::UserRole, QString());
    auto* trait = new QListWidgetItem(liste);
    // An item without flags serves as a thin separator; the click handler ignores it because it is
    // not enabled.
    trait->setFlags(Qt::NoItemFlags);
    trait->setSizeHint(QSize(0, 6));
    for (const auto& [id, nom] : succursales) {
        auto* item = new QListWidgetItem(nom + QStringLiteral("\nID: ") + id, liste);
        poserIcone(item, QStringLiteral("store"));
        item->setData(Qt::UserRole, id);
    }
    // Three outcomes must be told apart: no value when the sheet is closed without a choice, an
    // empty string for all branches, an id for one branch. The value is shared because the click
    // handler writes it while this coroutine waits.
    auto choix = std::make_shared<std::optional<QString>>();
    connect(liste, &QListWidget::itemClicked, feuille, [feuille, choix](QListWidgetItem* item) {
        if (!(item->flags() & Qt::ItemIsEnabled)) return;
        *choix = item->data(Qt::UserRole).toString();
        feuille->fermer();
    });
    feuille->ouvrir();
    co_await FeuilleBas::attendreFermeture(feuille);
    // The screen is tested first, as the following checks and assignments use it. Closing the
    // sheet without a choice leaves the branch and the list as they were.
    if (!moi || !*choix || !ecranToujoursAffiche(this)) co_return;
    const QString id = **choix;
    _succursale = id;
    // Shows the id itself if the branch has no entry in the map.
    _libelleSuccursale = id.isEmpty() ? toutesSuccursales : _nomsSuccursales.value(id, id);
    redessiner();
    co_await _load();
}

// Restores the default criteria, for both the menu and the filter sheet, then reloads. The branch
// id and its label are reset together, as the banner shows the one and the request sends the
// other.
void TransactionMobileMoneyScreen::_resetToCurrentMonth()
{
    const QDate jour = Horloge::maintenant().date();
    _startDate = QDate(jour.year(), jour.month(), 1);
    _endDate = jour;
    _succursale.clear();
    _libelleSuccursale = toutesSuccursales;
    // The default status is "0", paid, and not all statuses, which would be an empty string.
    _statut = QStringLiteral("0");
    _devise.clear();
    redessiner();
    _load();
}

// Takes over the filter sheet's four values in one go, then starts a single load. The branch is
// not part of them and stays as chosen.
void TransactionMobileMoneyScreen::appliquer(const Filtres& f)
{
    _startDate = f.debut;
    _endDate = f.fin;
    _statut = f.statut;
    _devise = f.devise;
    redessiner();
    _load();
}

void TransactionMobileMoneyScreen::_openFilterSheet()
{
    // Closes a filter sheet that is still referenced, so that two working copies are not open side
    // by side.
    if (_feuilleFiltre) _feuilleFiltre->fermer();
    // The controls change this copy and not the screen's fields, so closing the sheet without
    // "Appliquer" discards the changes. Several handlers hold it, hence the shared pointer.
    auto copie = std::make_shared<Filtres>(filtres());
    auto* f = new FeuilleBas(this, 0.72, QStringLiteral("feuilleFiltre"));
    _feuilleFiltre = f;
    QVBoxLayout* v = mobile_money::contenuDefilant(f);
    QWidget* contenu = v->parentWidget();
    mobile_money::poigneeFeuille(v, contenu);
    v->addWidget(texteTransactions(QStringLiteral("Filtrer les transactions"), QStringLiteral("font-size:17px;font-weight:bold;"), contenu, QStringLiteral("titreFeuille")));
    auto* dates = new QHBoxLayout;
    QPushButton* debut = _dateField(QStringLiteral("Date début"), copie->debut, QStringLiteral("dateDebut"), contenu);
    QPushButton* fin = _dateField(QStringLiteral("Date fin"), copie->fin, QStringLiteral("dateFin"), contenu);
    dates->addWidget(debut, 1);
    dates->addWidget(fin, 1);
    v->addLayout(dates);
    auto montrerDates = [f, copie] { montrerJoursFiltre(f, copie->debut, copie->fin); };
    connect(debut, &QPushButton::clicked, this, [this, f, copie] { choisirJourFiltre(f, copie, true); });
    connect(fin, &QPushButton::clicked, this, [this, f, copie] { choisirJourFiltre(f, copie, false); });

    auto* puces = new QHBoxLayout;
    for (const auto& [cle, texte, nom] : {std::tuple{QStringLiteral("jour"), QStringLiteral("Aujourd'hui"), QStringLiteral("presetJour")},
                                          std::tuple{QStringLiteral("semaine"), QStringLiteral("Semaine"), QStringLiteral("presetSemaine")},
                                          std::tuple{QStringLiteral("mois"), QStringLiteral("Mois"), QStringLiteral("presetMois")},
                                          std::tuple{QStringLiteral("annee"), QStringLiteral("Année"), QStringLiteral("presetAnnee")}}) {
        auto* b = guichet::boutonNomme(texte, nom, contenu);
        b->setStyleSheet(QStringLiteral("QPushButton{border:1px solid #90CAF9;border-radius:14px;padding:4px 12px;background:#E3F2FD;}"));
        // The key is copied into the handler because the loop's variables are gone by the time of
        // a click. The shortcut changes the copy and the two date fields but loads nothing until
        // "Appliquer".
        connect(b, &QPushButton::clicked, f, [copie, cle = cle, montrerDates] {
            const auto [d, fi] = preset(cle, Horloge::maintenant().date());
            copie->debut = d;
            copie->fin = fi;
            montrerDates();
        });
        puces->addWidget(b);
    }
    puces->addStretch(1);
    v->addLayout(puces);

    v->addWidget(new QLabel(QStringLiteral("Statut"), contenu));
    QComboBox* statut = _dec(QStringLiteral("Statut"), QStringLiteral("choixStatut"), contenu);
    statut->addItem(icone(QStringLiteral("check_circle")), QStringLiteral("Payé"), QStringLiteral("0"));
    statut->addItem(icone(QStringLiteral("cancel")), QStringLiteral("Échoué"), QStringLiteral("1"));
    statut->addItem(icone(QStringLiteral("list")), QStringLiteral("Tous"), QString());
    // findData returns -1 for a value that is not in the list, and qMax turns it into the first
    // entry. A status of "1" selects index 1, "Échoué".
    statut->setCurrentIndex(qMax(0, statut->findData(copie->statut)));
    v->addWidget(statut);
    v->addWidget(new QLabel(QStringLiteral("Devise"), contenu));
    QComboBox* devise = _dec(QStringLiteral("Devise"), QStringLiteral("choixDevise"), contenu);
    devise->addItem(icone(QStringLiteral("payments")), QStringLiteral("Toutes"), QString());
    // The code is both the visible text and the stored value, while "Toutes" stores an empty
    // string, meaning no currency restriction.
    for (const QString& d : _devises) devise->addItem(icone(QStringLiteral("payments")), d, d);
    devise->setCurrentIndex(qMax(0, devise->findData(copie->devise)));
    v->addWidget(devise);
    // Connected after the initial selections, so these do not write to the copy; only later
    // changes do.
    connect(statut, &QComboBox::currentIndexChanged, f, [statut, copie] { copie->statut = statut->currentData().toString(); });
    connect(devise, &QComboBox::currentIndexChanged, f, [devise, copie] { copie->devise = devise->currentData().toString(); });

    auto* boutons = new QHBoxLayout;
    auto* reinit = guichet::boutonNomme(QStringLiteral("Réinitialiser"), QStringLiteral("boutonReinitialiserFiltres"), contenu);
    poserIcone(reinit, QStringLiteral("restart_alt"));
    auto* appliquerBtn = guichet::boutonNomme(QStringLiteral("Appliquer"), QStringLiteral("boutonAppliquer"), contenu);
    poserIcone(appliquerBtn, QStringLiteral("check"), QColor(Qt::white));
    appliquerBtn->setStyleSheet(QStringLiteral("QPushButton{background:#002060;color:white;padding:6px 16px;border-radius:6px;}"));
    boutons->addWidget(reinit, 1);
    boutons->addWidget(appliquerBtn, 1);
    v->addLayout(boutons);
    v->addStretch(1);
    // Ignores the working copy: the screen returns to its defaults and reloads straight away,
    // without going through "Appliquer".
    connect(reinit, &QPushButton::clicked, this, [this, f] {
        f->fermer();
        _resetToCurrentMonth();
    });
    connect(appliquerBtn, &QPushButton::clicked, this, [this, f, copie] {
        f->fermer();
        appliquer(*copie);
    });
    f->ouvrir();
}

// Lets the user pick one bound of the period and keeps the first day no later than the last. The
// sheet pointer is guarded and the copy shared, because the sheet may be closed while the date
// dialog is open.
QCoro::Task<> TransactionMobileMoneyScreen::choisirJourFiltre(QPointer<FeuilleBas> feuille, std::shared_ptr<Filtres> copie, bool debut)
{
    QPointer<TransactionMobileMoneyScreen> moi(this);
    QDate initiale = copie->fin;
    QString aide = QStringLiteral("Date fin");
    if (debut) {
        initiale = copie->debut;
        aide = QStringLiteral("Date début");
    }
    QWidget* parent = feuille ? static_cast<QWidget*>(feuille) : static_cast<QWidget*>(this);
    const std::optional<QDate> jour = co_await choisirDate(parent, aide, initiale, QDate(2020, 1, 1), QDate(2100, 1, 1));
    // With the sheet closed or no day chosen, neither the copy nor the fields are touched.
    if (!moi || !feuille || !jour) co_return;
    // A first day after the last moves the last to it, and the reverse.
    if (debut) {
        // For a period from 1 to 10 March, choosing the 15th as first day gives 15 to 15 March.
        // The other branch mirrors this: choosing an earlier last day pulls the first day back to
        // it.
        copie->debut = *jour;
        if (copie->fin < *jour) copie->fin = *jour;
    } else {
        copie->fin = *jour;
        if (copie->debut > *jour) copie->debut = *jour;
    }
    // Both fields are redrawn, because a choice in one may have moved the other.
    montrerJoursFiltre(feuille, copie->debut, copie->fin);
}
}
