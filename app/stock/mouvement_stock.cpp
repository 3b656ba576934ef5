/*
 * Builds the bottom-sheet form that records a stock movement for one product, checks what was
 * typed and saves it. The constructor lays out every row the options allow, and majVisibilite then
 * shows or hides the rows that depend on the chosen operation. On save, enregistrer reads the
 * widgets once through lireSaisie, turns them into a row with construireLigne, and sends that row
 * to the server when the screen is online or writes it in a local transaction otherwise; a
 * transfer goes to the server in its own shape. The stock figure that comes back replaces the
 * local estimate and is handed to the screen when the movement touched its own branch. Saving
 * suspends while it waits, so the dialog and the screen are tested again after each wait.
 */
#include "stock/mouvement_stock.h"
#include "components/icone.h"
#include "components/theme_provider.h"
#include "components/feuille_bas.h"
#include "impression/ui_impression.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/auto_sync_service.h"
#include "services/database_service.h"
#include "services/echec_base.h"
#include "services/iu_util.h"
#include "services/nombres.h"
#include "services/preferences_service.h"
#include "services/stock_service.h"
#include "services/texte_valeur.h"
#include "stock/entree_stock.h"
#include "stock/outils_stock.h"
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cmath>

namespace zolt {

namespace {
// The operations offered in every mode. "Transfert" is not among them: the constructor adds it
// only when the screen is online.
const QStringList kindsLocaux = {"Entree", "Retour", "Sortie", "Perdu", "Avarie"};

// A price field: the product's stored price while its text is the one the dialog opened with
// (a cost may carry more than cents), else what the reader accepts at the cent.
nombres::Saisie prixMouvement(const QLineEdit* champ, const QVariant& stocke)
{
    // The shortcut needs a text strictly equal to the stored value's own text, so any edit sends
    // the field through the reader. An empty field goes to the reader even when the stored value's
    // text is empty too, and a stored value that is not finite is not handed back.
    const double v = StockService::_toDouble(stocke);
    if (!champ->text().trimmed().isEmpty() && champ->text() == texteValeur(stocke) && std::isfinite(v)) return {true, v, {}};
    return nombres::lireSaisie(champ->text());
}

// The label doubles as the placeholder, which Qt shows while no item is selected; callers that
// want a deliberate choice therefore set the index to -1.
QComboBox* choix(QWidget* parent, const QString& nom, const QString& libelle)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(nom);
    c->setAccessibleName(libelle);
    c->setPlaceholderText(libelle);
    return c;
}

QLineEdit* champ(QWidget* parent, const QString& nom, const QString& libelle, const QString& texte = {})
{
    auto* e = new QLineEdit(texte, parent);
    e->setObjectName(nom);
    e->setAccessibleName(libelle);
    return e;
}

// Each item shows the branch name and carries its id as data. The save and the reset of the source
// branch work on that id, so two branches with the same name stay distinct.
void remplirSuccursales(QComboBox* c, const QList<QVariantMap>& succursales, const QString& choisie)
{
    c->clear();
    for (const auto& s : succursales)
        c->addItem(texteOuVide(s.value(QStringLiteral("nom_succursal"))), texteOuVide(s.value(QStringLiteral("id_suc"))));
    // findData gives -1 for an id that is not in the list, which leaves the box without a
    // selection; the destination box starts that way.
    c->setCurrentIndex(c->findData(choisie));
}
}

// The dialog is created without a parent and belongs to the scroll area once setWidget takes it,
// and the scroll area belongs to the sheet's panel. The returned pointer is therefore good only as
// long as the sheet's contents exist.
DialogueMouvementStock* ouvrirMouvementStock(EntreesScreen* ecran, const QVariantMap& produit)
{
    auto* feuille = new FeuilleBas(ecran, 0.9, QStringLiteral("feuilleMouvement"));
    auto* l = new QVBoxLayout(feuille->panneau());
    auto* defilement = new QScrollArea(feuille->panneau());
    defilement->setWidgetResizable(true);
    defilement->setFrameShape(QFrame::NoFrame);
    auto* d = new DialogueMouvementStock(ecran, feuille, produit);
    defilement->setWidget(d);
    l->addWidget(defilement);
    feuille->ouvrir();
    return d;
}

