/*
 * Builds a turnover report per client for one branch and one period, adds a percentage reward for
 * each client and exports the result as a PDF. Control starts in ouvrir, which asks for the branch
 * and opens the sheet; the sheet stores the two dates in the report object, closes and starts
 * _generateCaReport. That coroutine collects client, currency and amount triples from the server
 * or the local database, groups them, asks for the percentage, converts to the pivot currency and
 * hands the rows to the PDF builder. Branch, period and percentage live in the report object, a
 * child of the screen, so they carry over between openings. Screens and sheets can be destroyed
 * while a coroutine waits, hence the QPointer checks after suspension points.
 */
#include "clients/rapport_ca_clients.h"
#include "clients/outils_ecrans_clients.h"
#include "clients/fidelite_donnees.h"
#include "clients/rapport_clients_listes.h"
#include "clients/rapport_clients_page.h"
#include "components/barre_message.h"
#include "components/etat_ecran.h"
#include "components/feuille_bas.h"
#include "components/icone.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/api_http.h"
#include "services/credit_service.h"
#include "services/database_service.h"
#include "services/echec_base.h"
#include "services/nombres.h"
#include "services/preferences_service.h"
#include "services/service_locator.h"
#include <QDialog>
#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <qcoro/qcorosignal.h>

namespace zolt {

namespace {
using namespace std::chrono_literals;
// The fallback applies only when the key is absent: a key stored with empty text gives back that
// empty text, so callers must cope with it.
QString prefRc(const QString& cle, const QString& repli = {})
{
    const auto v = PreferencesService::instance().getString(cle);
    return v ? *v : repli;
}
// French grouping with a decimal comma and two decimals, so 1234.5 is shown as 1 234,50.
QString montantRc(double v) { return QLocale(QLocale::French, QLocale::France).toString(v, 'f', 2); }
// Rounds halves away from zero and does not group digits: 2300.5 gives 2301.
QString entierRc(double v) { return QString::number(std::round(v), 'f', 0); }
// Substring match and case sensitive, so the caller passes a code already in upper case.
bool contientRc(const QString& code, std::initializer_list<const char*> textes)
{
    for (const char* t : textes)
        if (code.contains(QLatin1String(t))) return true;
    return false;
}
}

// Gives the report object attached to this screen, creating it on first use. The search stops at
// direct children so that a report belonging to a nested widget is not picked up. Qt parenting
// deletes it with the screen.
RapportCaClients& RapportCaClients::de(QWidget* ecran)
{
    if (auto* r = ecran->findChild<RapportCaClients*>(QString(), Qt::FindDirectChildrenOnly)) return *r;
    return *new RapportCaClients(ecran);
}

RapportCaClients::RapportCaClients(QWidget* ecran) : QObject(ecran), _ecran(ecran) {}

// The loading callback is optional; without one the report runs with no indicator.
void RapportCaClients::charge(bool oui)
{
    if (_chargement) _chargement(oui);
}

// Takes the callback before the branch question, then looks the report up again afterwards instead
// of keeping a reference across the wait. An empty optional means no branch was chosen and ends
// the flow, whereas an empty string is a valid answer that collecter reads as no branch filter on
// the local tables.
QCoro::Task<> RapportCaClients::ouvrir(QWidget* ecran, Chargement chargement)
{
    QPointer<QWidget> garde(ecran);
    RapportCaClients& r = de(ecran);
    r.setChargement(std::move(chargement));
    const auto s = co_await RapportsClients::de(ecran)._chooseSucForReport();
    if (!garde || !s || !ecranToujoursAffiche(garde)) co_return;
    // Reached only with the screen alive and still displayed, otherwise the sheet would open over
    // another page.
    de(garde)._openCaReportDialog(*s);
}

void RapportCaClients::_openCaReportDialog(const QString& succursale)
{
    if (!_ecran) return;
    _succursale = succursale;
    auto* feuille = new FeuilleBas(_ecran, 0.38, QStringLiteral("FeuilleRapportCa"));
    // Not stored here: the constructor parents it to the panel of the bottom sheet, which
    // therefore owns it.
    new FeuilleRapportCa(feuille, *this);
    feuille->ouvrir();
}

// The rate is the number of francs for one dollar. At 2300, 10 USD becomes 23000 FC and 4600 FC
// becomes 2 USD. Equal codes, compared trimmed and in upper case, return early, and a pair that is
// not franc and dollar comes back unchanged.
double RapportCaClients::_convertir(const QString& de, const QString& vers, double montantRc, double taux)
{
    const QString f = de.trimmed().toUpper(), t = vers.trimmed().toUpper();
    if (f == t) return montantRc;
    if (contientRc(t, {"FC", "CDF", "FRANC"}) && contientRc(f, {"USD", "$"})) return montantRc * taux;
    if (!contientRc(t, {"USD", "$"})) return montantRc;
    if (!contientRc(f, {"FC", "CDF", "FRANC"})) return montantRc;
    // A zero rate leaves the amount as it is rather than dividing by zero.
    return taux == 0 ? montantRc : montantRc / taux;
}

double RapportCaClients::_caTotal(const Ligne& l)
{
    double t = 0;
    for (double v : l.montants) t += v;
    return t;
}

// Text that is empty, unreadable, infinite, zero or negative falls back to 2300, so
// _generateCaReport always converts with a finite, positive rate.
double RapportCaClients::lireTaux(const QString& texte)
{
    bool ok = false;
    const double v = texte.trimmed().toDouble(&ok);
    return ok && std::isfinite(v) && v > 0 ? v : 2300;
}

QString RapportCaClients::_pdfSafe(const QString& texte) { return rapport_clients::pdfSafe(texte); }

// Two decimals are printed only when the helper reports some: 5 stays 5, while 7.5 becomes 7.50.
QString RapportCaClients::pourcentage(double p)
{
    return nombres::aDesDecimales(p) ? QString::number(p, 'f', 2) : QString::number(p, 'f', 0);
}

// Merges the triples into one line per trimmed client name, with one sum per currency. Nameless
// clients and zero amounts are dropped, and a blank currency counts as the default one. Two
// triples of 100 and 50 FC for the same client give a single line with 150 under FC. The optional
// output list receives the distinct currencies, sorted, which become the PDF columns.
QList<RapportCaClients::Ligne> RapportCaClients::agreger(const QList<Triple>& triples, const QString& defaut, QStringList* devises)
{
    QList<Ligne> lignes;
    // Maps a name to its index in the list. Indexes survive appends but not the sort below, so the
    // map must not be used after it.
    QHash<QString, int> place;
    QSet<QString> codes;
    for (const auto& t : triples) {
        const QString nom = t.client.trimmed();
        if (nom.isEmpty() || t.montant == 0) continue;
        const QString devise = t.devise.trimmed().isEmpty() ? defaut : t.devise;
        auto it = place.find(nom);
        if (it == place.end()) {
            it = place.insert(nom, int(lignes.size()));
            lignes.append({nom, {}, 0, 0});
        }
        codes.insert(devise);
        lignes[*it].montants[devise] += t.montant;
    }
    // Largest total first; the stable sort keeps clients with equal totals in the order they were
    // first met.
    std::stable_sort(lignes.begin(), lignes.end(), [](const Ligne& a, const Ligne& b) { return _caTotal(a) > _caTotal(b); });
    if (devises) {
        *devises = QStringList(codes.begin(), codes.end());
        std::sort(devises->begin(), devises->end());
    }
    return lignes;
}

// Fetches the raw amounts for the period, bounds given as yyyy-MM-dd. The strings are taken by
// value because the coroutine still needs them after it suspends. Failures are thrown and turned
// into a message by _generateCaReport.
QCoro::Task<QList<RapportCaClients::Triple>> RapportCaClients::collecter(QString debut, QString fin, QString defaut)
{
    QList<Triple> r;
    const QString idm = prefRc(QStringLiteral("idm"));
    if (prefRc(QStringLiteral("internet_only"), QStringLiteral("non")) == QLatin1String("oui")) {
        const ReponseApi rep = co_await ApiHttp::instance().postLecture(
            QStringLiteral("/zolt/mob/api_ca_clients.php"),
            champsDe("action", "get_ca_report", "idm", idm, "id_suc", _succursale, "date_debut", debut, "date_fin", fin), 20s);
        // Transport, then JSON, then the business status: each check relies on the previous one
        // having passed.
        if (!rep.ok) throw std::runtime_error(rep.erreur.toStdString());
        if (!rep.jsonValide) throw std::runtime_error(rep.erreurJson.isEmpty() ? "Réponse illisible du serveur" : rep.erreurJson.toStdString());
        if (rep.status() != QLatin1String("success")) throw std::runtime_error(("Exception: " + rep.message()).toStdString());
        for (const QJsonValue& v : rep.json.value(QStringLiteral("data")).toArray()) {
            const QVariantMap o = v.toObject().toVariantMap();
            const QString devise = fidelite::s(o.value(QStringLiteral("devise")));
            // The amount is read from montant when that key is present, otherwise from ca.
            const QVariant m = o.contains(QStringLiteral("montant")) ? o.value(QStringLiteral("montant")) : o.value(QStringLiteral("ca"));
            r.append({fidelite::s(o.value(QStringLiteral("client"))), devise.trimmed().isEmpty() ? defaut : devise, fidelite::d(m)});
        }
        co_return r;
    }
    DatabaseService& db = ServiceLocator().databaseService();
    co_await db.init();
    // A credit invoice settled by tickets comes back to status 0: its lines are then counted
    // through the tickets only, not a second time as paid sales. The end day is included
    // whatever time of day a row carries.
    const QString filtreSuc = _succursale.isEmpty() ? QString() : QStringLiteral(" AND id_suc = ?");
    // Net sales and journal amounts are summed separately. UNION ALL matters: a plain UNION would
    // merge two identical rows, so a client with 50 FC in both tables would count once instead of
    // twice. The currency placeholder sits in the SELECT, so it comes first in each half.
    const QString sql =
        QStringLiteral("SELECT client, COALESCE(NULLIF(devise,''), ?) AS dv, SUM(tot_pv - remise) AS t FROM ventes v "
                       "WHERE status = 0 AND idm = ?%1 AND date_operation >= ? AND date_operation < ? AND %2 GROUP BY client, dv "
                       "UNION ALL SELECT client, COALESCE(NULLIF(devise,''), ?) AS dv, SUM(montant) AS t FROM journaliers "
                       "WHERE status = 0 AND idm = ?%1 AND date_operation >= ? AND date_operation < ? GROUP BY client, dv")
            .arg(filtreSuc, CreditService::sqlSansTicketVivant(QStringLiteral("v")));
    // The upper bound is exclusive: an end of 2024-03-31 becomes below 2024-04-01, which keeps
    // rows of the 31st that carry a time.
    const QString lendemain = QDate::fromString(fin, QStringLiteral("yyyy-MM-dd")).addDays(1).toString(QStringLiteral("yyyy-MM-dd"));
    QVariantList args;
    // One pass per half of the union. The order must follow the placeholders: default currency,
    // idm, branch if filtered, start, day after the end. Changing a condition in the SQL means
    // changing this loop too.
    for (int i = 0; i < 2; ++i) {
        args << defaut << idm;
        if (!_succursale.isEmpty()) args << _succursale;
        args << debut << lendemain;
    }
    for (const auto& l : db.rawQuery(sql, args))
        r.append({fidelite::s(l.value(QStringLiteral("client"))), fidelite::s(l.value(QStringLiteral("dv"))), fidelite::d(l.value(QStringLiteral("t")))});
    co_return r;
}

// Shows the percentage dialog and waits for it without blocking the event loop. Gives nothing when
// it is cancelled or destroyed, which stops the report before any PDF is made.
QCoro::Task<std::optional<double>> RapportCaClients::_promptRemisePct(QString pivot, double taux)
{
    if (!_ecran) co_return std::nullopt;
    QPointer<QDialog> d = new QDialog(_ecran);
    d->setObjectName(QStringLiteral("dialogueRemise"));
    d->setWindowTitle(QStringLiteral("Remise / récompense"));
    d->setMinimumWidth(420);
    auto* l = new QVBoxLayout(d);
    auto* titre = new QLabel(QStringLiteral("Remise / récompense"), d);
    titre->setStyleSheet(QStringLiteral("font-weight:bold;font-size:16px;"));
    l->addWidget(titre);
    auto* texte = new QLabel(QStringLiteral("Le CA de chaque client est converti en ") + pivot + QStringLiteral(" (taux ") + entierRc(taux) +
                                 QStringLiteral("), puis on applique le % ci-dessous pour calculer sa récompense."),
                             d);
    texte->setObjectName(QStringLiteral("texteRemise"));
    texte->setWordWrap(true);
    l->addWidget(texte);
    auto* ligne = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("Pourcentage"), d);
    auto* champ = new QLineEdit(d);
    champ->setObjectName(QStringLiteral("champPourcentage"));
    champ->setAccessibleName(QStringLiteral("Pourcentage"));
    champ->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // Proposes the last percentage used; zero leaves the field empty.
    if (_pct > 0) champ->setText(nombres::tauxCourt(_pct));
    label->setBuddy(champ);
    ligne->addWidget(label);
    ligne->addWidget(champ, 1);
    ligne->addWidget(new QLabel(QStringLiteral("%"), d));
    l->addLayout(ligne);
    auto* erreur = new QLabel(d);
    erreur->setObjectName(QStringLiteral("erreurPourcentage"));
    erreur->setStyleSheet(QStringLiteral("color:#C62828;"));
    erreur->setWordWrap(true);
    erreur->hide();
    l->addWidget(erreur);
    auto* boutons = rapport_clients::boutonsDialogue(d, QStringLiteral("Annuler"), QStringLiteral("annulerRemise"), QStringLiteral("Générer"),
                                                     QStringLiteral("genererRemise"));
    // A percentage is at most 100, to the hundredth (an empty field is none): one that does not
    // read keeps the dialog open with its reason and the typed text.
    const auto lire = [champ] { return nombres::lireSaisie(champ->text(), {.decimales = 2, .maximum = 100, .videVautZero = true, .montant = false}); };
    // Any direct link from the button to accept has to go first, or the dialog would close before
    // the typed value is checked.
    QObject::disconnect(boutons, &QDialogButtonBox::accepted, d.data(), &QDialog::accept);
    QObject::connect(boutons, &QDialogButtonBox::accepted, d.data(), [d, erreur, lire] {
        const nombres::Saisie p = lire();
        erreur->setText(p.erreur);
        erreur->setVisible(!p);
        if (p) d->accept();
    });
    l->addWidget(boutons);
    d->setWindowModality(Qt::WindowModal);
    d->open();
    champ->setFocus();
    const int r = co_await qCoro(d.data(), &QDialog::finished);
    std::optional<double> p;
    // The field is a child of the dialog, so it may be read again only while the dialog still
    // exists, and before its deletion is scheduled.
    if (d && r == QDialog::Accepted) p = lire().valeur;
    if (d) d->deleteLater();
    co_return p;
}

