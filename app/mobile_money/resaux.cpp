/*
 * Screen of the mobile money networks: it keeps the list of networks with their withdrawal fee and
 * records deposits and withdrawals made on them. RegistreGuichet runs the list and the edit form
 * from a description given in the constructor. The operation sheet writes its choices into page
 * members, from which the fee is recomputed at each change. Recording turns them into one or two
 * operation rows, each paired with a cash movement, sent to the server when _enLigne is set and
 * otherwise written to the local database. Coroutines check that the page still exists after a
 * wait before they touch it.
 */
#include "mobile_money/resaux.h"
#include "mobile_money/impression_operation.h"
#include "components/barre_message.h"
#include "components/etat_ecran.h"
#include "components/icone.h"
#include "components/logo.h"
#include "mobile_money/rapports_mobile_money.h"
#include "components/navigateur.h"
#include "components/registre_ecrans.h"
#include "ecrans_secteur/dialogues_secteur.h"
#include "ecrans_secteur/outils_ecrans.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/auto_sync_service.h"
#include "services/caisse_change_service.h"
#include "services/database_service.h"
#include "services/echec_base.h"
#include "services/nombres.h"
#include "services/preferences_service.h"
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolt {

namespace {
// A network's withdrawal fee: a percentage from 0 to 100, with at most four decimals.
const nombres::ReglesSaisie reglesPourcentage{.decimales = 4, .maximum = 100};
const QString scriptResaux = QStringLiteral("/zolt/mob/api_resaux.php");
const QString scriptOperationsMM = QStringLiteral("/zolt/mob/api_operations_mobile_money.php");
const QString tableOperationsMM = QStringLiteral("operations_mobile_money");

QString prefReseaux(const char* cle) { return prefs().texte(QString::fromLatin1(cle)); }
QString erreurReseaux(const std::exception& e) { return QString::fromUtf8(e.what()); }

// A row value as a form field: reals with at least one decimal ("1000.0"), null as empty.
QString champOperation(const QVariant& v)
{
    // Doubles are treated apart so that a whole amount keeps its decimal in the posted text; other
    // types go through guichet::texte.
    if (v.typeId() == QMetaType::Double) return nombres::reelCourt(v.toDouble());
    return guichet::texte(v);
}

// The operation row's columns in the order they are posted.
const QStringList& colonnesOperationMM()
{
    // These names must match the keys of the row built in _enregistrerOperation. The online path
    // posts only what is listed here, whereas the local insert takes the whole row, so a new
    // column has to be added in both places.
    static const QStringList c{QStringLiteral("reseau"),      QStringLiteral("date_operation"),   QStringLiteral("operation"),
                               QStringLiteral("montant"),     QStringLiteral("devise"),           QStringLiteral("id_reseau"),
                               QStringLiteral("iu"),          QStringLiteral("user"),             QStringLiteral("nom_user"),
                               QStringLiteral("idm"),         QStringLiteral("id_suc"),           QStringLiteral("client"),
                               QStringLiteral("tel_client"),  QStringLiteral("idtrans_reseau"),   QStringLiteral("montant_retrait"),
                               QStringLiteral("pourcentage_retrait"), QStringLiteral("iu_retrait"), QStringLiteral("status")};
    return c;
}

// The network's entries also show their label as the hint.
QLineEdit* champNommeReseaux(QWidget* parent, const QString& nom, const QString& libelle)
{
    QLineEdit* e = outils_ecrans::champNomme(parent, nom, libelle);
    e->setPlaceholderText(libelle);
    return e;
}

// The visible title of an entry of the operation form, which stays when the entry is filled.
QLabel* etiquetteChampReseaux(QLineEdit* champ, QWidget* parent)
{
    // The title is read from the entry's accessible name, so the entry must have been named first.
    // The buddy ties the label to its entry for keyboard and accessibility use.
    auto* l = new QLabel(champ->accessibleName(), parent);
    l->setBuddy(champ);
    return l;
}

}

ReseauxPage::ReseauxPage(QWidget* parent) : RegistreGuichet(QStringLiteral("ReseauxPage"), QStringLiteral("Réseaux"), parent)
{
    _role = prefReseaux("role");
    ajouterAction(new Logo(35));
    QMenu* menu = guichet::menuBarre(this, QStringLiteral("menuReseaux"));
    mobile_money::nommerAction(menu->addAction(QStringLiteral("Historique des opérations"), this, [this] { _showHistoryBottomSheet(); }));
    // Import and export are offered only when the page works on the local database.
    if (!_enLigne) {
        mobile_money::nommerAction(menu->addAction(QStringLiteral("Importer les opérations"), this, [this] { _importerOperations(); }));
        mobile_money::nommerAction(menu->addAction(QStringLiteral("Exporter les opérations"), this, [this] { _exporterOperations(); }));
    }
    mobile_money::nommerAction(menu->addAction(QStringLiteral("Rapport"), this, [this] { _showRapportDialog(); }));
    Description d;
    d.table = QStringLiteral("resaux");
    d.script = scriptResaux;
    d.colonne = QStringLiteral("libelle");
    d.indicationRecherche = QStringLiteral("Rechercher un réseau...");
    // The two column titles here must stay in the order of the items that cellules returns.
    d.liste = {QStringLiteral("listeReseaux"), QStringLiteral("Réseaux"), QStringLiteral("hub"), {QStringLiteral("Réseau"), QStringLiteral("Frais de retrait")},
               QStringLiteral("menuReseau"), QStringLiteral("Aucun réseau")};
    d.formulaire = {QStringLiteral("formulaireReseau"), QStringLiteral("Ajouter un réseau"), QStringLiteral("Modifier le réseau")};
    d.messages = {QStringLiteral("Erreur chargement réseaux: "), QStringLiteral("Ce réseau existe déjà"), QStringLiteral("Réseau ajouté avec succès"),
                  QStringLiteral("Réseau modifié avec succès")};
    d.suppression = {QStringLiteral("confirmerSuppressionReseau"), QStringLiteral("Supprimer ce réseau ?"), QStringLiteral("Réseau supprimé")};
    d.boutonsAvant = {{QStringLiteral("Nouvelle opération"), QStringLiteral("boutonOperation")}};
    // The builder runs inside construire and sets the two entries that viderChamps, remplirChamps
    // and _saveReseau use without a null check.
    construire(d, [this](QFrame* formulaire, QVBoxLayout* f) -> QWidget* {
        _champLibelle = champNommeReseaux(formulaire, QStringLiteral("champLibelle"), QStringLiteral("Libellé du réseau *"));
        f->addWidget(_champLibelle);
        auto* ligneP = new QHBoxLayout;
        _champPourcentage = champNommeReseaux(formulaire, QStringLiteral("champPourcentage"), QStringLiteral("Pourcentage de retrait *"));
        guichet::filtreDecimal(_champPourcentage);
        ligneP->addWidget(_champPourcentage, 1);
        ligneP->addWidget(new QLabel(QStringLiteral("%"), formulaire));
        f->addLayout(ligneP);
        return _champLibelle;
    });

    // The button is found by the name given in boutonsAvant, so both strings must stay equal and
    // this must come after construire. Activating a row of the table opens the same form.
    connect(boutonLigne(QStringLiteral("boutonOperation")), &QPushButton::clicked, this, [this] {
        if (auto r = choisie()) _openOperationForm(*r);
    });
    connect(vue(), &QTableView::activated, this, [this] {
        if (auto r = choisie()) _openOperationForm(*r);
    });
    // Loading waits for the event loop, so it starts after the constructor, and those of derived
    // classes, have finished.
    QTimer::singleShot(0, this, [this] { _ouvrir(); });
}

// In local mode the missing columns are added before the list is loaded, so the table is brought
// up to date ahead of any operation recorded from that list. The page may be closed during the
// wait, hence the guarded pointer before this is used again.
QCoro::Task<> ReseauxPage::_ouvrir()
{
    QPointer<ReseauxPage> moi(this);
    if (!_enLigne) {
        co_await ensureMobileMoneyTableColumns();
        if (!moi) co_return;
    }
    co_await _loadReseaux();
}

QVariantMap ReseauxPage::normaliserReseau(const QVariantMap& brut)
{
    QVariantMap r = brut;
    const QVariant id = brut.value(QStringLiteral("id"));
    if (id.typeId() == QMetaType::QString) r.insert(QStringLiteral("id"), id.toString().trimmed().toInt());
    QVariant p = brut.value(QStringLiteral("pourcentage_retrait"));
    // _saveReseau posts the fee as "pourcentage" but stores it locally as "pourcentage_retrait",
    // so both names are accepted. The second is used only when the first is missing, null or
    // empty; with neither, the fee is 0.
    if (!p.isValid() || p.isNull() || guichet::texte(p).isEmpty()) p = brut.value(QStringLiteral("pourcentage"));
    r.insert(QStringLiteral("pourcentage_retrait"), (!p.isValid() || p.isNull()) ? 0.0 : guichet::nombre(p));
    return r;
}

// The percentage is in units of one hundred and the result is not rounded: 10000 at 2.5 gives 250.
double ReseauxPage::fraisRetrait(double montant, double pourcentage) { return montant * pourcentage / 100.0; }

QCoro::Task<QJsonObject> ReseauxPage::_postResaux(ChampsFormulaire champs, int secondes, bool unique)
{
    co_return co_await guichet::_postTo(scriptResaux, champs, secondes, unique);
}

QCoro::Task<QJsonObject> ReseauxPage::_postOperations(ChampsFormulaire champs, int secondes, bool unique)
{
    co_return co_await guichet::_postTo(scriptOperationsMM, champs, secondes, unique);
}

// Compares the table's columns with the four needed ones and adds those it lacks, so a repeated
// call changes nothing. Errors while reading or altering are only logged and do not stop the page
// from opening.
QCoro::Task<> ReseauxPage::ensureMobileMoneyTableColumns()
{
    static const QList<QPair<QString, QString>> colonnes{{QStringLiteral("idtrans_reseau"), QStringLiteral("TEXT")},
                                                         {QStringLiteral("montant_retrait"), QStringLiteral("REAL")},
                                                         {QStringLiteral("pourcentage_retrait"), QStringLiteral("REAL")},
                                                         {QStringLiteral("iu_retrait"), QStringLiteral("TEXT")}};
    QPointer<ReseauxPage> moi(this);
    co_await bdd().database();
    // This is the last wait in the method; from here on it runs without suspension, so no further
    // check is needed.
    if (!moi) co_return;
    QSet<QString> presentes;
    try {
        for (const auto& l : bdd().rawQuery(QStringLiteral("PRAGMA table_info(operations_mobile_money)"))) presentes.insert(guichet::texte(l.value(QStringLiteral("name"))));
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur lecture des colonnes : ") + erreurReseaux(e));
        // Without the list of existing columns there is no telling which to add, so nothing is
        // altered.
        co_return;
    }
    for (const auto& [nom, type] : colonnes) {
        if (presentes.contains(nom)) {
            journal(QStringLiteral("La colonne ") + nom + QStringLiteral(" existe déjà"));
            continue;
        }
        // Each column has its own try, so one that cannot be added does not hold back the next
        // ones.
        try {
            // SQL cannot bind a column name or type as a parameter, so they are joined into the
            // text; both come from the fixed list above.
            bdd().execute(QStringLiteral("ALTER TABLE operations_mobile_money ADD COLUMN ") + nom + QLatin1Char(' ') + type);
            journal(QStringLiteral("Colonne ") + nom + QStringLiteral(" ajoutée avec succès"));
        } catch (const std::exception& e) {
            journal(QStringLiteral("Erreur lors de l'ajout de la colonne ") + nom + QStringLiteral(" : ") + erreurReseaux(e));
        }
    }
}

QList<QStandardItem*> ReseauxPage::cellules(const QVariantMap& d) const
{
    QStandardItem* nom = guichet::celluleTitre(QStringLiteral("hub"), guichet::texte(d.value(QStringLiteral("libelle"))));
    auto* pct = new QStandardItem(nombres::reelCourt(d.value(QStringLiteral("pourcentage_retrait")).toDouble()) + QStringLiteral("%"));
    return {nom, pct};
}

QCoro::Task<> ReseauxPage::_loadReseaux() { return charger(); }

void ReseauxPage::viderChamps()
{
    _champLibelle->clear();
    _champPourcentage->clear();
}

void ReseauxPage::remplirChamps(const std::optional<QVariantMap>& reseau)
{
    // With no row the entries are left as they are; emptying them is the job of viderChamps.
    if (!reseau) return;
    _champLibelle->setText(guichet::texte(reseau->value(QStringLiteral("libelle"))));
    _champPourcentage->setText(nombres::reelCourt(reseau->value(QStringLiteral("pourcentage_retrait")).toDouble()));
}

// Checks the form, then hands enregistrer the local row and the fields to post, so that the base
// class can carry out an insert or an update. Refused input leaves the entries untouched for
// correction.
QCoro::Task<> ReseauxPage::_saveReseau()
{
    if (_occupe) co_return;
    const QString libelle = _champLibelle->text().trimmed();
    if (libelle.isEmpty()) {
        guichet::_showSnackbar(this, QStringLiteral("Le libellé est requis"), BarreMessage::orange());
        co_return;
    }
    // Percentages outside 0 to 100 or with more than four decimals are refused here, and the value
    // stored is the parsed number, not the typed text.
    const nombres::Saisie pourcentageLu = nombres::lireSaisie(_champPourcentage->text(), reglesPourcentage);
    if (!pourcentageLu) {
        guichet::_showSnackbar(this, QStringLiteral("Pourcentage de retrait invalide"), BarreMessage::orange());
        co_return;
    }
    const double pourcentage = pourcentageLu.valeur;
    const QString idm = prefReseaux("idm");
    guichet::Enregistrement e;
    e.ligne = {{QStringLiteral("libelle"), libelle}, {QStringLiteral("pourcentage_retrait"), pourcentage}, {QStringLiteral("idm"), idm},
               {QStringLiteral("status"), QStringLiteral("0")}};
    // A function rather than a ready list, because the row's iu is known only when enregistrer
    // calls it. Values are captured by copy, so it does not depend on the form any more.
    e.champsAjout = [libelle, pourcentage, idm](const QString& iu) {
        return champsDe("action", QStringLiteral("insert"), "libelle", libelle, "pourcentage", nombres::reelCourt(pourcentage), "idm", idm, "id_suc",
                        prefReseaux("idsuc"), "iu", iu, "status", QStringLiteral("0"));
    };
    // Update fields are built only when a row is being edited, since they need its id.
    if (_idEdite)
        e.champsModification =
                champsDe("action", QStringLiteral("update"), "id", QString::number(*_idEdite), "libelle", libelle, "pourcentage", nombres::reelCourt(pourcentage));
    co_await enregistrer(e, libelle);
}

// The local removal is a mark, not a DELETE: status becomes '1' and the row stays in the table.
// Setting etat to 'no' goes with the notice to the sync service that the table was written.
QCoro::Task<> ReseauxPage::_deleteReseau(int id)
{
    co_await retirerLigne(id, [moi = QPointer<ReseauxPage>(this), id]() -> QCoro::Task<> {
        co_await bdd().database();
        if (!moi) co_return;
        bdd().rawUpdate(QStringLiteral("UPDATE resaux SET status = '1', etat = 'no' WHERE id = ?"), {id});
        AutoSyncService::instance().notifyWrite(QStringLiteral("resaux"));
    });
}

// ---- The agent's operation ----

void ReseauxPage::_openOperationForm(const QVariantMap& reseau)
{
    // The combo boxes select their first item while they are filled, before their signals are
    // connected. These defaults must therefore equal the first items below, DEPOT and FC.
    _type = QStringLiteral("DEPOT");
    _devise = QStringLiteral("FC");
    _frais = 0;
    _total = 0;
    // One operation sheet at a time: the entry pointers are page members and are about to be
    // replaced by those of the new sheet.
    if (_feuilleOperation) _feuilleOperation->fermer();
    auto* f = new FeuilleBas(this, 0.8, QStringLiteral("feuilleOperation"));
    _feuilleOperation = f;
    QVBoxLayout* v = mobile_money::contenuDefilant(f);
    QWidget* contenu = v->parentWidget();
    auto* titre = new QLabel(QStringLiteral("Nouvelle opération - ") + guichet::texte(reseau.value(QStringLiteral("libelle"))), contenu);
    titre->setObjectName(QStringLiteral("titreFeuille"));
    QFont gras = titre->font();
    gras.setBold(true);
    titre->setFont(gras);
    v->addWidget(titre);

    v->addWidget(new QLabel(QStringLiteral("Type d'opération *"), contenu));
    _choixType = outils_ecrans::choixNomme(contenu, QStringLiteral("choixType"), QStringLiteral("Type d'opération *"));
    // The accented text is for display; the item data without accent is what _type holds, what the
    // code compares and what is stored.
    _choixType->addItem(QStringLiteral("DÉPOT"), QStringLiteral("DEPOT"));
    _choixType->addItem(QStringLiteral("RETRAIT"), QStringLiteral("RETRAIT"));
    v->addWidget(_choixType);
    _oMontant = champNommeReseaux(contenu, QStringLiteral("champMontant"), QStringLiteral("Montant *"));
    guichet::filtreDecimal(_oMontant);
    v->addWidget(etiquetteChampReseaux(_oMontant, contenu));
    v->addWidget(_oMontant);
    v->addWidget(new QLabel(QStringLiteral("Devise *"), contenu));
    _choixDevise = outils_ecrans::choixNomme(contenu, QStringLiteral("choixDevise"), QStringLiteral("Devise *"));
    // Currencies carry no item data: the text shown is the value stored in the rows and the cash
    // movements.
    _choixDevise->addItems({QStringLiteral("FC"), QStringLiteral("USD"), QStringLiteral("EURO"), QStringLiteral("FCFA")});
    v->addWidget(_choixDevise);
    _oReference = champNommeReseaux(contenu, QStringLiteral("champReference"), QStringLiteral("ID Trans réseau (facultatif)"));
    v->addWidget(etiquetteChampReseaux(_oReference, contenu));
    v->addWidget(_oReference);
    _oClient = champNommeReseaux(contenu, QStringLiteral("champClient"), QStringLiteral("Nom du client"));
    v->addWidget(etiquetteChampReseaux(_oClient, contenu));
    v->addWidget(_oClient);
    _oTelephone = champNommeReseaux(contenu, QStringLiteral("champTelephone"), QStringLiteral("Téléphone client"));
    _oTelephone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    v->addWidget(etiquetteChampReseaux(_oTelephone, contenu));
    v->addWidget(_oTelephone);

    // The percentage, the fee and the total share one container so that _recalculerFrais can hide
    // them together for a deposit.
    _boiteFrais = new QWidget(contenu);
    auto* bf = new QVBoxLayout(_boiteFrais);
    bf->setContentsMargins(0, 0, 0, 0);
    _oPourcentage = champNommeReseaux(_boiteFrais, QStringLiteral("champPourcentageOperation"), QStringLiteral("Pourcentage de retrait (%)"));
    guichet::filtreDecimal(_oPourcentage);
    // Starts from the network's own fee. Changing it applies to this operation only, since the
    // network row is not written back.
    _oPourcentage->setText(nombres::reelCourt(reseau.value(QStringLiteral("pourcentage_retrait")).toDouble()));
    bf->addWidget(etiquetteChampReseaux(_oPourcentage, _boiteFrais));
    bf->addWidget(_oPourcentage);
    auto* cadre = new QFrame(_boiteFrais);
    cadre->setStyleSheet(QStringLiteral("QFrame{background:#F5F5F5;border-radius:6px;}"));
    auto* cf = new QVBoxLayout(cadre);
    _texteFrais = new QLabel(cadre);
    _texteFrais->setObjectName(QStringLiteral("texteFrais"));
    _texteFrais->setStyleSheet(QStringLiteral("color:#D32F2F;font-weight:bold;"));
    _texteTotal = new QLabel(cadre);
    _texteTotal->setObjectName(QStringLiteral("texteTotal"));
    _texteTotal->setStyleSheet(QStringLiteral("color:#2E7D32;font-weight:bold;"));
    cf->addWidget(_texteFrais);
    cf->addWidget(_texteTotal);
    bf->addWidget(cadre);
    v->addWidget(_boiteFrais);

    auto* boutons = new QHBoxLayout;
    auto* enregistrer = guichet::boutonNomme(QStringLiteral("ENREGISTRER"), QStringLiteral("boutonEnregistrerOperation"), contenu);
    enregistrer->setStyleSheet(QStringLiteral("QPushButton{background:#002060;color:white;padding:6px 16px;border-radius:4px;}"));
    auto* annuler = guichet::boutonNomme(QStringLiteral("ANNULER"), QStringLiteral("boutonAnnulerOperation"), contenu);
    boutons->addWidget(enregistrer);
    boutons->addWidget(annuler);
    boutons->addStretch(1);
    v->addLayout(boutons);
    v->addStretch(1);

    // The sheet is the context object of these connections, so they end with it and cannot fire on
    // the entries of a closed and deleted sheet.
    connect(_choixType, &QComboBox::currentIndexChanged, f, [this] {
        _type = _choixType->currentData().toString();
        _recalculerFrais();
    });
    // The currency is also an input of the amount's reading, so a change of currency recomputes
    // the fee and not just the text beside it.
    connect(_choixDevise, &QComboBox::currentTextChanged, f, [this](const QString& d) {
        _devise = d;
        _recalculerFrais();
    });
    connect(_oMontant, &QLineEdit::textChanged, f, [this] { _recalculerFrais(); });
    connect(_oPourcentage, &QLineEdit::textChanged, f, [this] { _recalculerFrais(); });
    connect(annuler, &QPushButton::clicked, f, &FeuilleBas::fermer);
    // The sheet closes first; the recording runs on the screen, which outlives the sheet.
    connect(enregistrer, &QPushButton::clicked, this, [this, reseau] {
        // An amount or a percentage that does not read keeps the sheet open with what was typed.
        if (const auto refus = refusOperation()) {
            guichet::_showSnackbar(this, *refus, BarreMessage::orange());
            return;
        }
        if (_feuilleOperation) _feuilleOperation->fermer();
        _enregistrerOperation(reseau);
    });
    // Called once by hand because no signal has fired yet: it hides the fee box for the initial
    // deposit before the sheet appears.
    _recalculerFrais();
    f->ouvrir();
    _oMontant->setFocus();
}

nombres::Saisie ReseauxPage::montantOperation() const
{
    // The amount is read under the rules of the chosen currency, and zero is refused. With no
    // sheet entry a default reading is returned.
    return _oMontant ? nombres::lireSaisieMontant(_oMontant->text(), _devise, {.zeroPermis = false}) : nombres::Saisie{};
}

nombres::Saisie ReseauxPage::pourcentageOperation() const
{
    // An empty percentage is no fee.
    nombres::ReglesSaisie regles = reglesPourcentage;
    // Set on a copy, so that reglesPourcentage keeps its own rule for an empty entry in the
    // network form.
    regles.videVautZero = true;
    return _oPourcentage ? nombres::lireSaisie(_oPourcentage->text(), regles) : nombres::Saisie{.ok = true};
}

// Gives the reason to refuse the sheet, or nothing when it can be recorded. It serves both the
// button, before the sheet closes, and _enregistrerOperation, so the two apply the same rules.
std::optional<QString> ReseauxPage::refusOperation() const
{
    if (const nombres::Saisie lu = montantOperation(); !lu) return nombres::refusAvecRaison(QStringLiteral("Montant invalide"), lu);
    // The percentage is tested for withdrawals only; in a deposit its entry is hidden and must not
    // block the recording.
    if (_type == QStringLiteral("RETRAIT") && !pourcentageOperation()) return QStringLiteral("Pourcentage de retrait invalide");
    return std::nullopt;
}

void ReseauxPage::_recalculerFrais()
{
    if (_type != QStringLiteral("RETRAIT")) {
        _frais = 0;
        _total = 0;
    } else {
        const double montant = montantOperation().valeur;
        const double pourcentage = pourcentageOperation().valeur;
        _frais = fraisRetrait(montant, pourcentage);
        _total = montant + _frais;
    }
    if (_boiteFrais) _boiteFrais->setVisible(_type == QStringLiteral("RETRAIT"));
    if (_texteFrais) _texteFrais->setText(QStringLiteral("Frais de retrait : ") + guichet::montant(_frais) + QLatin1Char(' ') + _devise);
    if (_texteTotal) _texteTotal->setText(QStringLiteral("Total à débiter : ") + guichet::montant(_total) + QLatin1Char(' ') + _devise);
}

// Records the operation, then opens its receipt. The network row is taken by value because the
// coroutine outlives the caller's copy. Each exit after _occupe is set must release it and the
// loading state, unless the page is gone.
QCoro::Task<> ReseauxPage::_enregistrerOperation(QVariantMap reseau)
{
    QPointer<ReseauxPage> moi(this);
    if (_occupe) co_return;
    if (const auto refus = refusOperation()) {
        guichet::_showSnackbar(this, *refus, BarreMessage::orange());
        co_return;
    }
    const double montant = montantOperation().valeur;
    const QString client = _oClient ? _oClient->text().trimmed() : QString();
    if (client.isEmpty()) {
        guichet::_showSnackbar(this, QStringLiteral("Veuillez entrer le nom du client"), BarreMessage::orange());
        co_return;
    }
    // The sheet is copied into locals before the first wait. Opening another sheet during a wait
    // resets _type and _devise, and the rows, movements and receipt must all describe the same
    // operation.
    const QString type = _type, devise = _devise;
    const QString telephone = _oTelephone ? _oTelephone->text().trimmed() : QString();
    const QString reference = _oReference ? _oReference->text().trimmed() : QString();
    const double pourcentage = type == QStringLiteral("RETRAIT") ? pourcentageOperation().valeur : 0;
    const double frais = type == QStringLiteral("RETRAIT") ? fraisRetrait(montant, pourcentage) : 0;
    _occupe = true;
    setChargement(true);

    const CaisseCtx ctx = CaisseChangeService::_ctx();
    const QString idsuc = prefReseaux("idsuc");
    // Read once, so that the rows and their cash movements carry the same date even when the work
    // crosses midnight.
    const QString jour = Horloge::maintenant().toString(QStringLiteral("yyyy-MM-dd"));
    const QString nomReseau = guichet::texte(reseau.value(QStringLiteral("libelle")));
    QVariantMap ligne{{QStringLiteral("reseau"), nomReseau},
                      {QStringLiteral("date_operation"), jour},
                      {QStringLiteral("operation"), type},
                      {QStringLiteral("montant"), montant},
                      {QStringLiteral("devise"), devise},
                      {QStringLiteral("id_reseau"), QString::number(reseau.value(QStringLiteral("id")).toInt())},
                      {QStringLiteral("iu"), guichet::_generateIU()},
                      {QStringLiteral("user"), ctx.email},
                      {QStringLiteral("nom_user"), ctx.nom},
                      {QStringLiteral("idm"), ctx.idm},
                      {QStringLiteral("id_suc"), idsuc},
                      {QStringLiteral("client"), client},
                      {QStringLiteral("tel_client"), telephone},
                      {QStringLiteral("idtrans_reseau"), reference.isEmpty() ? QVariant() : QVariant(reference)},
                      {QStringLiteral("montant_retrait"), type == QStringLiteral("RETRAIT") ? montant : 0.0},
                      {QStringLiteral("pourcentage_retrait"), type == QStringLiteral("RETRAIT") ? pourcentage : 0.0},
                      {QStringLiteral("iu_retrait"), QVariant()},
                      {QStringLiteral("status"), QStringLiteral("0")}};
    const bool retrait = type == QStringLiteral("RETRAIT");
    // A withdrawal with a fee makes two rows: 10000 at 2.5 gives a RETRAIT row of 10000 and a
    // FRAIS DE RETRAIT row of 250. With a fee of 0 there is a single row.
    std::optional<QVariantMap> ligneFrais;
    if (retrait && frais > 0) {
        // The copy keeps the date, network, currency, client and user of the withdrawal; only the
        // fields replaced below differ.
        QVariantMap lf = ligne;
        // The fee row needs its own key, as each movement refers to its row by iu; the loop draws
        // again should the two be equal.
        QString cleFrais = guichet::_generateIU();
        while (cleFrais == ligne.value(QStringLiteral("iu")).toString()) cleFrais = guichet::_generateIU();
        lf.insert(QStringLiteral("iu"), cleFrais);
        lf.insert(QStringLiteral("operation"), QStringLiteral("FRAIS DE RETRAIT"));
        lf.insert(QStringLiteral("montant"), frais);
        // Zeroed so that the withdrawn amount and its percentage are carried by the withdrawal row
        // alone.
        lf.insert(QStringLiteral("montant_retrait"), 0.0);
        lf.insert(QStringLiteral("pourcentage_retrait"), 0.0);
        // Links the fee to its withdrawal: iu_retrait holds the iu of the withdrawal row and stays
        // null in the main row.
        lf.insert(QStringLiteral("iu_retrait"), ligne.value(QStringLiteral("iu")));
        ligneFrais = lf;
    }
    // A cash movement that goes with an operation row: its reference is that row's iu, and sens
    // says whether cash comes in ("entree") or goes out ("sortie").
    struct Mouvement {
        QString libelle, reference, sens, type;
        double montant;
    };
    QList<Mouvement> mouvements;
    if (retrait) {
        // A withdrawal hands cash to the client, so it goes out while the fee comes in. For 10000
        // with a fee of 250 the cash falls by 9750 in all.
        mouvements.append({QStringLiteral("Retrait ") + nomReseau, ligne.value(QStringLiteral("iu")).toString(), QStringLiteral("sortie"), QStringLiteral("RETRAIT"), montant});
        if (ligneFrais)
            mouvements.append({QStringLiteral("Frais retrait ") + nomReseau, ligneFrais->value(QStringLiteral("iu")).toString(), QStringLiteral("entree"),
                               QStringLiteral("FRAIS"), frais});
    } else {
        mouvements.append({QStringLiteral("Dépôt ") + nomReseau, ligne.value(QStringLiteral("iu")).toString(), QStringLiteral("entree"), QStringLiteral("DEPOT"), montant});
    }
    // lignes and mouvements are read with the same index below, so they must have the same length
    // and order: the operation first, then the fee if there is one.
    QList<QVariantMap> lignes{ligne};
    if (ligneFrais) lignes.append(*ligneFrais);
    QStringList echecsMouvements;
    try {
        if (_enLigne) {
            if (retrait) {
                // Checked before the first row is posted, so a refusal leaves nothing recorded.
                // The amount is tested without the fee, which comes in rather than goes out.
                const std::optional<QString> refus = co_await CaisseChangeService::bloquerSiFondsInsuffisants(devise, idsuc, montant);
                if (!moi) co_return;
                if (refus) {
                    _occupe = false;
                    setChargement(false);
                    guichet::_showSnackbar(this, *refus, BarreMessage::rouge());
                    co_return;
                }
            }
            for (int i = 0; i < lignes.size(); ++i) {
                ChampsFormulaire champs = champsDe("action", QStringLiteral("insert"));
                for (const QString& k : colonnesOperationMM()) {
                    const QVariant val = lignes.at(i).value(k);
                    // Null values are left out of the post, such as an empty network reference or
                    // the iu_retrait of the main row.
                    if (val.isValid() && !val.isNull()) champs.append(qMakePair(k, champOperation(val)));
                }
                co_await _postOperations(champs, 15, true);
                if (!moi) co_return;
                // Each row's movement follows it; a failed movement is said, the row stands.
                const Mouvement& m = mouvements.at(i);
                const std::optional<QString> echec =
                        co_await CaisseChangeService::enregistrerMouvement(jour, devise, idsuc, m.libelle, m.reference, m.sens, m.montant, m.type);
                if (!moi) co_return;
                // Failures are gathered rather than thrown, so the remaining rows are still sent
                // and the messages are shown together at the end.
                if (echec) echecsMouvements << *echec;
            }
        } else {
            co_await bdd().database();
            if (!moi) co_return;
            // The funds check, the rows and their movements stand or fall together.
            const std::optional<QString> refus = bdd().transaction([&](Transaction& t) -> std::optional<QString> {
                if (retrait)
                    if (auto r = CaisseChangeService::verifierFondsLocal(t, ctx, devise, idsuc, montant)) return r;
                for (int i = 0; i < lignes.size(); ++i) {
                    t.insert(tableOperationsMM, lignes.at(i));
                    const Mouvement& m = mouvements.at(i);
                    CaisseChangeService::ecrireMouvementLocal(t, ctx, jour, devise, idsuc, m.libelle, m.reference, m.sens, m.montant, m.type);
                }
                return std::nullopt;
            });
            if (refus) {
                _occupe = false;
                setChargement(false);
                guichet::_showSnackbar(this, *refus, BarreMessage::rouge());
                co_return;
            }
            // Sent once the transaction has returned, and for both tables, since the movements are
            // written along with the operations.
            AutoSyncService::instance().notifyWrite(tableOperationsMM);
            AutoSyncService::instance().notifyWrite(QStringLiteral("caisse_change"));
        }
    } catch (const SqliteErreur& e) {
        // The exception may surface after a wait during which the page was closed, so the pointer
        // is tested before any member is touched.
        if (!moi) co_return;
        _occupe = false;
        setChargement(false);
        guichet::_showSnackbar(this, messageEchecBase(e, QStringLiteral("L'opération n'a pas été enregistrée.")), BarreMessage::rouge());
        co_return;
    } catch (const std::exception& e) {
        // Logging does not use the page, so it comes before the check and the error is kept even
        // when the page is gone.
        journal(QStringLiteral("Erreur enregistrement: ") + erreurReseaux(e));
        if (!moi) co_return;
        _occupe = false;
        setChargement(false);
        guichet::_showSnackbar(this, QStringLiteral("Erreur: ") + erreurReseaux(e), BarreMessage::rouge());
        co_return;
    }
    _occupe = false;
    setChargement(false);
    // The receipt is a copy of the main row with extra keys that are not columns; they are added
    // after the recording, so they never reach the table or the server. The total is amount plus
    // fee, which equals the amount for a deposit.
    QVariantMap recu = ligne;
    recu.insert(QStringLiteral("type_operation"), type);
    recu.insert(QStringLiteral("montant_saisi"), montant);
    recu.insert(QStringLiteral("frais"), frais);
    if (retrait) recu.insert(QStringLiteral("pourcentage_applique"), pourcentage);
    recu.insert(QStringLiteral("total"), montant + frais);
    // A failed movement replaces the success message with a warning, yet the receipt still follows
    // because the operation row itself was recorded.
    if (!echecsMouvements.isEmpty())
        guichet::_showSnackbar(this, echecsMouvements.join(QLatin1Char('\n')), BarreMessage::orange());
    else
        guichet::_showSnackbar(this, retrait ? QStringLiteral("Retrait enregistré avec succès") : QStringLiteral("Dépôt enregistré avec succès"), BarreMessage::vert());
    emit operationEnregistree(recu);
    // The signal above is sent in either case, while the receipt is pushed only if the screen is
    // still the one displayed, so it does not cover another page opened during the wait.
    if (!ecranToujoursAffiche(this)) co_return;
    if (auto* nav = navigateurDe(this)) nav->push(new ImpressionOperation(recu));
}
}