// The screen must not be null here: its role, branches, suppliers and options are read while the
// form is built, and later changes to them do not add or remove rows. The supplier, unit type,
// expiry date and lot fields exist only when their option is on, which is why the code that reads
// them tests the pointer first.
DialogueMouvementStock::DialogueMouvementStock(EntreesScreen* ecran, FeuilleBas* feuille, QVariantMap produit)
    : _ecran(ecran), _feuille(feuille), _produit(std::move(produit))
{
    setObjectName(QStringLiteral("dialogueMouvement"));
    auto* racine = new QVBoxLayout(this);
    auto* titre = new QLabel(QStringLiteral("Opération Stock : ") + texteOuVide(_produit.value(QStringLiteral("produit"))), this);
    titre->setObjectName(QStringLiteral("titreMouvement"));
    titre->setStyleSheet(QStringLiteral("font-size:16px;font-weight:bold;"));
    titre->setWordWrap(true);
    racine->addWidget(titre);
    auto* f = _form = new QFormLayout;
    f->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    f->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    racine->addLayout(f);

    const bool admin = ecran->role() == QLatin1String("Admin");
    _pa = champ(this, QStringLiteral("prixAchat"), QStringLiteral("Prix d'achat"),
                texteValeur(_produit.value(QStringLiteral("pa"))));
    // The cost field is created and filled for everyone, but only an administrator gets a row for
    // it. For the others it stays hidden with the stored cost in it, so lireSaisie still finds a
    // cost and the save passes the same value on.
    if (admin)
        f->addRow(QStringLiteral("Prix d'achat"), _pa);
    else
        _pa->hide();
    _pv = champ(this, QStringLiteral("prixVente"), QStringLiteral("Prix de vente"), texteValeur(_produit.value(QStringLiteral("pv"))));
    f->addRow(QStringLiteral("Prix de vente"), _pv);
    _qte = champ(this, QStringLiteral("quantite"), QStringLiteral("Quantité"));
    f->addRow(QStringLiteral("Quantité"), _qte);

    _operation = choix(this, QStringLiteral("operation"), QStringLiteral("Opération"));
    _operation->addItems(kindsLocaux);
    if (ecran->enLigne()) _operation->addItem(QStringLiteral("Transfert"));
    // No operation is preselected: the user has to pick one, and enregistrer refuses an empty
    // text.
    _operation->setCurrentIndex(-1);
    f->addRow(QStringLiteral("Opération"), _operation);

    // One form for every field, so that labels and fields line up in two columns whatever rows
    // the operation shows.
    _provenance = choix(this, QStringLiteral("provenance"), QStringLiteral("Succursale de provenance"));
    _destination = choix(this, QStringLiteral("destination"), QStringLiteral("Succursale de destination"));
    remplirSuccursales(_provenance, ecran->succursales(), ecran->idSuc());
    remplirSuccursales(_destination, ecran->succursales(), QString());
    f->addRow(QStringLiteral("Succursale de provenance"), _provenance);
    f->addRow(QStringLiteral("Succursale de destination"), _destination);

    _succursale = choix(this, QStringLiteral("succursale"), QStringLiteral("Succursale"));
    remplirSuccursales(_succursale, ecran->succursales(), ecran->idSuc());
    f->addRow(QStringLiteral("Succursale"), _succursale);
    _aideSuccursale = etiquette(QStringLiteral("Par défaut votre succursale ; vous pouvez opérer dans une autre."), this, {}, true);
    // The empty label puts the hint in the field column, under the branch box; majVisibilite shows
    // and hides the two rows together.
    f->addRow(QString(), _aideSuccursale);

    _motif = new QPlainTextEdit(this);
    _motif->setObjectName(QStringLiteral("motif"));
    _motif->setAccessibleName(QStringLiteral("Motif (facultatif)"));
    _motif->setPlaceholderText(QStringLiteral("Ex. casse, péremption, don, correction…"));
    _motif->setFixedHeight(56);
    f->addRow(QStringLiteral("Motif (facultatif)"), _motif);

    if (ecran->option(QStringLiteral("gerer_fournisseur"))) {
        _fournisseur = choix(this, QStringLiteral("fournisseur"), QStringLiteral("Fournisseur"));
        for (const auto& fo : ecran->fournisseurs()) _fournisseur->addItem(texteOuVide(fo.value(QStringLiteral("nom"))));
        _fournisseur->setCurrentIndex(-1);
        f->addRow(QStringLiteral("Fournisseur"), _fournisseur);
    }
    if (ecran->option(QStringLiteral("vente_gros_detail"))) {
        _type = choix(this, QStringLiteral("type"), QStringLiteral("Type"));
        _type->addItems({QStringLiteral("detail"), QStringLiteral("gros")});
        _type->setCurrentIndex(0);
        f->addRow(QStringLiteral("Type"), _type);
    }
    if (ecran->option(QStringLiteral("gerer_les_produits_avec_date_expiration"))) {
        _dateExpiration = champ(this, QStringLiteral("dateExpiration"), QStringLiteral("Date d'expiration"));
        // Typing is blocked so that the date comes from the picker, which writes it as yyyy-MM-dd;
        // the field holds either that form or nothing.
        _dateExpiration->setReadOnly(true);
        auto* cal = actionChamp(_dateExpiration, iconeCalendrier(), BordChamp::Fin, QStringLiteral("Date d'expiration"));
        cal->setObjectName(QStringLiteral("choisirDateExpiration"));
        connect(cal, &QAction::triggered, this, [this] { choisirDateExpiration(); });
        f->addRow(QStringLiteral("Date d'expiration"), _dateExpiration);
        _lot = champ(this, QStringLiteral("numeroLot"), QStringLiteral("Numéro de lot"));
        f->addRow(QStringLiteral("Numéro de lot"), _lot);
    }
    _facture = champ(this, QStringLiteral("numeroFacture"), QStringLiteral("Numéro de facture"));
    f->addRow(QStringLiteral("Numéro de facture"), _facture);

    _bouton = bouton(QStringLiteral("ENREGISTRER"), this, QStringLiteral("enregistrer"));
    _bouton->setMinimumHeight(40);
    _bouton->setStyleSheet(styleBoutonPrincipal());
    connect(_bouton, &QPushButton::clicked, this, [this] { enregistrer(); });
    racine->addWidget(_bouton);
    racine->addStretch();

    // Leaving "Transfert" puts the source back on the current branch and empties the destination,
    // so branches picked for an abandoned transfer are not still selected when the user returns to
    // it.
    connect(_operation, &QComboBox::currentTextChanged, this, [this](const QString& op) {
        if (op != QLatin1String("Transfert") && _ecran) {
            _provenance->setCurrentIndex(_provenance->findData(_ecran->idSuc()));
            _destination->setCurrentIndex(-1);
        }
        majVisibilite();
    });
    // The form has to be brought in line once by hand, because the operation box was filled and
    // reset before its signal was connected. With no operation chosen, this hides the transfer,
    // branch and reason rows.
    majVisibilite();
}

