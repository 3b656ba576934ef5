/*
 * Replaces category names held in the id_categorie column of products and sales with the
 * category's server number, then reports what changed. ProduitsScreen::updateCategoriesReferences
 * drives the run: reparer builds a name-to-number map and passes it to ccReecrire for each of the
 * two tables, optimiserBase adds the indexes, and afficherBilan shows the text made by texteBilan.
 * The Bilan carries the totals and the per-category counters from the repair to the report. Once
 * the database is open the steps run without suspending, in the order they are written.
 */
#include "catalogue/categories_catalogue.h"
#include "catalogue/dialogue_catalogue.h"
#include "catalogue/produits_screen.h"
#include "components/barre_message.h"
#include "components/icone.h"
#include "impression/ui_impression.h"
#include "plateforme/journal.h"
#include "services/database_service.h"
#include "services/echec_base.h"
#include "services/preferences_service.h"
#include "services/texte_valeur.h"
#include <QDialog>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zolt {

namespace categories_catalogue {

namespace {
// Rows are walked in slices of 500. The slice sets how often the progress line is considered, not
// how many rows one statement touches.
constexpr int ccTranche = 500;

// Adds n to the entry called nom, or appends a new entry. The linear search keeps the list in
// insertion order, which is the order the report prints.
void ccAjouter(Compteur& c, const QString& nom, int n)
{
    for (auto& [cle, valeur] : c)
        if (cle == nom) {
            valeur += n;
            return;
        }
    c.append({nom, n});
}

// A name the counter does not hold gives 0, so the report can look up one name in both counters.
int ccValeur(const Compteur& c, const QString& nom)
{
    for (const auto& [cle, valeur] : c)
        if (cle == nom) return valeur;
    return 0;
}

// One table: the rows that name a category of the map are given its number, one statement each.
int ccReecrire(const QString& table, const QHash<QString, QString>& carte, const QString& idm, Compteur& compteur, const QString& nomPluriel,
               const QString& misesAJour, const QString& total)
{
    // Each key adds one condition and one argument in the same pass, so placeholders and values
    // stay in step. The map must not be empty: the parentheses would then be empty too and the SQL
    // would not parse.
    QStringList egalites;
    QVariantList args;
    for (auto it = carte.cbegin(); it != carte.cend(); ++it) {
        egalites << QStringLiteral("id_categorie = ?");
        args << it.key();
    }
    // The merchant is bound last because its placeholder follows the whole OR group.
    args << idm;
    // All matching rows are read before the first update, so the rewriting cannot change which
    // rows are visited.
    const Lignes lignes = bdd().rawQuery(QStringLiteral("SELECT id, id_categorie FROM ") + table + QStringLiteral(" WHERE (") +
                                             egalites.join(QStringLiteral(" OR ")) + QStringLiteral(") AND idm = ?"),
                                         args);
    journal(nomPluriel + QStringLiteral(" à mettre à jour: ") + QString::number(lignes.size()));
    int n = 0;
    for (int debut = 0; debut < lignes.size(); debut += ccTranche) {
        for (int i = debut; i < qMin(int(lignes.size()), debut + ccTranche); ++i) {
            const QString nom = texteOuVide(lignes[i].value(QStringLiteral("id_categorie")));
            // SQL equality and the text form compared here can differ. Without this check, a name
            // missing from the map would make carte.value return an empty string and blank the
            // row's category.
            if (!carte.contains(nom)) continue;
            // The new reference and the 'no' flag go in one statement, so a row cannot end up
            // rewritten but unmarked.
            bdd().rawUpdate(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET id_categorie = ?, etat = 'no' WHERE id = ?"),
                            {carte.value(nom), lignes[i].value(QStringLiteral("id"))});
            // Counted under the old name, because the report lists categories by name and not by
            // number.
            ccAjouter(compteur, nom, 1);
            ++n;
        }
        // debut moves by 500, so this holds at 0, 5000, 10000 and so on, after that slice is done.
        // With 12000 rows all rewritten, the log shows 500/12000, 5500/12000, then 10500/12000.
        if (debut % 5000 == 0) journal(misesAJour + QStringLiteral(": ") + QString::number(n) + QLatin1Char('/') + QString::number(lignes.size()));
    }
    journal(total + QStringLiteral(": ") + QString::number(n));
    return n;
}
}

Bilan reparer(const QString& idm)
{
    Bilan b;
    const Lignes categories = bdd().rawQuery(QStringLiteral("SELECT categorie, id_enligne FROM categories WHERE idm = ?"), {idm});
    b.categories = int(categories.size());
    journal(QStringLiteral("Nombre de catégories trouvées: ") + QString::number(b.categories));
    // Maps a category name to its server number. If two rows share a name, the later insert
    // replaces the earlier number.
    QHash<QString, QString> carte;
    for (const auto& c : categories) {
        const QString nom = texteOuVide(c.value(QStringLiteral("categorie"))), numero = texteOuVide(c.value(QStringLiteral("id_enligne")));
        // A category without a name or without a number offers nothing to match or to write,
        // though it still counts in b.categories.
        if (nom.isEmpty() || numero.isEmpty()) continue;
        // Both counters get a zero entry per distinct name, even for categories that need no
        // change. This fixes the order of the report before any row is counted.
        if (!std::any_of(b.parProduit.cbegin(), b.parProduit.cend(), [&](const auto& p) { return p.first == nom; })) {
            b.parProduit.append({nom, 0});
            b.parVente.append({nom, 0});
        }
        // When the name equals the number, rewriting would change nothing but the upload flag, so
        // the pair stays out of the map.
        if (nom != numero) carte.insert(nom, numero);
    }
    journal(QStringLiteral("Catégories à mettre à jour: ") + QString::number(carte.size()));
    // ccReecrire needs at least one key to build its condition; with an empty map both totals stay
    // 0.
    if (!carte.isEmpty()) {
        b.produits = ccReecrire(QStringLiteral("produits"), carte, idm, b.parProduit, QStringLiteral("Produits"),
                                QStringLiteral("Produits mis à jour"), QStringLiteral("Total produits mis à jour"));
        b.ventes = ccReecrire(QStringLiteral("ventes"), carte, idm, b.parVente, QStringLiteral("Ventes"), QStringLiteral("Ventes mises à jour"),
                              QStringLiteral("Total ventes mises à jour"));
    }
    return b;
}

void optimiserBase()
{
    try {
        // Existing indexes are looked up first so that the log line for a created index is written
        // just for those that were missing.
        QSet<QString> existants;
        for (const auto& l : bdd().rawQuery(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND name IN "
                                                           "('idx_produits_categorie_m', 'idx_ventes_categorie_m')")))
            existants.insert(texteOuVide(l.value(QStringLiteral("name"))));
        for (const auto& [index, table] : {std::pair{"idx_produits_categorie_m", "produits"}, {"idx_ventes_categorie_m", "ventes"}}) {
            const QString nom = QString::fromUtf8(index);
            if (existants.contains(nom)) continue;
            bdd().execute(QStringLiteral("CREATE INDEX IF NOT EXISTS ") + nom + QStringLiteral(" ON ") + QString::fromUtf8(table) +
                          QStringLiteral(" (id_categorie, idm)"));
            journal(QStringLiteral("Index ") + nom + QStringLiteral(" créé"));
        }
        journal(QStringLiteral("Optimisation de la base de données terminée"));
    } catch (const std::exception& e) {
        // The failure ends here in the log. The indexes affect speed and not results, so the
        // caller carries on to its report.
        journal(QStringLiteral("Erreur lors de l'optimisation de la base: ") + QString::fromUtf8(e.what()));
    }
}