// Lays out the rows already converted by _generateCaReport. Both dates must be set, since they are
// dereferenced without a check here.
QByteArray RapportCaClients::_generateCaPdf(const QList<Ligne>& lignes, const QStringList& devises, const QString& pivot, double taux) const
{
    const auto e = rapport_clients::Entete::lire();
    rapport_clients::Contenu c = rapport_clients::contenu(e, QStringLiteral("Chiffre d'affaire par client"));
    const QString pc = pourcentage(_pct);
    c.infos << qMakePair(QStringLiteral("Période"), _debut->toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral("  -  ") +
                                                       _fin->toString(QStringLiteral("dd/MM/yyyy")))
            << qMakePair(QStringLiteral("Succursale"), _ecran ? RapportsClients::de(_ecran)._sucLabel(_succursale) : _succursale)
            << qMakePair(QStringLiteral("Clients"), QString::number(lignes.size()))
            << qMakePair(QStringLiteral("Remise appliquée"), pc + QStringLiteral(" %  (taux ") + entierRc(taux) + QLatin1Char(')'));
    c.entetes = QStringList{QStringLiteral("#"), QStringLiteral("Client")} + devises;
    c.entetes << QStringLiteral("Total ") + pivot << QStringLiteral("Remise ") + pc + QStringLiteral("% (") + pivot + QLatin1Char(')');
    // The first two columns, number and client, keep their default alignment; amounts from index 2
    // onwards are right-aligned.
    for (int i = 2; i < c.entetes.size(); ++i) c.alignements.insert(i, Qt::AlignRight);
    QMap<QString, double> parDevise;
    double tConv = 0, tRemise = 0;
    int n = 0;
    for (const auto& l : lignes) {
        QStringList r{QString::number(++n), _pdfSafe(l.client)};
        // Cells follow the order of the currency list, as the headers do. A currency the client
        // never used reads as 0 and prints a dash.
        for (const auto& dv : devises) {
            const double v = l.montants.value(dv);
            parDevise[dv] += v;
            r << (v == 0 ? QStringLiteral("-") : montantRc(v));
        }
        r << montantRc(l.totalConv) << montantRc(l.remise);
        tConv += l.totalConv, tRemise += l.remise;
        c.lignes << r;
    }
    // Totals per currency stay in their own currency; only the two that follow are in the pivot.
    for (const auto& dv : devises) c.totaux << qMakePair(dv, montantRc(parDevise.value(dv)));
    c.totaux << qMakePair(QStringLiteral("Total général (") + pivot + QLatin1Char(')'), montantRc(tConv))
             << qMakePair(QStringLiteral("Remise ") + entierRc(_pct) + QStringLiteral("% (") + pivot + QLatin1Char(')'), montantRc(tRemise));
    return rapport_clients::document(c);
}