// Rows are hidden through the form layout so that the label goes with its field. Online, "Perdu"
// shows the branch, its hint and the reason; "Transfert" shows source and destination only.
// Offline, "Perdu" shows the reason alone and "Entree" none of these rows.
void DialogueMouvementStock::majVisibilite()
{
    const QString op = _operation->currentText();
    const bool enLigne = _ecran && _ecran->enLigne();
    const bool transfert = enLigne && op == QLatin1String("Transfert");
    const bool succursale = enLigne && !op.isEmpty() && op != QLatin1String("Transfert");
    _form->setRowVisible(_provenance, transfert);
    _form->setRowVisible(_destination, transfert);
    _form->setRowVisible(_succursale, succursale);
    _form->setRowVisible(_aideSuccursale, succursale);
    _form->setRowVisible(_motif, op == QLatin1String("Sortie") || op == QLatin1String("Perdu") || op == QLatin1String("Avarie"));
}

QCoro::Task<> DialogueMouvementStock::choisirDateExpiration()
{
    // The dialog can be destroyed while the date picker is open, so the guarded pointer is tested
    // before the field is touched. If no date comes back, the field keeps what it had.
    QPointer<DialogueMouvementStock> self(this);
    const auto d = co_await choisirDate(this, Horloge::maintenant().date(), QDate(2000, 1, 1), QDate(2100, 12, 31));
    if (self && d) _dateExpiration->setText(d->toString(QStringLiteral("yyyy-MM-dd")));
}