QString texteBilan(const Bilan& b)
{
    QString t = QStringLiteral("Mise à jour des catégories terminée avec succès !\n\n");
    t += QStringLiteral("📊 **Statistiques de mise à jour** 📊\n\n");
    t += QStringLiteral("• Nombre de catégories trouvées: ") + QString::number(b.categories) + QLatin1Char('\n');
    t += QStringLiteral("• Produits mis à jour: ") + QString::number(b.produits) + QLatin1Char('\n');
    t += QStringLiteral("• Ventes mises à jour: ") + QString::number(b.ventes) + QStringLiteral("\n\n");
    // Without any rewritten row the details are left out; afficherBilan then adds its own notice
    // under the text.
    if (b.produits > 0 || b.ventes > 0) {
        t += QStringLiteral("🔸 **Détails par catégorie:**\n");
        QStringList noms;
        for (const auto& [nom, n] : b.parProduit) noms << nom;
        // reparer gives both counters the same names, so this loop matters for a Bilan whose sales
        // list holds other names.
        for (const auto& [nom, n] : b.parVente)
            if (!noms.contains(nom)) noms << nom;
        for (const QString& nom : noms) {
            const int p = ccValeur(b.parProduit, nom), v = ccValeur(b.parVente, nom);
            // The zero entries made by reparer are dropped here, so a category appears when at
            // least one of its rows changed.
            if (p < 1 && v < 1) continue;
            t += QStringLiteral("\n**") + nom + QStringLiteral(":**\n");
            if (p > 0) t += QStringLiteral("   - Produits: ") + QString::number(p) + QLatin1Char('\n');
            if (v > 0) t += QStringLiteral("   - Ventes: ") + QString::number(v) + QLatin1Char('\n');
        }
    }
    return t;
}

