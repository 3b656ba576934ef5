// The profit report of the exchange and mobile-money activity: per currency, what the exchange
// profit and the withdrawal fees earned, what the expenses cost, the balance and, when the tithe
// applies, its tenth; then the detail of every earning and expense.
#include "components/barre_message.h"
#include "components/etat_ecran.h"
#include "components/icone.h"
#include "impression/options_rapport.h"
#include "impression/ui_impression.h"
#include "mobile_money/dashboard_mobile_money.h"
#include "plateforme/dossiers.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/database_service.h"
#include "services/echec_base.h"
#include "services/options_tenant.h"
#include "services/pdf/rapport_a4.h"
#include "services/preferences_service.h"
#include "synchronisation/choix_date.h"
#include <QDialog>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>
#include <memory>
#include <stdexcept>
#include <tuple>

namespace zolt {

namespace {
// A null, missing or empty currency counts as "FC", so the row still enters a total instead of
// forming a group without a name. A row with currency "" and amount 500 adds 500 to "FC".
QString deviseOuFcPrf(const QVariant& v)
{
    const QString d = v.isNull() ? QString() : v.toString();
    return d.isEmpty() ? QStringLiteral("FC") : d;
}

// Also covers a column the row does not have: looking it up in the map gives an invalid value,
// which becomes an empty text.
QString texteOuVidePrf(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }

StyleTexte titreSectionPrf()
{
    StyleTexte s;
    s.taille = 12;
    s.gras = true;
    s.couleur = rapport_a4::bleuFonce;
    return s;
}

// Only builds the dialog: the caller shows it and deletes it. The window hints keep the title but
// leave out the close button, since closing it would not stop the report.
QDialog* dialogueProgresPrf(QWidget* ecran)
{
    auto* d = new QDialog(ecran ? ecran->window() : nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    d->setObjectName(QStringLiteral("progresRapportProfit"));
    d->setWindowTitle(QStringLiteral("Rapport Profit & Dépenses"));
    d->setModal(true);
    auto* l = new QVBoxLayout(d);
    l->addWidget(new QLabel(QStringLiteral("Génération du rapport…"), d));
    auto* barre = new QProgressBar(d);
    // Equal bounds make Qt draw a busy indicator, as the length of the work is not known.
    barre->setRange(0, 0);
    l->addWidget(barre);
    return d;
}
}

// Brings the server's rows to the form of the local ones, so that donneesRapportProfit computes
// both in the same way.
QList<QVariantMap> DashboardMobileMoney::_coerceList(const QJsonValue& valeur)
{
    QList<QVariantMap> r;
    // A missing or null "data" gives an empty list, and the report then shows its placeholder row
    // for that section.
    if (!valeur.isArray()) return r;
    for (const QJsonValue& e : valeur.toArray()) {
        QVariantMap m = e.toObject().toVariantMap();
        for (const char* c : {"montant", "montant_recu", "montant_remis", "profit"}) {
            const QString cle = QString::fromLatin1(c);
            // Only texts are converted: "12.5" becomes 12.5, a number stays as it came, and an
            // absent key is not added.
            if (m.value(cle).typeId() == QMetaType::QString) m[cle] = SommesParDevise::lire(m.value(cle));
        }
        r.append(m);
    }
    return r;
}

// Brings the several date forms found in the rows to one display form, dd/MM/yyyy; the time is
// dropped.
QString DashboardMobileMoney::_dfmt(const QVariant& valeur)
{
    const QString t = texteOuVidePrf(valeur);
    for (const QString& forme : {QStringLiteral("yyyy-MM-dd HH:mm:ss"), QStringLiteral("yyyy-MM-ddTHH:mm:ss"), QStringLiteral("yyyy-MM-dd HH:mm"),
                                 QStringLiteral("yyyy-MM-dd")}) {
        // The whole text has to fit the form, so a date with a time does not match the last,
        // date-only one.
        const QDateTime d = QDateTime::fromString(t.trimmed(), forme);
        if (d.isValid()) return d.toString(QStringLiteral("dd/MM/yyyy"));
    }
    // What fits no form is shown rather than lost. A text with milliseconds, for example, keeps
    // its first ten characters, the yyyy-MM-dd part; a shorter text is kept whole.
    return t.size() < 10 ? t : t.left(10);
}

namespace {
// One date row of the period dialog; the picker opens over the dialog.
QCoro::Task<> choisirJourRapportPrf(QPointer<QDialog> dlg, QPointer<QPushButton> bouton, QString libelle, std::shared_ptr<QDate> date)
{
    // The date is shared with the dialog's coroutine, which reads it after the dialog is closed.
    // The parameters are taken by value because this task goes on after the click handler has
    // returned.
    const std::optional<QDate> choisie = co_await choisirDate(dlg, libelle, *date, QDate(2020, 1, 1), QDate(2100, 1, 1));
    // Leaving the picker without a choice keeps the former date. The dialog and its button may
    // also be gone by now, hence both guards.
    if (!dlg || !bouton || !choisie) co_return;
    *date = *choisie;
    bouton->setText(libelle + QLatin1Char('\n') + date->toString(QStringLiteral("dd/MM/yyyy")));
}
}

QCoro::Task<> DashboardMobileMoney::_openProfitReportDateDialog()
{
    QPointer<DashboardMobileMoney> moi(this);
    // From the first day of the synthesis' month to now; the two dates are not compared.
    auto debut = std::make_shared<QDate>(_dateDebut.date().year(), _dateDebut.date().month(), 1);
    auto fin = std::make_shared<QDate>(Horloge::maintenant().date());
    auto* d = new QDialog(window());
    // The dialog deletes itself when closed, so the chosen dates are held in shared pointers and
    // not read back from its buttons.
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setObjectName(QStringLiteral("dialogueRapportProfit"));
    d->setWindowTitle(QStringLiteral("Rapport Profit & Dépenses"));
    auto* l = new QVBoxLayout(d);
    auto* titre = new QLabel(QStringLiteral("Rapport Profit & Dépenses"), d);
    titre->setStyleSheet(QStringLiteral("font-weight:bold;font-size:16px;"));
    l->addWidget(titre);
    for (const auto& [libelle, nom, date] : {std::tuple{QStringLiteral("Date de début"), QStringLiteral("debutRapportProfit"), debut},
                                            std::tuple{QStringLiteral("Date de fin"), QStringLiteral("finRapportProfit"), fin}}) {
        auto* b = new QPushButton(libelle + QLatin1Char('\n') + date->toString(QStringLiteral("dd/MM/yyyy")), d);
        b->setObjectName(nom);
        b->setAccessibleName(libelle);
        poserIcone(b, QStringLiteral("calendar_today"), QColor(0x00, 0x20, 0x60));
        b->setStyleSheet(QStringLiteral("QPushButton{text-align:left;padding:6px 10px;}"));
        // The dialog is the context of the connection, so the handler goes away with it. The label
        // and the date pointer are copied, as the loop's own variables end with each turn.
        QObject::connect(b, &QPushButton::clicked, d, [d, b, libelle = libelle, date = date] {
            choisirJourRapportPrf(QPointer<QDialog>(d), QPointer<QPushButton>(b), libelle, date);
        });
        l->addWidget(b);
    }
    auto* boutons = new QHBoxLayout;
    boutons->addStretch(1);
    auto* annuler = new QPushButton(QStringLiteral("Annuler"), d);
    annuler->setObjectName(QStringLiteral("annulerRapportProfit"));
    auto* generer = new QPushButton(QStringLiteral("Générer"), d);
    generer->setObjectName(QStringLiteral("genererRapportProfit"));
    connect(annuler, &QPushButton::clicked, d, &QDialog::reject);
    connect(generer, &QPushButton::clicked, d, &QDialog::accept);
    boutons->addWidget(annuler);
    boutons->addWidget(generer);
    l->addLayout(boutons);
    const int r = co_await executerDialogue(d);
    // The home may have been destroyed while the dialog was open, so it is checked before a member
    // function is called on it.
    if (!moi || r != QDialog::Accepted) co_return;
    co_await _generateProfitReport(*debut, *fin);
}

// Works in two stages: the server or the local tables fill the same three lists, then one
// computation turns them into rows. After the first wait it uses no member of the screen, only its
// own copies and static functions, so it can finish even if the screen is gone.
QCoro::Task<DonneesRapportProfit> DashboardMobileMoney::donneesRapportProfit(QDate jourDebut, QDate jourFin)
{
    const QString debut = jourDebut.toString(QStringLiteral("yyyy-MM-dd")), fin = jourFin.toString(QStringLiteral("yyyy-MM-dd"));
    // Everything the report takes from the screen is read before the first wait.
    const QString suc = _effectiveSucId(), idm = _idm, entreprise = _entreprise, portee = _sucScopeLabel;
    const bool admin = isAdmin(), enLigne = _internetOnly;
    QList<QVariantMap> changes, frais, depenses;
    if (enLigne) {
        // The fields shared by the three requests; each request adds its own action in front.
        const ChampsFormulaire base = champsDe(QStringLiteral("idm"), idm, QStringLiteral("id_suc"), suc, QStringLiteral("date_debut"), debut,
                                               QStringLiteral("date_fin"), fin);
        ChampsFormulaire champs = base;
        champs.prepend({QStringLiteral("action"), QStringLiteral("list")});
        const QJsonObject ch = co_await _api(QStringLiteral("/zolt/mob/api_operations_change.php"), champs);
        changes = _coerceList(ch.value(QStringLiteral("data")));
        const QJsonObject mm = co_await _api(QStringLiteral("/zolt/mob/api_operations_mobile_money.php"), champs);
        // The server is asked for all the mobile-money operations of the period, and only the
        // withdrawal fees are kept here. The local branch makes the same choice in its SQL.
        for (const QVariantMap& o : _coerceList(mm.value(QStringLiteral("data"))))
            if (texteOuVidePrf(o.value(QStringLiteral("operation"))) == QLatin1String("FRAIS DE RETRAIT")) frais.append(o);
        // Starts again from the shared fields; otherwise the request would carry both the "list"
        // and the "get_report" actions.
        champs = base;
        champs.prepend({QStringLiteral("action"), QStringLiteral("get_report")});
        const QJsonObject dep = co_await _api(QStringLiteral("/zolt/mob/api_depenses.php"), champs);
        depenses = _coerceList(dep.value(QStringLiteral("data")));
    } else {
        co_await bdd().database();
        // One filter serves the three queries. date() removes the time, so an operation late on
        // the last day is included. With a start after the end, BETWEEN matches no row and the
        // sections are empty.
        const QString filtre = QStringLiteral(" WHERE status = '0' AND idm = ?") + (suc.isEmpty() ? QString() : QStringLiteral(" AND id_suc = ?")) +
                               QStringLiteral(" AND date(date_operation) BETWEEN ? AND ?");
        // The values must follow the order of the question marks: merchant, branch if there is
        // one, start, end. That makes four values with a branch and three without.
        QVariantList args{idm};
        if (!suc.isEmpty()) args << suc;
        args << debut << fin;
        changes = bdd().rawQuery(QStringLiteral("SELECT * FROM operations_changes") + filtre + QStringLiteral(" ORDER BY date_operation"), args);
        // A separate list, because the operation is one more parameter placed after the filter.
        // Adding it to the common list would give the expenses query a value too many.
        QVariantList argsFrais = args;
        argsFrais << QStringLiteral("FRAIS DE RETRAIT");
        frais = bdd().rawQuery(QStringLiteral("SELECT * FROM operations_mobile_money") + filtre + QStringLiteral(" AND operation = ? ORDER BY date_operation"),
                               argsFrais);
        depenses = bdd().rawQuery(QStringLiteral("SELECT * FROM depenses") + filtre + QStringLiteral(" ORDER BY devise, date_operation"), args);
    }

    DonneesRapportProfit d;
    // Exchange profits and withdrawal fees go into the same sums. A profit of 30 and a fee of 5,
    // both in USD, give a single "Total USD" of 35.
    SommesParDevise gains, couts;
    for (const QVariantMap& o : changes) {
        // An exchange involves two currencies, so the one its profit is counted in has its own
        // column.
        const QString devise = deviseOuFcPrf(o.value(QStringLiteral("devise_profit")));
        const double v = SommesParDevise::lire(o.value(QStringLiteral("profit")));
        gains.ajouter(devise, v);
        d.gains.append({_dfmt(o.value(QStringLiteral("date_operation"))),
                        QStringLiteral("Change ") + texteOuVidePrf(o.value(QStringLiteral("provenance"))) + QStringLiteral("→") +
                            texteOuVidePrf(o.value(QStringLiteral("restituer"))),
                        devise, _fmt(v)});
    }
    for (const QVariantMap& o : frais) {
        const QString devise = deviseOuFcPrf(o.value(QStringLiteral("devise")));
        const double v = SommesParDevise::lire(o.value(QStringLiteral("montant")));
        gains.ajouter(devise, v);
        d.gains.append({_dfmt(o.value(QStringLiteral("date_operation"))),
                        QStringLiteral("M.Money frais (") + texteOuVidePrf(o.value(QStringLiteral("reseau"))) + QLatin1Char(')'), devise, _fmt(v)});
    }
    // The totals come after the detail rows, in the order the currencies first appeared. Without
    // any earning no total is added and the list stays empty, which is what triggers the
    // placeholder row later.
    for (const QString& devise : gains.devises()) d.gains.append({QString(), QStringLiteral("Total ") + devise, devise, _fmt(gains.valeur(devise))});
    // Expense rows have five cells and earning rows four. These numbers have to match the columns
    // declared in construireRapportProfit.
    for (const QVariantMap& o : depenses) {
        const QString devise = deviseOuFcPrf(o.value(QStringLiteral("devise")));
        const double v = SommesParDevise::lire(o.value(QStringLiteral("montant")));
        couts.ajouter(devise, v);
        d.depenses.append({_dfmt(o.value(QStringLiteral("date_operation"))), texteOuVidePrf(o.value(QStringLiteral("categorie"))),
                           texteOuVidePrf(o.value(QStringLiteral("motif"))), devise, _fmt(v)});
    }
    for (const QString& devise : couts.devises())
        d.depenses.append({QString(), QString(), QStringLiteral("Total ") + devise, devise, _fmt(couts.valeur(devise))});

    d.dime = co_await OptionsTenant::dimeActive();
    QStringList devises = gains.devises();
    // A currency that has only expenses still gets a result row. With expenses of 40 and no
    // earning, its profit reads 0 and its balance is -40.
    for (const QString& x : couts.devises())
        if (!devises.contains(x)) devises << x;
    // Sorted by code, so the synthesis does not depend on the order in which operations were read.
    devises.sort();
    for (const QString& devise : devises) {
        const double r = gains.valeur(devise), dep = couts.valeur(devise), s = r - dep;
        QStringList ligne{devise, _fmt(r), _fmt(dep), _fmt(s)};
        if (d.dime) {
            // The tenth is taken only from a positive balance. Earnings of 300 and expenses of 50
            // leave 250, so 25 and a net of 225; a balance of -40 gives 0 and a net of -40.
            const double t = s > 0 ? s / 10 : 0;
            ligne << _fmt(t) << _fmt(s - t);
        }
        d.resultats.append(ligne);
    }
    auto& p = prefs();
    d.entreprise = entreprise;
    d.portee = portee;
    // The order here is the order on the page. Only an administrator sees the name of the chosen
    // scope; other roles get the fixed text.
    d.infos = {{QStringLiteral("Période"), debut + QStringLiteral(" au ") + fin},
               {QStringLiteral("Succursale"), admin ? portee : QStringLiteral("Ma succursale")},
               {QStringLiteral("Adresse"), p.texte(QStringLiteral("adresse"))},
               {QStringLiteral("Tél"), p.texte(QStringLiteral("telephone"))},
               {QStringLiteral("Agent"), p.texte(QStringLiteral("nom"))},
               {QStringLiteral("Édité le"), Horloge::maintenant().toString(QStringLiteral("dd/MM/yyyy HH:mm"))}};
    co_return d;
}

// Draws only what the structure holds, without reading the screen, the preferences or the
// database, so the same data gives the same content.
QByteArray DashboardMobileMoney::construireRapportProfit(const DonneesRapportProfit& d)
{
    DocumentPdf doc(FormatPdf::a4().avecMarges(24));
    doc.setPiedDePage(QStringLiteral("ZOLT par Norvanta  •  Page {page}/{pages}"), 8);
    rapport_a4::bandeauTitre(doc, d.entreprise, d.portee, QStringLiteral("Rapport Profit & Dépenses"));
    rapport_a4::blocInfos(doc, d.infos);
    // The rows are taken by value, so adding the placeholder does not change the caller's data.
    // The placeholder needs as many cells as there are columns.
    const auto section = [&doc](const QString& titre, QList<ColonneTableau> colonnes, QList<QStringList> lignes, const QStringList& vide) {
        doc.texte(titre, titreSectionPrf());
        doc.espace(4);
        if (lignes.isEmpty()) lignes.append(vide);
        doc.tableau(rapport_a4::tableau(colonnes, lignes));
    };
    // Amount columns are aligned to the right, with a relative width of 1 unless another is given.
    const auto droite = [](const QString& t, double poids = 1) { return ColonneTableau{t, poids, Qt::AlignRight}; };
    QList<ColonneTableau> resultat{{QStringLiteral("Devise"), 1, Qt::AlignLeft}, droite(QStringLiteral("Profit")), droite(QStringLiteral("Dépenses")),
                                   droite(QStringLiteral("Solde"))};
    QStringList vide{QStringLiteral("-"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")};
    // The two extra headings and the two extra placeholder cells go together with the two cells
    // donneesRapportProfit adds under the same flag: six columns instead of four.
    if (d.dime) {
        resultat << droite(QStringLiteral("1/10")) << droite(QStringLiteral("Net après 1/10"));
        vide << QStringLiteral("0") << QStringLiteral("0");
    }
    section(QStringLiteral("Synthèse par devise"), resultat, d.resultats, vide);
    doc.espace(16);
    section(QStringLiteral("Détail des profits (Change + Mobile Money)"),
            {{QStringLiteral("Date"), 1.2, Qt::AlignLeft}, {QStringLiteral("Opération"), 3, Qt::AlignLeft}, {QStringLiteral("Devise"), 1, Qt::AlignLeft},
             droite(QStringLiteral("Profit"), 1.5)},
            d.gains, {QStringLiteral("-"), QStringLiteral("Aucune opération"), QString(), QStringLiteral("0")});
    doc.espace(16);
    section(QStringLiteral("Détail des dépenses"),
            {{QStringLiteral("Date"), 1.2, Qt::AlignLeft}, {QStringLiteral("Catégorie"), 1.5, Qt::AlignLeft}, {QStringLiteral("Motif"), 2.5, Qt::AlignLeft},
             {QStringLiteral("Devise"), 1, Qt::AlignLeft}, droite(QStringLiteral("Montant"), 1.5)},
            d.depenses, {QStringLiteral("-"), QString(), QStringLiteral("Aucune dépense"), QString(), QStringLiteral("0")});
    return doc.construire(QStringLiteral("Rapport Profit & Dépenses"));
}

// Gathers, draws, writes, then shows the report. Errors are kept in a text until the progress
// dialog is removed, so success and failure share the same clean-up.
QCoro::Task<> DashboardMobileMoney::_generateProfitReport(QDate debut, QDate fin)
{
    // A second request made while a report is being prepared is ignored. Nothing waits between
    // this test and the setting of the flag, so two runs cannot both pass.
    if (_rapportEnCours) co_return;
    QPointer<DashboardMobileMoney> moi(this);
    _rapportEnCours = true;
    // The dialog is a child of the window and may be destroyed with it during the wait; the
    // guarded pointer then becomes null.
    QPointer<QDialog> progres = dialogueProgresPrf(this);
    // show() returns at once, unlike exec(), so the coroutine goes on while the dialog blocks
    // input to the window.
    progres->show();
    QByteArray pdf;
    QString erreur, ecrit;
    try {
        const DonneesRapportProfit d = co_await donneesRapportProfit(debut, fin);
        pdf = construireRapportProfit(d);
        // Thrown so that an empty document follows the same path as the other failures, to the
        // handlers below.
        if (pdf.isEmpty()) throw std::runtime_error("le document n'a pas pu être produit");
        // Written first here, so that an unwritable temporary folder is told, not silently skipped.
        const QString chemin = Dossiers::temporaire() + QStringLiteral("/rapport_profit_") + QString::number(Horloge::msDepuisEpoque()) + QStringLiteral(".pdf");
        QSaveFile f(chemin);
        // QSaveFile puts the file under its final name only at commit(). The written size is
        // compared too, so a partial write counts as a failure and leaves no truncated report.
        if (!f.open(QIODevice::WriteOnly) || f.write(pdf) != pdf.size() || !f.commit())
            throw std::runtime_error((QStringLiteral("fichier temporaire non écrit: ") + f.errorString()).toStdString());
        // Set only after the commit, so _dernierRapport never names a file that was not completely
        // written.
        ecrit = chemin;
    } catch (const SqliteErreur& e) {
        erreur = messageEchecBase(e, QStringLiteral("Le rapport des profits n'a pas pu être établi."));
    } catch (const std::exception& e) {
        erreur = QStringLiteral("Erreur génération rapport: ") + QString::fromUtf8(e.what());
    }
    // Comes before the check on the screen, so the dialog is removed even when the home has gone
    // but the window remains.
    if (progres) progres->deleteLater();
    if (!moi) co_return;
    // Reached after success and after a caught error alike, which lets the user ask for another
    // report.
    _rapportEnCours = false;
    if (!ecrit.isEmpty()) _dernierRapport = ecrit;
    if (!erreur.isEmpty()) {
        // The journal receives the error even when the screen is no longer displayed; the message
        // bar is used only while it is.
        journal(QStringLiteral("Erreur rapport profit: ") + erreur);
        if (ecranToujoursAffiche(this)) BarreMessage::afficher(this, erreur, BarreMessage::rouge());
        co_return;
    }
    co_await _showPdf(pdf);
}

QCoro::Task<> DashboardMobileMoney::_showPdf(QByteArray pdf)
{
    // The user may have moved to another screen during the generation; the report is then not
    // offered, but the file already written stays in the temporary folder.
    if (!ecranToujoursAffiche(this)) co_return;
    co_await proposerRapportPdf(this, pdf, QStringLiteral("rapport_profit"));
}
}