// Without the wholesale option there is no type box, and every quantity counts as "detail".
QString DialogueMouvementStock::typeUnite() const { return _type ? _type->currentText() : QStringLiteral("detail"); }

// Turns the widgets into numbers without showing any message. A price that does not read leaves
// its optional empty, and enregistrer must check both before construireLigne dereferences them.
DialogueMouvementStock::Saisie DialogueMouvementStock::lireSaisie() const
{
    Saisie s;
    const nombres::Saisie pa = prixMouvement(_pa, _produit.value(QStringLiteral("pa")));
    const nombres::Saisie pv = prixMouvement(_pv, _produit.value(QStringLiteral("pv")));
    if (pa) s.pa = pa.valeur;
    if (pv) s.pv = pv.valeur;
    // A quantity to the thousandth; one that does not read counts 0, which the save refuses.
    const double n = nombres::lireSaisie(_qte->text(), {.decimales = 3, .videVautZero = true, .montant = false}).valeur;
    // The stock is kept in single units, so a wholesale quantity is multiplied by the units per
    // pack: with qte_par_gros at 12, typing 2 in "gros" gives qte 24 and qteGros 2, while 5 in
    // "detail" gives qte 5 and qteDetail 5. A pack size of zero or less cannot convert anything,
    // and the number is then taken as units even if "gros" is selected.
    const double k = StockService::_toDouble(_produit.value(QStringLiteral("qte_par_gros")));
    if (_ecran && _ecran->option(QStringLiteral("vente_gros_detail")) && k > 0 && typeUnite() == QLatin1String("gros")) {
        s.qte = n * k;
        s.qteGros = n;
    } else {
        s.qte = n;
        s.qteDetail = n;
    }
    return s;
}

// The flag is what makes enregistrer ignore a second call during a save; disabling the inputs
// shows the same state to the user. Every path that leaves the dialog open has to call this with
// false, or the form stays locked.
void DialogueMouvementStock::setEnregistrement(bool b)
{
    _enregistrement = b;
    for (QWidget* w : findChildren<QWidget*>())
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QPlainTextEdit*>(w)) w->setEnabled(!b);
    _bouton->setEnabled(!b);
    _bouton->setText(b ? QStringLiteral("Traitement en cours...") : QStringLiteral("ENREGISTRER"));
}