void afficherBilan(QWidget* ecran, const Bilan& b)
{
    auto* d = new QDialog(ecran);
    QVBoxLayout* lc = nullptr;
    auto* l = dialogueDefilant(d, QStringLiteral("statistiquesCategories"), QStringLiteral("Terminée"), &lc);
    // The column's parent is the scrolled widget, which must own the labels added below.
    QWidget* contenu = lc->parentWidget();
    // open() returns at once and nothing here waits for the dialog, so it has to delete itself
    // when closed.
    d->setAttribute(Qt::WA_DeleteOnClose);
    // The title reads with a green check.
    if (auto* titre = qobject_cast<QLabel*>(l->itemAt(0)->widget())) {
        // Relies on dialogueDefilant placing the title first in its layout. The label is taken
        // out, then put back at index 0 inside a row with the icon.
        l->removeWidget(titre);
        titre->setStyleSheet(QStringLiteral("font-size:16px;"));
        l->insertWidget(0, ligneIcone(QStringLiteral("check_circle"), 24, titre, QColor(0x2E, 0x7D, 0x32)));
    }
    auto* texte = new QLabel(texteBilan(b), contenu);
    texte->setObjectName(QStringLiteral("texteBilan"));
    // Category names come from data, so they are shown as typed and not read as markup. The
    // asterisks written by texteBilan therefore appear as they are.
    texte->setTextFormat(Qt::PlainText);
    texte->setWordWrap(true);
    QFont f = texte->font();
    f.setPointSize(14);
    texte->setFont(f);
    lc->addWidget(texte);
    if (b.produits == 0 && b.ventes == 0) {
        auto* rien = new QLabel(QStringLiteral("⚠️ Aucune mise à jour nécessaire - toutes les catégories sont déjà synchronisées."), contenu);
        rien->setObjectName(QStringLiteral("aucuneMiseAJour"));
        rien->setWordWrap(true);
        rien->setStyleSheet(QStringLiteral("color:#EF6C00;font-weight:bold;"));
        lc->addWidget(rien);
    }
    lc->addStretch();
    auto* ok = bouton(QStringLiteral("OK"), d, QStringLiteral("ok"));
    QObject::connect(ok, &QPushButton::clicked, d, &QDialog::accept);
    l->addWidget(ok, 0, Qt::AlignRight);
    d->resize(460, 420);
    d->open();
}
}

QCoro::Task<> ProduitsScreen::updateCategoriesReferences()
{
    // The screen can be destroyed while the coroutine waits; the guarded pointer turns null in
    // that case.
    QPointer<ProduitsScreen> moi(this);
    _isLoading = true;
    emit etatChange();
    try {
        // The repair runs its queries directly, so the database has to be open before it starts.
        co_await bdd().database();
        if (!moi) co_return;
        const auto bilan = categories_catalogue::reparer(PreferencesService::instance().init().texte(QStringLiteral("idm")));
        categories_catalogue::optimiserBase();
        categories_catalogue::afficherBilan(this, bilan);
        journal(QStringLiteral("Mise à jour des catégories terminée avec succès"));
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur lors de la mise à jour des catégories: ") + QString::fromUtf8(e.what()));
        message(QStringLiteral("Erreur lors de la mise à jour: ") + texteEchec(e, QStringLiteral("La mise à jour des catégories s'est arrêtée en chemin.")), BarreMessage::rouge());
    }
    // Members may be touched only if the screen outlived the wait. Both a finished repair and a
    // caught error come through here, so the loading state ends either way.
    if (!moi) co_return;
    _isLoading = false;
    emit etatChange();
}
}