// Runs the whole report: collect, group, ask, convert, export. It holds a guarded pointer to
// itself, because the screen that owns it can go away during any wait, and members may be touched
// afterwards only if that pointer is still set.
QCoro::Task<> RapportCaClients::_generateCaReport()
{
    QPointer<RapportCaClients> moi = this;
    if (!_debut || !_fin) {
        if (_ecran) BarreMessage::afficher(_ecran, QStringLiteral("Veuillez sélectionner une période."), BarreMessage::orange());
        co_return;
    }
    charge(true);
    const QString du = _debut->toString(QStringLiteral("yyyy-MM-dd")), au = _fin->toString(QStringLiteral("yyyy-MM-dd"));
    const QString pivot = prefRc(QStringLiteral("devise"), QStringLiteral("FC"));
    // Tells the handlers whether the loading state is still on, so that a failure after the dialog
    // does not switch it off a second time.
    bool enCours = true;
    try {
        const QList<Triple> triples = co_await collecter(du, au, pivot);
        if (!moi) co_return;
        QStringList devises;
        QList<Ligne> lignes = agreger(triples, pivot, &devises);
        if (lignes.isEmpty()) {
            if (_ecran) BarreMessage::afficher(_ecran, QStringLiteral("Aucun résultat pour cette période."));
            charge(false);
            co_return;
        }
        const double taux = lireTaux(prefRc(QStringLiteral("taux")));
        // Loading ends before the dialog opens, as the wait is now on the user.
        charge(false);
        enCours = false;
        if (!_ecran || !ecranToujoursAffiche(_ecran)) co_return;
        const auto p = co_await _promptRemisePct(pivot, taux);
        if (!moi || !p) co_return;
        // Stored in the object: the PDF builder reads it, and the next dialog proposes it again.
        _pct = *p;
        // With FC as pivot and a rate of 2300, a client with 100 USD and 50000 FC totals 280000
        // FC; at 5 % the reward is 14000 FC.
        for (auto& l : lignes) {
            l.totalConv = 0;
            for (auto it = l.montants.cbegin(); it != l.montants.cend(); ++it) l.totalConv += _convertir(it.key(), pivot, it.value(), taux);
            l.remise = l.totalConv * _pct / 100;
        }
        const QByteArray pdf = _generateCaPdf(lignes, devises, pivot, taux);
        if (_ecran && ecranToujoursAffiche(_ecran)) co_await rapport_clients::exporter(_ecran, pdf, QStringLiteral("rapportCA"));
    } catch (const SqliteErreur& e) {
        // The guarded pointer is tested first because the screen pointer is itself a member of the
        // report.
        if (moi && _ecran) BarreMessage::afficher(_ecran, messageEchecBase(e, QStringLiteral("Le rapport du chiffre d'affaires n'a pas pu être établi.")), BarreMessage::rouge());
        if (moi && enCours) charge(false);
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur rapport CA: ") + QString::fromUtf8(e.what()));
        if (moi && _ecran) BarreMessage::afficher(_ecran, QStringLiteral("Erreur rapport CA: ") + QString::fromUtf8(e.what()), BarreMessage::rouge());
        if (moi && enCours) charge(false);
    }
}