// Precondition: s.pa and s.pv hold values, since both are dereferenced without a test. The new_qte
// put in the row is an estimate from the stock passed in: from 10, an "Entree" of 3 gives 13, and
// a "Perdu" or "Transfert" of 3 gives 7.
QVariantMap DialogueMouvementStock::construireLigne(const Saisie& s, const QString& op, const QString& succursale,
                                                    double stockActuel) const
{
    auto& p = PreferencesService::instance().init();
    const QString idUser = p.texte(QStringLiteral("id"));
    const bool ajoute = op == QLatin1String("Entree") || op == QLatin1String("Retour");
    // The keys serve twice: ecrireLocalement inserts this map into entre_sorties, where they are
    // column names, and the online path sends the same map as JSON. Renaming one changes both.
    return QVariantMap{
        {"produit", texteOuVide(_produit.value(QStringLiteral("produit")))},
        {"id_produit", texteOuVide(_produit.value(QStringLiteral("id")))},
        {"operation", op},
        {"qte", s.qte},
        {"user", p.texte(QStringLiteral("nom"))},
        {"date_operation", Horloge::maintenant().date().toString(QStringLiteral("yyyy-MM-dd"))},
        {"destination", succursale},
        {"barcode", StockService::bcStr(_produit.value(QStringLiteral("barcode")))},
        {"pa", *s.pa},
        {"pv", *s.pv},
        {"status", QStringLiteral("0")},
        {"id_user", p.texte(QStringLiteral("email"))},
        {"idm", _ecran ? _ecran->idm() : QString()},
        {"num", QStringLiteral("EL") + idUser + Horloge::maintenant().toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"))},
        {"iu", newIu(idUser)},
        {"qte_par_gros", StockService::_toDouble(_produit.value(QStringLiteral("qte_par_gros")))},
        {"numero_facture", _facture->text()},
        {"numero_lot", _lot ? _lot->text() : QString()},
        {"date_expiration", _dateExpiration ? _dateExpiration->text() : QString()},
        {"type_entree", typeUnite()},
        {"fournisseur", _fournisseur ? _fournisseur->currentText() : QString()},
        {"qte_gros", s.qteGros},
        {"qte_detail", s.qteDetail},
        {"id_suc", succursale},
        {"new_qte", stockActuel + (ajoute ? s.qte : -s.qte)},
        {"motif", _motif->toPlainText().trimmed()},
    };
}

namespace {
// The transfer as the server takes it: the movement's values, with the two branches.
QJsonObject objetTransfert(const QVariantMap& l, const QString& provenance, const QString& destination)
{
    // The row's id_product becomes id_produit_prov, and the two branches come from the arguments:
    // the row's own id_suc holds the current branch, which need not be the source. Numbers are
    // converted explicitly so that they travel as JSON numbers, not text.
    return QJsonObject{{"produit", l.value("produit").toString()},
                       {"barcode", l.value("barcode").toString()},
                       {"id_produit_prov", l.value("id_produit").toString()},
                       {"qte", l.value("qte").toDouble()},
                       {"pa", l.value("pa").toDouble()},
                       {"pv", l.value("pv").toDouble()},
                       {"user", l.value("user").toString()},
                       {"date_operation", l.value("date_operation").toString()},
                       {"idm", l.value("idm").toString()},
                       {"id_suc_prov", provenance},
                       {"id_suc_dest", destination},
                       {"num", l.value("num").toString()},
                       {"iu", l.value("iu").toString()},
                       {"qte_par_gros", l.value("qte_par_gros").toDouble()},
                       {"numero_facture", l.value("numero_facture").toString()},
                       {"numero_lot", l.value("numero_lot").toString()},
                       {"date_expiration", l.value("date_expiration").toString()},
                       {"type_entree", l.value("type_entree").toString()},
                       {"qte_gros", l.value("qte_gros").toDouble()},
                       {"qte_detail", l.value("qte_detail").toDouble()},
                       {"status", "0"},
                       {"id_user", l.value("id_user").toString()}};
}

QString texteJson(const QJsonObject& o) { return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)); }

// One transaction: the opening balance, the movement, the prices, the recompute.
std::optional<double> ecrireLocalement(QVariantMap ligne, double pa, double pv)
{
    const QString suc = ligne.value("id_suc").toString();
    const QString idm = ligne.value("idm").toString();
    // A code the product gave up (a label printed before its change) names the product that
    // holds it now, under its code now.
    const QString donne = ligne.value("barcode").toString();
    // The code is replaced only when the lookup gives something other than the normal form of the
    // one received; otherwise the row keeps its code exactly as it came.
    const QString actuel = StockService::codeActuel(bdd().db(), suc, idm, donne);
    const QString barcode = actuel == StockService::bcStr(donne) ? donne : actuel;
    // The row is corrected before the transaction so that the opening balance, the movement, the
    // price update and the recompute all name the product by the same code.
    ligne.insert(QStringLiteral("barcode"), barcode);
    std::optional<double> nouvelle;
    // The recompute comes last so that it runs with the new movement already in the table. In the
    // price update, SQLite evaluates the CASE against the old prices even though pa and pv are set
    // in the same statement: 500 and 700 saved again as 500 and 700 keep etat, while 500 and 750
    // turn it to 'no'.
    bdd().transaction([&](Transaction& t) {
        StockService::ensureReportInitial(t, barcode, suc, idm);
        t.insert(QStringLiteral("entre_sorties"), ligne, Conflit::Remplacer);
        // Prices typed with the movement are a change of the product, which goes up; the same
        // prices again leave its flag as it was.
        t.execute(QStringLiteral("UPDATE produits SET etat = CASE WHEN pa IS ?1 AND pv IS ?2 THEN etat ELSE 'no' END, pa = ?1, pv = ?2 "
                                 "WHERE barcode = ?3 AND idm = ?4 AND id_suc = ?5"),
                  {pa, pv, barcode, idm, suc});
        nouvelle = StockService::recomputeProduit(t, barcode, suc, idm);
    });
    // Empty when the recompute has no figure to give; the caller then keeps its own estimate.
    return nouvelle;
}
}

