// The networks screen's operations report: the request sheet (period and network), then a
// landscape statement with an entry, exit and running-balance group per currency.
#include "mobile_money/resaux.h"
#include "ecrans_secteur/outils_guichet.h"
#include "components/barre_message.h"
#include "components/dialogue_rapport_genere.h"
#include "components/etat_ecran.h"
#include "components/feuille_bas.h"
#include "components/icone.h"
#include "impression/lire_pdf.h"
#include "mobile_money/rapports_mobile_money.h"
#include "plateforme/dossiers.h"
#include "plateforme/horloge.h"
#include "services/database_service.h"
#include "services/echec_base.h"
#include "services/pdf/mise_en_page_pdf.h"
#include "services/preferences_service.h"
#include "synchronisation/choix_date.h"
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QMap>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <stdexcept>

namespace zolt {

namespace {
// Day format shown in the sheet's two date fields and used for the bounds passed to the server or
// to the local query. With the year first, the text order of two days is also their date order.
const QString jourIsoRapportMM = QStringLiteral("yyyy-MM-dd");

// An entry and an exit of an operation by its kind: deposits and fees come in, withdrawals go out.
QPair<double, double> entreeSortieMM(const QString& operation, double montant)
{
    // The match is exact. A "DEPOT" of 50 gives {50, 0} and a "RETRAIT" of 20 gives {0, 20}; an
    // operation of another kind gives {0, 0}, so it still gets its row in the report but leaves
    // the balance unchanged.
    if (operation == QStringLiteral("DEPOT") || operation == QStringLiteral("FRAIS DE RETRAIT")) return {montant, 0};
    if (operation == QStringLiteral("RETRAIT")) return {0, montant};
    return {0, 0};
}

// A value counts as absent when it is invalid, null or made of spaces only. rapportOperationsPdf
// uses this to reject an operation it could not account for.
bool absentRapportMM(const QVariant& v) { return !v.isValid() || v.isNull() || guichet::texte(v).trimmed().isEmpty(); }
}

// Folder handed to sauvegarderRapport when the user chooses to save the report.
QString ReseauxPage::dossierRapports() { return Dossiers::documents() + QStringLiteral("/Norvanta"); }

// Works in two passes: the first checks the operations and collects their currencies, because the
// columns must be known before a row is written; the second fills the rows and accumulates the
// balances. Balances follow the order of the list, so the caller must pass the operations already
// sorted by date, as both branches of _genererRapportPDF do.
QByteArray ReseauxPage::rapportOperationsPdf(const QList<QVariantMap>& operations, QDate debut, QDate fin, const QString& generation)
{
    const auto pref = [](const char* cle) { return prefs().texte(QString::fromLatin1(cle)); };
    QStringList devises;
    for (const QVariantMap& o : operations) {
        // One incomplete operation stops the whole report, since leaving it out would make the
        // totals wrong without a sign. The exception reaches the handlers of _genererRapportPDF,
        // which show its text.
        if (absentRapportMM(o.value(QStringLiteral("devise"))) || absentRapportMM(o.value(QStringLiteral("montant"))) ||
            absentRapportMM(o.value(QStringLiteral("operation"))))
            throw std::runtime_error("opération sans devise, montant ou type");
        const QString d = guichet::texte(o.value(QStringLiteral("devise")));
        if (!devises.contains(d)) devises << d;
    }
    // Sorting makes the order of the column groups independent of which currency comes first in
    // the list: USD seen before CDF still prints CDF, then USD.
    std::sort(devises.begin(), devises.end());

    DocumentPdf doc(FormatPdf::a4Paysage().avecMarges(20));
    PartieColonnes gauche, droite;
    gauche.contenu.texte(pref("entreprise"), StyleTexte{16, true});
    gauche.contenu.texte(QStringLiteral("Adresse: ") + pref("adresse"), StyleTexte{10});
    gauche.contenu.texte(QStringLiteral("Tél: ") + pref("telephone"), StyleTexte{10});
    const QString f = QStringLiteral("dd/MM/yyyy");
    droite.contenu.texte(QStringLiteral("RAPPORT DES OPÉRATIONS MOBILE MONEY"), StyleTexte{14, true, Qt::AlignRight});
    droite.contenu.texte(QStringLiteral("Période: ") + debut.toString(f) + QStringLiteral(" - ") + fin.toString(f), StyleTexte{10, false, Qt::AlignRight});
    droite.contenu.texte(QStringLiteral("Généré le: ") + generation, StyleTexte{10, false, Qt::AlignRight});
    droite.contenu.texte(QStringLiteral("Agent: ") + pref("nom"), StyleTexte{10, false, Qt::AlignRight});
    doc.colonnes({gauche, droite}, 10);
    doc.espace(20);

    TableauPdf tab;
    // Eight fixed columns. Each row, the totals included, must start with exactly eight cells to
    // stay aligned with them.
    for (const QString& t : {QStringLiteral("N°"), QStringLiteral("Date"), QStringLiteral("Opération"), QStringLiteral("IU"), QStringLiteral("ID Trans"),
                             QStringLiteral("Client"), QStringLiteral("Tél Client"), QStringLiteral("User")})
        tab.colonnes.append({t, 1});
    // Three more columns per currency, in the order of devises: two currencies give 8 + 2 × 3 = 14
    // columns. The row and totals loops walk the same list in the same order.
    for (const QString& d : devises)
        for (const QString& t : {QStringLiteral("Entrée "), QStringLiteral("Sortie "), QStringLiteral("Solde ")}) tab.colonnes.append({t + d, 1});
    tab.entete = StyleTexte{9, true, Qt::AlignHCenter, Qt::white};
    tab.corps = StyleTexte{8};
    tab.fondEntete = QColor(0x19, 0x76, 0xD2);
    tab.traits = TableauPdf::Traits::Grille;
    tab.couleurTraits = QColor(0xE0, 0xE0, 0xE0);
    tab.epaisseur = 0.5;
    tab.repeterEntete = true;

    // Keyed by currency, so amounts of different currencies are never added together. The []
    // access creates a missing entry at 0, which is why nothing is initialised here.
    QMap<QString, double> soldes, entrees, sorties;
    int numero = 0;
    for (const QVariantMap& o : operations) {
        const QString devise = guichet::texte(o.value(QStringLiteral("devise")));
        const auto [entree, sortie] = entreeSortieMM(guichet::texte(o.value(QStringLiteral("operation"))), guichet::nombre(o.value(QStringLiteral("montant"))));
        // Updated before the row is written, so the balance printed on a line includes that line:
        // a deposit of 100 followed by a withdrawal of 30 prints 100, then 70.
        soldes[devise] += entree - sortie;
        entrees[devise] += entree;
        sorties[devise] += sortie;
        QStringList ligne{QString::number(++numero)};
        // Seven keys after the row number make up the eight fixed cells; their order must match
        // the headings above.
        for (const char* cle : {"date_operation", "operation", "iu", "idtrans_reseau", "client", "tel_client", "nom_user"})
            ligne << guichet::texte(o.value(QString::fromLatin1(cle)));
        // A row fills only its own currency's group and leaves the others blank, which keeps all
        // rows the same length. With CDF and USD, a USD operation gets three empty cells, then its
        // three amounts.
        for (const QString& d : devises) {
            if (d == devise)
                ligne << guichet::montant(entree) << guichet::montant(sortie) << guichet::montant(soldes.value(d));
            else
                ligne << QString() << QString() << QString();
        }
        tab.lignes << ligne;
    }
    // The label sits in the third cell, under "Opération"; the other fixed cells stay empty to
    // keep the alignment.
    QStringList totaux{QString(), QString(), QStringLiteral("TOTAUX"), QString(), QString(), QString(), QString(), QString()};
    // The last figure of each group is entries minus exits, which matches the final running
    // balance of that currency.
    for (const QString& d : devises)
        totaux << guichet::montant(entrees.value(d)) << guichet::montant(sorties.value(d)) << guichet::montant(entrees.value(d) - sorties.value(d));
    tab.lignes << totaux;
    doc.tableau(tab);
    doc.espace(20);

    // The empty first column pushes the signature block, given a width of 160, to the right of the
    // page.
    PartieColonnes vide, signature;
    signature.largeur = 160;
    signature.contenu.texte(QStringLiteral("Signature"), StyleTexte{10, false, Qt::AlignHCenter});
    signature.contenu.espace(30);
    signature.contenu.texte(pref("nom"), StyleTexte{10, false, Qt::AlignHCenter});
    doc.colonnes({vide, signature});
    return doc.construire(QStringLiteral("Rapport Mobile Money"));
}

// The button is itself the field: its "jour" property holds the chosen day and "format" says how
// to display it. The pointer is guarded because the sheet that holds the button may be closed
// while the date dialog is open.
QCoro::Task<> ReseauxPage::choisirJourChamp(QPointer<QPushButton> champ)
{
    QPointer<ReseauxPage> moi(this);
    if (!champ) co_return;
    const QDate choisi = champ->property("jour").toDate();
    // Reopens on the day already chosen, or on today when the field is still empty.
    const QDate initiale = choisi.isValid() ? choisi : Horloge::maintenant().date();
    const QString aide = champ->accessibleName();
    QWidget* parent = champ->window();
    const std::optional<QDate> jour = co_await choisirDate(parent, aide, initiale, QDate(2020, 1, 1), QDate(2100, 1, 1));
    // Nothing changes if the screen or the field has gone during the wait, or if no day was
    // chosen.
    if (!moi || !champ || !jour) co_return;
    // The property is what the GÉNÉRER button reads later; the text only displays it.
    champ->setProperty("jour", *jour);
    champ->setText(jour->toString(champ->property("format").toString()));
}

// Creates a date field with no day in it. "jour" stays unset until choisirJourChamp fills it, so
// reading it gives an invalid date, which is how the sheet detects a missing choice.
QPushButton* ReseauxPage::champJour(QWidget* parent, const QString& nom, const QString& libelle, const QString& format)
{
    auto* b = guichet::boutonNomme(libelle, nom, parent);
    b->setAccessibleName(libelle);
    b->setProperty("format", format);
    poserIcone(b, QStringLiteral("calendar_today"));
    b->setStyleSheet(QStringLiteral("QPushButton{text-align:left;padding:8px 10px;border:1px solid #BDBDBD;border-radius:6px;}"));
    connect(b, &QPushButton::clicked, this, [this, b] { choisirJourChamp(b); });
    return b;
}

// Reads the networks from the local database, then builds the sheet around them. The sheet starts
// the report itself from its GÉNÉRER button, so this coroutine ends once the sheet is open.
QCoro::Task<> ReseauxPage::_showRapportDialog()
{
    QPointer<ReseauxPage> moi(this);
    Lignes reseaux;
    try {
        // The database must be ready before rawQuery runs; the screen may have been destroyed
        // during that wait.
        co_await bdd().database();
        if (!moi) co_return;
        reseaux = bdd().rawQuery(QStringLiteral("SELECT id, libelle FROM resaux WHERE status = '0' AND idm = ?"), {prefs().texte(QStringLiteral("idm"))});
    } catch (const std::exception&) {
        if (!moi) co_return;
        // A failed read does not block the report: the sheet opens with "Tous" as its only
        // network.
        reseaux.clear();
    }
    if (!ecranToujoursAffiche(this)) co_return;
    auto* f = new FeuilleBas(this, 0.6, QStringLiteral("feuilleRapport"));
    QVBoxLayout* v = mobile_money::contenuDefilant(f);
    QWidget* contenu = v->parentWidget();
    v->setContentsMargins(20, 12, 20, 12);
    mobile_money::poigneeFeuille(v, contenu);
    auto* titre = new QLabel(QStringLiteral("Générer un rapport"), contenu);
    titre->setObjectName(QStringLiteral("titreFeuille"));
    titre->setStyleSheet(QStringLiteral("font-size:22px;font-weight:bold;"));
    v->addWidget(titre);
    QPushButton* debut = champJour(contenu, QStringLiteral("champDebut"), QStringLiteral("Date de début *"), jourIsoRapportMM);
    QPushButton* fin = champJour(contenu, QStringLiteral("champFin"), QStringLiteral("Date de fin *"), jourIsoRapportMM);
    for (QPushButton* champ : {debut, fin}) {
        // The field's title stays above it once a day fills it.
        auto* etiquette = new QLabel(champ->accessibleName(), contenu);
        etiquette->setBuddy(champ);
        v->addWidget(etiquette);
        v->addWidget(champ);
    }
    v->addWidget(new QLabel(QStringLiteral("Réseau"), contenu));
    auto* reseau = new QComboBox(contenu);
    reseau->setObjectName(QStringLiteral("choixReseau"));
    reseau->setAccessibleName(QStringLiteral("Réseau"));
    // The value "tous" is a marker compared literally in operationsRapportLocal and
    // _genererRapportPDF; changing it here alone would make them look for a network with that id.
    reseau->addItem(QStringLiteral("Tous"), QStringLiteral("tous"));
    // The id is stored as text, 3 becoming "3", because the online filter compares it with the
    // text of id_reseau.
    for (const auto& r : reseaux) reseau->addItem(guichet::texte(r.value(QStringLiteral("libelle"))), QString::number(r.value(QStringLiteral("id")).toLongLong()));
    v->addWidget(reseau);
    auto* boutons = new QHBoxLayout;
    auto* generer = guichet::boutonNomme(QStringLiteral("GÉNÉRER"), QStringLiteral("boutonGenerer"), contenu);
    generer->setStyleSheet(QStringLiteral("QPushButton{background:#002060;color:white;padding:8px;border-radius:4px;}"));
    auto* annuler = guichet::boutonNomme(QStringLiteral("ANNULER"), QStringLiteral("boutonAnnulerRapport"), contenu);
    boutons->addWidget(generer, 1);
    boutons->addWidget(annuler, 1);
    v->addLayout(boutons);
    v->addStretch(1);
    connect(annuler, &QPushButton::clicked, f, &FeuilleBas::fermer);
    connect(generer, &QPushButton::clicked, this, [this, f, debut, fin, reseau] {
        const QDate d = debut->property("jour").toDate(), fi = fin->property("jour").toDate();
        // With a date missing, the sheet stays open so that the user can complete it.
        if (!d.isValid() || !fi.isValid()) {
            guichet::_showSnackbar(this, QStringLiteral("Veuillez sélectionner les dates"), BarreMessage::orange());
            return;
        }
        const QString choix = reseau->currentData().toString();
        // The dates and the network were copied out above, because the fields belong to the sheet
        // being closed.
        f->fermer();
        _genererRapportPDF(d, fi, choix);
    });
    f->ouvrir();
}

// Each optional condition adds its placeholder and its argument together, so the arguments stay in
// the order of the question marks. With portee "7" and network "3" they are idm, 7, de, a, 3; an
// empty portee covers all branches.
QList<QVariantMap> ReseauxPage::operationsRapportLocal(const QString& idm, const QString& portee, const QString& de, const QString& a,
                                                     const QString& reseau)
{
    QString sql = QStringLiteral("SELECT * FROM operations_mobile_money WHERE status = '0' AND idm = ?");
    QVariantList args{idm};
    if (!portee.isEmpty()) {
        sql += QStringLiteral(" AND id_suc = ?");
        args << portee;
    }
    sql += QStringLiteral(" AND date_operation BETWEEN ? AND ?");
    args << de << a;
    if (reseau != QStringLiteral("tous")) {
        sql += QStringLiteral(" AND id_reseau = ?");
        args << reseau;
    }
    // Date order is what the running balance needs; the id settles ties between operations with
    // the same date.
    return bdd().rawQuery(sql + QStringLiteral(" ORDER BY date_operation ASC, id ASC"), args);
}

// Takes the operations from the server when online and from the local database otherwise, then
// builds one PDF whichever the source. The file is written before the user is asked what to do
// with it, so sharing, showing and saving start from the same document.
QCoro::Task<> ReseauxPage::_genererRapportPDF(QDate debut, QDate fin, QString reseau)
{
    QPointer<ReseauxPage> moi(this);
    QPointer<QDialog> attente = guichet::_showLoading(this, QStringLiteral("Génération du rapport en cours..."));
    // The mode and the criteria are read once, before the first wait, so a change on the screen
    // meanwhile cannot mix two requests.
    const bool enLigne = _enLigne;
    const QString idm = prefs().texte(QStringLiteral("idm")), portee = _scopedIdSuc();
    const QString de = debut.toString(jourIsoRapportMM), a = fin.toString(jourIsoRapportMM);
    try {
        QList<QVariantMap> operations;
        if (enLigne) {
            const ChampsFormulaire champs = champsDe("action", QStringLiteral("list"), "idm", idm, "id_suc", portee, "date_debut", de, "date_fin", a);
            const QJsonObject r = co_await _postOperations(champs, 30);
            if (!moi) co_return;
            for (const auto& v : r.value(QStringLiteral("data")).toArray()) {
                // The request carries no network, so the choice is applied here, after _coerceOp
                // has normalised the row.
                const QVariantMap o = _coerceOp(v.toObject().toVariantMap());
                if (reseau == QStringLiteral("tous") || guichet::texte(o.value(QStringLiteral("id_reseau"))) == reseau) operations.append(o);
            }
            // Compares the dates as text. The sort is stable, so operations with equal dates keep
            // the order in which the server sent them.
            std::stable_sort(operations.begin(), operations.end(), [](const QVariantMap& x, const QVariantMap& y) {
                return guichet::texte(x.value(QStringLiteral("date_operation"))) < guichet::texte(y.value(QStringLiteral("date_operation")));
            });
        } else {
            co_await bdd().database();
            if (!moi) co_return;
            operations = operationsRapportLocal(idm, portee, de, a, reseau);
        }
        // An empty list ends here with a message instead of producing a statement without rows or
        // currencies.
        if (operations.isEmpty()) {
            if (attente) attente->close();
            guichet::_showSnackbar(this, QStringLiteral("Aucune opération trouvée pour cette période"), BarreMessage::orange());
            co_return;
        }
        const QString generation = Horloge::maintenant().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        const QString temporaire = mobile_money::ecrireRapportTemporaire(rapportOperationsPdf(operations, debut, fin, generation), QStringLiteral("rapport_mobilemoney"));
        if (attente) attente->close();
        if (!ecranToujoursAffiche(this)) co_return;
        const ChoixRapport choix = co_await demanderActionRapport(this);
        if (!moi) co_return;
        if (choix == ChoixRapport::Partager) {
            // A sharing error is thrown so that it goes through the general handler below and is
            // shown like the others.
            if (const auto erreur = partagerFichier(temporaire, QStringLiteral("Rapport Mobile Money"))) throw std::runtime_error(erreur->toStdString());
        } else if (choix == ChoixRapport::Afficher) {
            mobile_money::montrerRapport(this, temporaire);
        } else if (choix == ChoixRapport::Sauvegarder) {
            mobile_money::sauvegarderRapport(temporaire, dossierRapports(), QStringLiteral("rapport_mobilemoney"));
            guichet::_showSnackbar(this, QStringLiteral("Rapport sauvegardé"), BarreMessage::vert());
            mobile_money::montrerRapport(this, temporaire);
        }
    } catch (const SqliteErreur& e) {
        // Database failures have their own handler, placed before the general one, to get the
        // wording of messageEchecBase.
        if (attente) attente->close();
        if (moi) guichet::_showSnackbar(this, messageEchecBase(e, QStringLiteral("Le rapport n'a pas pu être établi.")), BarreMessage::rouge());
    } catch (const std::exception& e) {
        // An awaited call can fail after the screen has been destroyed, so the waiting box and the
        // screen are each tested before use.
        if (attente) attente->close();
        if (moi) guichet::_showSnackbar(this, QStringLiteral("Erreur génération rapport: ") + QString::fromUtf8(e.what()), BarreMessage::rouge());
    }
}
}