// Builds the sheet content inside the panel: title, branch chip, the two date buttons and the
// generate button. The report must already know its branch, as the chip is filled once here.
FeuilleRapportCa::FeuilleRapportCa(FeuilleBas* feuille, RapportCaClients& rapport)
    : QWidget(feuille->panneau()), _feuille(feuille), _rapport(&rapport)
{
    setObjectName(QStringLiteral("RapportCaClientsSheet"));
    QVBoxLayout* l = colonneFeuille(feuille, this, QMargins(20, 12, 20, 16));
    auto* titre = new QLabel(QStringLiteral("Rapport Chiffre d'Affaire par Client"), this);
    titre->setObjectName(QStringLiteral("titreFeuille"));
    titre->setStyleSheet(QStringLiteral("font-size:18px;font-weight:bold;"));
    l->addWidget(titre);
    auto* puce = new QLabel(this);
    puce->setObjectName(QStringLiteral("puceSuccursale"));
    // The icon is HTML, so the label is escaped; a branch name containing < or & would otherwise
    // be read as markup.
    puce->setText(htmlIcone(QStringLiteral("store"), 16) + QStringLiteral(" Succursale: ") +
                  RapportsClients::de(qobject_cast<QWidget*>(rapport.parent()))._sucLabel(rapport.succursale()).toHtmlEscaped());
    puce->setStyleSheet(QStringLiteral("background:#E3F2FD;border-radius:12px;padding:5px 12px;"));
    l->addWidget(puce, 0, Qt::AlignLeft);
    const auto boutons = rapport_clients::boutonsPeriode(this, l, [this](bool d) { choisirDansCalendrier(d); });
    _boutonDebut = boutons.debut;
    _boutonFin = boutons.fin;
    connect(boutons.generer, &QPushButton::clicked, this, [this] {
        // The report pointer is copied before closing so that nothing of this sheet is needed
        // afterwards. The returned task is not awaited: a QCoro task starts at once and carries on
        // by itself.
        QPointer<RapportCaClients> r = _rapport;
        _feuille->fermer();
        if (r) r->_generateCaReport();
    });
    l->addStretch(1);
    rafraichir();
}

// Redraws both date buttons from the report, which holds the period; the sheet keeps no copy.
void FeuilleRapportCa::rafraichir()
{
    if (!_rapport) return;
    rapport_clients::afficherPeriode(_boutonDebut, _boutonFin, _rapport->debut(), _rapport->fin());
}

// Replaces one bound, passes the other back unchanged, then refreshes the buttons.
void FeuilleRapportCa::choisir(bool debut, QDate d)
{
    if (!_rapport) return;
    if (debut)
        _rapport->setPeriode(d, _rapport->fin());
    else
        _rapport->setPeriode(_rapport->debut(), d);
    rafraichir();
}

// Opens the calendar on the bound currently stored. Cancelling leaves the period as it was, and
// the sheet may have been closed meanwhile, so it is checked before use.
QCoro::Task<> FeuilleRapportCa::choisirDansCalendrier(bool debut)
{
    QPointer<FeuilleRapportCa> moi = this;
    if (!_rapport) co_return;
    const std::optional<QDate> actuel = debut ? _rapport->debut() : _rapport->fin();
    const auto d = co_await rapport_clients::choisirJourPeriode(this, debut, actuel);
    if (moi && d) choisir(debut, *d);
}
}
