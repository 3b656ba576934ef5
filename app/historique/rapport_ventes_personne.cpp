/*
 * Carries the common part of the sales reports about one person: period, loading state, result
 * list, totals and the PDF pieces. A subclass constructor adds its own fields and then calls
 * poserResultats(). Its _generate() passes a query to lire() and, on success, must finish with
 * terminer(). rafraichir() redraws the widgets from _chargement, _genere, _records and _totaux, so
 * a change to these shows once it is called.
 */
#include "historique/rapport_ventes_personne.h"
#include "components/barre_message.h"
#include "components/feuille_bas.h"
#include "components/icone.h"
#include "historique/elements_rapport.h"
#include "plateforme/horloge.h"
#include "services/echec_base.h"
#include "services/nombres.h"
#include "services/pdf/rapport_a4.h"
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <set>
#include <stdexcept>

namespace zolt {

using elements_rapport::pref;

double RapportVentesPersonne::_d(const QVariant& v) { return nombres::lireNombreStrict(v); }
QString RapportVentesPersonne::texte(const QVariant& v) { return v.isNull() || !v.isValid() ? QString() : v.toString(); }
QString RapportVentesPersonne::montant(double v) { return nombres::montantDeuxDecimales(v); }
// Only the first ten characters count: "2024-03-05 14:20" gives 5 March 2024. Other text gives an
// invalid date, which the callers test for.
QDate RapportVentesPersonne::jour(const QVariant& v) { return QDate::fromString(texte(v).trimmed().left(10), QStringLiteral("yyyy-MM-dd")); }

// The set both sorts and removes duplicates, after trimming: "Marie " and "Marie" become one
// entry. Blank names are dropped, and an empty exclu excludes nothing.
QStringList RapportVentesPersonne::nomsDistincts(const Lignes& lignes, const QString& cle, const QString& exclu)
{
    std::set<QString> noms;
    for (const auto& l : lignes) {
        const QString n = texte(l.value(cle)).trimmed();
        if (!n.isEmpty() && (exclu.isEmpty() || n != exclu)) noms.insert(n);
    }
    return QStringList(noms.begin(), noms.end());
}

QCoro::Task<> RapportVentesPersonne::montrer(FeuilleBas* feuille, std::function<void()> charger)
{
    feuille->ouvrir();
    // Called without waiting for what it starts; the sheet's closing is the only thing awaited
    // here.
    charger();
    co_await FeuilleBas::attendreFermeture(feuille);
}

RapportVentesPersonne::RapportVentesPersonne(FeuilleBas* feuille, FormeRapportVentes forme)
    : QWidget(feuille->panneau()), _feuille(feuille), _forme(std::move(forme))
{
    // forme has been moved into _forme by now, so only the member may be read from here on.
    setObjectName(_forme.nom);
    const QDate aujourdhui = Horloge::maintenant().date();
    // The default period runs from the first of the month to today: opened on 17 March, it shows 1
    // to 17 March.
    _startDate = QDate(aujourdhui.year(), aujourdhui.month(), 1);
    _endDate = aujourdhui;
    _idm = pref(QStringLiteral("idm"));
    _idSuc = pref(QStringLiteral("idsuc"));
    _enLigne = pref(QStringLiteral("internet_only"), QStringLiteral("non")) == QLatin1String("oui");
    _devise = pref(QStringLiteral("devise"), QStringLiteral("FC"));

    auto* lp = new QVBoxLayout(feuille->panneau());
    lp->setContentsMargins(0, 0, 0, 0);
    lp->addWidget(this);
    _colonne = new QVBoxLayout(this);
    elements_rapport::entete(feuille, _colonne, _forme.icone, _forme.titre);
    // The two date widgets are kept because rafraichir() writes the period into them; the
    // callback's flag is true for the start date.
    std::tie(_du, _au) = elements_rapport::ligneDates(this, _colonne, {QStringLiteral("Du"), QStringLiteral("Au")},
                                                      {QStringLiteral("dateDu"), QStringLiteral("dateAu")},
                                                      [this](bool d) { choisirDateDansCalendrier(d); });
}

// Creates the widgets that rafraichir() uses, so it has to run before anything that redraws, such
// as a date choice or a query.
void RapportVentesPersonne::poserResultats()
{
    QVBoxLayout* l = _colonne;
    _generer = new QPushButton(QStringLiteral("Générer"), this);
    _generer->setObjectName(_forme.nomGenerer);
    poserIcone(_generer, QStringLiteral("search"));
    // The call is virtual: a click runs the subclass's generation, which continues from the event
    // loop after its first wait.
    connect(_generer, &QPushButton::clicked, this, [this] { _generate(); });
    l->addWidget(_generer);
    _attente = new QProgressBar(this);
    if (!_forme.nomAttente.isEmpty()) _attente->setObjectName(_forme.nomAttente);
    // An empty range turns the bar into a busy indicator, as the query reports no progress.
    _attente->setRange(0, 0);
    _attente->setTextVisible(false);
    _attente->setMaximumHeight(6);
    l->addWidget(_attente);
    _compte = new QLabel(this);
    _compte->setObjectName(QStringLiteral("nombreVentes"));
    if (!_forme.styleCompte.isEmpty()) _compte->setStyleSheet(_forme.styleCompte);
    l->addWidget(_compte);
    _liste = new QListWidget(this);
    _liste->setObjectName(_forme.nomListe);
    _liste->setAccessibleName(_forme.libelleListe);
    _liste->setWordWrap(true);
    l->addWidget(_liste, 1);
    std::tie(_pied, _lignesTotaux) = elements_rapport::piedExport(this, l, _forme.suffixePied, [this] { _exportPdf(); });
    rafraichir();
}

QString RapportVentesPersonne::deviseLigne(const QVariantMap& r) const
{
    const QString d = texte(r.value(QStringLiteral("devise")));
    return d.isEmpty() ? _devise : d;
}

// Gives the key under which a line is totalled. Text made only of spaces counts as no currency
// here, whereas deviseLigne() replaces only an empty one.
QString RapportVentesPersonne::deviseDe(const QVariantMap& r) const
{
    const QString d = texte(r.value(QStringLiteral("devise")));
    return d.trimmed().isEmpty() ? _devise : d;
}

void RapportVentesPersonne::rafraichir()
{
    elements_rapport::montrerDate(_du, _startDate);
    elements_rapport::montrerDate(_au, _endDate);
    _generer->setEnabled(!_chargement);
    _generer->setText(_chargement ? QStringLiteral("Génération...") : QStringLiteral("Générer"));
    _attente->setVisible(_chargement);
    // Results are hidden during a load but not erased, so the earlier ones can come back if the
    // query fails.
    const bool resultats = _genere && !_chargement;
    const bool resume = enResume();
    _compte->setVisible(resultats && !resume);
    _compte->setText(QString::number(_records.size()) + QStringLiteral(" vente(s)"));
    _liste->setVisible(resultats);
    // The list is rebuilt on each redraw; without this, a date change would add the same lines
    // again.
    _liste->clear();
    if (resultats && resume) {
        remplirResume(_liste);
    } else if (resultats) {
        for (const auto& r : _records) {
            QString t = texte(r.value(QStringLiteral("produit"))) + QStringLiteral("   —   ") + montant(_d(r.value(QStringLiteral("total_pv")))) +
                        QLatin1Char(' ') + deviseLigne(r) + QStringLiteral("\nQté: ") + montant(_d(r.value(QStringLiteral("qte")))) +
                        QStringLiteral("   •   PV: ") + montant(_d(r.value(QStringLiteral("pv")))) + QStringLiteral("   •   Remise: ") +
                        montant(_d(r.value(QStringLiteral("remise"))));
            const QDate d = jour(r.value(QStringLiteral("date_operation")));
            // A line whose date can't be read simply goes without its date row.
            if (d.isValid()) t += QLatin1Char('\n') + d.toString(QStringLiteral("dd/MM/yyyy"));
            _liste->addItem(t);
        }
    }
    _pied->setVisible(resultats && aExporter());
    QStringList lignes;
    for (auto it = _totaux.cbegin(); it != _totaux.cend(); ++it)
        lignes << QStringLiteral("Total <b>%1</b> : %2 <b style='color:#002060'>%1</b>").arg(it.key().toHtmlEscaped(), montant(it.value()));
    _lignesTotaux->setText(lignes.join(QStringLiteral("<br>")));
}

// Keeps the start on or before the end by moving the other date: with 1 to 17 March, choosing 20
// March as the start gives 20 to 20 March. An invalid date changes nothing.
void RapportVentesPersonne::_pickDate(bool debut, QDate d)
{
    if (!d.isValid()) return;
    if (debut) {
        _startDate = d;
        if (_endDate < _startDate) _endDate = _startDate;
    } else {
        _endDate = d;
        if (_startDate > _endDate) _startDate = _endDate;
    }
    rafraichir();
}

QCoro::Task<> RapportVentesPersonne::choisirDateDansCalendrier(bool debut)
{
    QPointer<RapportVentesPersonne> moi = this;
    const auto d = co_await elements_rapport::choisirDate(_feuille, debut ? _startDate : _endDate);
    // The report may be gone once the calendar closes, and no date may have been chosen; either
    // way the period is left alone.
    if (moi && d) _pickDate(debut, *d);
}

// Runs a query under the loading state. On success that state is deliberately still on when the
// rows are returned, and the caller must call terminer() to end it. On failure this method ends
// it, shows the message and returns no value. The function is taken by value so that it outlives
// the wait.
QCoro::Task<std::optional<Lignes>> RapportVentesPersonne::lire(std::function<QCoro::Task<Lignes>()> requete)
{
    QPointer<RapportVentesPersonne> moi = this;
    _chargement = true;
    rafraichir();
    QString erreur;
    try {
        Lignes rows = co_await requete();
        // The widget may have been destroyed during the wait; the rows are then dropped, since
        // nobody can show them.
        if (!moi) co_return std::nullopt;
        co_return rows;
    } catch (const SqliteErreur& e) {
        erreur = messageEchecBase(e, QStringLiteral("Les ventes n'ont pas pu être chargées."));
    } catch (const std::exception& e) {
        erreur = QStringLiteral("Erreur: ") + QString::fromUtf8(e.what());
    }
    // Checked again because a query can also fail after the sheet has closed, and the lines below
    // use members.
    if (!moi) co_return std::nullopt;
    _chargement = false;
    rafraichir();
    BarreMessage::afficher(_feuille, erreur, BarreMessage::rouge());
    co_return std::nullopt;
}

// The fields are all set before the redraw, which reads them together. An empty list still counts
// as a generated report and shows "0 vente(s)".
void RapportVentesPersonne::terminer(const Lignes& lignes, const QMap<QString, double>& totaux)
{
    _records = lignes;
    _totaux = totaux;
    _genere = true;
    _chargement = false;
    rafraichir();
}

// Person and period come from the caller, so the document can describe the generation instead of
// the current fields. The branch and agent details are read from the preferences at the time of
// the call.
DocumentPdf RapportVentesPersonne::documentPdf(const QString& libelle, const QString& personne, QDate debut, QDate fin, std::optional<int> ventes) const
{
    const QString jj = QStringLiteral("dd/MM/yyyy");
    DocumentPdf doc = rapport_a4::document();
    rapport_a4::bandeauTitre(doc, pref(QStringLiteral("entreprise")), pref(QStringLiteral("nomsuccursale")), _forme.titre);
    rapport_a4::Paires infos{{QStringLiteral("Adresse"), pref(QStringLiteral("adresse"))},
                             {QStringLiteral("Tél"), pref(QStringLiteral("telephone"))},
                             {QStringLiteral("Agent"), pref(QStringLiteral("nom"))},
                             {QStringLiteral("Date"), Horloge::maintenant().toString(QStringLiteral("yyyy-MM-dd HH:mm"))},
                             {libelle, personne},
                             {QStringLiteral("Période"), debut.toString(jj) + QStringLiteral("  →  ") + fin.toString(jj)}};
    // Without a count the row is left out, whereas a count of 0 is printed.
    if (ventes) infos.append({QStringLiteral("Ventes"), QString::number(*ventes)});
    rapport_a4::blocInfos(doc, infos);
    return doc;
}

// The cells of a row follow the order of colonnes, so a column added or moved there must be
// changed in the row below too.
void RapportVentesPersonne::tableauLignes(DocumentPdf& doc) const
{
    const QList<ColonneTableau> colonnes{{QStringLiteral("#"), 0.6, Qt::AlignLeft},      {QStringLiteral("Produit"), 3, Qt::AlignLeft},
                                         {QStringLiteral("Qté"), 1.2, Qt::AlignRight},   {QStringLiteral("PV"), 1.5, Qt::AlignRight},
                                         {QStringLiteral("Remise"), 1.3, Qt::AlignRight}, {QStringLiteral("Total"), 1.6, Qt::AlignRight},
                                         {QStringLiteral("Devise"), 1, Qt::AlignLeft},   {QStringLiteral("Date"), 1.5, Qt::AlignLeft}};
    QList<QStringList> lignes;
    int i = 0;
    for (const auto& r : _records) {
        const QDate d = jour(r.value(QStringLiteral("date_operation")));
        lignes << QStringList{QString::number(++i), texte(r.value(QStringLiteral("produit"))), montant(_d(r.value(QStringLiteral("qte")))),
                              montant(_d(r.value(QStringLiteral("pv")))), montant(_d(r.value(QStringLiteral("remise")))),
                              montant(_d(r.value(QStringLiteral("total_pv")))), RapportVentesPersonne::deviseLigne(r),
                              d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : texte(r.value(QStringLiteral("date_operation")))};
    }
    doc.tableau(rapport_a4::tableau(colonnes, lignes));
}
}