// All checks come before the first wait, and each refusal unlocks the form. Server and database
// failures are only noted inside the try and shown after it, once the dialog is known to still
// exist.
QCoro::Task<> DialogueMouvementStock::enregistrer()
{
    if (_enregistrement || !_ecran) co_return;
    QPointer<DialogueMouvementStock> self(this);
    QPointer<EntreesScreen> ecran = _ecran;
    setEnregistrement(true);
    // Uses this and locals by reference, so it may be called only before the first wait or after
    // self has been tested.
    auto refuser = [&](const QString& message) {
        setEnregistrement(false);
        afficherResultat(this, QStringLiteral("Erreur"), message);
    };

    const Saisie s = lireSaisie();
    // Written as !(qte > 0) so that a quantity that is not a number is refused along with zero and
    // negatives.
    if (!s.pa || !s.pv || !(s.qte > 0)) {
        refuser(QStringLiteral("Veuillez remplir les champs correctement."));
        co_return;
    }
    const QString op = _operation->currentText();
    if (op.isEmpty()) {
        refuser(QStringLiteral("Choisissez l'opération."));
        co_return;
    }
    const bool transfert = op == QLatin1String("Transfert");
    // A box with no selection gives an invalid value, hence an empty id, which is what the
    // transfer checks below look for.
    const QString provenance = _provenance->currentData().toString();
    const QString destination = _destination->currentData().toString();
    if (transfert) {
        if (provenance.isEmpty()) {
            refuser(QStringLiteral("Choisissez la succursale de provenance."));
            co_return;
        }
        if (destination.isEmpty()) {
            refuser(QStringLiteral("Choisissez la succursale de destination."));
            co_return;
        }
        if (provenance == destination) {
            refuser(QStringLiteral("La succursale de destination doit être différente de la provenance."));
            co_return;
        }
    }
    const QString courante = ecran->idSuc();
    QString succursale = courante;
    // Offline, the movement always goes to the current branch, whatever the hidden box holds; for
    // a transfer the branch box is ignored too.
    if (ecran->enLigne() && !transfert && _succursale->currentIndex() >= 0) succursale = _succursale->currentData().toString();
    const bool autreSuccursale = ecran->enLigne() && !transfert && succursale != courante;
    const double stockActuel = StockService::_toDouble(_produit.value(QStringLiteral("qte")));
    // The comparison is made only for the current branch, because the quantity at hand is the one
    // carried by the product the dialog was opened with. With 5 in stock, a "Sortie" of 5 passes
    // and one of 6 is refused.
    if (op == QLatin1String("Sortie") && !autreSuccursale && stockActuel < s.qte) {
        refuser(QStringLiteral("Quantité insuffisante."));
        co_return;
    }
    if (op == QLatin1String("Sortie") && ecran->role() != QLatin1String("Admin")) {
        refuser(QStringLiteral("Rôle non autorisé."));
        co_return;
    }

    const QString idm = ecran->idm();
    const QString barcode = StockService::bcStr(_produit.value(QStringLiteral("barcode")));
    const bool ajoute = op == QLatin1String("Entree") || op == QLatin1String("Retour");
    // The row is complete before anything suspends, so nothing is read from the widgets again
    // during the wait.
    const QVariantMap ligne = construireLigne(s, op, succursale, stockActuel);
    // Starts as the estimate and is replaced by the server's figure or the local recompute when
    // one is given.
    double nouvelle = ligne.value(QStringLiteral("new_qte")).toDouble();
    // Two kinds of failure are kept apart: echecBase is already a full message and is shown as it
    // is, while echec is logged and shown behind a prefix.
    QString echec, echecBase;
    try {
        if (transfert) {
            // Only the source's new quantity is taken from the reply, with the current figure less
            // the quantity as fallback: 10 less 3 gives 7.
            const auto r = co_await ecran->_apiCall(QStringLiteral("insert_transfert"),
                                                    champs("data", texteJson(objetTransfert(ligne, provenance, destination))));
            if (!r)
                echec = QStringLiteral("Pas de réponse du serveur.");
            else if (r->value(QStringLiteral("status")).toString() == QLatin1String("success"))
                nouvelle = r->contains(QStringLiteral("new_qte_prov")) ? StockService::_toDouble(r->value(QStringLiteral("new_qte_prov")))
                                                                      : stockActuel - s.qte;
            else
                echec = r->value(QStringLiteral("message")).toString().isEmpty() ? QStringLiteral("Erreur inconnue.")
                                                                                : r->value(QStringLiteral("message")).toString();
        } else if (ecran->enLigne()) {
            // Online, the movement is sent and nothing is written to the local database here; a
            // success without new_qte keeps the estimate.
            const auto r = co_await ecran->_apiCall(QStringLiteral("insert_operation"),
                                                    champs("data", texteJson(QJsonObject::fromVariantMap(ligne))));
            if (!r)
                echec = QStringLiteral("Pas de réponse du serveur (vérifiez votre connexion).");
            else if (r->value(QStringLiteral("status")).toString() == QLatin1String("success")) {
                if (r->contains(QStringLiteral("new_qte"))) nouvelle = StockService::_toDouble(r->value(QStringLiteral("new_qte")));
            } else
                echec = r->value(QStringLiteral("message")).toString().isEmpty() ? QStringLiteral("Erreur inconnue côté serveur.")
                                                                                : r->value(QStringLiteral("message")).toString();
        } else {
            // The inner catch only logs. The bare throw passes on the same exception with its
            // type, so the outer handlers can still tell a database error from another one. A
            // failed write also skips the notification below.
            try {
                if (const auto q = ecrireLocalement(ligne, *s.pa, *s.pv)) nouvelle = *q;
            } catch (const std::exception& e) {
                journal(QStringLiteral("Erreur insertion locale: ") + QString::fromUtf8(e.what()));
                throw;
            }
            AutoSyncService::instance().notifyWrite(QStringLiteral("entre_sorties"));
        }
    } catch (const SqliteErreur& e) {
        echecBase = messageEchecBase(e, QStringLiteral("Le mouvement de stock n'a pas été enregistré."));
    } catch (const std::exception& e) {
        echec = QString::fromUtf8(e.what());
    }
    // Either object may have gone during the server call. There is then nobody to inform or
    // refresh, and the function ends without undoing what was saved.
    if (!self || !ecran) co_return;
    if (!echecBase.isEmpty()) {
        refuser(echecBase);
        co_return;
    }
    if (!echec.isEmpty()) {
        journal(QStringLiteral("Erreur : ") + echec);
        refuser(QStringLiteral("Erreur lors de l'ajout : ") + echec);
        co_return;
    }

    // True when nouvelle describes the branch on screen. For a transfer that figure belongs to the
    // source, so the product shown is updated only if the source is the current branch.
    const bool ici = transfert ? provenance == courante : !autreSuccursale;
    // The last argument is the quantity added, and is 0 for an operation that takes stock out: an
    // "Entree" of 3 passes 3, a "Sortie" of 3 passes 0.
    if (ici)
        ecran->appliquerMouvement(texteOuVide(_produit.value(QStringLiteral("id"))), nouvelle, *s.pa, *s.pv, ajoute ? s.qte : 0);
    // Offline, the success message waits for this send to finish. It is another suspension, so the
    // screen and the dialog are both tested again after it.
    if (!ecran->enLigne()) co_await ecran->envoiEntrees();
    if (!ecran) co_return;
    if (self) {
        const QString message = transfert ? QStringLiteral("Transfert effectué avec succès !")
            : autreSuccursale             ? QStringLiteral("Opération enregistrée dans la succursale sélectionnée.")
                                          : QStringLiteral("✅ Quantité ajoutée avec succès !");
        // The message is attached to the screen, not to the dialog, because the sheet that holds
        // the dialog is being closed.
        if (_feuille) _feuille->fermer();
        afficherResultat(ecran, QStringLiteral("Succès"), message);
    }
    // Closing the sheet may already have destroyed the dialog, hence one more test before
    // unlocking the form.
    if (self) setEnregistrement(false);
}
}
