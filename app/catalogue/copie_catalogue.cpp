/*
 * Copies the products of one branch into another, either through the server or in the local
 * database, and provides the dialog that starts it. The dialog passes the two chosen branch ids to
 * ccCopierPuisFermer, which awaits _copyProductsBetweenSuccursals and then closes the dialog. That
 * method calls the server when online and copie_catalogue::copier otherwise, and both paths end in
 * the same message. The flag _copieEnCours and the signal etatChange tie the two together: each
 * change of the flag is followed by the signal, which refreshes the dialog's buttons.
 */
#include "catalogue/copie_catalogue.h"
#include "catalogue/dialogue_catalogue.h"
#include "catalogue/produits_screen.h"
#include "components/barre_message.h"
#include "components/etat_ecran.h"
#include "impression/ui_impression.h"
#include "plateforme/horloge.h"
#include "services/auto_sync_service.h"
#include "services/database_service.h"
#include "services/echec_base.h"
#include "services/iu_util.h"
#include "services/texte_valeur.h"
#include "stock/outils_stock.h"
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <qcoro/qcorosignal.h>

namespace zolt {

namespace copie_catalogue {

Resultat copier(const QString& idm, const QString& source, const QString& cible, qint64 secondes)
{
    Resultat r;
    // Shared by the count and the selection so that both judge a source row alike. Its two
    // placeholders are idm and the branch, which must therefore come first in the arguments. The
    // cast accepts a status stored as the number 0 or as the text '0'; a null status does not
    // match.
    const QString vivantsSource = QStringLiteral("idm = ? AND id_suc = ? AND CAST(status AS TEXT) = '0' AND barcode IS NOT NULL AND barcode <> ''");
    r.source = bdd().rawQuery(QStringLiteral("SELECT COUNT(*) AS n FROM produits WHERE ") + vivantsSource, {idm, source})
                   .value(0)
                   .value(QStringLiteral("n"))
                   .toInt();
    // Leaves before any write. The caller tells an empty source from a finished copy by r.source
    // being 0.
    if (r.source == 0) return r;
    // MIN(id) with GROUP BY picks one source row per barcode, and NOT EXISTS drops the barcodes
    // that already have a live row in the target. A target row with another status does not block
    // the copy. The target id is bound third, after the two values of the shared condition.
    const Lignes aCopier = bdd().rawQuery(
        QStringLiteral("SELECT * FROM produits p WHERE p.id IN (SELECT MIN(id) FROM produits WHERE ") + vivantsSource +
            QStringLiteral(" GROUP BY barcode) AND NOT EXISTS (SELECT 1 FROM produits t WHERE t.barcode = p.barcode AND t.idm = p.idm "
                           "AND t.id_suc = ? AND CAST(t.status AS TEXT) = '0') ORDER BY p.id"),
        {idm, source, cible});
    bdd().transaction([&](Transaction& t) {
        // Each row is taken by value, since it is edited into the new row before the insert.
        for (QVariantMap p : aCopier) {
            // SELECT * also brings the source row's id, which must not be written again for the
            // copy.
            p.remove(QStringLiteral("id"));
            p.insert(QStringLiteral("qte"), 0.0);
            p.insert(QStringLiteral("tot_pa"), 0.0);
            p.insert(QStringLiteral("tot_pv"), 0.0);
            p.insert(QStringLiteral("id_suc"), cible);
            // The time is the same for the whole copy, so the barcode is the argument that changes
            // from row to row.
            p.insert(QStringLiteral("iu"), cleCopieProduit(texteOuVide(p.value(QStringLiteral("barcode"))), cible, secondes));
            p.insert(QStringLiteral("etat"), QStringLiteral("no"));
            t.insert(QStringLiteral("produits"), p);
            ++r.copies;
        }
    });
    // With source rows A, A, B, C, D and a live D in the target, source is 5, the selection keeps
    // A, B and C, copies is 3 and ignores is 2: the second A and the D.
    r.ignores = r.source - r.copies;
    return r;
}
}

namespace {
// "Confirmer": the copy runs to its end, then the dialog closes whatever the outcome.
QCoro::Task<> ccCopierPuisFermer(QPointer<ProduitsScreen> ecran, QPointer<QDialog> dialogue, QString source, QString cible)
{
    // The arguments are held by value because the coroutine outlives the click that started it.
    // Screen and dialog are each checked just before use, as either can be gone by then.
    if (ecran) co_await ecran->_copyProductsBetweenSuccursals(source, cible);
    if (dialogue) dialogue->accept();
}

// Reads a count sent as a number or as text: 12 and " 12 " both give 12. A missing value, or one
// such as 2.5 that is no whole number, gives 0.
int ccEntier(const QJsonValue& v)
{
    bool ok = false;
    const int n = v.toVariant().toString().trimmed().toInt(&ok);
    return ok ? n : 0;
}
}

QCoro::Task<> ProduitsScreen::_copyProductsBetweenSuccursals(QString source, QString cible)
{
    QPointer<ProduitsScreen> moi(this);
    // Set and announced before the first wait, so the dialog hides its confirm button before a
    // second click can start another copy.
    _copieEnCours = true;
    emit etatChange();
    try {
        // Checked inside the try so that this path also reaches the reset of the flag at the end.
        if (source == cible) {
            message(QStringLiteral("Les succursales doivent être différentes"));
        } else {
            int copies = 0, ignores = 0;
            bool rien = false;
            if (enLigne()) {
                const QJsonObject r =
                    co_await _callApi(QStringLiteral("copier_produits"), champs("idm", _idm, "id_suc_source", source, "id_suc_cible", cible));
                // The screen may have closed during the request; from here on members are used.
                if (!moi) co_return;
                copies = ccEntier(r.value(QStringLiteral("copies")));
                ignores = ccEntier(r.value(QStringLiteral("ignores")));
            } else {
                co_await bdd().database();
                if (!moi) co_return;
                // The clock gives milliseconds and copier takes seconds.
                const auto r = copie_catalogue::copier(_idm, source, cible, Horloge::msDepuisEpoque() / 1000);
                if (r.source == 0) {
                    // Stops the common success message below, as this case has already shown its
                    // own.
                    rien = true;
                    message(QStringLiteral("Aucun produit trouvé dans la succursale source"));
                } else {
                    // The rows were just written locally with the flag "no", so the sync service
                    // is told that the table has changed.
                    AutoSyncService::instance().notifyWrite(QStringLiteral("produits"));
                    copies = r.copies;
                    ignores = r.ignores;
                }
            }
            if (!rien && ecranToujoursAffiche(this)) {
                message(QStringLiteral("Copie terminée : ") + QString::number(copies) + QStringLiteral(" produit(s) copié(s), ") +
                            QString::number(ignores) + QStringLiteral(" déjà présent(s) (ignorés)"),
                        BarreMessage::vert(), 5000);
                // The reload is needed just when the copy landed in the branch this screen is
                // showing.
                if (cible == _idSuc) _loadInitialData(true);
            }
        }
    } catch (const std::exception& e) {
        if (!moi) co_return;
        message(QStringLiteral("Erreur lors de la copie: ") + texteEchec(e, QStringLiteral("Aucun produit n'a été copié.")), BarreMessage::rouge());
    }
    // Success, equal branches, an empty source and a caught error all meet here, so the flag is
    // cleared for each while the screen exists.
    if (!moi) co_return;
    _copieEnCours = false;
    emit etatChange();
}

QCoro::Task<> ProduitsScreen::_showCopyProductsDialog()
{
    QPointer<ProduitsScreen> moi(this);
    auto* d = new QDialog(this);
    QVBoxLayout* lc = nullptr;
    auto* l = dialogueDefilant(d, QStringLiteral("copieProduits"), QStringLiteral("Copier les produits"), &lc);
    QWidget* contenu = lc->parentWidget();
    auto* texte = new QLabel(QStringLiteral("Sélectionnez la succursale de provenance et la succursale cible"), contenu);
    texte->setWordWrap(true);
    lc->addWidget(texte);
    // Builds one labelled branch list; it is called twice so that both lists offer the same
    // branches. The visible text is the name with its sector, and the item data is the id_suc that
    // the copy uses.
    const auto liste = [&](const QString& nom, const QString& libelle) {
        auto* lab = new QLabel(libelle, contenu);
        auto* c = new QComboBox(contenu);
        c->setObjectName(nom);
        c->setAccessibleName(libelle);
        c->setPlaceholderText(libelle);
        for (const auto& s : _succursales)
            c->addItem(texteOuVide(s.value(QStringLiteral("nom_succursal"))) + QStringLiteral(" (") + texteOuVide(s.value(QStringLiteral("secteur"))) +
                           QLatin1Char(')'),
                       texteOuVide(s.value(QStringLiteral("id_suc"))));
        // Adding the first item selects it. Going back to -1 shows the placeholder and makes the
        // user choose, which majBoutons checks.
        c->setCurrentIndex(-1);
        lab->setBuddy(c);
        lc->addWidget(lab);
        lc->addWidget(c);
        return c;
    };
    auto* provenance = liste(QStringLiteral("provenance"), QStringLiteral("Succursale de provenance"));
    auto* cible = liste(QStringLiteral("cible"), QStringLiteral("Succursale cible"));
    lc->addStretch();
    auto* boutons = new QHBoxLayout;
    auto* annuler = bouton(QStringLiteral("Annuler"), d, QStringLiteral("annuler"));
    auto* confirmer = bouton(QStringLiteral("Confirmer"), d, QStringLiteral("confirmer"));
    auto* attente = indicateurChargement(d);
    attente->setFixedWidth(100);
    attente->hide();
    boutons->addStretch();
    boutons->addWidget(annuler);
    boutons->addWidget(confirmer);
    boutons->addWidget(attente);
    l->addLayout(boutons);
    // Recomputes the buttons from the current state, so it can be connected to both lists and to
    // the screen's signal. Confirming needs a choice in each list, and the button gives way to the
    // progress indicator while a copy runs.
    const auto majBoutons = [=] {
        confirmer->setEnabled(provenance->currentIndex() >= 0 && cible->currentIndex() >= 0);
        confirmer->setVisible(!_copieEnCours);
        attente->setVisible(_copieEnCours);
    };
    majBoutons();
    connect(provenance, &QComboBox::currentIndexChanged, d, majBoutons);
    connect(cible, &QComboBox::currentIndexChanged, d, majBoutons);
    // The dialog is the context object, so the connection ends with it and the captured widgets
    // are not used after they are deleted.
    connect(this, &ProduitsScreen::etatChange, d, majBoutons);
    connect(annuler, &QPushButton::clicked, d, &QDialog::reject);
    // The copy is started and not awaited here. "Annuler" stays available meanwhile: it closes the
    // dialog while the copy goes on, and the guarded pointer then skips the accept.
    connect(confirmer, &QPushButton::clicked, d, [this, d, provenance, cible] {
        ccCopierPuisFermer(this, d, provenance->currentData().toString(), cible->currentData().toString());
    });
    d->resize(440, 300);
    co_await executerPuisDetruire(d);
}
}
